// The shared connection procedures: connecting, moving between databases, the
// liveness probe, the server clock and data version, the organisation sign.
#include "AdminFixture.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"

#include <gtest/gtest.h>

namespace {

const ServerConfig &srv() { return testdb::server(); }

// A registry database like msdb: a copy of the template with account.mis run in it.
QString registryDatabase()
{
    // Static, so the database is created and account.mis run on the first call; later calls return
    // the name kept here.
    static QString name;
    if (name.isEmpty()) {
        name = testdb::createDatabase(QStringLiteral("reg"));
        qdb::Connection c;
        c.open(paramsFor(name));
        // Takes message boxes raised by the script run; its destructor puts the previous handler
        // back when this block ends.
        MessageRecorder quiet;
        if (!RunSQLScript(c, programFile(QStringLiteral("account.mis"))))
            throw qdb::DbError(QStringLiteral("account.mis failed"));
    }
    return name;
}

} // namespace

TEST(ConnectServer, OpensNormalisedCatalogAndAFailedReconnectLeavesItClosed)
{
    qdb::Connection conn;
    // the registry keeps the name as typed; the server has it in lower case
    ASSERT_TRUE(ConnectServer(conn, srv().server, srv().login, testdb::name().toUpper(), srv().password));
    // The catalog went in as upper case. QString comparison is case-sensitive, so the name must
    // have been folded to match testdb::name().
    EXPECT_TRUE(conn.isOpen());
    EXPECT_EQ(conn.database(), testdb::name());
    EXPECT_EQ(conn.params().connectTimeout, 53);
    EXPECT_EQ(conn.params().commandTimeout, 1800);

    // A wrong password on a connection that is already open. The old session must not survive, or
    // a caller would go on working in the previous database.
    EXPECT_FALSE(ConnectServer(conn, srv().server, srv().login, testdb::name(), srv().password + QStringLiteral("x")));
    EXPECT_FALSE(conn.isOpen());

    ASSERT_TRUE(ConnectServer(conn, QString(), srv().login, testdb::name(), srv().password)); // "" is the local server
    // A failed switch closes the connection too, yet the next call needs just a database name: the
    // login parameters have to outlive the failure.
    EXPECT_FALSE(UseDatabase(conn, QStringLiteral("no_such_database_zz")));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_TRUE(UseDatabase(conn, testdb::name().toUpper()));
    EXPECT_TRUE(IsConnectionAlive(conn));

    EXPECT_TRUE(TestServerConnection(srv().server, srv().login, srv().password, QString()));
    EXPECT_FALSE(TestServerConnection(srv().server, srv().login, QStringLiteral("wrong"), QString()));
}

TEST(IsConnectionAlive, TerminatedBackendThenReconnect)
{
    qdb::Connection victim;
    victim.open(testdb::params());
    // Taken while the session lives: it names the backend to end, and at the bottom it shows that
    // the reconnect got a different one.
    const int pid = victim.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    // With a timeout argument the server waits up to 5000 ms for the backend to be gone, so the
    // probe below does not race its end.
    testdb::conn().query(QStringLiteral("select pg_terminate_backend(?::int, 5000)"), {pid});

    EXPECT_FALSE(IsConnectionAlive(victim));
    // The name is the one the connection already has; UseDatabase must reconnect all the same.
    ASSERT_TRUE(UseDatabase(victim, testdb::name()));
    EXPECT_TRUE(IsConnectionAlive(victim));
    EXPECT_NE(victim.scalar(QStringLiteral("select pg_backend_pid()")).toInt(), pid);
}

TEST(IsConnectionAlive, AFailingProbeKeepsTheTransactionUsable)
{
    qdb::Connection c;
    c.open(testdb::params());
    c.begin();
    c.execute(QStringLiteral("create temp table probe_t (n int); drop table JBUser")); // the probe fails now
    EXPECT_FALSE(IsConnectionAlive(c));
    // PostgreSQL refuses statements in a transaction after one has failed, until a rollback. This
    // insert passes only if the probe confines its own failure.
    EXPECT_NO_THROW(c.execute(QStringLiteral("insert into probe_t values (1)")));
    // Brings JBUser back, so the same probe succeeds again on the same session.
    c.rollback();
    EXPECT_TRUE(IsConnectionAlive(c));
}

TEST(ServerState, ClockAndDataVersion)
{
    DMFM.PADOConnetion1.open(testdb::params());
    const QDateTime server = GetServerTime();
    // secsTo is signed; the absolute value lets the server clock be up to five minutes ahead or
    // behind.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 300);

    qdb::Connection &c = testdb::conn();
    c.execute(QStringLiteral("delete from XTUpgrade"));
    // An empty XTUpgrade gives an empty version, not an error.
    EXPECT_EQ(GetDBVersion(c), QString());
    c.execute(QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion) values (1, 2), (2, 2.5)"));
    EXPECT_EQ(GetDBVersion(c), QStringLiteral("2.5"));
    c.execute(QStringLiteral("delete from XTUpgrade"));
}

TEST(LoadOrganInfo, SeedsTheSignAndWritesItIntoTheRegistry)
{
    const QString reg = registryDatabase();
    DMFM.PADOConnetion1.open(testdb::params());
    DMFM.MSDB.open(paramsFor(reg));
    DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
    // Account 7 carries the test database's name. Account 8 is there to catch a registry update
    // that touches more than its own row.
    DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo (AccountNo, AccountName, DBName, VersionFlag) "
                                     "values (7, '测试帐套', ?, 3), (8, '其他', 'other', 3)"),
                      {testdb::name()});
    ProAndFunc::AccountNo = 7;
    qdb::Connection &c = testdb::conn();
    auto organRows = [&] {
        return c.query(QStringLiteral("select OrganNO, OrganCode, OrganName from JBOrgan order by OrganNO"));
    };
    auto registrySign = [&](int no) {
        return DMFM.MSDB.scalar(QStringLiteral("select OrgDptNo from AccountInfo where AccountNo=?"), {no}).toString();
    };

    // an empty JBOrgan gets '001'/'1111'/'Olvan'; running it again changes nothing
    c.execute(QStringLiteral("delete from JBOrgan"));
    // The second run finds the row the first one seeded; a repeated insert would make the row
    // count 2.
    for (int run = 0; run < 2; ++run) {
        LoadOrganInfo();
        const qdb::Result r = organRows();
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("001"));
        EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("1111"));
        EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("Olvan"));
        EXPECT_EQ(ProAndFunc::OrgDptNo, QStringLiteral("1111"));
        EXPECT_EQ(registrySign(7), QStringLiteral("1111"));
    }
    // OrgDptNo of the other account is still null, which toString() turns into an empty string.
    EXPECT_EQ(registrySign(8), QString());

    // an existing sign and pinyin option are taken over
    c.execute(QStringLiteral("update JBOrgan set OrganCode='1234', PinyinFlag=2"));
    LoadOrganInfo();
    EXPECT_EQ(ProAndFunc::OrgDptNo, QStringLiteral("1234"));
    EXPECT_EQ(ProAndFunc::PinyinFlag, 2);
    EXPECT_EQ(registrySign(7), QStringLiteral("1234"));

    // a row without a code takes the sign itself: no second row that would never be read
    c.execute(QStringLiteral("update JBOrgan set OrganCode='', OrganName='我的公司'"));
    // An empty code counts as no sign: '1111' is written into the existing row and the
    // organisation name stays.
    LoadOrganInfo();
    const qdb::Result r = organRows();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("1111"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("我的公司"));
    EXPECT_EQ(registrySign(7), QStringLiteral("1111"));
    DMFM.MSDB.close();
}
