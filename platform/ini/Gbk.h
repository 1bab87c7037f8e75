#pragma once
// The system code page of the older files and records (GBK): texts of ini
// files, pinyin codes and spreadsheet cells pass through here, by iconv.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qini {

// The GBK bytes of a text. A character that has no GBK form is written as
// standIn, so the byte stream stays valid.
QByteArray toGbk(const QString &text, QByteArrayView standIn = "?");
// The same for a page read by a browser (HTML, XML): a character that has no
// GBK form is written as its numeric character reference ("&#128512;"), so no
// character is lost.
QByteArray toGbkWithReferences(const QString &text);
// A text from GB18030 bytes (GBK is a subset); bytes that decode to nothing are
// skipped.
QString fromGbk(const QByteArray &data);

} // namespace qini
