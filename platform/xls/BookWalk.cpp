#include "platform/xls/BookWalk.h"

#include "platform/ini/Gbk.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsReader.h"

#include <QDate>
#include <QDateTime>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

namespace qxls::walk {

namespace {

quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
double f64(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    memcpy(&v, &bits, 8);
    return v;
}

const QString kDamaged = QStringLiteral("文件已损坏或不完整");

[[noreturn]] void damaged(const QString &detail = QString())
{
    throw Fault{detail.isEmpty() ? kDamaged : kDamaged + QStringLiteral("（") + detail + QStringLiteral("）")};
}

// ---------------------------------------------------------------- what the file is

// A file that is not a compound document: named for what it is.
[[noreturn]] void notABook(const QByteArray &file)
{
    const QString read = QStringLiteral("只能读取Excel 97-2003工作簿(.xls)");
    const QString saveAs = QStringLiteral("，请在Excel中打开它并另存为“Excel 97-2003 工作簿”");
    if (file.startsWith(QByteArray("PK\x03\x04", 4)))
        throw Fault{QStringLiteral("这是新版Excel工作簿(.xlsx)或其他压缩文件，不是Excel 97-2003工作簿(.xls)：") + read + saveAs};
    // a text file (CSV and the like): a byte-order mark, or no control
    // characters but line ends and tabs in its first part
    bool text = file.startsWith("\xEF\xBB\xBF") || file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF");
    if (!text && !file.isEmpty()) {
        text = true;
        for (const char c : file.left(4096))
            if (uchar(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') {
                text = false;
                break;
            }
    }
    if (text)
        throw Fault{QStringLiteral("这是文本文件（如CSV），不是Excel 97-2003工作簿(.xls)：") + read + saveAs};
    throw Fault{QStringLiteral("不是Excel 97-2003工作簿(.xls)文件：") + read};
}

// ---------------------------------------------------------------- the compound document

constexpr quint32 kEndOfChain = 0xFFFFFFFE, kMaxSector = 0xFFFFFFFA;

class Compound {
public:
    explicit Compound(const QByteArray &file) : m_file(file)
    {
        static const char sig[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
        if (file.size() < 8 || memcmp(file.constData(), sig, 8) != 0)
            notABook(file);
        if (file.size() < 512)
            damaged();
        const char *h = file.constData();
        const int shift = u16(h + 0x1E), miniShift = u16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6 || u16(h + 0x1C) != 0xFFFE)
            damaged();
        m_sector = 1 << shift;
        m_miniCutoff = u32(h + 0x38);
        // the FAT: its sectors listed in the header, then in the DIFAT chain
        const quint32 fatSectors = u32(h + 0x2C);
        if (qint64(fatSectors) * m_sector > file.size())
            damaged();
        std::vector<quint32> fatAt;
        for (int i = 0; i < 109 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32(h + 0x4C + 4 * i));
        quint32 difat = u32(h + 0x44);
        for (quint32 n = 0; fatAt.size() < fatSectors; ++n) {
            if (n >= u32(h + 0x48) || difat > kMaxSector)
                damaged();
            const char *d = sector(difat);
            for (int i = 0; i < m_sector / 4 - 1 && fatAt.size() < fatSectors; ++i)
                fatAt.push_back(u32(d + 4 * i));
            difat = u32(d + m_sector - 4);
        }
        m_fat.reserve(size_t(fatSectors) * size_t(m_sector / 4));
        for (const quint32 s : fatAt) {
            const char *p = sector(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(p + 4 * i));
        }
        m_dir = chain(m_fat, u32(h + 0x30), -1, false);
        if (m_dir.size() < 128 || m_dir.at(0x42) != 5) // the root
            damaged();
        // the small streams: the mini FAT and the root's stream that holds them
        if (u32(h + 0x3C) <= kMaxSector) {
            const QByteArray miniFat = chain(m_fat, u32(h + 0x3C), -1, false);
            for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
                m_miniFat.push_back(u32(miniFat.constData() + i));
            m_miniStream = chain(m_fat, u32(m_dir.constData() + 0x74), u32(m_dir.constData() + 0x78), false);
        }
    }

    // The stream of one of the names (the first found), at the size its
    // directory entry gives; nullopt when the book has none of them.
    std::optional<QByteArray> stream(const QStringList &names) const
    {
        for (const QString &wanted : names)
            for (qsizetype e = 0; e + 128 <= m_dir.size(); e += 128) {
                const char *d = m_dir.constData() + e;
                const int bytes = u16(d + 0x40);
                if (d[0x42] != 2 || bytes < 2 || bytes > 64)
                    continue;
                QString name;
                for (int i = 0; i + 2 < bytes; i += 2)
                    name += QChar(u16(d + i));
                if (name.compare(wanted, Qt::CaseInsensitive) != 0)
                    continue;
                const quint32 start = u32(d + 0x74), size = u32(d + 0x78);
                return size < m_miniCutoff ? chain(m_miniFat, start, size, true) : chain(m_fat, start, size, false);
            }
        return std::nullopt;
    }

private:
    // Sector s, whole within the file.
    const char *sector(quint32 s) const
    {
        const qint64 at = (qint64(s) + 1) * m_sector;
        if (s > kMaxSector || at + m_sector > m_file.size())
            damaged();
        return m_file.constData() + at;
    }
    // The bytes of a chain: size bytes (-1: the whole chain), every sector of
    // them present, no sector twice.
    QByteArray chain(const std::vector<quint32> &fat, quint32 start, qint64 size, bool mini) const
    {
        const int unit = mini ? 64 : m_sector;
        // no more bytes than the file (or the small streams' stream) holds
        if (size > (mini ? m_miniStream.size() : m_file.size()))
            damaged();
        QByteArray out;
        if (size >= 0)
            out.reserve(size);
        std::vector<bool> seen(fat.size(), false);
        quint32 s = start;
        while (size < 0 || out.size() < size) {
            if (s == kEndOfChain && size < 0)
                break;
            if (s >= fat.size() || seen[s])
                damaged();
            seen[s] = true;
            const qsizetype take = size < 0 ? unit : std::min<qint64>(unit, size - out.size());
            if (mini) {
                const qint64 at = qint64(s) * 64;
                if (at + take > m_miniStream.size())
                    damaged();
                out.append(m_miniStream.constData() + at, take);
            } else {
                // the last sector of a stream may be cut where its bytes end
                const qint64 at = (qint64(s) + 1) * m_sector;
                if (at + take > m_file.size())
                    damaged();
                out.append(m_file.constData() + at, take);
            }
            s = fat[s];
        }
        return out;
    }

    const QByteArray &m_file;
    int m_sector = 512;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat, m_miniFat;
    QByteArray m_dir, m_miniStream;
};

// ---------------------------------------------------------------- the records

constexpr quint16 kRString = 0x00D6, kMulRk = 0x00BD, kFormula = 0x0006, kFilePass = 0x002F, kDateMode = 0x0022, kBoolErr = 0x0205, kLabel = 0x0204,
                  kString = 0x0207, kFormat = 0x041E, kFormat5 = 0x001E, kShrFmla = 0x04BC, kArray = 0x0221,
                  kTable = 0x0236;

struct Record {
    quint16 id = 0;
    const char *data = nullptr;
    int len = 0;
};

// The records of the stream from a position on.
class Records {
public:
    Records(const QByteArray &stream, qsizetype at, QString where) : m_s(stream), m_at(at), m_where(std::move(where)) {}
    // The next record, whole within the stream and of a real type.
    Record next()
    {
        if (m_at + 4 > m_s.size())
            damaged(m_where);
        const char *p = m_s.constData() + m_at;
        Record r{u16(p), p + 4, u16(p + 2)};
        if (r.id == 0 || r.len > biff::kMaxRecordData || m_at + 4 + r.len > m_s.size())
            damaged(m_where);
        m_at += 4 + r.len;
        return r;
    }
    // The type of the record that follows, without reading it (0 at the end).
    quint16 peek() const { return m_at + 4 <= m_s.size() ? u16(m_s.constData() + m_at) : 0; }
    const QString &where() const { return m_where; }

private:
    const QByteArray &m_s;
    qsizetype m_at;
    QString m_where;
};

// Bytes that go on in CONTINUE records: the data of a record and those
// that follow it, read across their borders.
class Pieces {
public:
    explicit Pieces(QList<Record> pieces) : m_pieces(std::move(pieces)) {}
    bool atEnd() const { return m_piece >= m_pieces.size() || (m_piece == m_pieces.size() - 1 && m_at >= m_pieces.last().len); }
    // Bytes that may cross a border.
    QByteArray take(int n)
    {
        QByteArray out;
        while (n > 0) {
            ensure();
            const int k = std::min(n, m_pieces[m_piece].len - m_at);
            out.append(m_pieces[m_piece].data + m_at, k);
            m_at += k;
            n -= k;
        }
        return out;
    }
    // The characters of a string (count, one byte each when compressed): at a
    // border the next piece opens with its own option byte.
    QString chars(int count, bool compressed)
    {
        QString out;
        out.reserve(count);
        while (count > 0) {
            if (m_at >= m_pieces[m_piece].len) {
                next();
                compressed = (m_pieces[m_piece].data[m_at++] & 1) == 0;
                continue;
            }
            const int unit = compressed ? 1 : 2;
            const int k = std::min(count, (m_pieces[m_piece].len - m_at) / unit);
            if (k <= 0)
                damaged(); // half a character
            const char *p = m_pieces[m_piece].data + m_at;
            for (int i = 0; i < k; ++i)
                out += compressed ? QChar(uchar(p[i])) : QChar(u16(p + 2 * i));
            m_at += k * unit;
            count -= k;
        }
        return out;
    }

private:
    void ensure()
    {
        while (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].len)
            next();
    }
    void next()
    {
        if (++m_piece >= m_pieces.size())
            damaged();
        m_at = 0;
    }
    QList<Record> m_pieces;
    int m_piece = 0, m_at = 0;
};

// A record and the CONTINUE records right after it.
QList<Record> withContinues(const Record &first, Records &records)
{
    QList<Record> pieces{first};
    while (records.peek() == biff::kContinue)
        pieces << records.next();
    return pieces;
}

// ---------------------------------------------------------------- the workbook part

const char *const kErrorTexts[][2] = {{"\x00", "#NULL!"}, {"\x07", "#DIV/0!"}, {"\x0F", "#VALUE!"}, {"\x17", "#REF!"},
                                      {"\x1D", "#NAME?"}, {"\x24", "#NUM!"},   {"\x2A", "#N/A"}};

CellError errorValue(quint8 code)
{
    for (const auto &e : kErrorTexts)
        if (quint8(e[0][0]) == code)
            return CellError{QString::fromLatin1(e[1])};
    return CellError{QStringLiteral("#N/A")};
}

// What a format shows of a date number: nothing of it (a plain number), its
// day, its time of day, or both. The built-in formats by their numbers (those
// of Chinese books too), a format string by its parts outside quotes and
// brackets: y and d a day, h and s a time, m a month unless a time is shown.
enum class DatePart { None, Day, Time, Both };

DatePart dateFormat(int id, const QString &format)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 54) ||
        (id >= 57 && id <= 58))
        return DatePart::Day;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47) || (id >= 55 && id <= 56))
        return DatePart::Time;
    if (id == 22)
        return DatePart::Both;
    bool quoted = false, bracket = false, day = false, month = false, time = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i).toLower();
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*'))
            ++i; // the next character is shown as it is
        else if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        else if (bracket)
            continue;
        else if (c == QLatin1Char('y') || c == QLatin1Char('d'))
            day = true;
        else if (c == QLatin1Char('m'))
            month = true;
        else if (c == QLatin1Char('h') || c == QLatin1Char('s'))
            time = true;
    }
    day = day || (month && !time);
    return day && time ? DatePart::Both : day ? DatePart::Day : time ? DatePart::Time : DatePart::None;
}

// A date number as the book's date system counts it, as text: its day
// (yyyy-MM-dd), its time (HH:mm:ss) or both, as its format shows it.
QString dateText(double v, bool date1904, DatePart part)
{
    const qint64 seconds = std::llround(v * 86400.0);
    const qint64 days = seconds / 86400, rest = seconds % 86400;
    // 1900: day 1 is 1900-01-01 and day 60 the 29th of February that was not
    const QDate day = date1904 ? QDate(1904, 1, 1).addDays(days) : days < 60 ? QDate(1899, 12, 31).addDays(days)
                                                                             : QDate(1899, 12, 30).addDays(days);
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString timeText = QTime(0, 0).addSecs(int(rest)).toString(QStringLiteral("HH:mm:ss"));
    return part == DatePart::Day ? dayText : part == DatePart::Time ? timeText : dayText + QLatin1Char(' ') + timeText;
}

// A text longer than this may go on over more CONTINUE records than FreeXL
// reads.
constexpr int kLongText = biff::kMaxRecordData / 2;

struct SheetEntry {
    quint32 at;
    QString name;
};

struct Globals {
    bool biff8 = true;
    int codePage = 1252;
    bool date1904 = false;
    QHash<int, QString> formats;
    std::vector<int> xfFormat; // the format of each cell format
    QList<SheetEntry> sheets;
    std::vector<int> sstLength;  // the characters of each shared string
    std::vector<QString> sstText; // and the strings
    bool whole = false;           // a string goes on over more CONTINUE records than FreeXL reads

    // An Excel 5 text (bytes of the book's code page).
    QString bytesText(const QByteArray &b) const
    {
        return codePage == 936 ? qini::fromGbk(b) : QString::fromLatin1(b);
    }
    DatePart datePart(int xf) const
    {
        if (xf < 0 || size_t(xf) >= xfFormat.size())
            return DatePart::None;
        const int id = xfFormat[size_t(xf)];
        return dateFormat(id, formats.value(id));
    }
    // A number of a cell of the cell format xf: a date's text where the
    // format shows a date; an int for a whole number the book keeps as one.
    QVariant number(int xf, double v, bool integer) const
    {
        if (const DatePart part = datePart(xf); part != DatePart::None && v >= 0)
            return dateText(v, date1904, part);
        return integer ? QVariant(int(v)) : QVariant(v);
    }
    // An RK value: 30 bits of an integer or the high bits of a double, maybe
    // hundredths.
    QVariant rk(int xf, quint32 bits) const
    {
        const bool hundredths = bits & 1;
        if (bits & 2) {
            const qint32 i = qint32(bits) >> 2;
            return hundredths ? number(xf, i / 100.0, false) : number(xf, i, true);
        }
        const quint64 high = quint64(bits & 0xFFFFFFFC) << 32;
        double v;
        memcpy(&v, &high, 8);
        return number(xf, hundredths ? v / 100.0 : v, false);
    }
};

// A short text with its one-byte length (sheet names).
QString shortText(const Globals &g, const char *p, int room)
{
    if (room < 1)
        damaged();
    const int n = uchar(p[0]);
    if (!g.biff8) {
        if (1 + n > room)
            damaged();
        return g.bytesText(QByteArray(p + 1, n));
    }
    if (room < 2)
        damaged();
    const bool compressed = (p[1] & 1) == 0;
    if (2 + n * (compressed ? 1 : 2) > room)
        damaged();
    return Pieces({Record{0, p + 2, room - 2}}).chars(n, compressed);
}

// The shared strings: exactly their count, each with its runs and its extra
// data, to the end of the table.
void readSharedStrings(QList<Record> pieces, Globals &g)
{
    if (pieces.first().len < 8)
        damaged();
    const quint32 count = u32(pieces.first().data + 4);
    pieces.first().data += 8;
    pieces.first().len -= 8;
    Pieces in(pieces);
    g.sstLength.reserve(std::min<quint32>(count, 1u << 20));
    g.sstText.reserve(std::min<quint32>(count, 1u << 20));
    for (quint32 i = 0; i < count; ++i) {
        if (in.atEnd())
            damaged();
        const QByteArray head = in.take(3);
        const int n = u16(head.constData());
        const quint8 flags = quint8(head.at(2));
        const int runs = (flags & 8) ? u16(in.take(2).constData()) : 0;
        const quint32 extra = (flags & 4) ? u32(in.take(4).constData()) : 0;
        g.sstText.push_back(in.chars(n, (flags & 1) == 0));
        g.whole = g.whole || n > kLongText;
        if (runs)
            in.take(4 * runs);
        if (extra)
            in.take(int(extra));
        g.sstLength.push_back(n);
    }
    if (!in.atEnd())
        damaged();
}

Globals readGlobals(Records &records, bool biff8)
{
    Globals g;
    g.biff8 = biff8;
    if (biff8)
        g.codePage = 1200;
    for (;;) {
        const Record r = records.next();
        if (r.id == biff::kEof)
            break;
        switch (r.id) {
        case kFilePass:
            throw Fault{QStringLiteral("文件有密码保护")};
        case biff::kCodePage:
            if (r.len >= 2)
                g.codePage = u16(r.data);
            break;
        case kDateMode:
            g.date1904 = r.len >= 2 && u16(r.data) == 1;
            break;
        case kFormat:
        case kFormat5:
            if (r.len >= 3) {
                const int id = u16(r.data);
                if (biff8 && r.len >= 5)
                    g.formats.insert(id, Pieces({Record{0, r.data + 5, r.len - 5}}).chars(u16(r.data + 2), (r.data[4] & 1) == 0));
                else if (!biff8)
                    g.formats.insert(id, g.bytesText(QByteArray(r.data + 3, std::min<int>(uchar(r.data[2]), r.len - 3))));
            }
            break;
        case biff::kXf:
            if (r.len >= 4)
                g.xfFormat.push_back(u16(r.data + 2));
            break;
        case biff::kBoundSheet:
            if (r.len < 7)
                damaged();
            g.sheets << SheetEntry{u32(r.data), shortText(g, r.data + 6, r.len - 6)};
            break;
        case biff::kSst:
            readSharedStrings(withContinues(r, records), g);
            break;
        default:
            break;
        }
    }
    return g;
}

// ---------------------------------------------------------------- a sheet

[[noreturn]] void tooLong(const QString &sheet, int row, int col, int length)
{
    throw Fault{QStringLiteral("工作表“%1”第%2行%3列的文字有%4个字符，超过了一个单元格最多能存的%5个字符")
                    .arg(sheet)
                    .arg(row + 1)
                    .arg(columnName(col))
                    .arg(length)
                    .arg(biff::kMaxTextChars)};
}

SheetCells walkSheet(const QByteArray &stream, const Globals &g, const SheetEntry &entry)
{
    SheetCells sheet;
    sheet.name = entry.name;
    Records records(stream, entry.at, QStringLiteral("工作表“%1”读不到结尾").arg(entry.name));
    if (records.next().id != biff::kBof)
        damaged(records.where());
    const auto key = [](const char *p) { return quint32(u16(p)) << 8 | quint32(u16(p + 2) & 0xFF); };
    int depth = 1;
    qint64 pendingText = -1; // a formula whose text result comes in the next STRING record
    while (depth > 0) {
        const Record r = records.next();
        if (r.id == biff::kBof) {
            ++depth;
            continue;
        }
        if (r.id == biff::kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue; // a chart within the sheet
        switch (r.id) {
        case biff::kLabelSst:
            if (r.len < 10)
                damaged(records.where());
            if (const quint32 i = u32(r.data + 6); i >= g.sstLength.size())
                damaged(records.where());
            else if (g.sstLength[i] > biff::kMaxTextChars)
                tooLong(entry.name, u16(r.data), u16(r.data + 2), g.sstLength[i]);
            else if (g.whole)
                sheet.values.insert(key(r.data), g.sstText[i]);
            break;
        case kLabel:
        case kRString:
            if (r.len < 8)
                damaged(records.where());
            if (u16(r.data + 6) > biff::kMaxTextChars)
                tooLong(entry.name, u16(r.data), u16(r.data + 2), u16(r.data + 6));
            if (g.whole) {
                const int n = u16(r.data + 6);
                sheet.values.insert(key(r.data), g.biff8 ? Pieces({Record{0, r.data + 9, r.len - 9}}).chars(n, (r.data[8] & 1) == 0)
                                                         : g.bytesText(QByteArray(r.data + 8, std::min(n, r.len - 8))));
            }
            break;
        case biff::kNumber:
            if (r.len < 14)
                damaged(records.where());
            if (g.whole)
                sheet.values.insert(key(r.data), g.number(u16(r.data + 4), f64(r.data + 6), false));
            break;
        case biff::kRk:
            if (r.len < 10)
                damaged(records.where());
            if (g.whole)
                sheet.values.insert(key(r.data), g.rk(u16(r.data + 4), u32(r.data + 6)));
            break;
        case kMulRk:
            if (r.len < 6 || (r.len - 6) % 6 != 0)
                damaged(records.where());
            if (g.whole)
                for (int i = 0, col = u16(r.data + 2); 4 + 6 * i + 6 <= r.len - 2; ++i, ++col)
                    sheet.values.insert(quint32(u16(r.data)) << 8 | quint32(col & 0xFF),
                                        g.rk(u16(r.data + 4 + 6 * i), u32(r.data + 6 + 6 * i)));
            break;
        case biff::kDimensions:
            if (r.len >= 14 && g.biff8) {
                sheet.rows = int(u32(r.data + 4));
                sheet.columns = u16(r.data + 10);
            } else if (r.len >= 8) {
                sheet.rows = u16(r.data + 2);
                sheet.columns = u16(r.data + 6);
            }
            break;
        case kFormula: {
            if (r.len < 20)
                damaged(records.where());
            const quint32 at = key(r.data);
            pendingText = -1;
            if (u16(r.data + 12) != 0xFFFF) {
                const double v = f64(r.data + 6);
                sheet.values.insert(at, g.number(u16(r.data + 4), v, false));
                break;
            }
            switch (quint8(r.data[6])) {
            case 0:
                pendingText = at;
                break;
            case 1:
                sheet.values.insert(at, QVariant(r.data[8] != 0));
                break;
            case 2:
                sheet.values.insert(at, QVariant::fromValue(errorValue(quint8(r.data[8]))));
                break;
            default: // an empty text
                sheet.values.insert(at, QVariant());
                break;
            }
            break;
        }
        case kString: {
            const QList<Record> pieces = withContinues(r, records);
            if (pendingText < 0)
                break;
            if (r.len < 2)
                damaged(records.where());
            const int n = u16(r.data);
            QString text;
            if (g.biff8) {
                Pieces in(pieces);
                const quint8 flags = quint8(in.take(3).at(2));
                text = in.chars(n, (flags & 1) == 0);
            } else {
                text = g.bytesText(QByteArray(r.data + 2, std::min(n, r.len - 2)));
            }
            sheet.values.insert(quint32(pendingText), text);
            pendingText = -1;
            break;
        }
        case kBoolErr:
            if (r.len < 8)
                damaged(records.where());
            sheet.values.insert(key(r.data), r.data[7] ? QVariant::fromValue(errorValue(quint8(r.data[6])))
                                                       : QVariant(r.data[6] != 0));
            break;
        case kShrFmla:
        case kArray:
        case kTable:
        case biff::kContinue:
            break; // between a formula and its text
        default:
            pendingText = -1;
            break;
        }
    }
    return sheet;
}

} // namespace

QString columnName(int col)
{
    QString out;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

Book walkBook(const QByteArray &file)
{
    const Compound doc(file);
    const std::optional<QByteArray> stream = doc.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!stream)
        throw Fault{QStringLiteral("文件中没有可读的工作簿")};
    Book book;
    Records records(*stream, 0, QString());
    const Record bof = records.next();
    if (bof.id != biff::kBof || bof.len < 4)
        return book; // before Excel 5: FreeXL alone
    const bool biff8 = u16(bof.data) == 0x0600;
    const Globals g = readGlobals(records, biff8);
    book.walked = true;
    book.whole = g.whole;
    for (const SheetEntry &entry : g.sheets)
        book.sheets << walkSheet(*stream, g, entry);
    return book;
}

} // namespace qxls::walk
