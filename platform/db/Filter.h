#pragma once
#include "platform/db/Value.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace qdb {

// The filter syntax the system uses on client datasets:
//   F=Null or F=''      SerialNo=12      X<>Null      Name like '张*'
//   (A=1 And B<>'x') Or Not C>=2.5       [商品 名称]='a'     D>=#2026-01-31#
// Text comparisons ignore letter case. Null equals only Null. A constant
// compared with a field is taken in the field's type when the filter is set:
// exactly as a number for number fields (Qty = 1.2.3 is an error), as a date
// for date fields ('2026-1-5' too), as text for text fields (Code = 1 does not
// match "001").
class FilterExpr {
public:
    virtual ~FilterExpr() = default;
    // resolve: field name -> column index (-1 when unknown: the parse fails);
    // typeOf: the field type of a column (none: constants keep their own type).
    // Throws std::invalid_argument with a message naming the expression.
    static std::unique_ptr<FilterExpr> parse(const QString &text, const std::function<int(const QString &)> &resolve,
                                             const std::function<FieldType(int)> &typeOf = {});
    virtual bool eval(const std::function<QVariant(int)> &value) const = 0;
};

// Compares two values the way filters, locate and sorting do: numbers exactly
// as numbers (integers, decimals, and binary fractions by the decimal their
// shortest text spells), dates as dates, anything else by its text
// (optionally ignoring case). Null sorts first.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = true);
// Wildcard match of a LIKE pattern ('%' or '*' any run, '_' or '?' one character).
bool likeMatch(const QString &text, const QString &pattern);

} // namespace qdb
