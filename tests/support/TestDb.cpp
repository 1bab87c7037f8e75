/*
 * Gives a test program its PostgreSQL database and the connections to it. setUp reads the server's
 * configuration first, since everything else builds on it, then either joins the database named by
 * QUENDO_TEST_DB or creates one. Databases are created and dropped over a separate maintenance
 * connection, while tests share g_conn. tearDown drops what was created here but leaves a joined
 * database standing.
 */
#include "tests/support/TestDb.h"
#include "shell/core/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace testdb {

namespace {
ServerConfig g_server;
QString g_name;
QStringList g_extra;
qdb::Connection *g_conn = nullptr;
int g_routePort = 0;

// Opened on first use, so g_server must already be filled. It stays on the postgres database
// because PostgreSQL refuses to drop the database a session is connected to.
qdb::Connection &maintenance()
{
    static qdb::Connection c;
    if (!c.isOpen())
        c.open(g_server.params(QStringLiteral("postgres")));
    return c;
}

QString makeDatabase(const QString &name)
{
    // Force ends sessions still connected to a leftover of the same name, which would otherwise
    // block the drop.
    maintenance().execute(QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)"));
    maintenance().execute(QStringLiteral("create database ") + name + QStringLiteral(" template ") + templateDatabase());
    return name;
}

} // namespace

void setUp()
{
    g_server = ServerConfig::read(programFile(QStringLiteral("ConfigServer.ini")));
    // a further workstation of a test: the test's own database, left to it
    g_name = qEnvironmentVariable("QUENDO_TEST_DB");
    if (!g_name.isEmpty()) {
        g_conn = new qdb::Connection;
        g_conn->open(params());
        return;
    }
    QString prog = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
    // The name goes into SQL unquoted, so other characters become underscores: program My-Test
    // with process id 412 gives t_my_test_412.
    prog.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    g_name = QStringLiteral("t_%1_%2").arg(prog).arg(getpid());
    makeDatabase(g_name);
    g_conn = new qdb::Connection;
    g_conn->open(params());
}

void tearDown()
{
    delete g_conn;
    g_conn = nullptr;
    if (!qEnvironmentVariableIsEmpty("QUENDO_TEST_DB"))
        return;
    try {
        for (const QString &n : g_extra)
            maintenance().execute(QStringLiteral("drop database if exists ") + n + QStringLiteral(" with (force)"));
        maintenance().execute(QStringLiteral("drop database if exists ") + g_name + QStringLiteral(" with (force)"));
    } catch (const qdb::DbError &) {
    }
}

qdb::Connection &conn() { return *g_conn; }
qdb::ConnectParams params()
{
    qdb::ConnectParams p = g_server.params(g_name);
    if (g_routePort) {
        p.host = QStringLiteral("127.0.0.1");
        p.port = g_routePort;
    }
    return p;
}

void routeThrough(int port)
{
    g_routePort = port;
    // Before setUp there is no connection to reopen; the port is kept and setUp's own open uses
    // it. Port 0 restores the direct route.
    if (g_conn)
        g_conn->open(params());
}
const ServerConfig &server() { return g_server; }
QString name() { return g_name; }

QString createDatabase(const QString &suffix)
{
    const QString n = g_name + QStringLiteral("_") + suffix;
    makeDatabase(n);
    g_extra << n;
    return n;
}

QString createEmptyDatabase(const QString &suffix)
{
    const QString n = g_name + QStringLiteral("_") + suffix;
    maintenance().execute(QStringLiteral("drop database if exists ") + n + QStringLiteral(" with (force)"));
    // PostgreSQL accepts an encoding differing from the template's only with template0.
    maintenance().execute(QStringLiteral("create database ") + n +
                          QStringLiteral(" encoding 'UTF8' template template0"));
    g_extra << n;
    return n;
}

void serverExec(const QString &sql) { maintenance().execute(sql); }

void emptyTables(qdb::Connection &c, const QStringList &tables)
{
    qdb::inTransaction(c, [&] {
        c.execute(QStringLiteral("select P_EmptyingTables(true)"));
        for (const QString &t : tables)
            c.execute(QStringLiteral("delete from ") + t);
        // The names travel as one comma-joined parameter, split again by the server, so a name
        // must not contain a comma.
        c.execute(QStringLiteral("select P_EmptyingTables(false, string_to_array(?, ','))"),
                  {tables.join(QLatin1Char(','))});
    });
}


} // namespace testdb
