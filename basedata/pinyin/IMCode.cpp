/*
 * Makes pinyin codes by converting text to GBK and using the position of each double-byte code as
 * an index into a packed table of syllable numbers. The text functions and the MakePinyinCode pair
 * all lead to TextToPinyinGbk, which does the conversion. ProAndFunc::PinyinFlag is shared state:
 * at 0 it empties the codes, and otherwise it can serve as the flags themselves. The batch refill
 * runs the names of the chosen tables through the same path and writes the results back by way of
 * a scratch table.
 */
#include "basedata/pinyin/IMCode.h"

#include "basedata/pinyin/PinyinTable.h"
#include "platform/ini/Gbk.h"
#include "shell/core/ProAndFunc.h"

#include <QStringList>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

constexpr int kTrailCount = 191; // trail bytes 0x40 .. 0xFE

// A code of the symbol row 0xA1, which has no reading, stands for a character
// that GBK cannot express.
constexpr char kNoGbkForm[2] = {char(0xA1), char(0x40)};

// The syllables in upper case, numbered from 1 (entry 0 is empty).
const std::vector<QByteArray> &syllables()
{
    // Built once, at the first call. The empty entry 0 lets a number from the index table be used
    // directly as a position, with 0 left to mean no reading.
    static const std::vector<QByteArray> list = [] {
        std::vector<QByteArray> v{QByteArray()};
        v.reserve(pinyin_table::kSyllableCount + 1);
        for (const QByteArray &s : QByteArray(pinyin_table::kSyllableText).split(' '))
            v.push_back(s.toUpper());
        return v;
    }();
    return list;
}

// Maps 64 characters to the values 0 to 63: '0' is 0, 'A' is 10, 'a' is 36, '-' is 62 and '_' is
// 63. Other characters give 0.
constexpr std::array<quint8, 128> digitValues()
{
    std::array<quint8, 128> v{};
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
    for (int i = 0; i < 64; ++i)
        v[quint8(digits[i])] = quint8(i);
    return v;
}

// Needs a lead from 0x81 and a trail from 0x40, or the index leaves the table. Each code takes two
// base-64 digits, the high one first. Lead 0x82 with trail 0x40 gives i = 191, so characters 382
// and 383 are read; the digits "1A" would mean 1 * 64 + 10 = 74.
int syllableNumber(uchar lead, uchar trail)
{
    static constexpr std::array<quint8, 128> value = digitValues();
    const int i = (lead - 0x81) * kTrailCount + (trail - 0x40);
    const char *p = pinyin_table::kIndexText + 2 * i;
    return value[quint8(p[0]) & 0x7F] << 6 | value[quint8(p[1]) & 0x7F];
}

// Row 0xA2: the number a numbered symbol shows (ⅰ, ⒈, ⑴, ①, ㈠, Ⅰ ...), 0 for
// the other codes.
int rowA2Number(uchar trail)
{
    // Each range counts from 1 again: trail 0xC7 lies in the range from 0xC5 and gives 3.
    static constexpr struct { uchar first, last; } ranges[] = {
        {0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const auto &r : ranges)
        if (trail >= r.first && trail <= r.last)
            return trail - r.first + 1;
    return 0;
}

// Greek letters of row 0xA6 (capitals from 0xA1, small letters from 0xC1).
const char *greek(uchar trail)
{
    // Capitals and small letters share the list in alphabetical order, so trails 0xA3 and 0xC3
    // both give index 2, "G".
    static const char *const names[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
                                          "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O"};
    if (trail >= 0xA1 && trail <= 0xB8)
        return names[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return names[trail - 0xC1];
    return nullptr;
}

bool isAsciiAlnum(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

QByteArray TextToGbk(const QString &text) { return qini::toGbk(text, QByteArrayView(kNoGbkForm, 2)); }

QString TextToPinyinGbk(const QByteArray &gbk, int flags, int maxLength)
{
    QString result;
    if (flags < 0)
        return result;
    const bool whole = flags & PinyinWhole;
    const bool unread = flags & PinyinUnread;
    const bool keepOther = flags & PinyinKeepOther;
    const auto &names = syllables();
    const int n = gbk.size();
    const auto *bytes = reinterpret_cast<const uchar *>(gbk.constData());
    result.reserve(whole ? 4 * n : n);

    // The limit is tested before each character, so a whole syllable may run past it; the truncate
    // at the end cuts that off. With a limit of 4, ZHONG is added in full and becomes ZHON.
    for (int i = 0; i < n && (maxLength < 0 || result.size() < maxLength);) {
        const uchar c = bytes[i];
        // At the last byte t is 0, which is below 0x40, so a lead byte without its trail is
        // handled as a single byte.
        const uchar t = i + 1 < n ? bytes[i + 1] : 0;
        // a double-byte code: lead 0x81..0xFE, trail 0x40..0xFE
        if (c < 0x81 || c == 0xFF || t < 0x40 || t == 0xFF) {
            // Subtracting 32 turns 'a' (97) into 'A' (65). The step is one byte, so the byte after
            // it is examined as a possible lead.
            if (keepOther || isAsciiAlnum(c))
                result += QChar(c >= 'a' && c <= 'z' ? c - 32 : c);
            i += 1;
            continue;
        }
        i += 2;
        switch (c) {
        case 0xA2:
            // From 0xA1 on, a code without a number adds nothing even with PinyinUnread; just the
            // trails below 0xA1 give "?".
            if (t >= 0xA1) {
                if (const int number = rowA2Number(t))
                    result += QString::number(number);
            } else if (unread) {
                result += QLatin1Char('?');
            }
            break;
        case 0xA3:
            if (t >= 0xA1) {
                // The full-width form lies 0x80 above ASCII: trail 0xC1 becomes 0x41, "A".
                const uchar ascii = uchar(t - 0x80);
                if (keepOther || isAsciiAlnum(ascii))
                    result += QChar(ascii);
            } else if (unread) {
                result += QLatin1Char('?');
            }
            break;
        case 0xA6:
            if (const char *name = greek(t))
                result += QLatin1String(name);
            else if (unread)
                result += QLatin1Char('?');
            break;
        default:
            if (const int s = syllableNumber(c, t)) {
                // Every number in the index table must lie within the syllable list, and its entry
                // must not be empty, as at(0) takes its first letter.
                const QByteArray &name = names[size_t(s)];
                if (whole)
                    result += QLatin1String(name);
                else
                    result += QLatin1Char(name.at(0));
            } else if (unread) {
                result += QLatin1Char('?');
            }
        }
    }
    if (maxLength >= 0 && result.size() > maxLength)
        result.truncate(maxLength);
    return result;
}

QString TextToPinyin(const QString &text, int flags, int maxLength)
{
    return TextToPinyinGbk(TextToGbk(text), flags, maxLength);
}

QString MakePinyinCode(const QString &text, int flags)
{
    if (ProAndFunc::PinyinFlag == 0)
        return QString();
    return TextToPinyin(text, flags, 255);
}

QString MakePinyinCode(const QString &text)
{
    return MakePinyinCode(text, ProAndFunc::PinyinFlag);
}

namespace {

// Must run inside a transaction: the scratch table is dropped on commit, so with each statement
// committed by itself it would be gone before the first insert.
int refillCodes(qdb::Connection &db, const QString &table, const QString &nameColumn, const QString &keyColumn)
{
    const qdb::Result rows =
        db.query(QStringLiteral("Select %1, %2 From %3").arg(keyColumn, nameColumn, table));
    const int n = rows.rowCount();
    // The new codes go to a scratch table first and reach the table in one
    // statement, which reads it once and rewrites only the rows whose code
    // changes.
    db.execute(QStringLiteral("create temp table if not exists PinyinRefill (RowKey text, Code text) on commit drop"));
    // Within a caller's transaction the scratch table survives from the table refilled before, and
    // its rows must not be matched against this one.
    db.execute(QStringLiteral("truncate PinyinRefill"));
    // PostgreSQL takes at most 65535 parameters per statement; 1000 rows use 2000. For 2500 rows
    // the loop inserts 1000, 1000 and 500, and for none it does not run.
    const int chunk = 1000;
    for (int from = 0; from < n; from += chunk) {
        QStringList values;
        QVariantList params;
        for (int i = from; i < std::min(n, from + chunk); ++i) {
            values << QStringLiteral("(?, ?)");
            params << rows.value(i, 0).toString()
                   << MakePinyinCode(rows.value(i, 1).toString(), ProAndFunc::PinyinFlag);
        }
        db.execute(QStringLiteral("Insert Into PinyinRefill (RowKey, Code) Values ") + values.join(QLatin1Char(',')),
                   params);
    }
    // Is Distinct From compares null like a value. With <> a row whose PinyinCode is null would
    // not be matched and would stay without its code.
    db.execute(QStringLiteral("Update %1 t Set PinyinCode=v.Code From PinyinRefill v"
                              " Where t.%2::text=v.RowKey And t.PinyinCode::text Is Distinct From v.Code")
                   .arg(table, keyColumn));
    return n;
}

} // namespace

int CreatePinyinCodes(bool suppliers, bool clients, bool goods)
{
    static const struct {
        const char *table, *name, *key;
    } tables[] = {{"JBSupplier", "SupplierName", "SupplierNo"},
                  {"JBClient", "ClientName", "ClientNo"},
                  {"JBGoods", "GoodsName", "GoodsNo"}};
    // Must keep the order of tables above, as both are read with the same index.
    const bool chosen[] = {suppliers, clients, goods};
    qdb::Connection &db = DMFM.PADOConnetion1;
    int written = 0;
    for (int i = 0; i < 3; ++i) {
        if (!chosen[i])
            continue;
        qdb::inTransaction(db, [&] {
            written += refillCodes(db, QLatin1String(tables[i].table), QLatin1String(tables[i].name),
                                   QLatin1String(tables[i].key));
        });
    }
    return written;
}
