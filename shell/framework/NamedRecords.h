#pragma once
// The base records the rows a save writes name: the goods of a bill's lines,
// its party, stores, employee, department, accounts, bank, type, shop,
// cashier or card; an employee's shop, a goods' brand, a client's employee.
// What names what is declared once, in the account set
// (db/account/990_delete_guards.sql, P_GuardedKinds): the delete guard
// refuses a delete of a record something names, and the saves here lock what
// their rows name. No row is stored naming a record that is gone: the save
// locks every record its rows name in its own round trip (FOR KEY SHARE),
// and its statement fails when one of them is no longer there. A delete at
// another workstation of a record the save has locked waits for the save's
// end, and its guard then finds the stored row and refuses; a save that
// meets a delete not yet committed waits for it, and finds the record gone
// once it is.
#include "platform/db/Connection.h"
#include "shell/core/SaveErrors.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qdb {
class DataSet;
}

namespace fw {

using ::kNamedGone; // the save refused: what it writes names a record deleted meanwhile
// A column of a table that names a kind of base record.
struct NamedColumn {
    QString column;    // lower case
    QString baseTable; // the kind's table and key, lower case
    QString key;
    QString keyType; // the key's type: the values are compared as the key's
    QString word;    // the kind as the operator is told it
    bool byCode = false; // told by code and name ("商品[G9]螺丝刀")
};

// The columns naming records of the tables not yet known on this server and
// account set, as one statement (none: all are known), for a window's
// opening reads; its result goes to KeepNamedColumns.
std::optional<qdb::Connection::Statement> NamedColumnsStatement(const qdb::Connection &conn,
                                                                const QStringList &tables);
void KeepNamedColumns(const qdb::Connection &conn, const qdb::Connection::Statement &asked,
                      const qdb::Result &answer);
// The columns of a table that name records (read now when not yet known).
std::vector<NamedColumn> NamedColumnsOf(qdb::Connection &conn, const QString &table);

// A dataset about to be written to a table: its current row, or every row
// (lines, told by their number); of the columns given (none: all). With
// changedOnly, a value the current row holds as it was read is left out: the
// stored row names it already, and the delete guard finds that row (a name
// an earlier build left pointing at nothing stays until it is changed).
struct Written {
    const qdb::DataSet *ds = nullptr;
    QString table;
    bool lines = false;
    QStringList columns = {};
    bool changedOnly = false;
};

// The keys of one kind the rows name (each once, as the rows hold it).
struct Named {
    NamedColumn kind; // (column: the first that names it)
    QStringList keys;
};
std::vector<Named> NamedBy(qdb::Connection &conn, const std::vector<Written> &written);

// The statement that locks every record named and finds exactly one row when
// all of them are there (none: refused as kNamedGone).
qdb::Connection::Statement LockNamed(const std::vector<Named> &named);
// The keys named that are gone, as rows (the kind's index in named, the key).
qdb::Connection::Statement GoneOf(const std::vector<Named> &named);
// What the operator is told of the gone rows: lead, then each record where
// the rows name it ("第2行 商品[G9]螺丝刀", "供应商“东方五金”"); line is set to
// the first line naming one (-1: none). Empty when none is gone.
QString GoneText(qdb::Connection &conn, const std::vector<Named> &named, const qdb::Result &gone,
                 const std::vector<Written> &written, const QString &lead, int &line);

// For a save refused as kNamedGone (after its rollback): which records are
// gone and where the rows name them, read in one round trip; empty when the
// reading fails or finds none.
QString GoneTextAfterRefusal(qdb::Connection &conn, const std::vector<Written> &written, const QString &lead,
                             int &line);

} // namespace fw
