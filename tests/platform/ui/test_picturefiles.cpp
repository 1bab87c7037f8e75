#include "platform/ui/PictureFiles.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writePicture(const QTemporaryDir &dir, const QString &name, Qt::GlobalColor color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

QColor colorOf(const QPixmap &p) { return p.toImage().pixelColor(1, 1); }

} // namespace

// A file read ahead is the picture the window gets; a read is kept (a file
// replaced on disk shows only once it is forgotten); a file that is no picture
// gives nothing, read ahead or not, and is asked again.
TEST(PictureFiles, ReadAheadKeptAndForgotten)
{
    QTemporaryDir dir;
    const QString red = writePicture(dir, QStringLiteral("red.png"), Qt::red);
    const QString blue = writePicture(dir, QStringLiteral("blue.png"), Qt::blue);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    qui::ReadPicturesAhead({red, missing, blue, red});
    EXPECT_EQ(colorOf(qui::CachedPicture(blue)), QColor(Qt::blue));
    EXPECT_EQ(colorOf(qui::CachedPicture(red)), QColor(Qt::red));
    EXPECT_TRUE(qui::CachedPicture(missing).isNull());
    EXPECT_EQ(qui::CachedPicture(red).size(), QSize(8, 6));

    writePicture(dir, QStringLiteral("red.png"), Qt::green);
    EXPECT_EQ(colorOf(qui::CachedPicture(red)), QColor(Qt::red)) << "read once";
    qui::ForgetCachedPicture(red);
    EXPECT_EQ(colorOf(qui::CachedPicture(red)), QColor(Qt::green));

    writePicture(dir, QStringLiteral("missing.png"), Qt::yellow);
    EXPECT_EQ(colorOf(qui::CachedPicture(missing)), QColor(Qt::yellow));
    // forgotten while still being read ahead
    const QString late = writePicture(dir, QStringLiteral("late.png"), Qt::cyan);
    qui::ReadPicturesAhead({late});
    qui::ForgetCachedPicture(late);
    EXPECT_EQ(colorOf(qui::CachedPicture(late)), QColor(Qt::cyan));
}
