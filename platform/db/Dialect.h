#pragma once
#include <QString>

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

} // namespace qdb
