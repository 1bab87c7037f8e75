#include "platform/report/Number.h"

#include "platform/report/Template.h"

#include <QLocale>
#include <cmath>

namespace qreport {

namespace {

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

[[noreturn]] void overflow() { throw ReportError(QStringLiteral("数值超出范围")); }

// units / 10^drop, rounded half away from zero
__int128 dropDigits(__int128 units, int drop)
{
    if (drop <= 0)
        return units;
    const __int128 p = pow10(drop);
    __int128 q = units / p, r = units % p;
    if (r < 0)
        r = -r;
    if (2 * r >= p)
        q += units < 0 ? -1 : 1;
    return q;
}

} // namespace

Number Number::make(__int128 units, int scale)
{
    // trailing zeros first, then decimals that do not fit are rounded away
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    while (scale > 0 && (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())) {
        units = dropDigits(units, 1);
        --scale;
    }
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        overflow();
    return Number(qint64(units), scale);
}

std::optional<Number> Number::fromString(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        neg = text[i++] == QLatin1Char('-');
    __int128 units = 0;
    int scale = 0, digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (units == 0 && c == QLatin1Char('0') && !point)
            continue;
        if (digits >= 36)
            return std::nullopt;
        units = units * 10 + (c.unicode() - '0');
        ++digits;
        if (point)
            ++scale;
    }
    if (i == 0 || (digits == 0 && !text.contains(QLatin1Char('0'))))
        return std::nullopt;
    int exp = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        exp = text.mid(i + 1).toInt(&ok);
        if (!ok || exp > 40 || exp < -40)
            return std::nullopt;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    scale -= exp;
    if (scale < 0) {
        units *= pow10(-scale);
        scale = 0;
    }
    if (scale > kMaxScale) {
        units = dropDigits(units, scale - kMaxScale);
        scale = kMaxScale;
    }
    try {
        return make(neg ? -units : units, scale);
    } catch (const ReportError &) {
        return std::nullopt;
    }
}

std::optional<Number> Number::fromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return fromInteger(v.toLongLong());
    case QMetaType::Bool:
        return fromInteger(v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return fromString(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    default:
        return fromString(v.toString());
    }
}

QString Number::toString() const
{
    const quint64 magnitude = m_units < 0 ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - m_scale, QLatin1Char('.'));
    }
    return m_units < 0 ? QLatin1Char('-') + digits : digits;
}

Number operator+(const Number &a, const Number &b)
{
    const int s = std::max(a.m_scale, b.m_scale);
    return Number::make(__int128(a.m_units) * pow10(s - a.m_scale) + __int128(b.m_units) * pow10(s - b.m_scale), s);
}

Number operator-(const Number &a, const Number &b) { return a + (-b); }

Number Number::operator-() const
{
    if (m_units == std::numeric_limits<qint64>::min())
        overflow();
    return Number(-m_units, m_scale);
}

Number Number::mul(const Number &a, const Number &b)
{
    __int128 p = __int128(a.m_units) * __int128(b.m_units);
    int s = a.m_scale + b.m_scale;
    if (s > kMaxScale) {
        p = dropDigits(p, s - kMaxScale);
        s = kMaxScale;
    }
    return make(p, s);
}

Number Number::div(const Number &a, const Number &b)
{
    if (b.m_units == 0)
        throw ReportError(QStringLiteral("除数为零"));
    // a/b = (ua·10^-sa)/(ub·10^-sb): scale the dividend to keep kQuotientScale + 1 decimals
    const int want = kQuotientScale + 1;
    const int shift = want - a.m_scale + b.m_scale;
    __int128 n = a.m_units;
    if (shift > 0) {
        if (shift > 30)
            overflow();
        n *= pow10(shift);
    } else {
        n = dropDigits(n, -shift);
    }
    const __int128 q = n / b.m_units;
    return make(dropDigits(q, 1), kQuotientScale);
}

int Number::compare(const Number &a, const Number &b)
{
    const int s = std::max(a.m_scale, b.m_scale);
    const __int128 x = __int128(a.m_units) * pow10(s - a.m_scale), y = __int128(b.m_units) * pow10(s - b.m_scale);
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace qreport
