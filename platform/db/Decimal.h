#pragma once
// The exact decimal number of quantities, prices, amounts, balances and rates
// (docs/money.md): a 64-bit integer count of units of 10^-scale, with the
// server's special values NaN, Infinity and -Infinity. Sums and differences are
// exact; products and quotients are worked out exactly in 128 bits and rounded
// once, to the scale the caller names, by the one rounding rule (half away from
// zero, as the server's round() and numeric columns round). A result that does
// not fit is an error, never a wrapped or approximate value.
//
// Held in a QVariant without a heap allocation (16 bytes, relocatable).
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace qdb {

class Decimal {
public:
    enum class Kind : quint8 { Finite, NaN, PosInf, NegInf };
    // Decimals a value can carry; 18 digits of units fit the 64-bit count.
    static constexpr int kMaxScale = 18;
    // Room for the longest text toChars writes ("-0.000000000000000001",
    // "-9223372036854775808", "-Infinity").
    static constexpr int kMaxChars = 24;

    constexpr Decimal() noexcept = default;
    // A whole number (implicit: every int is exact).
    constexpr Decimal(int v) noexcept : m_units(v) {}
    // Never from a binary fraction, not even through int (which would cut
    // 12.5 to 12): write 12.5_dec, or parse the text.
    Decimal(double) = delete;
    Decimal(float) = delete;
    Decimal(long double) = delete;
    // units × 10^-scale; scale 0..kMaxScale (throws DbError otherwise).
    static Decimal fromUnits(qint64 units, int scale);
    static constexpr Decimal fromInteger(qint64 v) noexcept { return Decimal(v, 0, Kind::Finite); }
    static constexpr Decimal nan() noexcept { return Decimal(0, 0, Kind::NaN); }
    static constexpr Decimal infinity(bool negative = false) noexcept
    {
        return Decimal(0, 0, negative ? Kind::NegInf : Kind::PosInf);
    }

    // The server's text of a numeric value: [-]digits[.digits], "NaN",
    // "Infinity", "-Infinity". The scale is the number of decimals written
    // ("12.50" has scale 2). Decimals beyond what 64 bits hold (results of
    // avg() or a division on the server) are rounded by the rule. False when
    // the text is not such a number or its integer part does not fit.
    static bool parse(const char *text, qsizetype len, Decimal &out) noexcept;
    // The server's text of a float (float8, float4): its shortest digits,
    // with an exponent where the server writes one ("1e-05", "1.5e+300"), or
    // a special value. The decimal the text spells, rounded as fromString
    // rounds; false when its integer part does not fit.
    static bool parseFloat(const char *text, qsizetype len, Decimal &out) noexcept;
    // A number an operator typed or code wrote: blanks around it, a leading
    // sign, digits with one point (".5" and "5." too) and an optional exponent
    // ("1.5e3"). No special values, no group separators, ASCII digits only.
    // nullopt when it is not a number or does not fit.
    static std::optional<Decimal> fromString(QStringView text);
    static std::optional<Decimal> fromString(const QString &text) { return fromString(QStringView(text)); }
    // The text of a value of the server's money type (lc_monetary's format:
    // "$1,234.56", "-$1,234.56", "($1,234.56)", "￥1,234.56").
    static std::optional<Decimal> fromMoneyText(QStringView text);

    Kind kind() const noexcept { return m_kind; }
    bool isFinite() const noexcept { return m_kind == Kind::Finite; }
    bool isNaN() const noexcept { return m_kind == Kind::NaN; }
    bool isInfinite() const noexcept { return m_kind == Kind::PosInf || m_kind == Kind::NegInf; }
    qint64 units() const noexcept { return m_units; }
    int scale() const noexcept { return m_scale; }
    // -1, 0 or 1 (NaN: 0).
    int sign() const noexcept;
    bool isZero() const noexcept { return m_kind == Kind::Finite && m_units == 0; }

    // Exact text with all the value's decimals ("-0.05", "12.50", "NaN").
    QString toString() const;
    QByteArray toText() const;
    // The same into buf (at least kMaxChars); returns the length. No allocation.
    int toChars(char *buf) const noexcept;
    // Without trailing zero decimals ("12.5", "3", "0"): what an editor shows.
    QString toPlainString() const;

    // Rounded (or padded with zeros) to scale decimals by the rule.
    Decimal rounded(int scale) const;
    // The integer the rule gives (throws DbError when it does not fit).
    qint64 roundedToInteger() const;
    // Without trailing zero decimals (same value).
    Decimal normalized() const noexcept;

    Decimal operator-() const noexcept;
    Decimal abs() const noexcept;
    // Exact; the scale of the result is the larger of the two.
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    Decimal &operator+=(const Decimal &b) { return *this = *this + b; }
    Decimal &operator-=(const Decimal &b) { return *this = *this - b; }
    // a × b and a / b rounded once to scale decimals. Division by zero throws
    // DbError (22012), as on the server.
    static Decimal mul(const Decimal &a, const Decimal &b, int scale);
    static Decimal div(const Decimal &a, const Decimal &b, int scale);

    // The server's order: -Infinity < numbers < Infinity < NaN; NaN equals NaN.
    // 1.5 equals 1.50.
    static int compare(const Decimal &a, const Decimal &b) noexcept;
    friend bool operator==(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) == 0; }
    friend bool operator!=(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) != 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) < 0; }
    friend bool operator>(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) > 0; }
    friend bool operator<=(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) <= 0; }
    friend bool operator>=(const Decimal &a, const Decimal &b) noexcept { return compare(a, b) >= 0; }

    // The QMetaType of the type, registered with its conversions (to and from
    // text and integers; to a binary fraction for drawing charts only).
    static QMetaType metaType();
    // The value a QVariant holds when it holds a number: a Decimal, an integer
    // or a bool; a text by fromString. nullopt for anything else (a double
    // too: binary fractions are not taken for exact values).
    static std::optional<Decimal> fromVariant(const QVariant &v);

private:
    constexpr Decimal(qint64 units, int scale, Kind kind) noexcept
        : m_units(units), m_scale(qint8(scale)), m_kind(kind)
    {
    }

    qint64 m_units = 0;
    qint8 m_scale = 0;
    Kind m_kind = Kind::Finite;
};

// An exact running sum of many values (a footer, a report total): 128 bits at
// the largest scale added so far, so that adding does not round or check each
// step. result() throws DbError when the total does not fit a Decimal.
class DecimalSum {
public:
    void add(const Decimal &d) noexcept;
    // A value too large for a Decimal was among them: result() throws.
    void addUnfit() noexcept { ++m_count; m_overflow = true; }
    Decimal result() const;
    bool isEmpty() const noexcept { return m_count == 0; }

private:
    __int128 m_total = 0;
    int m_scale = 0;
    qint64 m_count = 0;
    bool m_nan = false, m_posInf = false, m_negInf = false, m_overflow = false;
};

namespace literals {
// 12.50_dec: the decimal as written in the source (a raw literal: the compiler
// hands over the characters, never a binary fraction).
inline Decimal operator""_dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)).value(); }
} // namespace literals

QDataStream &operator<<(QDataStream &out, const Decimal &d);
QDataStream &operator>>(QDataStream &in, Decimal &d);

} // namespace qdb

Q_DECLARE_TYPEINFO(qdb::Decimal, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(qdb::Decimal)
