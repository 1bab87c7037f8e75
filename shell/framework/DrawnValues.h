#pragma once
// Values the system draws for a new row from the rows already there, the
// largest plus one: record keys, codes the operator left empty, type-tree
// keys, change numbers (DownLogNo). Several workstations saving at once must
// neither get the same value nor have a save refused for it, so such values
// are drawn inside the save's transaction while their tables are held, and a
// value another writer took meanwhile is drawn again.
//
// Bill numbers drawn from their counter (BillNo.h) are not drawn this way: the
// counter row's lock already keeps them apart.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace qdb {
class DataSet;
}

namespace fw {

struct DrawnValue {
    QString table;                  // the table whose rows it is drawn from
    QString field;                  // the column of the row that takes it
    std::function<QVariant()> next; // draws it (runs on the save's connection)
};

// Holds the tables of the drawn values (each saver of a table waits for the
// one before it to commit) inside conn's open transaction, or a transaction of
// its own. Then: every drawn value into the dataset's current row, the row
// posted, the dataset's changes written (applyUpdates). A unique clash on a
// drawn column draws again (up to 20 times); any other error, and a clash on a
// column the operator typed, reaches the caller with the row's writes undone
// and its changes still pending.
void ApplyWithDrawnValues(qdb::Connection &conn, qdb::DataSet &ds, const QList<DrawnValue> &drawn);

// Holds the tables in the open transaction of conn (sorted, so that two
// savers never wait for each other crosswise).
void HoldTablesForDrawing(qdb::Connection &conn, QStringList tables);

} // namespace fw
