#pragma once
#include "platform/db/Connection.h"
#include "shell/core/ServerConfig.h"

#include <QString>
#include <ostream>

// Every test program works in a database of its own, copied from the account-set
// template when the program starts and dropped when it ends. A program started
// with QUENDO_TEST_DB set (a further workstation of a running test) works in
// that database instead and leaves it.
namespace testdb {

// Makes this program's database (throws qdb::DbError) and drops it again.
void setUp();
void tearDown();

// The shared connection to the test database.
qdb::Connection &conn();
// Parameters for further connections to the same database.
qdb::ConnectParams params();
// From now on params() reach the server through 127.0.0.1:port (a benchmark's
// latency relay); the shared connection is opened again that way.
void routeThrough(int port);
// The administrator login of the server (ConfigServer.ini of the program folder).
const ServerConfig &server();
// Name of this program's database.
QString name();
// A second database made from the template (dropped at exit).
QString createDatabase(const QString &suffix);
// A second database, empty (UTF-8; dropped at exit).
QString createEmptyDatabase(const QString &suffix);
// Runs an administrative statement on the server's maintenance database.
void serverExec(const QString &sql);
// Empties the tables in one transaction (c's open one, if any) as the system
// reset empties them: in any order, whatever names what among them; a row
// kept that named a record emptied names it no more.
void emptyTables(qdb::Connection &c, const QStringList &tables);

} // namespace testdb

namespace qdb {
// Exact decimals print as their text in test failures.
inline void PrintTo(const Decimal &d, std::ostream *os) { *os << d.toString().toStdString(); }
} // namespace qdb
