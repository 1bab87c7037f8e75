#pragma once
// The statement texts and the answer checks of a dataset's write-back
// (DataSet::applyUpdates), apart from the rows they are made for.
#include <QString>
#include <QStringList>

namespace qdb::writeback {

// "insert into T(a,b) values($1,$2) returning ..." for the columns a row
// names (a NULL is left out, so that its column takes its default);
// "insert into T default values returning ..." for none. returning as
// returningList gives it.
QString insertText(const QString &table, const QStringList &columns, const QString &returning);

// " returning a,b": what a write gives back of the columns the dataset shows.
QString returningList(const QStringList &columns);

// The condition that a column still holds what the dataset read (mark: the
// parameter carrying that value): compared as text for a column compared as
// such (asText); as the table's own text when the dataset has it (exact);
// else the dataset's value cast to the column's type, a timestamp to the
// millisecond. Empty for a time of day the dataset holds only in part: no
// condition, and no parameter to send.
QString unchangedSince(const QString &column, const QString &type, bool asText, bool exact, const QString &mark);

// The messages a write's answer gives when it does not name one row.
QString conflictMessage();                        // changed or deleted elsewhere since it was read
QString notAcceptedMessage(const QString &table); // an insert the table turned away
QString manyRowsMessage(const QString &table, const QStringList &keys);

enum class Kind { Delete, Update, Insert };
// A write's answer must name one row (rows: as the server counted them): none
// is a row changed or deleted at another workstation since it was read (SQL
// state 40001), or an insert a rule turned away; more is a key that is not
// one (21000). Throws DbError for those.
void checkOneRow(Kind kind, int rows, const QString &table, const QStringList &keys);

} // namespace qdb::writeback
