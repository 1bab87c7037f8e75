#pragma once
// The picture dialog of the WeChat windows (QR codes, message pictures,
// article covers): a JPEG or BMP file, stored as JPEG.
#include <QByteArray>
#include <QString>

class QWidget;

namespace wx {

// The picture the operator chooses, as stored; empty when the dialog was
// cancelled or the file holds no picture (the operator is told). file gets
// the chosen file's name.
QByteArray ChoosePicture(QWidget *owner, QString *file = nullptr);
// A file's extension with its dot (".bmp"), empty when it has none.
QString ExtensionOf(const QString &file);

} // namespace wx
