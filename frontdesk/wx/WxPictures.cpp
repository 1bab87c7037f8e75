/*
 * Asks for a picture file and turns it into the JPEG bytes the WeChat windows store.
 */
#include "frontdesk/wx/WxPictures.h"

#include "platform/ui/Pictures.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"

#include <QFile>
#include <QFileInfo>

namespace wx {

QByteArray ChoosePicture(QWidget *owner, QString *file)
{
    const QString name = FormServices::AskOpenFileName(owner, QStringLiteral("打开图片"), qui::PictureFileFilter());
    // Set before any check: after a cancel it is empty, after an unreadable file it still names
    // that file, so callers must test the returned bytes.
    if (file)
        *file = name;
    if (name.isEmpty())
        return QByteArray();
    QFile f(name);
    const QByteArray jpeg = qui::StoredJpeg(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    if (jpeg.isEmpty())
        ShowInfo(QStringLiteral("文件'") + name + QStringLiteral("'不是可读取的图片，图片未更改。"));
    return jpeg;
}

QString ExtensionOf(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

} // namespace wx
