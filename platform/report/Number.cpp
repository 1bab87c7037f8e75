/*
 * Converts between variants, doubles and exact decimals, and multiplies and divides them at a
 * fixed number of decimals.
 */
#include "platform/report/Number.h"

#include <QLocale>
#include <cmath>

namespace qreport {

std::optional<Number> numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // NaN and the infinities have no decimal text.
        if (!std::isfinite(d))
            return std::nullopt;
        return Number::fromString(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    return Number::fromVariant(v);
}

Number multiply(const Number &a, const Number &b)
{
    // 1.25 times 0.5 is worked out with three decimals, 0.625; the cap keeps the scale within what
    // Decimal holds.
    return Number::mul(a, b, std::min(a.scale() + b.scale(), int(Number::kMaxScale))).normalized();
}

Number divide(const Number &a, const Number &b) { return Number::div(a, b, 10).normalized(); }

double numberToDouble(const Number &n) { return n.toPlainString().toDouble(); }

} // namespace qreport
