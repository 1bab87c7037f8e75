#pragma once
#include <QString>
#include <QStringList>

namespace qdb {

// Rewrites the few Transact-SQL idioms the code quotes as they stand into
// PostgreSQL, outside string literals and comments only:
//   DateDiff(day, a, b) / DateAdd(month, n, d) / DatePart(year, d)  -> datepart quoted
//   Select Top n ...                                                -> ... Limit n
//   Delete T Where ...                                              -> Delete From T Where ...
//   [name]                                                          -> name, or "name" when it needs quotes
//   N'text'                                                         -> 'text'
// With bindQuestionMarks, each "?" placeholder becomes $1, $2, ...
QString translateSql(const QString &sql, bool bindQuestionMarks = false);

// A text with named parameters (":BeginDate", as report texts name them) as
// the server takes it: each name becomes $1, $2 ... in the order of its first
// use, a name used again the same number (names compare without letter case,
// the first spelling kept in names). Literals, quoted names, dollar quotes and
// comments are left as they are, and so is a "::" cast.
QString bindNamedParameters(const QString &sql, QStringList &names);

// Where "%s" stands outside literals, quoted names, dollar quotes and
// comments: the positions in sql, in order.
QList<qsizetype> placeholderPositions(const QString &sql);

// sql without a ";" that ends it (blanks and comments after it too), or a null
// QString when a ";" outside literals and comments stands anywhere else: the
// text is more than one statement.
QString singleStatement(const QString &sql);

} // namespace qdb
