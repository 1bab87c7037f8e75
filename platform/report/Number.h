#pragma once
// The numbers of the report engine are the data layer's exact decimals: sums,
// counts and arithmetic of printed values never pass through binary
// fractions. These helpers fix the engine's few choices on top of Decimal.
#include "platform/db/Decimal.h"

#include <QVariant>
#include <optional>

namespace qreport {

using Number = qdb::Decimal;

// A value as a number: decimals and integers as they are, a double (a float
// column) by its shortest text, as it was entered; a text by the number it
// spells. nullopt for anything else.
std::optional<Number> numberOf(const QVariant &v);
// Products keep every decimal of their factors (up to Decimal's limit);
// quotients keep ten.
Number multiply(const Number &a, const Number &b);
Number divide(const Number &a, const Number &b);
// The exact text without trailing zeros ("12.5", "3").
inline QString numberText(const Number &n) { return n.toPlainString(); }
// For the spreadsheet's NUMBER cells, which hold IEEE doubles.
double numberToDouble(const Number &n);

} // namespace qreport
