/*
 * Reads a book through walkBook and turns the records of a sheet into a list of cells sorted by
 * place, one per place, which cell() searches by halving. A Fault from the walk becomes an
 * XlsError that names the file. sheetNames, readSheet and readBook each walk the whole book anew,
 * so a caller that wants several sheets reads the file once with readBook and repeatedly with
 * readSheet.
 */
#include "platform/xls/XlsReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace qxls {

XlsSheet XlsSheet::fromCells(walk::SheetCells cells)
{
    XlsSheet sheet;
    sheet.name = std::move(cells.name);
    std::vector<walk::Cell> &held = cells.cells;
    const auto byPlace = [](const walk::Cell &a, const walk::Cell &b) { return a.key < b.key; };
    // The sort must be stable: records with equal keys keep their order in the file, which is what
    // lets the loop below take the later one.
    if (!std::is_sorted(held.begin(), held.end(), byPlace))
        std::stable_sort(held.begin(), held.end(), byPlace);
    // of two records for one place, the later
    size_t kept = 0;
    // Compacts in place, kept being the number of cells settled so far. Keys 5, 5, 7 end as two
    // cells: the second record overwrites the first, then the third moves to index 1. The kept++
    // != i test avoids moving a cell onto itself.
    for (size_t i = 0; i < held.size(); ++i) {
        if (kept > 0 && held[kept - 1].key == held[i].key)
            held[kept - 1] = std::move(held[i]);
        else if (kept++ != i)
            held[kept - 1] = std::move(held[i]);
        sheet.columnCount = std::max(sheet.columnCount, int(held[kept - 1].key & 0xFF) + 1);
    }
    held.erase(held.begin() + qsizetype(kept), held.end());
    // The last key has the highest row because the list is sorted: key 0x0305 is row 3, column 5,
    // giving 4 rows. This must be read before the list is moved away.
    sheet.m_rowCount = held.empty() ? 0 : int(held.back().key >> 8) + 1;
    sheet.m_cells = std::move(held);
    return sheet;
}

QVariant XlsSheet::cell(int row, int col) const
{
    // The column check also protects the key: row 1, column 256 would give 1 << 8 | 256 = 256, the
    // key of row 1, column 0.
    if (row < 0 || row >= m_rowCount || col < 0 || col >= columnCount)
        return QVariant();
    const quint32 key = quint32(row) << 8 | quint32(col);
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                     [](const walk::Cell &c, quint32 k) { return c.key < k; });
    return it != m_cells.end() && it->key == key ? it->value : QVariant();
}

QString numberText(double value)
{
    // Infinities and NaN have no exponent part, which the parsing below relies on finding.
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    // a whole number a double holds exactly: all its digits
    if (std::abs(value) < 9007199254740992.0 && value == std::trunc(value))
        return QString::number(qint64(value));
    // the 15 significant digits a spreadsheet keeps: d.dddddddddddddde±x
    char buf[64];
    // Precision 14 counts the digits after the point, so 15 in all. 0.1 + 0.2 gives
    // 3.00000000000000e-01, which leaves the digits "3" once the zeros are cut.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view s(buf, size_t(res.ptr - buf));
    const bool negative = s.front() == '-';
    const size_t e = s.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    // the decimal point after the first (exponent + 1) digits
    const int point = exponent + 1;
    // Three cases by point: 0.00125 has digits 125 and point -2, giving "0." + "00" + "125"; 1e20
    // has point 21 and is padded with 20 zeros; 12.5 has point 2 and is split into 12 and 5.
    std::string out = negative ? "-" : "";
    if (point <= 0)
        out += "0." + std::string(size_t(-point), '0') + digits;
    else if (size_t(point) >= digits.size())
        out += digits + std::string(size_t(point) - digits.size(), '0');
    else
        out += digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString XlsSheet::text(int row, int col) const { return valueText(cell(row, col)); }

QString XlsSheet::valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return numberText(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == qMetaTypeId<CellError>())
        return v.value<CellError>().text;
    return v.toString();
}

// Goes by the value's type, so a text cell that merely reads "#N/A" is no error.
bool XlsSheet::isError(int row, int col) const { return cell(row, col).typeId() == qMetaTypeId<CellError>(); }

namespace {

// Every worksheet of a book, read through.
QList<walk::SheetCells> walked(const QString &fileName)
{
    const auto fail = [&](const QString &reason) {
        throw XlsError(QStringLiteral("读取文件“%1”失败：%2").arg(fileName, reason));
    };
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("文件不存在或不能打开"));
    try {
        return walk::walkBook(file.readAll()).sheets;
    } catch (const walk::Fault &f) {
        fail(f.reason);
    }
    // Not reached, since fail always throws; it gives the function a return on the path after the
    // catch.
    return {};
}

} // namespace

// The sheets are read in full even for their names, so damage in any of them throws here too. A
// name's position is the index readSheet takes.
QStringList sheetNames(const QString &fileName)
{
    QStringList out;
    for (const walk::SheetCells &s : walked(fileName))
        out << s.name;
    return out;
}

XlsSheet readSheet(const QString &fileName, int index)
{
    QList<walk::SheetCells> sheets = walked(fileName);
    if (index < 0 || index >= sheets.size())
        throw XlsError(QStringLiteral("读取文件“%1”失败：工作簿中没有这个工作表").arg(fileName));
    return XlsSheet::fromCells(std::move(sheets[index]));
}

QList<XlsSheet> readBook(const QString &fileName)
{
    QList<XlsSheet> out;
    // The reference is not const so that each sheet's cells are moved out of the temporary list,
    // not copied.
    for (walk::SheetCells &s : walked(fileName))
        out << XlsSheet::fromCells(std::move(s));
    return out;
}

} // namespace qxls
