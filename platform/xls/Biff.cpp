#include "platform/xls/Biff.h"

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

void appendRecord(QByteArray &out, quint16 id, const QByteArray &data)
{
    char *p = record(out, id, int(data.size()));
    if (!data.isEmpty())
        memcpy(p, data.constData(), size_t(data.size()));
}

// The row, column and cell format that open every cell record.
char *cell(QByteArray &out, quint16 id, int len, int row, int col)
{
    char *p = record(out, id, len);
    put16(p, quint16(row));
    put16(p + 2, quint16(col));
    put16(p + 4, kCellXf);
    return p + 6;
}

// True when every character has its one-byte (Latin-1) form.
bool latin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The characters of a text as the book stores them: one byte each (Latin-1)
// or two (UTF-16LE).
void appendChars(QByteArray &out, QStringView s, bool compressed)
{
    if (compressed) {
        for (const QChar c : s)
            out += char(c.unicode());
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + 2 * s.size());
    char *p = out.data() + at;
    for (const QChar c : s) {
        put16(p, c.unicode());
        p += 2;
    }
}

// A short text with its one-byte length (sheet names, the font's name).
void appendShortText(QByteArray &out, const QString &s)
{
    const bool compressed = latin1(s);
    out += char(s.size());
    out += char(compressed ? 0 : 1);
    appendChars(out, s, compressed);
}

} // namespace

void appendLabelSst(QByteArray &out, int row, int col, quint32 index)
{
    char *p = cell(out, kLabelSst, 10, row, col);
    put32(p, index);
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

QString cellText(const QString &text)
{
    if (text.size() <= kMaxTextChars)
        return text;
    qsizetype n = kMaxTextChars;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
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

quint32 XlsBook::stringIndex(const QString &text)
{
    const QString t = biff::cellText(text);
    const auto it = m_stringIndex.constFind(t);
    if (it != m_stringIndex.constEnd())
        return *it;
    const quint32 i = quint32(m_strings.size());
    m_strings.append(t);
    m_stringIndex.insert(t, i);
    return i;
}

void XlsBook::addText(const QString &text)
{
    ensureRow();
    // an empty text is an empty cell (readers refuse empty shared strings)
    if (m_col < biff::kMaxColumns && !text.isEmpty()) {
        const quint32 i = stringIndex(text);
        biff::appendLabelSst(cells(), m_row, m_col, i);
        ++m_textCells;
    }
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

namespace {

void appendSheetHead(QByteArray &out, int rows, int columns)
{
    char *p = biff::record(out, biff::kBof, 16);
    biff::put16(p, 0x0600);
    biff::put16(p + 2, 0x0010); // worksheet
    biff::put16(p + 4, 0x0DBB);
    biff::put16(p + 6, 0x07CC);
    biff::put32(p + 8, 0);
    biff::put32(p + 12, 0x00000006);
    p = biff::record(out, biff::kDimensions, 14);
    biff::put32(p, 0);
    biff::put32(p + 4, quint32(rows));
    biff::put16(p + 8, 0);
    biff::put16(p + 10, quint16(columns));
    biff::put16(p + 12, 0);
}

void appendSheetTail(QByteArray &out, bool first)
{
    // grid lines, headings, zeros shown; the first sheet selected and active
    char *p = biff::record(out, biff::kWindow2, 18);
    memset(p, 0, 18);
    biff::put16(p, first ? 0x06B6 : 0x00B6);
    biff::put16(p + 6, 0x0040);
    biff::record(out, biff::kEof, 0);
}

} // namespace

QByteArray XlsBook::sheetStream(int index) const
{
    QByteArray out;
    const Sheet &s = m_sheets[index];
    appendSheetHead(out, s.rows, s.columns);
    out += s.cells;
    appendSheetTail(out, index == 0);
    return out;
}

void XlsBook::appendSharedStrings(QByteArray &stream) const
{
    using namespace biff;
    // SST: the counts, then the strings; a string goes on in a CONTINUE
    // record (which opens with its option byte) when the record is full, and
    // its three-byte head is never parted from its first character
    const int n = int(m_strings.size());
    const int bucket = std::max(8, (n + 127) / 128);
    QList<std::pair<quint32, quint16>> buckets; // EXTSST: where every bucket's first string starts
    qsizetype recordAt = stream.size();
    QByteArray data;
    data.resize(8);
    put32(data.data(), m_textCells);
    put32(data.data() + 4, quint32(n));
    quint16 id = kSst;
    const auto flush = [&] {
        appendRecord(stream, id, data);
        id = kContinue;
        data.clear();
        recordAt = stream.size();
    };
    for (int i = 0; i < n; ++i) {
        const QString &s = m_strings[i];
        const bool compressed = latin1(s);
        const int unit = compressed ? 1 : 2;
        if (data.size() + 3 + (s.isEmpty() ? 0 : unit) > kMaxRecordData)
            flush();
        if (i % bucket == 0)
            buckets.append({quint32(recordAt + 4 + data.size()), quint16(4 + data.size())});
        const qsizetype at = data.size();
        data.resize(at + 3);
        put16(data.data() + at, quint16(s.size()));
        data[at + 2] = char(compressed ? 0 : 1);
        qsizetype from = 0;
        while (from < s.size()) {
            qsizetype take = std::min<qsizetype>((kMaxRecordData - data.size()) / unit, s.size() - from);
            if (take < s.size() - from && take > 0 && s.at(from + take - 1).isHighSurrogate())
                --take; // a pair of halves stays in one record
            if (take <= 0) {
                flush();
                data += char(compressed ? 0 : 1);
                continue;
            }
            appendChars(data, QStringView(s).mid(from, take), compressed);
            from += take;
        }
    }
    flush();
    // EXTSST: the bucket size, then per bucket its string's stream position
    // and its offset within its record
    QByteArray ext;
    ext.resize(2 + 8 * buckets.size());
    put16(ext.data(), quint16(bucket));
    for (int b = 0; b < buckets.size(); ++b) {
        put32(ext.data() + 2 + 8 * b, buckets[b].first);
        put16(ext.data() + 6 + 8 * b, buckets[b].second);
        put16(ext.data() + 8 + 8 * b, 0);
    }
    appendRecord(stream, kExtSst, ext);
}

QByteArray XlsBook::bytes() const
{
    using namespace biff;
    QByteArray stream;
    qsizetype total = 4096;
    for (const Sheet &sh : m_sheets)
        total += sh.cells.size() + 64;
    for (const QString &s : m_strings)
        total += 3 + 2 * s.size();
    stream.reserve(total + total / 1000 * 5);
    // the workbook part
    char *p = record(stream, kBof, 16);
    put16(p, 0x0600);
    put16(p + 2, 0x0005); // workbook globals
    put16(p + 4, 0x0DBB);
    put16(p + 6, 0x07CC);
    put32(p + 8, 0);
    put32(p + 12, 0x00000006);
    p = record(stream, kCodePage, 2);
    put16(p, 1200); // UTF-16
    appendRecord(stream, kWindow1, QByteArray::fromHex("e0015a00cf3f4e2a38000000000001005802"));
    // five fonts (the fifth is number 5: font number 4 is never used)
    QByteArray font = QByteArray::fromHex("c8000000ff7f9001000000000100");
    appendShortText(font, QStringLiteral("Arial"));
    for (int i = 0; i < 5; ++i)
        appendRecord(stream, kFont, font);
    // 15 style formats and the one cell format, all "General"
    const QByteArray styleXf = QByteArray::fromHex("00000000f5ff200000f40000000000000000c020");
    for (int i = 0; i < 15; ++i)
        appendRecord(stream, kXf, styleXf);
    appendRecord(stream, kXf, QByteArray::fromHex("000000000100200000000000000000000000c020"));
    appendRecord(stream, kStyle, QByteArray::fromHex("008000ff"));
    QList<qsizetype> offsetAt;
    for (int i = 0; i < m_sheets.size(); ++i) {
        QByteArray sheet(6, '\0'); // the sheet's position, filled in below; visible worksheet
        appendShortText(sheet, QStringLiteral("Sheet%1").arg(i + 1));
        offsetAt << stream.size() + 4;
        appendRecord(stream, kBoundSheet, sheet);
    }
    appendSharedStrings(stream);
    record(stream, kEof, 0);
    // the sheets
    for (int i = 0; i < m_sheets.size(); ++i) {
        put32(stream.data() + offsetAt[i], quint32(stream.size()));
        const Sheet &sh = m_sheets[i];
        appendSheetHead(stream, sh.rows, sh.columns);
        stream += sh.cells;
        appendSheetTail(stream, i == 0);
    }
    // spreadsheet programs want the stream out of the compound document's
    // small-stream area
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    return compoundDocument(QStringLiteral("Workbook"), stream);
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
