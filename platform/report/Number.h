#pragma once
// The exact numbers of the report engine: sums, counts and arithmetic of
// printed values are worked out in decimal, never in binary fractions. A
// value is a 64-bit count of units of 10^-scale; sums are exact, products and
// quotients are rounded once (half away from zero). A result that does not
// fit is an error, never a wrapped value.
#include <QString>
#include <QVariant>
#include <optional>

namespace qreport {

class Number {
public:
    static constexpr int kMaxScale = 18;
    static constexpr int kQuotientScale = 10;

    Number() = default;
    static Number fromInteger(qint64 v) { return Number(v, 0); }
    // "12.50", "-3", ".5", "1e3"; nullopt when it is no number or does not fit.
    static std::optional<Number> fromString(QStringView text);
    // A field's value: integers, numeric text, and doubles by their shortest
    // text (12.5 as entered, not its binary expansion).
    static std::optional<Number> fromVariant(const QVariant &v);

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    // Exact text without trailing zero decimals ("12.5", "3", "-0.05").
    QString toString() const;

    friend Number operator+(const Number &a, const Number &b);
    friend Number operator-(const Number &a, const Number &b);
    Number operator-() const;
    static Number mul(const Number &a, const Number &b);
    // Division by zero throws ReportError.
    static Number div(const Number &a, const Number &b);
    static int compare(const Number &a, const Number &b);

private:
    Number(qint64 units, int scale) : m_units(units), m_scale(scale) {}
    static Number make(__int128 units, int scale);
    qint64 m_units = 0;
    int m_scale = 0;
};

} // namespace qreport
