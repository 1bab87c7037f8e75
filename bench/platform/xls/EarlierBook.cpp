/*
 * Builds a one-sheet workbook in memory. The add methods append finished cell records to m_cells
 * at the current row and column, so cells come out in the order of the calls. bytes() then puts
 * the workbook records and the sheet's start in front, closes the stream and wraps it in a
 * compound document. The row count grows only in nextRow(), so the last row must be closed too
 * before bytes() if the dimensions are to include it.
 */
#include "bench/platform/xls/EarlierBook.h"

#include "platform/ini/Gbk.h"
#include "platform/xls/Biff.h"

#include <QtEndian>
#include <cstring>

namespace earlier {

namespace {

constexpr quint16 kBof = 0x0809, kLabel = 0x0204, kNumber = 0x0203, kRk = 0x027E, kEof = 0x000A,
                  kCodePage = 0x0042, kBoundSheet = 0x0085, kDimensions = 0x0200;
constexpr int kMaxTextChars = 255;

inline void put16(char *p, quint16 v) { qToLittleEndian(v, p); }
inline void put32(char *p, quint32 v) { qToLittleEndian(v, p); }

// Appends a four-byte header and room for len bytes, and returns where the payload starts. The
// payload is uninitialised, so the caller must fill it all, and the pointer holds only until out
// grows again.
char *record(QByteArray &out, quint16 id, int len)
{
    const qsizetype at = out.size();
    if (out.capacity() < at + 4 + len)
        out.reserve(std::max<qsizetype>(at + 4 + len, out.capacity() * 3 / 2 + 4096));
    out.resize(at + 4 + len);
    char *p = out.data() + at;
    put16(p, id);
    put16(p + 2, quint16(len));
    return p + 4;
}

// len includes the six bytes written here: a number takes 6 + 8 = 14.
char *cell(QByteArray &out, quint16 id, int len, int row, int col)
{
    char *p = record(out, id, len);
    put16(p, quint16(row));
    put16(p + 2, quint16(col));
    put16(p + 4, 0);
    return p + 6;
}

void appendBof(QByteArray &out, quint16 version = 0, quint16 type = 0x0010)
{
    char *p = record(out, kBof, 8);
    put16(p, version);
    put16(p + 2, type);
    put16(p + 4, 0);
    put16(p + 6, 0);
}

void appendDimensions(QByteArray &out, int rows, int columns)
{
    char *p = record(out, kDimensions, 10);
    put16(p, 0);
    put16(p + 2, quint16(rows));
    put16(p + 4, 0);
    put16(p + 6, quint16(columns));
    put16(p + 8, 0);
}

// Maps each UTF-16 unit to its GBK code: one byte below 0x100, otherwise two with the lead byte
// high, so 一 gives 0xD2BB. Zero marks a character with no code, surrogates included.
struct GbkTable {
    quint16 code[65536];
    GbkTable()
    {
        QString one(1, QChar());
        for (int c = 0; c < 65536; ++c) {
            code[c] = 0;
            if (c < 0x80) {
                code[c] = quint16(c);
                continue;
            }
            if (c >= 0xD800 && c < 0xE000)
                continue;
            one[0] = QChar(char16_t(c));
            const QByteArray g = qini::toGbk(one, QByteArrayView());
            if (g.size() == 2)
                code[c] = quint16(uchar(g[0]) << 8 | uchar(g[1]));
            else if (g.size() == 1)
                code[c] = uchar(g[0]);
        }
    }
};

const GbkTable &gbkTable()
{
    static const GbkTable table;
    return table;
}

// Returns the bytes added, while the limit counts characters: 255 Chinese characters take 510
// bytes. A surrogate pair counts as one and becomes a single '?'. The table is fetched at the
// first non-ASCII character, so plain ASCII never pays for building it.
qsizetype encodeLabel(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    const qsizetype n = text.size();
    const GbkTable *table = nullptr;
    int chars = 0;
    for (qsizetype i = 0; i < n && chars < kMaxTextChars; ++i, ++chars) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            out += '?';
            continue;
        }
        if (!table)
            table = &gbkTable();
        const quint16 g = table->code[c];
        if (g == 0)
            out += '?';
        else if (g < 0x100)
            out += char(g);
        else {
            out += char(g >> 8);
            out += char(g & 0xFF);
        }
    }
    return out.size() - start;
}

} // namespace

void XlsBook::addText(const QString &text)
{
    const qsizetype at = m_cells.size();
    cell(m_cells, kLabel, 8, m_row, m_col);
    const qsizetype n = encodeLabel(m_cells, text);
    // The encoded length is known only now, so both length fields are patched. The pointer is
    // taken afresh because encoding may have reallocated the buffer.
    char *rec = m_cells.data() + at;
    put16(rec + 2, quint16(8 + n));
    put16(rec + 10, quint16(n));
    m_columns = std::max(m_columns, ++m_col);
}

void XlsBook::addNumber(double value)
{
    char *p = cell(m_cells, kNumber, 14, m_row, m_col);
    quint64 bits;
    memcpy(&bits, &value, 8);
    qToLittleEndian(bits, p);
    m_columns = std::max(m_columns, ++m_col);
}

void XlsBook::addInteger(qint64 value)
{
    if (value >= qxls::biff::kRkMin && value <= qxls::biff::kRkMax) {
        char *p = cell(m_cells, kRk, 10, m_row, m_col);
        // The value moves up two bits and the flag 2 marks an integer: 5 becomes 22.
        put32(p, quint32(qint32(value)) * 4u + 2u);
        m_columns = std::max(m_columns, ++m_col);
    } else {
        addNumber(double(value));
    }
}

void XlsBook::nextRow()
{
    m_rows = ++m_row;
    m_col = 0;
}

QByteArray XlsBook::bytes() const
{
    QByteArray globals;
    appendBof(globals, 0x0500, 0x0005);
    char *p = record(globals, kCodePage, 2);
    put16(p, 936);
    const QByteArray name("Sheet1");
    p = record(globals, kBoundSheet, 6 + 1 + int(name.size()));
    // Kept as an offset, not a pointer, because the field is patched in stream, where globals sits
    // at the start.
    const qsizetype offsetAt = p - globals.constData();
    p[4] = 0;
    p[5] = 0;
    p[6] = char(name.size());
    memcpy(p + 7, name.constData(), size_t(name.size()));
    record(globals, kEof, 0);
    QByteArray stream;
    // The 32 spare bytes cover the records still to come: 12 + 14 + 4 = 30.
    stream.reserve(globals.size() + m_cells.size() + 32);
    stream += globals;
    // Must run before appendBof(): at this moment the stream's size is exactly where the sheet
    // begins.
    put32(stream.data() + offsetAt, quint32(stream.size()));
    appendBof(stream);
    appendDimensions(stream, m_rows, m_columns);
    stream += m_cells;
    record(stream, kEof, 0);
    return qxls::biff::compoundDocument(QStringLiteral("Book"), stream);
}

} // namespace earlier
