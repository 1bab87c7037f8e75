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
//
// What the firm made itself comes along. The system's objects are those
// XTSystemObjects names (the set's own list, written by the build of its
// template and replaced at each upgrade; for a set of a build before the
// list, the package's, which holds the objects of every earlier template as
// well); every other object of the set's schemas is the firm's: its tables
// with their rows, the columns it added with their values, its sequences,
// functions, views, indexes, constraints, triggers, rules, types, comments
// and grants. They are made again from their definitions in the new schema
// (the tables before the rows are copied, so that the copy fills them; what
// depends on others after them, round after round), and so are the objects of
// the firm's own schemas that depend on the set's (a view there over JBGoods).
// An extension's objects are no one's here: they stay where they are. One the
// new schema cannot take (it names something the new schema no longer has, or
// a name the new schema now uses, or is of a kind not made again) stays, with
// the old objects it needs (the old table of a column, with its rows), in a
// schema of its own ("qkept_" + the time) that no upgrade drops; the caller
// is asked before anything commits, naming each. Nothing of the firm's is
// dropped: before the old schemas go, anything outside them that would go
// with them stops the upgrade, named.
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

// The identities of the system's objects (XTSystemObjects, the table every
// set and package holds) as the objects of the set on conn give them now,
// those it held before kept as earlier ones, with the earlier templates'
// (earlier: one identity a line) besides. The build records the template's;
// the package builder the set it packs. Throws qdb::DbError.
void RecordSystemObjects(qdb::Connection &conn, const QStringList &earlier = {});
// The identity of every object of the set's schemas (those DumpSetSchema
// reads), one a line, sorted: "table public.jbgoods",
// "column public.jbgoods.goodsname", "function public.p_round(pg_catalog.numeric,pg_catalog.int4)"...
QStringList SystemObjectIdentities(qdb::Connection &conn);

// The firm's objects an upgrade could not make again in the new schema, kept
// in schema, each by its kind and name with why.
struct KeptObject {
    QString name, reason;
};
struct KeptObjects {
    QString schema;
    std::vector<KeptObject> objects;
};
// True goes on with them kept, false stops the upgrade (nothing changes).
using KeptQuestion = std::function<bool(const KeptObjects &)>;

// The lock of a set's upgrade, held by its transaction: an upgrade of the set
// on another workstation waits for it (waiting is called first, and tick
// meanwhile). Throws qdb::DbError.
void LockSetForUpgrade(qdb::Connection &conn, const std::function<void()> &waiting = {}, const Tick &tick = {});

// Makes the set's schema on conn the package's, in conn's open transaction
// (see above). convert runs once the rows are in the new tables, before their
// keys, constraints and triggers are made, with the old schemas still there;
// tick is called while long statements run. Errors throw (qdb::DbError,
// qlocal::LocalError); the caller rolls back. conn forgets what it knew of the
// old tables; the new tables are returned, for the caller to make conn forget
// them too when its transaction rolls back after all.
std::vector<unsigned> RebuildSetSchema(qdb::Connection &conn, qlocal::LocalDb &package,
                                       const std::function<void()> &convert, const Tick &tick = {},
                                       const KeptQuestion &keep = {});

} // namespace admin
