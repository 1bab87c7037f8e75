/*
 * Turns picture bytes or images into the JPEG bytes to be stored, and draws stored bytes on a
 * label. Bytes already in JPEG pass through unchanged, so they lose no quality to a second
 * encoding.
 */
#include "platform/ui/Pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace qui {

QString PictureFileFilter()
{
    return QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
                          "Bitmaps (*.bmp)");
}

QByteArray ImageToJpeg(const QImage &image)
{
    QByteArray jpeg;
    if (image.isNull())
        return jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&out, "JPG", 90);
    return jpeg;
}

QByteArray StoredJpeg(const QByteArray &bytes, QImage *image)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage read = reader.read();
    // Set before the checks below, so unreadable bytes leave the caller a null image.
    if (image)
        *image = read;
    if (bytes.isEmpty() || read.isNull())
        return QByteArray();
    return format == "jpeg" || format == "jpg" ? bytes : ImageToJpeg(read);
}

void ShowPicture(QLabel *box, const QByteArray &bytes, bool keepAspect)
{
    box->clear();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return;
    box->setScaledContents(!keepAspect);
    // Fitted to the box's minimum size, not its current one: a 400x200 picture with a 100x100
    // minimum becomes 100x50.
    box->setPixmap(QPixmap::fromImage(
        keepAspect ? image.scaled(box->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation) : image));
}

} // namespace qui
