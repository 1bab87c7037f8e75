#pragma once
// The upgrade package "Upgrade.dat" (a SQLite file) as the build and the
// package builder write it, and the rebuild of an account set's schema from
// it.
//
// Beside the system's metadata tables (UpgradeTables) a package holds the
// schema of the set it was made from, in XTSchema: the schemas the set owns,
// the DDL that makes them as pg_dump writes it without owners (what comes
// before the rows: types, functions, tables, views; what comes after them:
// keys, indexes, constraints, triggers), the grants apart, and the login it
// was made with; and in XTSchemaRows every table's rows as JSON (the rows a
// table new to an upgraded set starts with).
//
// RebuildSetSchema makes any earlier schema of a set exactly the package's,
// whatever build made it, keeping every row: in the caller's transaction the
// set's schemas are renamed aside ("qold_" + name), the package's schema is
// made, every table's rows are copied over by the columns both sides have
// (the new side's type taking them as an insert does), the sequences go on
// from where they were, the caller's conversion runs, then keys, indexes,
// constraints, triggers and grants are made and the old schemas dropped. The
// catalog then equals that of a set restored from the package's build; a kill
// anywhere rolls it all back.
#include "platform/db/Connection.h"
#include "shell/admin/Responsive.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace qlocal {
class LocalDb;
}

namespace admin {

// The metadata tables of a package, in the order the builder exports them.
const QStringList &UpgradeTables();

// The schema of a set as a package holds it.
struct SetSchema {
    QStringList schemas; // the set's own schemas
    QString before;      // types, functions, tables, views
    QString after;       // keys, indexes, constraints, triggers, rules
    QString grants;      // the grants and default privileges, one entry a block
    QString login;       // the login the schema was read with (the grants name it)
};

// The schema of the set on conn, read with pg_dump (schema only, no owners;
// the lines only psql reads left out). Throws qdb::DbError.
SetSchema DumpSetSchema(qdb::Connection &conn);

// Replaces the package tables of the file by the rows of the set on conn
// (created when missing), and writes the set's schema and rows, in one
// transaction on the file. Throws qdb::DbError, qlocal::LocalError.
void ExportUpgradeTables(qdb::Connection &conn, const QString &file);

// The prefix of the set's old schemas while a rebuild runs: a conversion
// reads the old rows from "qold_public".
inline constexpr const char *kOldSchemaPrefix = "qold_";

// Makes the set's schema on conn the package's, in conn's open transaction
// (see above). convert runs once the rows are in the new tables, before their
// keys, constraints and triggers are made, with the old schemas still there;
// tick is called while long statements run. Errors throw (qdb::DbError,
// qlocal::LocalError); the caller rolls back. conn forgets what it knew of the
// old tables; the new tables are returned, for the caller to make conn forget
// them too when its transaction rolls back after all.
std::vector<unsigned> RebuildSetSchema(qdb::Connection &conn, qlocal::LocalDb &package,
                                       const std::function<void()> &convert, const Tick &tick = {});

} // namespace admin
