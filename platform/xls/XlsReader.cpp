#include "platform/xls/XlsReader.h"

#include "platform/xls/BookWalk.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include "platform/lazylib/FreeXL.h"

namespace qxls {

QVariant XlsSheet::cell(int row, int col) const
{
    if (row < 0 || row >= rows.size() || col < 0 || col >= rows[row].size())
        return QVariant();
    return rows[row][col];
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    // a whole number a double holds exactly: all its digits
    if (std::abs(value) < 9007199254740992.0 && value == std::trunc(value))
        return QString::number(qint64(value));
    // the 15 significant digits a spreadsheet keeps: d.dddddddddddddde±x
    char buf[64];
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
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    // the decimal point after the first (exponent + 1) digits
    const int point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (point <= 0)
        out += "0." + std::string(size_t(-point), '0') + digits;
    else if (size_t(point) >= digits.size())
        out += digits + std::string(size_t(point) - digits.size(), '0');
    else
        out += digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString XlsSheet::text(int row, int col) const
{
    const QVariant v = cell(row, col);
    if (v.typeId() == QMetaType::Double)
        return numberText(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == qMetaTypeId<CellError>())
        return v.value<CellError>().text;
    return v.toString();
}

bool XlsSheet::isError(int row, int col) const { return cell(row, col).typeId() == qMetaTypeId<CellError>(); }

QString freexlErrorText(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或不能打开");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("不是Excel 97-2003工作簿(.xls)文件");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件已损坏或不完整");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有可读的工作簿");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
    case FREEXL_BIFF_UNSELECTED_SHEET:
        return QStringLiteral("工作簿中没有这个工作表");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文件的字符编码无法识别");
    default:
        return QStringLiteral("无法读取文件（错误 %1）").arg(code);
    }
}

namespace {

class Book {
public:
    // The book walked through (damage, over-long texts and what the file is
    // are told from there), then opened by FreeXL.
    explicit Book(const QString &fileName) : m_name(fileName)
    {
        QFile file(fileName);
        if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
            fail(FREEXL_FILE_NOT_FOUND);
        try {
            m_walk = walk::walkBook(file.readAll());
        } catch (const walk::Fault &f) {
            fail(f.reason);
        }
        file.close();
        if (m_walk.whole)
            return;
        check(dyn::freexl().freexl_open(QFile::encodeName(fileName).constData(), &m_h));
        unsigned int crypted = 0;
        if (dyn::freexl().freexl_get_info(m_h, FREEXL_BIFF_PASSWORD, &crypted) == FREEXL_OK && crypted == FREEXL_BIFF_OBFUSCATED)
            fail(QStringLiteral("文件有密码保护"));
    }
    ~Book()
    {
        if (m_h)
            dyn::freexl().freexl_close(m_h);
    }
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

    void check(int rc) const
    {
        if (rc != FREEXL_OK)
            fail(freexlErrorText(rc));
    }
    [[noreturn]] void fail(int rc) const { fail(freexlErrorText(rc)); }
    [[noreturn]] void fail(const QString &reason) const
    {
        throw XlsError(QStringLiteral("读取文件“%1”失败：%2").arg(m_name, reason));
    }
    int sheetCount() const
    {
        if (m_walk.whole)
            return int(m_walk.sheets.size());
        unsigned int n = 0;
        check(dyn::freexl().freexl_get_info(m_h, FREEXL_BIFF_SHEET_COUNT, &n));
        return int(n);
    }
    QString sheetName(int i) const
    {
        if (m_walk.whole)
            return m_walk.sheets[i].name;
        const char *name = nullptr;
        check(dyn::freexl().freexl_get_worksheet_name(m_h, quint16(i), &name));
        return name ? QString::fromUtf8(name) : QString();
    }
    XlsSheet sheet(int index) const;

private:
    // The cells of the walk for a sheet of FreeXL's list: by its name, else by
    // its place.
    const walk::SheetCells *walked(const QString &name, int index) const
    {
        for (const walk::SheetCells &s : m_walk.sheets)
            if (s.name == name)
                return &s;
        return index < m_walk.sheets.size() ? &m_walk.sheets[index] : nullptr;
    }

    QString m_name;
    const void *m_h = nullptr;
    walk::Book m_walk;
};

XlsSheet Book::sheet(int index) const
{
    if (index < 0 || index >= sheetCount())
        fail(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    XlsSheet sheet;
    sheet.name = sheetName(index);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (m_walk.whole) {
        rows = unsigned(m_walk.sheets[index].rows);
        cols = quint16(m_walk.sheets[index].columns);
    } else {
        check(dyn::freexl().freexl_select_active_worksheet(m_h, quint16(index)));
        check(dyn::freexl().freexl_worksheet_dimensions(m_h, &rows, &cols));
    }
    sheet.columnCount = cols;
    sheet.rows.reserve(rows);
    for (unsigned int r = 0; r < rows && m_walk.whole; ++r)
        sheet.rows << QVariantList(cols);
    for (unsigned int r = 0; r < rows && !m_walk.whole; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            check(dyn::freexl().freexl_get_cell_value(m_h, r, c, &v));
            switch (v.type) {
            case FREEXL_CELL_INT:
                row << QVariant(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row << QVariant(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row << QVariant(QString::fromUtf8(v.value.text_value));
                break;
            default:
                row << QVariant();
            }
        }
        sheet.rows << row;
    }
    // formulas, booleans and error values as the walk read them, or every
    // cell (a sheet whose last cells are formulas grows to hold them)
    if (const walk::SheetCells *cells = walked(sheet.name, index)) {
        int needRows = int(sheet.rows.size());
        for (auto it = cells->values.cbegin(); it != cells->values.cend(); ++it)
            if (!it.value().isNull()) {
                needRows = std::max(needRows, int(it.key() >> 8) + 1);
                sheet.columnCount = std::max(sheet.columnCount, int(it.key() & 0xFF) + 1);
            }
        while (sheet.rows.size() < needRows)
            sheet.rows << QVariantList();
        for (QVariantList &row : sheet.rows)
            while (row.size() < sheet.columnCount)
                row << QVariant();
        for (auto it = cells->values.cbegin(); it != cells->values.cend(); ++it) {
            const int r = int(it.key() >> 8), c = int(it.key() & 0xFF);
            if (r < sheet.rows.size() && c < sheet.columnCount)
                sheet.rows[r][c] = it.value();
        }
    }
    return sheet;
}

} // namespace

QStringList sheetNames(const QString &fileName)
{
    Book book(fileName);
    QStringList out;
    const int n = book.sheetCount();
    for (int i = 0; i < n; ++i)
        out << book.sheetName(i);
    return out;
}

XlsSheet readSheet(const QString &fileName, int index)
{
    const Book book(fileName);
    return book.sheet(index);
}

QList<XlsSheet> readBook(const QString &fileName)
{
    const Book book(fileName);
    QList<XlsSheet> out;
    const int n = book.sheetCount();
    for (int i = 0; i < n; ++i)
        out << book.sheet(i);
    return out;
}

} // namespace qxls
