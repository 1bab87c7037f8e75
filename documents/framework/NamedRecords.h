#pragma once
// The base records a bill names besides itself: the goods of its lines, its
// party, stores, employee, department, accounts and expense items, by their
// keys. No bill is stored naming a record that is gone: the save locks every
// record its bill names in its own round trip (FOR KEY SHARE), and its
// statement fails when one of them is no longer there. A delete at another
// workstation of a record the save has locked waits for the save's end, and
// its guard (db/account/990_delete_guards.sql) then finds the stored bill and
// refuses; a save that meets a delete not yet committed waits for it, and
// finds the record gone once it is.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qdb {
class DataSet;
}

namespace doc {

// The save refused because its bill names a record deleted meanwhile.
inline const QString kNamedGone = QStringLiteral("QB003");

// A kind of base record a bill may name, and the bill's columns that name it.
struct NamedKind {
    const char *table;
    const char *key;
    const char *type; // the key column's type: keys are compared as the program's joins compare them
    const char *word; // the record's kind as the operator is told it
    // the bill's columns holding the key, each with the column that names the
    // record to the operator (nullptr: the goods' "[code]name")
    std::vector<std::pair<const char *, const char *>> columns;
};
const std::vector<NamedKind> &NamedKinds();

// The keys of one kind a bill names (each once, as the bill holds it).
struct Named {
    const NamedKind *kind;
    QStringList keys;
};
// What the header's current row and every row of lines name (lines may be
// null: a bill without lines).
std::vector<Named> NamedBy(const qdb::DataSet &header, const qdb::DataSet *lines);

// The statement that locks every record named and finds exactly one row when
// all of them are there (none: refused as kNamedGone).
qdb::Connection::Statement LockNamed(const std::vector<Named> &named);
// The keys named that are gone, as rows (the kind's index in named, the key).
qdb::Connection::Statement GoneOf(const std::vector<Named> &named);
// What the operator is told of the gone rows: each record where the bill
// names it ("第2行 商品[G9]螺丝刀", "供应商“东方五金”"); line is set to the
// first line naming one (-1: none). Empty when none is gone.
QString GoneText(const std::vector<Named> &named, const qdb::Result &gone, const qdb::DataSet &header,
                 const qdb::DataSet *lines, int &line);

} // namespace doc
