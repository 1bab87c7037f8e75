#pragma once
// Conditions built from what an operator chose or typed: the rows of the
// advanced find and of a report's criteria turned into a WHERE condition and
// its explanation in words, and the one helper every value of such a built
// condition passes through.
//
// Condition rows (one per condition, never written to the database):
//   FieldsName  the SQL expression compared (from the module's metadata)
//   CFieldName  its caption
//   DataType    1 text, 2 number, 3 date, 4 type code (the node and its
//               subtree), 5 exact text, 6 exact unquoted value
//   TypeValue   how the value was entered (the find dialog's table)
//   Operator    the comparison word (等于, 包含, 属于 ...)
//   AndOr       "并且" or "或者": how the row joins the rows before it
//   CValue1     the value used in SQL (a range's start)
//   CValue2     a range's end
//   CValue      the value as shown
//
// Values never reach SQL as typed: texts are quoted (an apostrophe doubled),
// a LIKE fragment finds "%", "_", "\" and "[" as themselves, a number is
// written only when it passes the number test (else it is compared as a
// quoted text, which the server refuses for a number column), a date only
// when it is a date. A range with one bound leaves the other side open.
#include <QString>
#include <QStringList>

namespace qdb {
class DataSet;
}

// ---- the one quoting helper
// A text as an SQL string literal ('' for an apostrophe; NUL characters,
// which the server cannot store, dropped).
QString QuoteSqlText(const QString &value);
// A LIKE pattern finding value as it stands, between the wildcards before and
// after ("%" or empty): an escape-string literal, E'%50\\%%'.
QString QuoteSqlLike(const QString &before, const QString &value, const QString &after);
// The number test of the find dialog: the text converts to an integer not
// below -99999998, or, with a ".", the trimmed parts before and after the
// first "." do (the part after it digits only). canonical: the number as it
// goes into SQL ("12.5", "-3").
bool IsFilterNumber(const QString &text, QString *canonical = nullptr);
// A date as "yyyy-MM-dd" ("yyyy-M-d" and a time after it accepted); empty
// when the text is not a date.
QString FilterDate(const QString &text);

// ---- conditions
// The column between two days by whole days, both included (F >= the first
// day, F < the day after the last); a missing or invalid bound leaves that
// side open. Empty when neither bound is a date.
QString DateRangeCondition(const QString &field, const QString &begin, const QString &end);
// The non-empty parts, each parenthesised, joined by " And ".
QString JoinConditions(const QStringList &parts);
// A condition without its leading " and " / " Or ".
QString StripLeadingConnective(const QString &condition);

// ---- condition rows
// Empties rows and gives them the shape of the condition rows (in the client).
void PrepareFilterRows(qdb::DataSet &rows);
// Appends the condition of every row (" and " or " Or " + its test) to Where
// and its explanation ("【C 包含 a】 或者【…】 ") to Explain. A row whose
// value gives no condition (a range without a date) adds nothing.
void MakeFilterString(qdb::DataSet &rows, QString &Where, QString &Explain);
