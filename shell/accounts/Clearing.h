#pragma once
// The steps the system reset and the year-end carry-forward share: emptying
// the tables of XTTables level by level, posting the audited opening stock
// again, and the default rows a set starts with ("Data/Tova.MDB").
//
// Everything runs in the caller's transaction on the connection given, each
// statement sent so that the progress window keeps moving.
#include "shell/accounts/AdminCommon.h"

#include <QStringList>
#include <functional>

namespace qdb {
class Connection;
}

namespace admin {

// Empties, for TLevel 8 down to -3, every table XTTables lists there (not
// SysDefault) unless keep(table, TType) holds; the bar advances by
// stepPerLevel after each level. Returns the tables emptied. The tables go
// in one transaction (the caller's when one is open) whatever names what
// among them; a row kept that named a record emptied names it no more (an
// operator kept keeps no department emptied).
QStringList ClearTables(qdb::Connection &conn, const std::function<bool(const QString &table, int type)> &keep,
                        const JobProgress &progress, int stepPerLevel);

// The operators (JBUser) and their rights (XTOPRight): kept or cleared
// together, so that an operator kept keeps what he may open.
bool IsOperatorTable(const QString &table);

// Posts the audited opening-stock bills into cost prices and stock
// (P_RepostOpeningStock) on a set whose stock has been emptied.
void RepostOpeningStock(qdb::Connection &conn, const JobProgress &progress);

// The file of default rows: "Data/Tova.MDB" of the program folder.
QString DefaultRowsFile();
// The ten client-relations code tables that file holds.
const QStringList &CodeTables();
// Replaces the rows of these tables by those of the default rows file; a
// missing or damaged file throws qlocal::LocalError.
void CopyDefaultRows(qdb::Connection &conn, const QStringList &tables);

} // namespace admin
