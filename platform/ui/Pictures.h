#pragma once
// Pictures kept in the database (goods pictures, QR codes, WeChat pictures and
// covers) are JPEG: a JPEG file is stored as it is, any other picture the
// program reads (BMP, PNG ...) is converted once.
#include <QByteArray>
#include <QImage>

class QLabel;

namespace qui {

// The filter of the picture dialogs: JPEG and BMP files.
QString PictureFileFilter();

// The bytes to store for a picture file's bytes; empty when they hold no
// picture. image (when given) gets the picture.
QByteArray StoredJpeg(const QByteArray &bytes, QImage *image = nullptr);
// The same for an image (a picture box's): converted to JPEG.
QByteArray ImageToJpeg(const QImage &image);
// Shows stored picture bytes in a picture box, stretched over it (keepAspect:
// scaled into it); empty or unreadable bytes leave it empty.
void ShowPicture(QLabel *box, const QByteArray &bytes, bool keepAspect = false);

} // namespace qui
