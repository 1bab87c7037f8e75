/*
 * Carries values between the server's text form, typed QVariants and the values assigned to
 * fields. A column's type oid gives a FieldType, which selects the parser in readValue;
 * valueFromText is the quick way for rows and falls back on it. Going out, valueToText writes
 * numbers, dates and times in the spelling those parsers read. coerce converts assigned values and
 * refuses with std::invalid_argument, while refuseUnreadable throws DbError for server text.
 */
#include "platform/db/Value.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qdb {

FieldType fieldTypeForOid(unsigned oid)
{
    switch (oid) {
    case 16: return FieldType::Boolean;
    case 17: return FieldType::Blob;
    case 20:
    case 26: return FieldType::LargeInt; // oid is unsigned 32-bit
    case 21:
    case 23: return FieldType::Integer;
    case 700:
    case 701: return FieldType::Float;
    case 1700:
    case 790: return FieldType::Decimal; // numeric, money
    case 1082: return FieldType::Date;
    case 1114:
    case 1184: return FieldType::DateTime;
    case 1083: return FieldType::Time;
    default: return FieldType::String; // text, varchar, bpchar, citext, name ...
    }
}

int scaleForTypmod(unsigned oid, int typmod)
{
    // numeric(p, s): ((p << 16) | s) + 4
    if (oid != 1700 || typmod < 4)
        return -1;
    // For numeric(12,2) the modifier is 786438; less 4 it is 786434, whose low 16 bits are 2 and
    // whose high bits are 12.
    return (typmod - 4) & 0xffff;
}

bool decimalColumnFits(unsigned oid, int typmod)
{
    // The bound is on the precision, taken from the high bits, since all digits count toward what
    // a Decimal can hold, not just those after the point. A numeric column without a modifier
    // gives false, as nothing limits its values.
    return oid == 1700 && typmod >= 4 && ((typmod - 4) >> 16) <= Decimal::kMaxScale;
}

int precisionForTypmod(unsigned oid, int typmod)
{
    return oid == 1700 && typmod >= 4 ? (typmod - 4) >> 16 : 0;
}

bool numericHolds(const Decimal &d, int precision, int scale)
{
    if (!d.isFinite())
        return false;
    Decimal r = d;
    try {
        // Rounding comes before the size test because it can add a digit: for numeric(4,2), 99.996
        // becomes 100.00, and with two whole digits the limit is 100, so the number is refused.
        if (scale >= 0)
            r = d.rounded(std::min(scale, Decimal::kMaxScale));
    } catch (const DbError &) {
        return false; // more digits than a Decimal holds at that scale
    }
    const int whole = precision - std::max(scale, 0);
    // 10^18 is the largest power of ten a qint64 holds, so from 19 whole digits on no limit can be
    // computed and the number counts as held.
    if (precision <= 0 || whole >= 19)
        return true;
    qint64 limit = 1;
    for (int i = 0; i < whole; ++i)
        limit *= 10;
    return r.abs() < Decimal::fromInteger(limit);
}

// A QVariant made from this type alone is null but still typed, which is how valueFromText and
// coerce hand back a NULL. Unknown shares QString with String.
QMetaType metaTypeFor(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return QMetaType(QMetaType::Int);
    case FieldType::LargeInt: return QMetaType(QMetaType::LongLong);
    case FieldType::Float: return QMetaType(QMetaType::Double);
    case FieldType::Decimal: return Decimal::metaType();
    case FieldType::Boolean: return QMetaType(QMetaType::Bool);
    case FieldType::Date: return QMetaType(QMetaType::QDate);
    case FieldType::DateTime: return QMetaType(QMetaType::QDateTime);
    case FieldType::Time: return QMetaType(QMetaType::QTime);
    case FieldType::Blob: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

bool isNumberType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float || t == FieldType::Decimal;
}

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// n digits at p; false when one is not a digit
inline bool digits(const char *p, int n, int &v)
{
    v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i]))
            return false;
        v = v * 10 + (p[i] - '0');
    }
    return true;
}

// The server's ISO date "YYYY-MM-DD" (four digits of year or more) at the
// start of t; *used is how many characters it took. Years before the common
// era carry " BC" at the very end of the text (the caller tests it).
bool parseDatePart(const char *t, int len, QDate &out, int *used)
{
    int i = 0, year = 0;
    // Nine digits at most keep year within an int. A longer run leaves a digit where the '-' is
    // expected, and the text is refused below.
    while (i < len && isDigit(t[i]) && i < 9)
        year = year * 10 + (t[i++] - '0');
    int month = 0, day = 0;
    // The length test must stand before the reads: "-MM-DD" takes six characters from position i,
    // and the text need not end in a zero byte.
    if (i < 4 || i + 6 > len || t[i] != '-' || !digits(t + i + 1, 2, month) || t[i + 3] != '-' ||
        !digits(t + i + 4, 2, day))
        return false;
    out = QDate(year, month, day);
    *used = i + 6;
    // QDate checks the calendar as well, so 2023-02-30 passes the pattern but is refused here.
    return out.isValid();
}

bool endsWithBc(const char *t, int len) { return len > 3 && std::memcmp(t + len - 3, " BC", 3) == 0; }

// Qt counts the year before 1 as -1, the server writes it "0001 ... BC".
QDate bcDate(const QDate &d) { return QDate(-d.year(), d.month(), d.day()); }

// "HH:MM:SS[.ffffff]" at the start of t (a zone may follow); milliseconds kept.
bool parseTimePart(const char *t, int len, QTime &out)
{
    int h = 0, m = 0, sec = 0;
    // The tests run from left to right, so a text shorter than eight characters is refused before
    // the fixed positions are read.
    if (len < 8 || !digits(t, 2, h) || t[2] != ':' || !digits(t + 3, 2, m) || t[5] != ':' || !digits(t + 6, 2, sec))
        return false;
    int ms = 0;
    if (len > 9 && t[8] == '.') {
        int n = 0;
        // Further digits are cut off, not rounded, and a short fraction is filled up: ".5" goes 5,
        // 50, 500, while ".123456" gives 123.
        for (int i = 9; i < len && isDigit(t[i]) && n < 3; ++i, ++n)
            ms = ms * 10 + (t[i] - '0');
        for (; n < 3; ++n)
            ms *= 10;
    }
    out = QTime(h, m, sec, ms);
    return out.isValid(); // "24:00:00" has no QTime
}

bool readDate(const char *t, int len, QDate &out)
{
    int used = 0;
    if (!parseDatePart(t, len, out, &used))
        return false;
    if (used == len)
        return true;
    // The suffix must follow the date at once and end the text: "0044-03-15 BC" has used = 10 and
    // len = 13. Any other rest is refused.
    if (used + 3 == len && endsWithBc(t, len)) {
        out = bcDate(out);
        return true;
    }
    return false;
}

bool readDateTime(const char *t, int len, QDateTime &out)
{
    QDate d;
    int used = 0;
    if (!parseDatePart(t, len, d, &used))
        return false;
    // Midnight stands when no digit follows the date, as in "0044-03-15 BC". A zone behind the
    // time is not read, so the result has the clock reading as the server wrote it.
    QTime tm(0, 0);
    if (used < len && t[used] == ' ' && used + 1 < len && isDigit(t[used + 1]) &&
        !parseTimePart(t + used + 1, len - used - 1, tm))
        return false;
    // The era is tested on the whole text, since " BC" comes after the time and the zone rather
    // than after the date.
    if (endsWithBc(t, len))
        d = bcDate(d);
    out = QDateTime(d, tm);
    return true;
}

template <typename Int>
bool readInt(const char *text, int len, Int &v)
{
    const auto r = std::from_chars(text, text + len, v);
    // Both tests are needed: from_chars stops without an error at the first character it cannot
    // use, so "12x" would otherwise read as 12. An empty text or one out of range fails by the
    // error code.
    return r.ec == std::errc() && r.ptr == text + len;
}

// The server writes NaN, Infinity and -Infinity; from_chars takes them as they stand.
bool readFloat(const char *text, int len, double &d)
{
    const auto r = std::from_chars(text, text + len, d);
    return r.ec == std::errc() && r.ptr == text + len;
}

bool readDecimal(const char *text, int len, Decimal &d)
{
    if (Decimal::parse(text, len, d))
        return true;
    // the money type, as lc_monetary writes it
    const auto m = Decimal::fromMoneyText(QString::fromUtf8(text, len));
    if (m)
        d = *m;
    return bool(m);
}

} // namespace

// The types that can refuse a text assign out only after their parser has succeeded, so on false
// the caller's QVariant is unchanged.
bool readValue(FieldType t, const char *text, int len, QVariant &out)
{
    switch (t) {
    case FieldType::String: out = QString::fromUtf8(text, len); return true;
    case FieldType::Integer: {
        int v = 0;
        if (!readInt(text, len, v))
            return false;
        out = v;
        return true;
    }
    case FieldType::LargeInt: {
        qlonglong v = 0;
        if (!readInt(text, len, v))
            return false;
        out = v;
        return true;
    }
    case FieldType::Float: {
        double d = 0;
        if (!readFloat(text, len, d))
            return false;
        out = d;
        return true;
    }
    case FieldType::Decimal: {
        Decimal d;
        if (!readDecimal(text, len, d))
            return false;
        out = QVariant::fromValue(d);
        return true;
    }
    // Only the first character counts; an empty text and any other beginning give false, and the
    // text is not refused.
    case FieldType::Boolean: out = len > 0 && (text[0] == 't' || text[0] == '1'); return true;
    case FieldType::Date: {
        QDate d;
        if (!readDate(text, len, d))
            return false;
        out = d;
        return true;
    }
    case FieldType::DateTime: {
        QDateTime d;
        if (!readDateTime(text, len, d))
            return false;
        out = d;
        return true;
    }
    case FieldType::Time: {
        QTime tm;
        if (!parseTimePart(text, len, tm))
            return false;
        out = tm;
        return true;
    }
    case FieldType::Blob:
        // "\x" opens the server's hex form of binary data: "\x4142" gives the two bytes "AB".
        // fromRawData wraps the digits without copying them, which is enough as they are needed
        // only during fromHex. Without the prefix the bytes are taken as they stand.
        if (len >= 2 && text[0] == '\\' && text[1] == 'x')
            out = QByteArray::fromHex(QByteArray::fromRawData(text + 2, len - 2));
        else
            out = QByteArray(text, len);
        return true;
    case FieldType::Unknown: break;
    }
    out = QString::fromUtf8(text, len);
    return true;
}

void refuseUnreadable(const QString &column, const char *text, int len)
{
    throw DbError(QStringLiteral("字段“%1”的值“%2”不能读取（超出范围或不是有效的值）")
                      .arg(column, QString::fromUtf8(text, len)),
                  QStringLiteral("22003"));
}

namespace {

// A QVariant holding x, made in its own storage: a default value is copied
// in (which for a text counts nothing) and x moved over it, where
// QVariant(const QString &) would count a copy and the temporary's release.
// (A QVariant made from the type alone is null whatever is written to it.)
template <class T>
QVariant holding(T &&x)
{
    using V = std::decay_t<T>;
    // One empty value per type serves as the source of the copies. Writing through constData needs
    // v to be the sole owner of its storage, which holds because v has just been made.
    static const V empty{};
    QVariant v(QMetaType::fromType<V>(), &empty);
    *static_cast<V *>(const_cast<void *>(v.constData())) = std::forward<T>(x);
    return v;
}

} // namespace

// The values of every row pass here as a grid reads them: the common texts
// are made straight into the QVariant returned; readValue takes the rest.
QVariant valueFromText(FieldType t, const char *text, int len)
{
    switch (t) {
    case FieldType::String: return holding(QString::fromUtf8(text, len));
    case FieldType::Integer: {
        int v = 0;
        if (readInt(text, len, v))
            return QVariant(v);
        break;
    }
    case FieldType::Decimal: {
        Decimal d;
        if (Decimal::parse(text, len, d))
            return QVariant::fromValue(d);
        // A money text fails the plain parse and comes here; readValue below then tries it as
        // money.
        break;
    }
    case FieldType::DateTime: {
        QDateTime d;
        if (readDateTime(text, len, d))
            return QVariant(d);
        break;
    }
    default: break;
    }
    QVariant v;
    // The null keeps the field's type, so that a grid or dataset can still tell what kind of
    // column it belongs to.
    if (!readValue(t, text, len, v))
        return QVariant(metaTypeFor(t));
    return v;
}

bool textFits(FieldType t, const char *text, int len)
{
    switch (t) {
    case FieldType::Decimal: {
        // Must agree with readValue, because valueFromText turns a text that was wrongly passed
        // here into a null without any error.
        if (len < 19) // 18 digits and a sign, or a point: always within 64 bits
            return true;
        Decimal d;
        return readDecimal(text, len, d);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (len > 0 && isDigit(text[0]))
            return true;
        QVariant v; // 'infinity', '-infinity'
        return readValue(t, text, len, v);
    }
    // The server's time of day runs up to 24:00:00, which QTime cannot hold; its other hours begin
    // with 00 to 23.
    case FieldType::Time: return !(len >= 2 && text[0] == '2' && text[1] == '4');
    default: return true;
    }
}

bool decimalFromText(FieldType t, const char *text, int len, Decimal &out)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qlonglong v = 0;
        // Both integer types are read in 64 bits, so no range check for the narrower one is made
        // here.
        if (!readInt(text, len, v))
            return false;
        out = Decimal::fromInteger(v);
        return true;
    }
    case FieldType::Float: return Decimal::parseFloat(text, len, out); // "1e-05": the exponent as written
    case FieldType::Decimal: return readDecimal(text, len, out);
    default: return false;
    }
}

static bool isEmptyValue(const QVariant &v)
{
    // A QVariant can hold an invalid date or time without being null itself; the switch makes
    // those count as NULL too. An empty text is a value here, and coerce decides separately about
    // blank texts.
    if (v.isNull() || !v.isValid())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

// The server's date text: ISO within years 1..9999, else the year as it is
// (five digits and more) and " BC" before the common era.
static char *twoDigits(char *p, int v)
{
    // v must lie within 0 to 99; 100 would give ':' as its first character.
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

static QByteArray dateText(const QDate &d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (year >= 1 && year <= 9999) {
        char b[10];
        // The year is written in two halves: 2024 gives 20 and 24. The bounds 1 to 9999 keep both
        // halves within what twoDigits can write and the text at ten characters.
        twoDigits(b, year / 100);
        twoDigits(b + 2, year % 100);
        b[4] = '-';
        twoDigits(b + 5, month);
        b[7] = '-';
        twoDigits(b + 8, day);
        return QByteArray(b, 10);
    }
    // The year goes out without its sign: -44 becomes "0044", and bcSuffix supplies the era.
    // rightJustified only pads, so 12024 keeps its five digits.
    const int y = d.year() < 0 ? -d.year() : d.year();
    return QByteArray::number(y).rightJustified(4, '0') + '-' + QByteArray::number(d.month()).rightJustified(2, '0') +
           '-' + QByteArray::number(d.day()).rightJustified(2, '0');
}

// Kept apart from dateText because a timestamp has its time between the date and the era:
// "0044-03-15 12:00:00 BC".
static QByteArray bcSuffix(const QDate &d) { return d.year() < 0 ? QByteArrayLiteral(" BC") : QByteArray(); }

// "HH:mm:ss.zzz"
// (as the server writes a time: no trailing zeros in the fraction, none at all
// on the second, so that a value written comes back as the same text)
static QByteArray timeText(const QTime &t)
{
    char b[12];
    twoDigits(b, t.hour());
    b[2] = ':';
    twoDigits(b + 3, t.minute());
    b[5] = ':';
    twoDigits(b + 6, t.second());
    b[8] = '.';
    const int ms = t.msec();
    b[9] = char('0' + ms / 100);
    twoDigits(b + 10, ms % 100);
    int n = 12;
    // Stops at the point at the latest. 50 ms is written "050" and ends as ".05" with n = 11; at 0
    // ms n reaches 9, and the length 8 drops the point as well.
    while (n > 9 && b[n - 1] == '0')
        --n;
    return QByteArray(b, n == 9 ? 8 : n);
}

bool valueToText(const QVariant &v, QByteArray &out)
{
    // out is not touched for a NULL, so the caller has to go by the return value and not by an
    // empty text, which is a valid value.
    if (isEmptyValue(v))
        return false;
    // Decimal is not one of Qt's built-in types and has no constant for a case label, so it is
    // compared before the switch.
    if (v.metaType() == Decimal::metaType()) {
        out = v.value<Decimal>().toText();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? "1" : "0"; return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: out = QByteArray::number(v.toInt()); return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: out = QByteArray::number(v.toUInt()); return true;
    case QMetaType::Long:
    case QMetaType::LongLong: out = QByteArray::number(v.toLongLong()); return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: out = QByteArray::number(v.toULongLong()); return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.value<double>();
        // Spelled out because QByteArray::number writes "nan" and "inf", not the server's words.
        if (std::isnan(d))
            out = "NaN";
        else if (std::isinf(d))
            out = d > 0 ? "Infinity" : "-Infinity";
        else
            out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QDate: out = dateText(v.toDate()) + bcSuffix(v.toDate()); return true;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        out = dateText(d) + ' ' + timeText(dt.time()) + bcSuffix(d);
        return true;
    }
    case QMetaType::QTime: out = timeText(v.toTime()); return true;
    // These are the raw bytes, not the "\x" hex form that readValue decodes.
    case QMetaType::QByteArray: out = v.toByteArray(); return true;
    default: out = v.toString().toUtf8(); return true;
    }
}

static QDateTime parseDateTimeText(const QString &s)
{
    // The forms are tried in turn and the first that parses wins. When none does, the result is an
    // invalid QDateTime, which the callers must test for.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) { // the server's own text (BC, years past 9999)
        const QByteArray t = s.toLatin1();
        QVariant v;
        if (readValue(FieldType::DateTime, t.constData(), int(t.size()), v))
            dt = v.toDateTime();
    }
    return dt;
}

// A number for a numeric field: exactly what the value spells.
static Decimal decimalOf(const QVariant &v)
{
    const std::optional<Decimal> d = Decimal::fromVariant(v);
    if (!d)
        throw std::invalid_argument("not a number");
    return *d;
}

// A whole number from a number with decimals: rounded by the one rule.
static qint64 integerOf(const QVariant &v)
{
    bool ok = false;
    // A text that spells a whole number is taken directly. For "12.6" toLongLong fails, and for a
    // value that is not text ok stays false, so both go on to the decimal way and the 0 is not
    // returned.
    const qlonglong i = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : 0;
    if (ok)
        return i;
    const Decimal d = decimalOf(v);
    if (!d.isFinite())
        throw std::invalid_argument("not a finite number");
    try {
        return d.roundedToInteger();
    } catch (const DbError &) {
        // coerce promises std::invalid_argument, so the DbError of the decimal arithmetic is
        // turned into it.
        throw std::invalid_argument("out of range");
    }
}

QVariant coerce(FieldType t, const QVariant &v, int scale)
{
    if (isEmptyValue(v))
        return QVariant(metaTypeFor(t));
    const bool isText = v.typeId() == QMetaType::QString;
    // A field cleared by typing blanks becomes NULL in every type but String, where blanks are
    // kept as text.
    if (isText && t != FieldType::String && v.toString().trimmed().isEmpty())
        return QVariant(metaTypeFor(t));
    switch (t) {
    case FieldType::String:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.value<double>(), 'g', QLocale::FloatingPointShortest);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        // Written with a blank between date and time and without milliseconds; toString() alone
        // would give the ISO form with a 'T'.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    case FieldType::Integer: {
        const qint64 i = integerOf(v);
        // integerOf works in 64 bits, so the range is tested before the cast: 2147483648 would
        // otherwise turn into -2147483648.
        if (i > std::numeric_limits<int>::max() || i < std::numeric_limits<int>::min())
            throw std::invalid_argument("out of range");
        return int(i);
    }
    case FieldType::LargeInt: return qlonglong(integerOf(v));
    case FieldType::Decimal: {
        const Decimal d = decimalOf(v);
        // A negative scale means none is declared, and the digits stay as the value spells them.
        if (scale < 0)
            return QVariant::fromValue(d);
        try {
            return QVariant::fromValue(d.rounded(scale));
        } catch (const DbError &) {
            throw std::invalid_argument("out of range");
        }
    }
    case FieldType::Float: {
        if (v.metaType() == Decimal::metaType()) // a float column given an exact value
            return v.value<double>();
        bool ok = false;
        const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("not a number");
        return d;
    }
    case FieldType::Boolean:
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            // Texts other than these three, compared without case, become false and raise no
            // error.
            return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t");
        }
        return v.toBool();
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (isText) {
            // A text with a time is accepted for a date field and loses the time: "2024-05-01
            // 13:30" gives 2024-05-01.
            const QDateTime dt = parseDateTimeText(v.toString().trimmed());
            if (!dt.isValid())
                throw std::invalid_argument("not a date");
            return dt.date();
        }
        return v.toDate();
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (isText) {
            const QDateTime dt = parseDateTimeText(v.toString().trimmed());
            if (!dt.isValid())
                throw std::invalid_argument("not a date");
            return dt;
        }
        return v.toDateTime();
    }
    case FieldType::Time: return isText ? QTime::fromString(v.toString().trimmed(), Qt::ISODate) : v.toTime();
    case FieldType::Blob: return v.toByteArray();
    case FieldType::Unknown: break;
    }
    return v;
}

QString quoteLiteral(const QString &s)
{
    QString r = s;
    // Doubling keeps a quote inside the literal: it's becomes 'it''s'. Backslashes are left as
    // they are.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString escapeLike(const QString &s)
{
    QString r;
    r.reserve(s.size() + 4);
    for (QChar c : s) {
        // The backslash needs escaping too, or a typed one would take away the meaning of the
        // character after it: 50%\a becomes 50\%\\a. Quotes are not handled here, so the finished
        // pattern still goes through quoteLiteral when it is placed in SQL text.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

} // namespace qdb
