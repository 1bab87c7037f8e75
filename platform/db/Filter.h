#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace qdb {

// The filter syntax the system uses on client datasets:
//   F=Null or F=''      SerialNo=12      X<>Null      Name like '张*'
//   (A=1 And B<>'x') Or Not C>=2.5       [商品 名称]='a'     D>=#2026-01-31#
// Text comparisons ignore letter case. Null equals only Null.
class FilterExpr {
public:
    virtual ~FilterExpr() = default;
    // resolve: field name -> column index (-1 when unknown: the parse fails)
    // Throws std::invalid_argument with a readable message on a syntax error.
    static std::unique_ptr<FilterExpr> parse(const QString &text, const std::function<int(const QString &)> &resolve);
    virtual bool eval(const std::function<QVariant(int)> &value) const = 0;
};

// Compares two values the way filters, locate and sorting do: numbers as numbers,
// dates as dates, text by text (optionally ignoring case). Null sorts first.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = true);
// Wildcard match of a LIKE pattern ('%' or '*' any run, '_' or '?' one character).
bool likeMatch(const QString &text, const QString &pattern);

} // namespace qdb
