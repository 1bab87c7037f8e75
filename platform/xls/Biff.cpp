#include "platform/xls/Biff.h"

#include "platform/ini/Gbk.h"

#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace qxls {

namespace biff {

namespace {

inline void put16(char *p, quint16 v) { qToLittleEndian(v, p); }
inline void put32(char *p, quint32 v) { qToLittleEndian(v, p); }

// Appends a record head and room for its data; returns the data's start.
char *record(QByteArray &out, quint16 id, int len)
{
    const qsizetype at = out.size();
    if (out.capacity() < at + 4 + len) // grow by halves, not by the record
        out.reserve(std::max<qsizetype>(at + 4 + len, out.capacity() * 3 / 2 + 4096));
    out.resize(at + 4 + len);
    char *p = out.data() + at;
    put16(p, id);
    put16(p + 2, quint16(len));
    return p + 4;
}

// The row, column and format index that open every cell record.
char *cell(QByteArray &out, quint16 id, int len, int row, int col)
{
    char *p = record(out, id, len);
    put16(p, quint16(row));
    put16(p + 2, quint16(col));
    put16(p + 4, 0);
    return p + 6;
}

} // namespace

void appendBof(QByteArray &out, quint16 version, quint16 type)
{
    char *p = record(out, kBof, 8);
    put16(p, version);
    put16(p + 2, type);
    put16(p + 4, 0);
    put16(p + 6, 0);
}

void appendEof(QByteArray &out) { record(out, kEof, 0); }

void appendDimensions(QByteArray &out, int rows, int columns)
{
    char *p = record(out, kDimensions, 10);
    put16(p, 0);
    put16(p + 2, quint16(rows));
    put16(p + 4, 0);
    put16(p + 6, quint16(columns));
    put16(p + 8, 0);
}

void appendLabel(QByteArray &out, int row, int col, const QByteArray &gbk)
{
    char *p = cell(out, kLabel, 8 + int(gbk.size()), row, col);
    put16(p, quint16(gbk.size()));
    if (!gbk.isEmpty())
        memcpy(p + 2, gbk.constData(), size_t(gbk.size()));
}

void appendNumber(QByteArray &out, int row, int col, double value)
{
    char *p = cell(out, kNumber, 14, row, col);
    quint64 bits;
    memcpy(&bits, &value, 8);
    qToLittleEndian(bits, p);
}

void appendRk(QByteArray &out, int row, int col, qint32 value)
{
    char *p = cell(out, kRk, 10, row, col);
    put32(p, quint32(value) * 4u + 2u);
}

namespace {

// The GBK bytes of every character of the Basic Multilingual Plane, made once
// through iconv: a cell's text is then encoded by looking its characters up.
// 0 marks a character without a GBK form.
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

} // namespace

// Appends the GBK form of text to out (see labelText); returns its length.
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
            ++i; // a character beyond the plane: no GBK form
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

QByteArray labelText(const QString &text)
{
    QByteArray out;
    encodeLabel(out, text);
    return out;
}

void appendLabelText(QByteArray &out, int row, int col, const QString &text)
{
    const qsizetype at = out.size();
    char *p = cell(out, kLabel, 8, row, col);
    Q_UNUSED(p);
    const qsizetype n = encodeLabel(out, text);
    char *rec = out.data() + at;
    put16(rec + 2, quint16(8 + n));
    put16(rec + 10, quint16(n));
}

// ---------------------------------------------------------------- compound document

namespace {

constexpr quint32 kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC,
                  kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512, kMiniSector = 64, kMiniCutoff = 4096, kIdsPerSector = kSector / 4;

int sectorsFor(qsizetype bytes, int size) { return int((bytes + size - 1) / size); }

void dirEntry(char *e, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    memset(e, 0, 128);
    const int n = std::min<int>(int(name.size()), 31);
    for (int i = 0; i < n; ++i)
        put16(e + 2 * i, name.at(i).unicode());
    put16(e + 0x40, quint16(type ? (n + 1) * 2 : 0));
    e[0x42] = char(type);
    e[0x43] = 1; // black
    put32(e + 0x44, kNoStream);
    put32(e + 0x48, kNoStream);
    put32(e + 0x4C, child);
    put32(e + 0x74, start);
    put32(e + 0x78, size);
}

} // namespace

QByteArray compoundDocument(const QString &streamName, const QByteArray &stream)
{
    // Sectors in this order: the data (the stream itself, or for a small stream
    // the mini stream that holds it), the mini FAT, the directory, the FAT, the
    // DIFAT.
    const bool mini = stream.size() < kMiniCutoff;
    const int miniSectors = mini ? sectorsFor(stream.size(), kMiniSector) : 0;
    const qsizetype dataBytes = mini ? qsizetype(miniSectors) * kMiniSector : stream.size();
    const int dataSectors = sectorsFor(dataBytes, kSector);
    const int miniFatSectors = mini ? sectorsFor(qsizetype(miniSectors) * 4, kSector) : 0;
    const int dirSector = dataSectors + miniFatSectors;
    const int used = dirSector + 1;
    int fat = 1, difat = 0;
    for (;;) {
        difat = fat > 109 ? sectorsFor(qsizetype(fat - 109) * 4, kSector - 4) : 0;
        const int need = sectorsFor(qsizetype(used + fat + difat) * 4, kSector);
        if (need <= fat)
            break;
        fat = need;
    }
    const int total = used + fat + difat;
    QByteArray out(qsizetype(kSector) * (1 + total), '\0');
    char *head = out.data();
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    memcpy(head, sig, 8);
    put16(head + 0x18, 0x003E);
    put16(head + 0x1A, 0x0003);
    put16(head + 0x1C, 0xFFFE);
    put16(head + 0x1E, 9);
    put16(head + 0x20, 6);
    put32(head + 0x2C, quint32(fat));
    put32(head + 0x30, quint32(dirSector));
    put32(head + 0x38, kMiniCutoff);
    put32(head + 0x3C, mini ? quint32(dataSectors) : kEndOfChain);
    put32(head + 0x40, quint32(miniFatSectors));
    put32(head + 0x44, difat ? quint32(used + fat) : kEndOfChain);
    put32(head + 0x48, quint32(difat));
    auto sector = [&](int s) { return out.data() + qsizetype(kSector) * (1 + s); };
    // the data
    memcpy(sector(0), stream.constData(), size_t(stream.size()));
    // the mini FAT: one chain through the mini sectors
    if (mini) {
        char *m = sector(dataSectors);
        for (int i = 0; i < miniFatSectors * kIdsPerSector; ++i)
            put32(m + 4 * i, i < miniSectors - 1 ? quint32(i + 1) : i == miniSectors - 1 ? kEndOfChain : kFreeSect);
    }
    // the directory: the root, the stream, two unused entries
    char *dir = sector(dirSector);
    dirEntry(dir, QStringLiteral("Root Entry"), 5, 1, mini && dataSectors ? 0 : kEndOfChain,
             mini ? quint32(dataBytes) : 0);
    dirEntry(dir + 128, streamName, 2, kNoStream, stream.isEmpty() ? kEndOfChain : 0u, quint32(stream.size()));
    dirEntry(dir + 256, QString(), 0, kNoStream, 0, 0);
    dirEntry(dir + 384, QString(), 0, kNoStream, 0, 0);
    // the FAT
    std::vector<quint32> ids(size_t(fat) * kIdsPerSector, kFreeSect);
    auto chain = [&](int from, int count) {
        for (int i = 0; i < count; ++i)
            ids[size_t(from + i)] = i + 1 < count ? quint32(from + i + 1) : kEndOfChain;
    };
    chain(0, dataSectors);
    chain(dataSectors, miniFatSectors);
    chain(dirSector, 1);
    for (int i = 0; i < fat; ++i)
        ids[size_t(used + i)] = kFatSect;
    for (int i = 0; i < difat; ++i)
        ids[size_t(used + fat + i)] = kDifSect;
    for (int s = 0; s < fat; ++s)
        for (int i = 0; i < kIdsPerSector; ++i)
            put32(sector(used + s) + 4 * i, ids[size_t(s * kIdsPerSector + i)]);
    // the DIFAT: 109 entries in the header, then 127 per sector and a link
    for (int i = 0; i < 109; ++i)
        put32(head + 0x4C + 4 * i, i < fat ? quint32(used + i) : kFreeSect);
    for (int d = 0; d < difat; ++d) {
        char *p = sector(used + fat + d);
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            const int f = 109 + d * (kIdsPerSector - 1) + i;
            put32(p + 4 * i, f < fat ? quint32(used + f) : kFreeSect);
        }
        put32(p + 4 * (kIdsPerSector - 1), d + 1 < difat ? quint32(used + fat + d + 1) : kEndOfChain);
    }
    return out;
}

} // namespace biff

// ---------------------------------------------------------------- the book

XlsBook::XlsBook() { m_sheets.append(Sheet()); }

void XlsBook::setHeader(const QStringList &captions) { setHeaderRows({captions}); }

void XlsBook::setHeaderRows(const QList<QStringList> &rows)
{
    m_header = rows;
    if (m_sheets.size() == 1 && m_sheets.last().cells.isEmpty() && m_row == 0 && !m_rowOpen)
        writeHeaderRows();
}

void XlsBook::writeHeaderRows()
{
    for (const QStringList &row : std::as_const(m_header)) {
        m_rowOpen = true;
        m_sheets.last().rows = m_row + 1;
        for (const QString &c : row) {
            if (c.isEmpty() && m_header.size() > 1)
                skipCell();
            else
                addText(c);
        }
        nextRow();
    }
}

void XlsBook::ensureRow()
{
    if (m_rowOpen)
        return;
    if (m_row >= biff::kMaxRows) {
        m_sheets.append(Sheet());
        m_row = 0;
        m_col = 0;
        if (!m_header.isEmpty())
            writeHeaderRows();
    }
    m_rowOpen = true;
    m_sheets.last().rows = m_row + 1;
}

void XlsBook::addText(const QString &text)
{
    ensureRow();
    if (m_col < biff::kMaxColumns)
        biff::appendLabelText(cells(), m_row, m_col, text);
    ++m_col;
}

void XlsBook::addNumber(double value)
{
    ensureRow();
    if (m_col < biff::kMaxColumns)
        biff::appendNumber(cells(), m_row, m_col, value);
    ++m_col;
}

void XlsBook::addInteger(qint64 value)
{
    ensureRow();
    if (m_col < biff::kMaxColumns) {
        if (value >= biff::kRkMin && value <= biff::kRkMax)
            biff::appendRk(cells(), m_row, m_col, qint32(value));
        else
            biff::appendNumber(cells(), m_row, m_col, double(value));
    }
    ++m_col;
}

QByteArray &XlsBook::cells()
{
    Sheet &s = m_sheets.last();
    s.columns = std::max(s.columns, m_col + 1);
    return s.cells;
}

void XlsBook::skipCell()
{
    ensureRow();
    ++m_col;
}

void XlsBook::nextRow()
{
    ensureRow();
    m_rowOpen = false;
    ++m_row;
    m_col = 0;
}

QByteArray XlsBook::sheetStream(int index) const
{
    QByteArray out;
    const Sheet &s = m_sheets[index];
    biff::appendBof(out);
    biff::appendDimensions(out, s.rows, s.columns);
    out += s.cells;
    biff::appendEof(out);
    return out;
}

QByteArray XlsBook::bytes() const
{
    // the workbook part: BOF, CODEPAGE, one BOUNDSHEET per sheet, EOF
    QByteArray globals;
    biff::appendBof(globals, 0x0500, 0x0005);
    {
        QByteArray cp;
        cp.resize(6);
        biff::put16(cp.data(), biff::kCodePage);
        biff::put16(cp.data() + 2, 2);
        biff::put16(cp.data() + 4, 936);
        globals += cp;
    }
    QList<int> offsetAt;
    for (int i = 0; i < m_sheets.size(); ++i) {
        const QByteArray name = QStringLiteral("Sheet%1").arg(i + 1).toLatin1();
        const qsizetype at = globals.size();
        globals.resize(at + 4 + 6 + 1 + name.size());
        char *p = globals.data() + at;
        biff::put16(p, biff::kBoundSheet);
        biff::put16(p + 2, quint16(6 + 1 + name.size()));
        offsetAt << int(at + 4); // filled in below
        p[8] = 0; // visible
        p[9] = 0; // worksheet
        p[10] = char(name.size());
        memcpy(p + 11, name.constData(), size_t(name.size()));
    }
    biff::appendEof(globals);
    qsizetype total = globals.size();
    for (const Sheet &sh : m_sheets)
        total += sh.cells.size() + 32;
    QByteArray stream;
    stream.reserve(total);
    stream += globals;
    for (int i = 0; i < m_sheets.size(); ++i) {
        biff::put32(stream.data() + offsetAt[i], quint32(stream.size()));
        const Sheet &sh = m_sheets[i];
        biff::appendBof(stream);
        biff::appendDimensions(stream, sh.rows, sh.columns);
        stream += sh.cells;
        biff::appendEof(stream);
    }
    return biff::compoundDocument(QStringLiteral("Book"), stream);
}

void XlsBook::save(const QString &fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw XlsError(QStringLiteral("无法创建文件“%1”：%2").arg(fileName, f.errorString()));
    const QByteArray data = bytes();
    if (f.write(data) != data.size() || !f.commit())
        throw XlsError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, f.errorString()));
}

} // namespace qxls
