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
bool latin1(QStringView s)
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

void frameCompoundDocument(QByteArray &doc, const QString &streamName)
{
    // Sectors in this order: the data (the stream itself, or for a small stream
    // the mini stream that holds it: either way the stream's bytes from the
    // first sector on), the mini FAT, the directory, the FAT, the DIFAT.
    const qsizetype streamSize = doc.size() - kSector;
    const bool mini = streamSize < kMiniCutoff;
    const int miniSectors = mini ? sectorsFor(streamSize, kMiniSector) : 0;
    const qsizetype dataBytes = mini ? qsizetype(miniSectors) * kMiniSector : streamSize;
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
    const qsizetype end = doc.size();
    doc.resize(qsizetype(kSector) * (1 + total));
    memset(doc.data(), 0, kSector);
    memset(doc.data() + end, 0, size_t(doc.size() - end));
    char *head = doc.data();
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
    auto sector = [&](int s) { return doc.data() + qsizetype(kSector) * (1 + s); };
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
    dirEntry(dir + 128, streamName, 2, kNoStream, streamSize == 0 ? kEndOfChain : 0u, quint32(streamSize));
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
}

QByteArray compoundDocument(const QString &streamName, const QByteArray &stream)
{
    QByteArray doc;
    doc.reserve(kSector + stream.size() + stream.size() / 100 + 4 * kSector);
    doc.resize(kSector);
    doc += stream;
    frameCompoundDocument(doc, streamName);
    return doc;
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
    // the text as a cell holds it (biff::cellText)
    QStringView t(text);
    if (t.size() > biff::kMaxTextChars)
        t = t.left(t.at(biff::kMaxTextChars - 1).isHighSurrogate() ? biff::kMaxTextChars - 1 : biff::kMaxTextChars);
    if ((m_stringAt.size() + 1) * 2 > m_slots.size()) {
        // twice as many slots, every text put in again
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), 0);
        const size_t mask = m_slots.size() - 1;
        for (quint32 i = 0; i < m_stringAt.size(); ++i) {
            size_t at = m_stringHash[i] & mask;
            while (m_slots[at])
                at = (at + 1) & mask;
            m_slots[at] = i + 1;
        }
    }
    const quint32 hash = quint32(qHash(t));
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (; m_slots[at]; at = (at + 1) & mask) {
        const quint32 i = m_slots[at] - 1;
        if (m_stringHash[i] == hash && sameString(i, t))
            return i;
    }
    const quint32 i = quint32(m_stringAt.size());
    m_slots[at] = i + 1;
    m_stringHash.push_back(hash);
    // its count, its option byte and its characters: one byte each when
    // every one has its Latin-1 form, else two; in a block of its own when
    // the last one has no room left (a block holds the longest text)
    constexpr qsizetype kBlock = 1 << 20;
    const bool compressed = biff::latin1(t);
    const qsizetype n = t.size(), size = 3 + (compressed ? n : 2 * n);
    if (m_texts.empty() || m_texts.back().size() + size > kBlock) {
        m_texts.emplace_back();
        m_texts.back().reserve(kBlock);
    }
    QByteArray &block = m_texts.back();
    const qsizetype at0 = block.size();
    m_stringAt.push_back(quint32((m_texts.size() - 1) << 20 | at0));
    block.resize(at0 + size);
    char *p = block.data() + at0;
    biff::put16(p, quint16(n));
    p[2] = char(compressed ? 0 : 1);
    p += 3;
    if (compressed)
        for (const QChar c : t)
            *p++ = char(c.unicode());
    else
        for (const QChar c : t) {
            biff::put16(p, c.unicode());
            p += 2;
        }
    return i;
}

bool XlsBook::sameString(quint32 i, QStringView text) const
{
    const char *p = stringAt(i);
    if (qFromLittleEndian<quint16>(p) != text.size())
        return false;
    const bool compressed = p[2] == 0;
    p += 3;
    for (const QChar c : text) {
        const char16_t stored = compressed ? char16_t(uchar(*p++)) : qFromLittleEndian<quint16>(p);
        if (!compressed)
            p += 2;
        if (stored != c.unicode())
            return false;
    }
    return true;
}

QStringList XlsBook::sharedStrings() const
{
    QStringList out;
    for (quint32 i = 0; i < m_stringAt.size(); ++i) {
        const char *p = stringAt(i);
        const int n = qFromLittleEndian<quint16>(p);
        QString s(n, Qt::Uninitialized);
        for (int k = 0; k < n; ++k)
            s[k] = QChar(p[2] == 0 ? char16_t(uchar(p[3 + k])) : qFromLittleEndian<quint16>(p + 3 + 2 * k));
        out << s;
    }
    return out;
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

void XlsBook::appendSharedStrings(QByteArray &out, qsizetype streamAt) const
{
    using namespace biff;
    // SST: the counts, then the strings; a string goes on in a CONTINUE
    // record (which opens with its option byte) when the record is full, and
    // its three-byte head is never parted from its first character
    const int n = int(m_stringAt.size());
    const int bucket = std::max(8, (n + 127) / 128);
    QList<std::pair<quint32, quint16>> buckets; // EXTSST: where every bucket's first string starts
    qsizetype head = out.size(); // the record being filled
    char *p = record(out, kSst, 8);
    put32(p, m_textCells);
    put32(p + 4, quint32(n));
    const auto used = [&] { return int(out.size() - head - 4); };
    const auto append = [&](const char *bytes, qsizetype count) {
        const qsizetype at = out.size();
        out.resize(at + count);
        memcpy(out.data() + at, bytes, size_t(count));
    };
    // the record is full: its length, and a CONTINUE after it
    const auto flush = [&] {
        put16(out.data() + head + 2, quint16(used()));
        head = out.size();
        record(out, kContinue, 0);
    };
    for (int i = 0; i < n; ++i) {
        const char *s = stringAt(quint32(i));
        const int length = qFromLittleEndian<quint16>(s);
        const int unit = s[2] == 0 ? 1 : 2;
        const char *chars = s + 3;
        if (used() + 3 + (length ? unit : 0) > kMaxRecordData)
            flush();
        if (i % bucket == 0)
            buckets.append({quint32(head - streamAt + 4 + used()), quint16(4 + used())});
        append(s, 3);
        int from = 0;
        while (from < length) {
            int take = std::min((kMaxRecordData - used()) / unit, length - from);
            if (take < length - from && take > 0 && unit == 2 &&
                QChar::isHighSurrogate(qFromLittleEndian<quint16>(chars + 2 * (from + take - 1))))
                --take; // a pair of halves stays in one record
            if (take <= 0) {
                flush();
                append(s + 2, 1);
                continue;
            }
            append(chars + qsizetype(from) * unit, qsizetype(take) * unit);
            from += take;
        }
    }
    put16(out.data() + head + 2, quint16(used()));
    // EXTSST: the bucket size, then per bucket its string's stream position
    // and its offset within its record
    p = record(out, kExtSst, int(2 + 8 * buckets.size()));
    put16(p, quint16(bucket));
    for (int b = 0; b < buckets.size(); ++b) {
        put32(p + 2 + 8 * b, buckets[b].first);
        put16(p + 6 + 8 * b, buckets[b].second);
        put16(p + 8 + 8 * b, 0);
    }
}

QByteArray XlsBook::bytes() const
{
    using namespace biff;
    // the Workbook stream made where the compound document holds it, after
    // the room for the document's header
    QByteArray doc;
    qsizetype texts = 0;
    for (const QByteArray &block : m_texts)
        texts += block.size();
    qsizetype total = 4096 + texts + texts / kMaxRecordData * 5 + 8 * 130;
    for (const Sheet &sh : m_sheets)
        total += sh.cells.size() + 64;
    doc.reserve(512 + total + total / 100 + 4096);
    doc.resize(512);
    const qsizetype streamAt = doc.size();
    // the workbook part
    char *p = record(doc, kBof, 16);
    put16(p, 0x0600);
    put16(p + 2, 0x0005); // workbook globals
    put16(p + 4, 0x0DBB);
    put16(p + 6, 0x07CC);
    put32(p + 8, 0);
    put32(p + 12, 0x00000006);
    p = record(doc, kCodePage, 2);
    put16(p, 1200); // UTF-16
    appendRecord(doc, kWindow1, QByteArray::fromHex("e0015a00cf3f4e2a38000000000001005802"));
    // five fonts (the fifth is number 5: font number 4 is never used)
    QByteArray font = QByteArray::fromHex("c8000000ff7f9001000000000100");
    appendShortText(font, QStringLiteral("Arial"));
    for (int i = 0; i < 5; ++i)
        appendRecord(doc, kFont, font);
    // 15 style formats and the one cell format, all "General"
    const QByteArray styleXf = QByteArray::fromHex("00000000f5ff200000f40000000000000000c020");
    for (int i = 0; i < 15; ++i)
        appendRecord(doc, kXf, styleXf);
    appendRecord(doc, kXf, QByteArray::fromHex("000000000100200000000000000000000000c020"));
    appendRecord(doc, kStyle, QByteArray::fromHex("008000ff"));
    QList<qsizetype> offsetAt;
    for (int i = 0; i < m_sheets.size(); ++i) {
        QByteArray sheet(6, '\0'); // the sheet's position, filled in below; visible worksheet
        appendShortText(sheet, QStringLiteral("Sheet%1").arg(i + 1));
        offsetAt << doc.size() + 4;
        appendRecord(doc, kBoundSheet, sheet);
    }
    appendSharedStrings(doc, streamAt);
    record(doc, kEof, 0);
    // the sheets
    for (int i = 0; i < m_sheets.size(); ++i) {
        put32(doc.data() + offsetAt[i], quint32(doc.size() - streamAt));
        const Sheet &sh = m_sheets[i];
        appendSheetHead(doc, sh.rows, sh.columns);
        doc += sh.cells;
        appendSheetTail(doc, i == 0);
    }
    // spreadsheet programs want the stream out of the compound document's
    // small-stream area
    if (doc.size() - streamAt < 4096)
        doc.append(4096 - (doc.size() - streamAt), '\0');
    frameCompoundDocument(doc, QStringLiteral("Workbook"));
    return doc;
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
