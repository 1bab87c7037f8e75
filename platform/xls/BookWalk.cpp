#include "platform/xls/BookWalk.h"

#include "platform/xls/Biff.h"
#include "platform/xls/XlsReader.h"

#include <QDate>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iconv.h>
#include <memory>
#include <optional>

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

const QString kRead = QStringLiteral("只能读取Excel 97-2003工作簿(.xls)");
const QString kSaveAs = QStringLiteral("，请在Excel中打开它并另存为“Excel 97-2003 工作簿”");

// A file that is not a compound document: named for what it is.
[[noreturn]] void notABook(const QByteArray &file)
{
    if (file.startsWith(QByteArray("PK\x03\x04", 4)))
        throw Fault{QStringLiteral("这是新版Excel工作簿(.xlsx)或其他压缩文件，不是Excel 97-2003工作簿(.xls)：") + kRead + kSaveAs};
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
        throw Fault{QStringLiteral("这是文本文件（如CSV），不是Excel 97-2003工作簿(.xls)：") + kRead + kSaveAs};
    throw Fault{QStringLiteral("不是Excel 97-2003工作簿(.xls)文件：") + kRead};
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
            damaged(QStringLiteral("文件头不完整"));
        const char *h = file.constData();
        const int shift = u16(h + 0x1E), miniShift = u16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6 || u16(h + 0x1C) != 0xFFFE)
            damaged(QStringLiteral("文件头不对"));
        m_sector = 1 << shift;
        m_miniCutoff = u32(h + 0x38);
        // the FAT: its sectors listed in the header, then in the DIFAT chain
        const quint32 fatSectors = u32(h + 0x2C);
        if (qint64(fatSectors) * m_sector > file.size())
            damaged(QStringLiteral("文件的扇区表比文件还大"));
        std::vector<quint32> fatAt;
        for (int i = 0; i < 109 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32(h + 0x4C + 4 * i));
        quint32 difat = u32(h + 0x44);
        for (quint32 n = 0; fatAt.size() < fatSectors; ++n) {
            if (n >= u32(h + 0x48) || difat > kMaxSector)
                damaged(QStringLiteral("文件的扇区表不完整"));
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
        m_dir = chain(m_fat, u32(h + 0x30), -1, false, QStringLiteral("文件的目录"));
        if (m_dir.size() < 128 || m_dir.at(0x42) != 5) // the root
            damaged(QStringLiteral("文件的目录不对"));
        // every entry in use named within its 64 bytes, in whole characters
        for (qsizetype e = 0; e + 128 <= m_dir.size(); e += 128) {
            const char *d = m_dir.constData() + e;
            const int bytes = u16(d + 0x40);
            if ((d[0x42] == 1 || d[0x42] == 2 || d[0x42] == 5) && (bytes < 2 || bytes > 64 || bytes % 2 != 0))
                damaged(QStringLiteral("文件目录中第%1项的名称不对").arg(e / 128 + 1));
        }
        // the small streams: the mini FAT and the root's stream that holds them
        if (u32(h + 0x3C) <= kMaxSector) {
            const QByteArray miniFat = chain(m_fat, u32(h + 0x3C), -1, false, QStringLiteral("文件的小扇区表"));
            for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
                m_miniFat.push_back(u32(miniFat.constData() + i));
            m_miniStream = chain(m_fat, u32(m_dir.constData() + 0x74), u32(m_dir.constData() + 0x78), false,
                                 QStringLiteral("文件的小数据流"));
        }
    }

    // The stream of one of the names (the first found), at the size its
    // directory entry gives; nullopt when the book has none of them.
    std::optional<QByteArray> stream(const QStringList &names) const
    {
        for (const QString &wanted : names)
            if (const char *d = entry(wanted); d && d[0x42] == 2) {
                const quint32 start = u32(d + 0x74), size = u32(d + 0x78);
                const QString what = QStringLiteral("数据流“%1”").arg(wanted);
                return size < m_miniCutoff ? chain(m_miniFat, start, size, true, what) : chain(m_fat, start, size, false, what);
            }
        return std::nullopt;
    }
    bool has(const QString &name) const { return entry(name) != nullptr; }

private:
    // The directory entry of a name, or null.
    const char *entry(const QString &name) const
    {
        for (qsizetype e = 0; e + 128 <= m_dir.size(); e += 128) {
            const char *d = m_dir.constData() + e;
            if (d[0x42] != 1 && d[0x42] != 2)
                continue;
            QString entryName;
            for (int i = 0; i + 2 < u16(d + 0x40); i += 2)
                entryName += QChar(u16(d + i));
            if (entryName.compare(name, Qt::CaseInsensitive) == 0)
                return d;
        }
        return nullptr;
    }
    // Sector s, whole within the file.
    const char *sector(quint32 s) const
    {
        const qint64 at = (qint64(s) + 1) * m_sector;
        if (s > kMaxSector || at + m_sector > m_file.size())
            damaged(QStringLiteral("文件的第%1扇区超出了文件").arg(s));
        return m_file.constData() + at;
    }
    // The bytes of a chain: size bytes (-1: the whole chain), every sector of
    // them present (the last one may be cut where its bytes end), no sector
    // twice. A chain of the file's sectors one after another (a book written
    // straight through) is the file's own bytes, not a copy. what: the chain
    // as a refusal names it.
    QByteArray chain(const std::vector<quint32> &fat, quint32 start, qint64 size, bool mini, const QString &what) const
    {
        const int unit = mini ? 64 : m_sector;
        const QByteArray &from = mini ? m_miniStream : m_file;
        const qint64 first = mini ? 0 : m_sector; // where sector 0 lies
        // no more bytes than the file (or the small streams' stream) holds
        if (size > from.size())
            damaged(what + QStringLiteral("比文件还长"));
        std::vector<quint32> sectors;
        std::vector<bool> seen(fat.size(), false);
        qint64 total = 0;
        for (quint32 s = start; size < 0 || total < size; s = fat[s]) {
            if (s == kEndOfChain && size < 0)
                break;
            if (s >= fat.size() || seen[s])
                damaged(what + QStringLiteral("的扇区链断了"));
            seen[s] = true;
            const qint64 take = size < 0 ? unit : std::min<qint64>(unit, size - total);
            if (first + qint64(s) * unit + take > from.size())
                damaged(what + QStringLiteral("超出了文件"));
            sectors.push_back(s);
            total += take;
        }
        if (sectors.empty())
            return QByteArray();
        bool run = !mini;
        for (size_t i = 1; run && i < sectors.size(); ++i)
            run = sectors[i] == sectors[0] + i;
        if (run)
            return QByteArray::fromRawData(from.constData() + first + qint64(sectors[0]) * unit, total);
        QByteArray out;
        out.reserve(total);
        for (const quint32 s : sectors)
            out.append(from.constData() + first + qint64(s) * unit, std::min<qint64>(unit, total - out.size()));
        return out;
    }

    const QByteArray &m_file;
    int m_sector = 512;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat, m_miniFat;
    QByteArray m_dir, m_miniStream;
};

// ---------------------------------------------------------------- the records

constexpr quint16 kRString = 0x00D6, kMulRk = 0x00BD, kFormula = 0x0006, kFilePass = 0x002F, kDateMode = 0x0022,
                  kBoolErr = 0x0205, kLabel = 0x0204, kString = 0x0207, kFormat = 0x041E, kFormat5 = 0x001E,
                  kShrFmla = 0x04BC, kArray = 0x0221, kTable = 0x0236;
// The kinds a BOF opens: the workbook part, a worksheet, a chart.
constexpr quint16 kGlobals = 0x0005, kWorksheet = 0x0010, kChart = 0x0020;

struct Record {
    quint16 id = 0;
    const char *data = nullptr;
    int len = 0;
};

// The records of the stream from a position up to an end (where the next
// part of the book begins). where names the part for a refusal, asked only
// then.
class Records {
public:
    Records(const QByteArray &stream, qsizetype at, qsizetype end, std::function<QString()> where)
        : m_s(stream), m_at(at), m_end(end), m_where(std::move(where))
    {
    }
    // The next record, whole within the part and of a real type.
    Record next()
    {
        if (m_at + 4 > m_end)
            damaged(m_where() + QStringLiteral("读不到结尾"));
        const char *p = m_s.constData() + m_at;
        Record r{u16(p), p + 4, u16(p + 2)};
        if (r.id == 0 || r.len > biff::kMaxRecordData)
            damaged(m_where() + QStringLiteral("有无效的记录"));
        if (m_at + 4 + r.len > m_end)
            damaged(m_where() + QStringLiteral("读不到结尾"));
        m_at += 4 + r.len;
        return r;
    }
    // The next record when one stands whole within the part (a record of
    // type 0 is none: zeros filling the stream), else nullopt.
    std::optional<Record> nextIfAny()
    {
        if (m_at + 4 > m_end)
            return std::nullopt;
        const char *p = m_s.constData() + m_at;
        const Record r{u16(p), p + 4, u16(p + 2)};
        if (r.id == 0 || m_at + 4 + r.len > m_end)
            return std::nullopt;
        m_at += 4 + r.len;
        return r;
    }
    // The type of the record that follows, without reading it (0 at the end).
    quint16 peek() const { return m_at + 4 <= m_end ? u16(m_s.constData() + m_at) : 0; }
    bool atEnd() const { return m_at >= m_end; }
    qsizetype at() const { return m_at; }

private:
    const QByteArray &m_s;
    qsizetype m_at, m_end;
    std::function<QString()> m_where;
};

// Bytes that go on in CONTINUE records: the data of a record and those
// that follow it, read across their borders. Bytes that are not there throw
// Short, for the caller to name where.
struct Short {};

class Pieces {
public:
    explicit Pieces(QList<Record> pieces) : m_pieces(std::move(pieces)) {}
    bool atEnd() const { return m_piece >= m_pieces.size() || (m_piece == m_pieces.size() - 1 && m_at >= m_pieces.last().len); }
    // Bytes that lie within one piece (the head of a string: its count, its
    // option byte ...), never across a border; at the end of a piece they
    // are at the start of the next.
    QByteArray whole(int n)
    {
        ensure();
        if (m_piece >= m_pieces.size() || m_pieces[m_piece].len - m_at < n)
            throw Short{};
        const QByteArray out(m_pieces[m_piece].data + m_at, n);
        m_at += n;
        return out;
    }
    // Bytes passed over, every one of them present.
    void skip(qint64 n)
    {
        while (n > 0) {
            ensure();
            const int k = int(std::min<qint64>(n, m_pieces[m_piece].len - m_at));
            m_at += k;
            n -= k;
        }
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
                if (m_pieces[m_piece].len < 1)
                    throw Short{};
                compressed = (m_pieces[m_piece].data[m_at++] & 1) == 0;
                continue;
            }
            const int unit = compressed ? 1 : 2;
            const int k = std::min(count, (m_pieces[m_piece].len - m_at) / unit);
            if (k <= 0)
                throw Short{}; // half a character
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
            throw Short{};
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

// ---------------------------------------------------------------- the code page

// The texts of an Excel 5 book: bytes of the code page its CODEPAGE record
// names, decoded by iconv. A page iconv has no table for is refused, named;
// a byte the page does not define reads as U+FFFD.
class CodePage {
public:
    explicit CodePage(int page) : m_page(page), m_cd(iconv_open("UTF-8", iconvName(page).constData()))
    {
        if (m_cd == iconv_t(-1))
            throw Fault{QStringLiteral("工作簿的文字是代码页%1的编码，本程序不能读取：请在Excel中打开它并另存为“Excel 97-2003 工作簿”")
                            .arg(page)};
    }
    ~CodePage() { iconv_close(m_cd); }
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;
    int page() const { return m_page; }

    QString text(const QByteArray &bytes) const
    {
        // bytes below 0x80 are ASCII on every page taken but UTF-16
        if (m_page != 1200 && std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            return QString::fromLatin1(bytes);
        // a byte gives at most three bytes of UTF-8 (a replacement too)
        QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char *o = out.data();
        size_t outLeft = size_t(out.size());
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &o, &outLeft) != size_t(-1) || errno == E2BIG)
                break;
            // a byte the page does not define, or a character cut at the end
            memcpy(o, "\xEF\xBF\xBD", 3); // U+FFFD
            o += 3;
            outLeft -= 3;
            if (errno == EINVAL)
                break;
            ++in;
            --inLeft;
        }
        return QString::fromUtf8(out.constData(), qsizetype(o - out.data()));
    }

private:
    // The name iconv knows a Windows code page by.
    static QByteArray iconvName(int page)
    {
        switch (page) {
        case 367: return "ASCII";
        case 936: return "GB18030"; // GBK and what the book's program may have added
        case 1200: return "UTF-16LE";
        case 1361: return "JOHAB";
        case 10000:
        case 32768: return "MACINTOSH";
        case 10007: return "MACCYRILLIC";
        case 10029: return "MAC-CENTRALEUROPE";
        case 32769: return "CP1252";
        default: return "CP" + QByteArray::number(page);
        }
    }
    int m_page;
    iconv_t m_cd;
};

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
// day, its time of day, or both.
enum class DatePart { None, Day, Time, Both };

// The formats a book may use by number without storing them, as a Chinese
// spreadsheet program shows them (the dates and times among them).
QString builtInFormat(int id)
{
    static const QHash<int, QString> formats{
        {14, QStringLiteral("yyyy/m/d")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("yyyy/m/d h:mm")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {34, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {35, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mm:ss.0")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {51, QStringLiteral("m\"月\"d\"日\"")},
        {52, QStringLiteral("yyyy\"年\"m\"月\"")},
        {53, QStringLiteral("m\"月\"d\"日\"")},
        {54, QStringLiteral("m\"月\"d\"日\"")},
        {55, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {56, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    return formats.value(id);
}

// What a format string shows of a date number, by its parts outside quotes
// and brackets: y and d a day, h and s a time, m a month unless a time is
// shown.
DatePart dateFormat(const QString &format)
{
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
// (yyyy-MM-dd), its time (HH:mm:ss) or both, as its format shows it. Every
// year of the Gregorian calendar after 1900 by its own rule (2100 is no leap
// year); nullopt for a number before the first day or after 9999-12-31,
// which a spreadsheet cannot show as a date either.
std::optional<QString> dateText(double v, bool date1904, DatePart part)
{
    if (!(v >= 0 && v < 3e6))
        return std::nullopt;
    const qint64 seconds = std::llround(v * 86400.0);
    const qint64 days = seconds / 86400, rest = seconds % 86400;
    // 1900: day 1 is 1900-01-01 and day 60 the 29th of February that was not
    const QDate day = date1904 ? QDate(1904, 1, 1).addDays(days) : days < 60 ? QDate(1899, 12, 31).addDays(days)
                                                                             : QDate(1899, 12, 30).addDays(days);
    if (day.year() > 9999)
        return std::nullopt;
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString timeText = QTime(0, 0).addSecs(int(rest)).toString(QStringLiteral("HH:mm:ss"));
    return part == DatePart::Day ? dayText : part == DatePart::Time ? timeText : dayText + QLatin1Char(' ') + timeText;
}

struct SheetEntry {
    quint32 at;
    QString name;
};

// "工作簿的开头部分" and the like: the workbook part as a refusal names it.
const QString kGlobalsPart = QStringLiteral("工作簿的开头部分");

struct Globals {
    bool biff8 = true;
    std::shared_ptr<const CodePage> codePage; // an Excel 5 book's
    bool date1904 = false;
    QHash<int, QString> formats; // the formats the book stores, by number
    std::vector<int> xfFormat;   // the format of each cell format
    QList<SheetEntry> sheets;    // the worksheets
    std::vector<quint32> parts;  // where every sheet the book lists begins (charts and the like too)
    std::vector<QString> sst;    // the shared strings
    qsizetype end = 0;           // where the workbook part ends in the stream

    // An Excel 5 text (bytes of the book's code page).
    QString bytesText(const QByteArray &b) const { return codePage->text(b); }
    // A format the book stores under its number wins over the built-in one.
    DatePart datePart(int xf) const
    {
        if (xf < 0 || size_t(xf) >= xfFormat.size())
            return DatePart::None;
        const int id = xfFormat[size_t(xf)];
        const auto held = formats.constFind(id);
        return dateFormat(held != formats.cend() ? *held : builtInFormat(id));
    }
    // A number of a cell of the cell format xf: a date's text where the
    // format shows a date; an int for a whole number the book keeps as one.
    QVariant number(int xf, double v, bool integer) const
    {
        if (const DatePart part = datePart(xf); part != DatePart::None)
            if (const std::optional<QString> text = dateText(v, date1904, part))
                return *text;
        return integer ? QVariant(int(v)) : QVariant(v);
    }
    // An RK value: 30 bits of an integer or the high bits of a double, maybe
    // hundredths.
    double rk(quint32 bits, bool &integer) const
    {
        const bool hundredths = bits & 1;
        if (bits & 2) {
            const qint32 i = qint32(bits) >> 2;
            integer = !hundredths;
            return hundredths ? i / 100.0 : i;
        }
        integer = false;
        const quint64 high = quint64(bits & 0xFFFFFFFC) << 32;
        double v;
        memcpy(&v, &high, 8);
        return hundredths ? v / 100.0 : v;
    }
};

// A short text with its one-byte length (sheet names); nullopt when its
// characters are not all there.
std::optional<QString> shortText(const Globals &g, const char *p, int room)
{
    if (room < 1)
        return std::nullopt;
    const int n = uchar(p[0]);
    if (!g.biff8) {
        if (1 + n > room)
            return std::nullopt;
        return g.bytesText(QByteArray(p + 1, n));
    }
    if (room < 2)
        return std::nullopt;
    const bool compressed = (p[1] & 1) == 0;
    if (2 + n * (compressed ? 1 : 2) > room)
        return std::nullopt;
    return Pieces({Record{0, p + 2, room - 2}}).chars(n, compressed);
}

// The shared strings: exactly their count, each with its runs and its extra
// data, to the end of the table.
void readSharedStrings(QList<Record> pieces, Globals &g)
{
    if (pieces.first().len < 8)
        damaged(QStringLiteral("共享文字表不完整"));
    const quint32 count = u32(pieces.first().data + 4);
    pieces.first().data += 8;
    pieces.first().len -= 8;
    Pieces in(pieces);
    g.sst.reserve(std::min<quint32>(count, 1u << 20));
    for (quint32 i = 0; i < count; ++i) {
        if (in.atEnd())
            damaged(QStringLiteral("共享文字表只有%1个文字，少于它记的%2个").arg(i).arg(count));
        try {
            const QByteArray head = in.whole(3);
            const int n = u16(head.constData());
            const quint8 flags = quint8(head.at(2));
            const int runs = (flags & 8) ? u16(in.whole(2).constData()) : 0;
            const quint32 extra = (flags & 4) ? u32(in.whole(4).constData()) : 0;
            g.sst.push_back(in.chars(n, (flags & 1) == 0));
            in.skip(4 * qint64(runs) + extra);
        } catch (const Short &) {
            damaged(QStringLiteral("共享文字表的第%1个文字不完整").arg(i + 1));
        }
    }
    if (!in.atEnd())
        damaged(QStringLiteral("共享文字表在它记的%1个文字之后还有内容").arg(count));
}

// The records the workbook part is read by: one of them after its EOF means
// the part ended early.
bool readInGlobals(quint16 id)
{
    return id == kFilePass || id == biff::kCodePage || id == kDateMode || id == kFormat || id == kFormat5 ||
           id == biff::kXf || id == biff::kBoundSheet || id == biff::kSst;
}

Globals readGlobals(Records &records, bool biff8)
{
    Globals g;
    g.biff8 = biff8;
    if (!biff8) // 1252 unless the book names its page
        g.codePage = std::make_shared<const CodePage>(1252);
    int listed = 0; // sheets in the list so far
    for (;;) {
        const Record r = records.next();
        if (r.id == biff::kEof)
            break;
        switch (r.id) {
        case kFilePass:
            throw Fault{QStringLiteral("文件有密码保护")};
        case biff::kCodePage:
            // an Excel 97-2003 book keeps its texts in UTF-16 whatever it says
            if (!biff8 && r.len >= 2 && g.codePage->page() != u16(r.data))
                g.codePage = std::make_shared<const CodePage>(u16(r.data));
            break;
        case kDateMode:
            g.date1904 = r.len >= 2 && u16(r.data) == 1;
            break;
        case kFormat:
        case kFormat5:
            if (r.len >= 3) {
                const int id = u16(r.data);
                try {
                    if (biff8 && r.len >= 5)
                        g.formats.insert(id, Pieces({Record{0, r.data + 5, r.len - 5}}).chars(u16(r.data + 2), (r.data[4] & 1) == 0));
                    else if (!biff8)
                        g.formats.insert(id, g.bytesText(QByteArray(r.data + 3, std::min<int>(uchar(r.data[2]), r.len - 3))));
                } catch (const Short &) {
                    damaged(QStringLiteral("第%1号数字格式不完整").arg(id));
                }
            }
            break;
        case biff::kXf:
            if (r.len >= 4)
                g.xfFormat.push_back(u16(r.data + 2));
            break;
        case biff::kBoundSheet: {
            ++listed;
            const std::optional<QString> name = r.len < 7 ? std::nullopt : shortText(g, r.data + 6, r.len - 6);
            if (!name)
                damaged(QStringLiteral("工作表列表的第%1项不完整").arg(listed));
            g.parts.push_back(u32(r.data));
            // worksheets only: not charts, macro sheets or code modules
            if (r.data[5] == 0)
                g.sheets << SheetEntry{u32(r.data), *name};
            break;
        }
        case biff::kSst:
            readSharedStrings(withContinues(r, records), g);
            break;
        default:
            break;
        }
    }
    g.end = records.at();
    return g;
}

// What stands after a part's EOF up to the next part: zeros filling the
// stream, or records that matter to nobody. A record the part is read by
// (kept says which) means its EOF came early: the part is damaged, and
// refused with what told names.
void checkNothingAfter(Records &rest, const std::function<bool(const Record &)> &kept,
                       const std::function<QString(const Record &)> &told)
{
    while (const std::optional<Record> r = rest.nextIfAny()) {
        if (r->id == biff::kBof)
            return; // a part of the book the sheet list does not name
        if (kept(*r))
            damaged(told(*r));
    }
}

// ---------------------------------------------------------------- a sheet

class SheetWalk {
public:
    // end: where the sheet's records end in the stream (where the next part
    // of the book begins)
    SheetWalk(const QByteArray &stream, const Globals &g, const SheetEntry &entry, qsizetype end)
        : m_g(g), m_name(entry.name), m_records(stream, entry.at, end, [this] { return where(); })
    {
        m_sheet.name = entry.name;
        // room for as many cells as the bytes can hold (6 a cell at the
        // least), never grown: the pages not written take no memory
        m_sheet.cells.reserve(size_t((end - entry.at) / 6));
    }

    SheetCells walk()
    {
        const Record bof = m_records.next();
        if (bof.id != biff::kBof || bof.len < 4 || u16(bof.data + 2) != kWorksheet)
            fail(QStringLiteral("工作表“%1”的位置不对").arg(m_name));
        int depth = 1;
        while (depth > 0) {
            if (depth > 1 && m_records.atEnd())
                fail(QStringLiteral("工作表“%1”中的图表没有结尾").arg(m_name));
            const Record r = m_records.next();
            // a text formula's result comes next, past its formula's parts
            if (m_pendingText && r.id != kString && r.id != kShrFmla && r.id != kArray && r.id != kTable &&
                r.id != biff::kContinue)
                fail(place(*m_pendingText) + QStringLiteral("的公式没有存放结果"));
            if (r.id == biff::kBof) {
                // a chart within the sheet, its records its own
                if (depth == 1 && (r.len < 4 || u16(r.data + 2) != kChart))
                    fail(QStringLiteral("工作表“%1”中夹着另一个工作表的开头").arg(m_name));
                ++depth;
                continue;
            }
            if (r.id == biff::kEof) {
                --depth;
                continue;
            }
            if (depth == 1)
                record(r);
        }
        // an EOF too many ends the sheet before its cells do
        checkNothingAfter(
            m_records, [](const Record &r) { return isCell(r.id) && r.len >= 4; },
            [this](const Record &r) {
                return QStringLiteral("工作表“%1”提前结束：它的结尾记录之后还有%2的单元格")
                    .arg(m_name, cellName(quint32(u16(r.data)) << 8 | std::min<quint32>(u16(r.data + 2), 0xFF)));
            });
        return std::move(m_sheet);
    }

private:
    // The records that hold a cell's value.
    static bool isCell(quint16 id)
    {
        return id == biff::kLabelSst || id == kLabel || id == kRString || id == biff::kNumber || id == biff::kRk ||
               id == kMulRk || id == kFormula || id == kBoolErr;
    }
    [[noreturn]] void fail(const QString &detail) const { damaged(detail); }
    // "第3行B列"
    static QString cellName(quint32 key)
    {
        return QStringLiteral("第%1行%2列").arg((key >> 8) + 1).arg(columnName(int(key & 0xFF)));
    }
    // "工作表“商品”第3行B列"
    QString place(quint32 key) const { return QStringLiteral("工作表“%1”").arg(m_name) + cellName(key); }
    // The sheet, and the last row read where one was: "工作表“商品”在第120行之后"
    QString where() const
    {
        const QString sheet = QStringLiteral("工作表“%1”").arg(m_name);
        return m_sheet.cells.empty() ? sheet
                                     : sheet + QStringLiteral("在第%1行之后").arg((m_sheet.cells.back().key >> 8) + 1);
    }
    // The place of the cell a record's data opens with (row, column), the
    // record at least len bytes long; a column past the sheet's 256 is damage.
    quint32 cellAt(const Record &r, int len) const
    {
        if (r.len < len)
            fail(where() + QStringLiteral("有不完整的单元格记录"));
        const int row = u16(r.data), col = u16(r.data + 2);
        if (col >= biff::kMaxColumns)
            beyond(row, col);
        return quint32(row) << 8 | quint32(col);
    }
    [[noreturn]] void beyond(int row, int col) const
    {
        fail(QStringLiteral("工作表“%1”第%2行第%3列超出了一个工作表的%4列").arg(m_name).arg(row + 1).arg(col + 1).arg(biff::kMaxColumns));
    }
    void put(quint32 key, QVariant value) { m_sheet.cells.push_back(Cell{key, std::move(value)}); }
    void putNumber(quint32 key, int xf, double v, bool integer)
    {
        if (!std::isfinite(v))
            fail(place(key) + QStringLiteral("的数值无效"));
        put(key, m_g.number(xf, v, integer));
    }
    void checkLength(quint32 key, int length) const
    {
        if (length > biff::kMaxTextChars)
            throw Fault{QStringLiteral("%1的文字有%2个字符，超过了一个单元格最多能存的%3个字符")
                            .arg(place(key))
                            .arg(length)
                            .arg(biff::kMaxTextChars)};
    }
    // An Excel 5 text of n bytes at p, all of them within the record.
    QString bytesAt(quint32 key, const Record &r, int at, int n) const
    {
        if (at + n > r.len)
            fail(place(key) + QStringLiteral("的文字不完整"));
        return m_g.bytesText(QByteArray(r.data + at, n));
    }
    // A text of record pieces, all of its characters there.
    QString charsAt(quint32 key, Pieces in, int n, bool compressed) const
    {
        try {
            return in.chars(n, compressed);
        } catch (const Short &) {
            fail(place(key) + QStringLiteral("的文字不完整"));
        }
    }

    void record(const Record &r)
    {
        switch (r.id) {
        case biff::kLabelSst: {
            const quint32 key = cellAt(r, 10);
            const quint32 i = u32(r.data + 6);
            if (i >= m_g.sst.size())
                fail(place(key) + QStringLiteral("的文字不在共享文字表中"));
            checkLength(key, int(m_g.sst[i].size()));
            put(key, m_g.sst[i]);
            break;
        }
        case kLabel:
        case kRString: {
            const quint32 key = cellAt(r, m_g.biff8 ? 9 : 8);
            const int n = u16(r.data + 6);
            checkLength(key, n);
            put(key, m_g.biff8 ? charsAt(key, Pieces({Record{0, r.data + 9, r.len - 9}}), n, (r.data[8] & 1) == 0)
                               : bytesAt(key, r, 8, n));
            break;
        }
        case biff::kNumber: {
            const quint32 key = cellAt(r, 14);
            putNumber(key, u16(r.data + 4), f64(r.data + 6), false);
            break;
        }
        case biff::kRk: {
            const quint32 key = cellAt(r, 10);
            bool integer = false;
            const double v = m_g.rk(u32(r.data + 6), integer);
            putNumber(key, u16(r.data + 4), v, integer);
            break;
        }
        case kMulRk: {
            // row, first column, (format, value) for each column, last column
            const quint32 key = cellAt(r, 12);
            const int n = (r.len - 6) / 6, first = int(key & 0xFF), last = u16(r.data + r.len - 2);
            if ((r.len - 6) % 6 != 0 || last != first + n - 1)
                fail(QStringLiteral("工作表“%1”第%2行的记录不完整").arg(m_name).arg((key >> 8) + 1));
            if (last >= biff::kMaxColumns)
                beyond(int(key >> 8), last);
            for (int i = 0; i < n; ++i) {
                bool integer = false;
                const double v = m_g.rk(u32(r.data + 6 + 6 * i), integer);
                putNumber(key + quint32(i), u16(r.data + 4 + 6 * i), v, integer);
            }
            break;
        }
        case biff::kDimensions:
            dimensions(r);
            break;
        case kFormula: {
            const quint32 key = cellAt(r, 20);
            if (u16(r.data + 12) != 0xFFFF) {
                putNumber(key, u16(r.data + 4), f64(r.data + 6), false);
                break;
            }
            switch (quint8(r.data[6])) {
            case 0: // a text, in the STRING record that follows
                m_pendingText = key;
                break;
            case 1:
                put(key, QVariant(r.data[8] != 0));
                break;
            case 2:
                put(key, QVariant::fromValue(errorValue(quint8(r.data[8]))));
                break;
            case 3: // an empty text: an empty cell
                break;
            default:
                fail(place(key) + QStringLiteral("的公式没有存放结果"));
            }
            break;
        }
        case kString: {
            const QList<Record> pieces = withContinues(r, m_records);
            if (!m_pendingText)
                break;
            const quint32 key = *m_pendingText;
            m_pendingText.reset();
            if (r.len < (m_g.biff8 ? 3 : 2))
                fail(place(key) + QStringLiteral("的公式没有存放结果"));
            const int n = u16(r.data);
            checkLength(key, n);
            if (m_g.biff8) {
                Pieces in(pieces);
                const quint8 flags = quint8(in.whole(3).at(2));
                put(key, charsAt(key, in, n, (flags & 1) == 0));
            } else {
                put(key, bytesAt(key, r, 2, n));
            }
            break;
        }
        case kBoolErr: {
            const quint32 key = cellAt(r, 8);
            put(key, r.data[7] ? QVariant::fromValue(errorValue(quint8(r.data[6]))) : QVariant(r.data[6] != 0));
            break;
        }
        default:
            break;
        }
    }

    // The sheet's one DIMENSIONS, within what a sheet holds. The cells are
    // read wherever they are: the claim sizes nothing.
    void dimensions(const Record &r)
    {
        if (m_dimensions)
            fail(QStringLiteral("工作表“%1”的大小记录重复").arg(m_name));
        m_dimensions = true;
        quint32 firstRow, rowsEnd;
        int firstCol, colsEnd;
        if (m_g.biff8 && r.len >= 12) {
            firstRow = u32(r.data);
            rowsEnd = u32(r.data + 4);
            firstCol = u16(r.data + 8);
            colsEnd = u16(r.data + 10);
        } else if (!m_g.biff8 && r.len >= 8) {
            firstRow = u16(r.data);
            rowsEnd = u16(r.data + 2);
            firstCol = u16(r.data + 4);
            colsEnd = u16(r.data + 6);
        } else {
            fail(QStringLiteral("工作表“%1”的大小记录不完整").arg(m_name));
        }
        if (firstRow > rowsEnd || rowsEnd > quint32(biff::kMaxRows) || firstCol > colsEnd || colsEnd > biff::kMaxColumns)
            fail(QStringLiteral("工作表“%1”的大小记录不对：%2行%3列，一个工作表最多%4行%5列")
                     .arg(m_name)
                     .arg(rowsEnd)
                     .arg(colsEnd)
                     .arg(biff::kMaxRows)
                     .arg(biff::kMaxColumns));
    }

    const Globals &m_g;
    QString m_name;
    Records m_records;
    SheetCells m_sheet;
    std::optional<quint32> m_pendingText; // a formula whose text result comes in the next STRING record
    bool m_dimensions = false;
};

} // namespace

QString columnName(int col)
{
    QString out;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

namespace {

Book walkStream(const QByteArray &file);

} // namespace

Book walkBook(const QByteArray &file)
{
    try {
        return walkStream(file);
    } catch (const Short &) {
        damaged(); // every text's place is named where it is read: none is left over
    }
}

namespace {

Book walkStream(const QByteArray &file)
{
    const Compound doc(file);
    const std::optional<QByteArray> stream = doc.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!stream) {
        // a newer book with a password keeps its package encrypted in a
        // compound document
        if (doc.has(QStringLiteral("EncryptedPackage")) || doc.has(QStringLiteral("EncryptionInfo")))
            throw Fault{QStringLiteral("这是有密码保护（加密）的新版Excel工作簿(.xlsx)，不是Excel 97-2003工作簿(.xls)：") + kRead +
                        QStringLiteral("，请在Excel中打开它，去掉密码并另存为“Excel 97-2003 工作簿”")};
        throw Fault{QStringLiteral("文件中没有可读的工作簿")};
    }
    Records records(*stream, 0, stream->size(), [] { return kGlobalsPart; });
    const Record bof = records.next();
    if (bof.id == 0x0009 || bof.id == 0x0209 || bof.id == 0x0409)
        throw Fault{QStringLiteral("这是Excel 5以前的旧版工作簿：") + kRead + kSaveAs};
    if (bof.id != biff::kBof || bof.len < 4 || u16(bof.data + 2) != kGlobals)
        damaged(QStringLiteral("工作簿数据流不是以工作簿的开头记录开始"));
    const Globals g = readGlobals(records, u16(bof.data) == 0x0600);
    // each worksheet after the workbook part, in a place of its own
    std::vector<std::pair<quint32, int>> byPlace; // (place, position in the list)
    for (int i = 0; i < g.sheets.size(); ++i)
        byPlace.emplace_back(g.sheets[i].at, i);
    std::sort(byPlace.begin(), byPlace.end());
    std::vector<bool> again(size_t(g.sheets.size()), false);
    for (size_t i = 1; i < byPlace.size(); ++i)
        again[size_t(byPlace[i].second)] = byPlace[i].first == byPlace[i - 1].first;
    for (int i = 0; i < g.sheets.size(); ++i)
        if (g.sheets[i].at < g.end || g.sheets[i].at >= stream->size() || again[size_t(i)])
            damaged(QStringLiteral("工作表“%1”的位置不对").arg(g.sheets[i].name));
    // a part of the book ends where the next one begins: the places of every
    // sheet listed within the stream
    std::vector<qsizetype> starts{stream->size()};
    for (const quint32 at : g.parts)
        if (at >= g.end && at < stream->size())
            starts.push_back(at);
    std::sort(starts.begin(), starts.end());
    // an EOF too many ends the workbook part before its records do
    Records rest(*stream, g.end, starts.front(), [] { return kGlobalsPart; });
    checkNothingAfter(
        rest, [](const Record &r) { return readInGlobals(r.id); },
        [](const Record &) -> QString { return kGlobalsPart + QStringLiteral("提前结束：它的结尾记录之后还有它的记录"); });
    Book book;
    for (const SheetEntry &entry : g.sheets) {
        const qsizetype next = *std::upper_bound(starts.begin(), starts.end(), qsizetype(entry.at));
        book.sheets << SheetWalk(*stream, g, entry, next).walk();
    }
    return book;
}

} // namespace

} // namespace qxls::walk
