#pragma once
// The files made from a label list: the three feed files of a label printer
// and the goods file of an electronic scale, written in GBK.
//
// Feed files ("Style.txt", "Price.txt", "BarCode.txt"): one line per label in
// each (line n of the three belongs to the same label), CR LF.
//
// Scale files: one record per list row, whatever its label count; every
// record ends with CR and then the line break CR LF. Scales know goods by a
// code of five digits and hold a price below 100,000 with two decimals: codes
// and prices are checked before a file is made.
#include "platform/db/Decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace labels {

struct LabelRow {
    QString code, name, model, baseUnit, barCode;
    qdb::Decimal bPrice, sPrice;
    int num = 1;
};

// The scale formats as offered, in order; the last has no record format.
const QStringList &ScaleFormats();
// The save dialog's filter of a format ("Files (*.csv)|*.csv").
QString ScaleFileFilter(int format);

// Empty when every row can go to a scale, else the operator's message for
// the first row that cannot: a code not of five characters
// (code + " 长度不为5位，不能导出！"), a code not a whole number
// ("电子称导出必须为数字！"), a price the record cannot hold (the goods named).
QString CheckScaleRows(const QList<LabelRow> &rows);

// The price forms of the records: P7 "0001250", I5 "00012", T "12.5",
// F "1250" for 12.5.
QString PriceP7(const qdb::Decimal &price);
QString PriceI5(const qdb::Decimal &price);
QString PriceT(const qdb::Decimal &price);
QString PriceF(const qdb::Decimal &price);

// The whole scale file of a format (GBK). False for a format without records.
bool ScaleFileBytes(int format, const QList<LabelRow> &rows, QByteArray &out);

// The three feed files in folder, replacing existing ones: the number of
// labels written. Throws std::runtime_error naming a file that cannot be
// written.
int WriteFeedFiles(const QString &folder, const QList<LabelRow> &rows);

// Writes bytes to file, replacing it only when complete. Throws
// std::runtime_error naming the file.
void WriteWholeFile(const QString &file, const QByteArray &bytes);

} // namespace labels
