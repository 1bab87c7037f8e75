/*
 * Turns label rows into text for label printers and scales and writes files to disk. For a scale,
 * a format number picks the record layout and the file filter; CheckScaleRows has to pass the rows
 * first, as ScaleFileBytes does not check them itself. For the printer, each row is repeated by
 * its label count into three parallel texts. Files go through a temporary that takes the old
 * file's place only on commit.
 */
#include "basedata/goods/LabelFiles.h"

#include "platform/ini/Gbk.h"

#include <QDir>
#include <QSaveFile>
#include <stdexcept>

namespace labels {

namespace {

// The price as "00000.00": two decimals, five integer digits at least.
QString fixed52(const qdb::Decimal &price)
{
    const QString text = price.rounded(2).toString(); // "12.50"
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QStringLiteral("00") : text.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    // Padding only widens: 123456 would keep its six digits and shift the fixed-width records, so
    // scale prices must stay below 100000.
    return whole.rightJustified(5, QLatin1Char('0')) + QLatin1Char('.') + decimals;
}

bool allDigits(const QString &s)
{
    // Only ASCII digits pass; QChar::isDigit would also take digits of other scripts, which
    // toLatin1 cannot carry into the record.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

QByteArray gbk(const QString &s) { return qini::toGbk(s); }

QByteArray record(int format, int lineNo, const LabelRow &r)
{
    const QByteArray c = r.code.toLatin1(), n = gbk(r.name);
    switch (format) {
    case 0:
        return c + ',' + c + ",0," + PriceT(r.sPrice).toLatin1() + ",0,0,0,0,0,0,0,0,0," + n + ',' + '\r';
    case 1:
        return QByteArray::number(lineNo) + ',' + n + ",0," + c + ",0," + PriceP7(r.sPrice).toLatin1() +
               ",4,0,0.000,0,0,0.000,0,0,0,0,0,0,0" + '\r';
    // This layout has no separators before the name, so field widths matter: code 00123 at 12.5
    // gives 0, 00123, 0001250, 01, 39, 00123, 00012, 0, 000.
    case 2:
        return "0" + c + PriceP7(r.sPrice).toLatin1() + "01" + "39" + c + PriceI5(r.sPrice).toLatin1() + "0" + "000" +
               n + "@" + " @" + '\r';
    case 3:
        return c + ',' + "39" + c + ',' + n + ',' + PriceT(r.sPrice).toLatin1() +
               ",0,0,0,0,0,22,0,0,0,0,0,????????" + '\r';
    case 4:
        return c + ',' + "0," + "39," + PriceF(r.sPrice).toLatin1() + ',' + "0," + c + ',' + "2," + n + '\r';
    default:
        return {};
    }
}

} // namespace

const QStringList &ScaleFormats()
{
    // The position in this list is the format number that record and ScaleFileFilter go by, so the
    // order must not change.
    static const QStringList formats = {QStringLiteral("托利多"), QStringLiteral("顶尖"),
                                        QStringLiteral("DIGI SM-80"), QStringLiteral("太航"),
                                        QStringLiteral("石田"), QStringLiteral("大华")};
    return formats;
}

QString ScaleFileFilter(int format)
{
    if (format == 1)
        return QStringLiteral("Files (*.csv)|*.csv");
    if (format == 2)
        return QStringLiteral("Files (*.scl)|*.scl");
    return QStringLiteral("Text files (*.txt)|*.txt");
}

QString CheckScaleRows(const QList<LabelRow> &rows)
{
    static const qdb::Decimal limit = qdb::Decimal::fromInteger(100000);
    for (const LabelRow &r : rows) {
        if (r.code.size() != 5)
            return r.code + QStringLiteral(" 长度不为5位，不能导出！");
        if (!allDigits(r.code))
            return QStringLiteral("电子称导出必须为数字！");
        // the records hold five integer digits and two decimals
        const qdb::Decimal p = r.sPrice.rounded(2);
        // Tested after rounding, so a price just under the limit that rounds up to 100000.00 is
        // refused as well.
        if (p.sign() < 0 || p >= limit)
            return QStringLiteral("商品【%1】的参考销价 %2 超出电子秤能存的价格（0 至 99999.99），不能导出！")
                .arg(r.name, r.sPrice.toPlainString());
    }
    return {};
}

QString PriceP7(const qdb::Decimal &price) { return fixed52(price).remove(QLatin1Char('.')); }
// Drops the decimals once the price is rounded to two places: 12.99 gives 00012.
QString PriceI5(const qdb::Decimal &price) { return fixed52(price).left(5); }
QString PriceT(const qdb::Decimal &price) { return price.toPlainString(); }
QString PriceF(const qdb::Decimal &price)
{
    return qdb::Decimal::mul(price, qdb::Decimal::fromInteger(100), price.scale()).toPlainString();
}

bool ScaleFileBytes(int format, const QList<LabelRow> &rows, QByteArray &out)
{
    // The last format has no record layout and is turned away with out left untouched.
    if (format < 0 || format >= ScaleFormats().size() - 1)
        return false;
    out.clear();
    int lineNo = 0;
    for (const LabelRow &r : rows)
        out += record(format, ++lineNo, r) + "\r\n";
    return true;
}

void WriteWholeFile(const QString &file, const QByteArray &bytes)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("文件“%1”不能写入：%2").arg(file, f.errorString()).toStdString());
}

int WriteFeedFiles(const QString &folder, const QList<LabelRow> &rows)
{
    QByteArray style, price, barcode;
    int labels = 0;
    // A row with num 3 adds three equal lines to each text; one with num 0 adds none.
    for (const LabelRow &r : rows)
        for (int i = 0; i < r.num; ++i, ++labels) {
            style += gbk(r.code) + "\r\n";
            price += PriceT(r.sPrice).toLatin1() + "\r\n";
            barcode += gbk(r.barCode) + "\r\n";
        }
    const QDir dir(folder);
    // An empty list still replaces the three files, with empty ones, and returns 0.
    WriteWholeFile(dir.filePath(QStringLiteral("Style.txt")), style);
    WriteWholeFile(dir.filePath(QStringLiteral("Price.txt")), price);
    WriteWholeFile(dir.filePath(QStringLiteral("BarCode.txt")), barcode);
    return labels;
}

} // namespace labels
