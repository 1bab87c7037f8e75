#include "platform/db/Decimal.h"
#include "platform/db/DbError.h"

#include <QDataStream>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>

namespace qdb {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// 10^0 .. 10^38 (10^38 < 2^127)
struct Powers {
    u128 p[39];
    constexpr Powers() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 39; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPow;

[[noreturn]] void overflow()
{
    throw DbError(QStringLiteral("数值超出范围"), QStringLiteral("22003"));
}

void checkScale(int scale)
{
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw DbError(QStringLiteral("小数位数无效：%1").arg(scale), QStringLiteral("22023"));
}

// A magnitude rounded half away from zero after dropping `drop` decimals.
u128 dropDigits(u128 m, int drop)
{
    if (drop <= 0)
        return m;
    if (drop > 38)
        return 0;
    const u128 p = kPow.p[drop];
    const u128 q = m / p, r = m % p;
    return r * 2 >= p ? q + 1 : q;
}

// Signed magnitude to a Decimal; throws when it does not fit 64 bits.
Decimal make(bool negative, u128 m, int scale)
{
    if (m > u128(kMax))
        overflow();
    return Decimal::fromUnits(negative ? -qint64(m) : qint64(m), scale);
}

u128 magnitude(qint64 v) { return v < 0 ? u128(-(i128(v))) : u128(v); }

// The numbers of two finite values brought to one scale.
struct Aligned {
    i128 a, b;
    int scale;
};
Aligned align(const Decimal &x, const Decimal &y)
{
    const int s = std::max(x.scale(), y.scale());
    return {i128(x.units()) * i128(kPow.p[s - x.scale()]), i128(y.units()) * i128(kPow.p[s - y.scale()]), s};
}

bool isSpecial(const Decimal &d) { return !d.isFinite(); }

// Digits and one point, possibly an exponent; what parse and fromString share.
// The value is rounded once, on the digits as written, by the rule: to at most
// kMaxScale decimals, and to fewer where its units would not fit 64 bits (the
// integer digits are never rounded away). False when it is not a number or
// its integer part does not fit.
template <typename Char>
bool parseNumber(const Char *p, const Char *end, bool allowExponent, Decimal &out)
{
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // The significant digits (from the first that is not 0); only the first
    // kKeep can count: at most 19 are kept and one more decides the rounding.
    constexpr int kKeep = 21;
    char sig[kKeep];
    int nsig = 0;          // significant digits seen
    qint64 before = 0;     // significant digits before the point
    qint64 leadZeros = 0;  // zeros after the point before the first significant digit
    qint64 decimals = 0;   // digits written after the point
    int digits = 0;
    bool point = false;
    for (; p < end; ++p) {
        const Char c = *p;
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        digits = 1;
        decimals += point;
        if (nsig == 0 && c == '0') {
            leadZeros += point;
            continue;
        }
        if (nsig < kKeep)
            sig[nsig] = char(c);
        ++nsig;
        before += !point;
    }
    if (!digits)
        return false;
    qint64 exponent = 0;
    if (p < end && allowExponent && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            expNegative = *p == '-';
            ++p;
        }
        int expDigits = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++expDigits)
            if (exponent < 100000000)
                exponent = exponent * 10 + int(*p - '0');
        if (expDigits == 0)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    if (p != end)
        return false;
    // the decimals the text carries ("1.50" two, "1.5e3" none, "25e-4" four)
    int scale = int(std::clamp<qint64>(decimals - exponent, 0, Decimal::kMaxScale));
    if (nsig == 0) {
        out = Decimal::fromUnits(0, scale);
        return true;
    }
    // value = 0.sig × 10^at
    const qint64 at = (before > 0 ? before : -leadZeros) + exponent;
    if (at > 19)
        return false;
    for (;; --scale) {
        // the units at this scale: the first `keep` significant digits,
        // rounded by the one after them
        const qint64 keep = at + scale;
        if (keep <= 19) {
            u128 m = 0;
            for (qint64 i = 0; i < keep; ++i)
                m = m * 10 + u128(i < nsig ? sig[i] - '0' : 0);
            if (keep >= 0 && keep < nsig && sig[keep] >= '5')
                ++m;
            if (m <= u128(kMax)) {
                out = Decimal::fromUnits(negative ? -qint64(m) : qint64(m), scale);
                return true;
            }
        }
        if (scale == 0)
            return false;
    }
}

} // namespace

Decimal Decimal::fromUnits(qint64 units, int scale)
{
    checkScale(scale);
    if (units == std::numeric_limits<qint64>::min()) // keeps negation exact
        overflow();
    return Decimal(units, scale, Kind::Finite);
}

bool Decimal::parse(const char *text, qsizetype len, Decimal &out) noexcept
{
    if (len > 0 && (text[0] == 'N' || text[0] == 'I' || (text[0] == '-' && len > 1 && text[1] == 'I'))) {
        const QByteArrayView t(text, len);
        if (t == "NaN")
            out = nan();
        else if (t == "Infinity")
            out = infinity(false);
        else if (t == "-Infinity")
            out = infinity(true);
        else
            return false;
        return true;
    }
    // the common case, on 64 bits: a sign, at most 18 digits, one point
    const char *p = text, *end = text + len;
    const bool negative = p < end && *p == '-';
    p += negative;
    quint64 m = 0;
    int digits = 0, scale = -1;
    for (; p < end && digits <= 18; ++p) {
        const unsigned d = unsigned(*p - '0');
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
        } else if (*p == '.' && scale < 0) {
            scale = int(end - p - 1); // every character after it a digit, or the slow path
        } else {
            break;
        }
    }
    if (p == end && digits > 0 && digits <= 18 && scale <= kMaxScale) {
        out = Decimal(negative ? -qint64(m) : qint64(m), scale < 0 ? 0 : scale, Kind::Finite);
        return true;
    }
    try {
        return parseNumber(text, text + len, false, out);
    } catch (...) {
        return false;
    }
}

bool Decimal::parseFloat(const char *text, qsizetype len, Decimal &out) noexcept
{
    // the special values as the numeric type writes them
    if (len > 0 && (text[0] == 'N' || text[0] == 'I' || (text[0] == '-' && len > 1 && text[1] == 'I')))
        return parse(text, len, out);
    try {
        return parseNumber(text, text + len, true, out);
    } catch (...) {
        return false;
    }
}

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    const QStringView t = text.trimmed();
    Decimal d;
    if (t.isEmpty() || !parseNumber(t.utf16(), t.utf16() + t.size(), true, d))
        return std::nullopt;
    return d;
}

std::optional<Decimal> Decimal::fromMoneyText(QStringView text)
{
    // The separator before the last one to three digits is the decimal point
    // when it is followed by one or two digits; three digits after the last
    // separator are a group (the money type keeps two decimals or none).
    QString digits;
    bool negative = false;
    int lastSep = -1;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            lastSep = int(digits.size());
        } else if (c == QLatin1Char('-') || c == QLatin1Char('(')) {
            negative = true;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    const int decimals = lastSep < 0 ? 0 : int(digits.size()) - lastSep;
    if (decimals == 1 || decimals == 2)
        digits.insert(lastSep, QLatin1Char('.'));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return fromString(digits);
}

int Decimal::sign() const noexcept
{
    switch (m_kind) {
    case Kind::Finite: return m_units < 0 ? -1 : (m_units > 0 ? 1 : 0);
    case Kind::PosInf: return 1;
    case Kind::NegInf: return -1;
    default: return 0;
    }
}

int Decimal::toChars(char *buf) const noexcept
{
    auto put = [&](const char *s) {
        int n = 0;
        while (s[n]) {
            buf[n] = s[n];
            ++n;
        }
        return n;
    };
    switch (m_kind) {
    case Kind::NaN: return put("NaN");
    case Kind::PosInf: return put("Infinity");
    case Kind::NegInf: return put("-Infinity");
    default: break;
    }
    char tmp[kMaxChars];
    u128 m = magnitude(m_units);
    int n = 0;
    // digits from the right, the point after `scale` of them, at least one
    // digit before the point
    do {
        if (n == m_scale && m_scale > 0)
            tmp[n++] = '.';
        tmp[n++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0 || n <= m_scale);
    int len = 0;
    if (m_units < 0)
        buf[len++] = '-';
    while (n > 0)
        buf[len++] = tmp[--n];
    return len;
}

QString Decimal::toString() const
{
    char buf[kMaxChars];
    return QString::fromLatin1(buf, toChars(buf));
}

QByteArray Decimal::toText() const
{
    char buf[kMaxChars];
    return QByteArray(buf, toChars(buf));
}

QString Decimal::toPlainString() const { return normalized().toString(); }

Decimal Decimal::normalized() const noexcept
{
    if (!isFinite())
        return *this;
    qint64 u = m_units;
    int s = m_scale;
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    return Decimal(u, s, Kind::Finite);
}

Decimal Decimal::rounded(int scale) const
{
    checkScale(scale);
    if (!isFinite())
        return *this;
    if (scale >= m_scale) {
        const i128 v = i128(m_units) * i128(kPow.p[scale - m_scale]);
        if (v > kMax || v < -kMax)
            overflow();
        return Decimal(qint64(v), scale, Kind::Finite);
    }
    return make(m_units < 0, dropDigits(magnitude(m_units), m_scale - scale), scale);
}

qint64 Decimal::roundedToInteger() const
{
    if (!isFinite())
        throw DbError(QStringLiteral("%1 不是有限的数值").arg(toString()), QStringLiteral("22003"));
    return rounded(0).units();
}

Decimal Decimal::operator-() const noexcept
{
    switch (m_kind) {
    case Kind::PosInf: return infinity(true);
    case Kind::NegInf: return infinity(false);
    case Kind::NaN: return *this;
    default: return Decimal(-m_units, m_scale, Kind::Finite); // |units| <= 2^63 - 1: no overflow
    }
}

Decimal Decimal::abs() const noexcept { return sign() < 0 ? -*this : *this; }

Decimal operator+(const Decimal &a, const Decimal &b)
{
    if (isSpecial(a) || isSpecial(b)) {
        if (a.isNaN() || b.isNaN())
            return Decimal::nan();
        if (a.isInfinite() && b.isInfinite() && a.kind() != b.kind())
            return Decimal::nan();
        return a.isInfinite() ? a : b;
    }
    const Aligned x = align(a, b);
    const i128 s = x.a + x.b;
    if (s > kMax || s < -kMax)
        overflow();
    return Decimal::fromUnits(qint64(s), x.scale);
}

Decimal operator-(const Decimal &a, const Decimal &b) { return a + -b; }

Decimal Decimal::mul(const Decimal &a, const Decimal &b, int scale)
{
    checkScale(scale);
    if (isSpecial(a) || isSpecial(b)) {
        if (a.isNaN() || b.isNaN() || a.isZero() || b.isZero())
            return nan(); // Infinity × 0 has no value
        return infinity(a.sign() * b.sign() < 0);
    }
    const bool negative = (a.m_units < 0) != (b.m_units < 0);
    const u128 p = magnitude(a.m_units) * magnitude(b.m_units); // < 2^126
    const int ps = a.m_scale + b.m_scale;
    if (ps >= scale)
        return make(negative, dropDigits(p, ps - scale), scale);
    const u128 f = kPow.p[scale - ps];
    if (p != 0 && p > u128(kMax) / f)
        overflow();
    return make(negative, p * f, scale);
}

Decimal Decimal::div(const Decimal &a, const Decimal &b, int scale)
{
    checkScale(scale);
    if (b.isZero())
        throw DbError(QStringLiteral("除数不能为零"), QStringLiteral("22012"));
    if (isSpecial(a) || isSpecial(b)) {
        if (a.isNaN() || b.isNaN() || (a.isInfinite() && b.isInfinite()))
            return nan();
        if (b.isInfinite())
            return fromUnits(0, scale);
        return infinity(a.sign() * b.sign() < 0);
    }
    const bool negative = (a.m_units < 0) != (b.m_units < 0);
    // |a| / |b| × 10^e, e = scale + scale(b) - scale(a), rounded once
    u128 n = magnitude(a.m_units), d = magnitude(b.m_units);
    const int e = scale + b.m_scale - a.m_scale;
    if (e < 0)
        d *= kPow.p[-e]; // < 2^63 × 10^18 < 2^127
    u128 q = n / d, r = n % d;
    for (int i = 0; i < e; ++i) { // one decimal at a time: r < d < 2^64
        r *= 10;
        q = q * 10 + r / d;
        r %= d;
        if (q > u128(kMax))
            overflow();
    }
    if (r * 2 >= d)
        ++q;
    return make(negative, q, scale);
}

int Decimal::compare(const Decimal &a, const Decimal &b) noexcept
{
    auto rank = [](const Decimal &d) {
        switch (d.m_kind) {
        case Kind::NegInf: return 0;
        case Kind::Finite: return 1;
        case Kind::PosInf: return 2;
        default: return 3;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb || ra != 1)
        return ra < rb ? -1 : (ra > rb ? 1 : 0);
    const Aligned x = align(a, b);
    return x.a < x.b ? -1 : (x.a > x.b ? 1 : 0);
}

void DecimalSum::add(const Decimal &d) noexcept
{
    ++m_count;
    switch (d.kind()) {
    case Decimal::Kind::NaN: m_nan = true; return;
    case Decimal::Kind::PosInf: m_posInf = true; return;
    case Decimal::Kind::NegInf: m_negInf = true; return;
    default: break;
    }
    constexpr i128 kLimit = i128(1) << 120; // far beyond any result, far from wrapping
    if (d.scale() > m_scale) {
        const int up = d.scale() - m_scale;
        if (m_total > kLimit / i128(kPow.p[up]) || m_total < -kLimit / i128(kPow.p[up]))
            m_overflow = true;
        else
            m_total *= i128(kPow.p[up]);
        m_scale = d.scale();
    }
    m_total += i128(d.units()) * i128(kPow.p[m_scale - d.scale()]);
    if (m_total > kLimit || m_total < -kLimit)
        m_overflow = true;
}

Decimal DecimalSum::result() const
{
    if (m_nan || (m_posInf && m_negInf))
        return Decimal::nan();
    if (m_posInf || m_negInf)
        return Decimal::infinity(m_negInf);
    if (m_overflow || m_total > kMax || m_total < -kMax)
        overflow();
    return Decimal::fromUnits(qint64(m_total), m_scale);
}

QDataStream &operator<<(QDataStream &out, const Decimal &d)
{
    return out << quint8(d.kind()) << qint8(d.scale()) << qint64(d.units());
}

QDataStream &operator>>(QDataStream &in, Decimal &d)
{
    quint8 kind = 0;
    qint8 scale = 0;
    qint64 units = 0;
    in >> kind >> scale >> units;
    if (kind > quint8(Decimal::Kind::NegInf) || scale < 0 || scale > Decimal::kMaxScale) {
        in.setStatus(QDataStream::ReadCorruptData);
        d = Decimal();
        return in;
    }
    switch (Decimal::Kind(kind)) {
    case Decimal::Kind::NaN: d = Decimal::nan(); break;
    case Decimal::Kind::PosInf: d = Decimal::infinity(false); break;
    case Decimal::Kind::NegInf: d = Decimal::infinity(true); break;
    default: d = Decimal::fromUnits(units, scale); break;
    }
    return in;
}

std::optional<Decimal> Decimal::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool: return fromInteger(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(kMax))
            return std::nullopt;
        return fromInteger(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // a constant written in code: the decimal its shortest text spells
        const double x = v.value<double>();
        if (x != x)
            return nan();
        if (x > std::numeric_limits<double>::max() || x < -std::numeric_limits<double>::max())
            return infinity(x < 0);
        return fromString(QString::number(x, 'g', QLocale::FloatingPointShortest));
    }
    case QMetaType::QString: return fromString(v.toString());
    case QMetaType::QByteArray: return fromString(QString::fromLatin1(v.toByteArray()));
    default:
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>();
        return std::nullopt;
    }
}

QMetaType Decimal::metaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Decimal>("qdb::Decimal");
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        QMetaType::registerConverter<Decimal, qlonglong>([](const Decimal &d) {
            return d.isFinite() ? d.rounded(0).units() : 0;
        });
        QMetaType::registerConverter<Decimal, int>([](const Decimal &d) {
            const qint64 v = d.isFinite() ? d.rounded(0).units() : 0;
            return v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min() ? 0 : int(v);
        });
        QMetaType::registerConverter<Decimal, bool>([](const Decimal &d) { return !d.isZero(); });
        // Charts plot binary fractions; nothing computes with this conversion.
        QMetaType::registerConverter<Decimal, double>([](const Decimal &d) {
            char buf[kMaxChars];
            double x = 0;
            std::from_chars(buf, buf + d.toChars(buf), x);
            return x;
        });
    });
    return QMetaType::fromType<Decimal>();
}

namespace {
// Registered before any value is read or a file is loaded.
const QMetaType kRegistered = Decimal::metaType();
} // namespace

} // namespace qdb
