// Hosted server names against a local web location (a tiny HTTP server that
// hands out db.xml) and a directory database on the test server.
#include "AdminFixture.h"
#include "tests/support/Hosted.h"
#include "shell/admin/Hosted.h"
#include "shell/core/ProAndFunc.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// data as a gzip stream
QByteArray gzip(const QByteArray &data)
{
    // Zeroed, so the allocator fields are null and zlib uses its own allocation functions.
    z_stream z{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own format.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the result can have, so the single deflate call below
    // has room to finish. It needs the initialised stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    // next_in is declared without const in a default zlib build; deflate only reads from it, so
    // the cast does not alter data.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes really written.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The directory database and the names are made once for the suite and shared. The web server
// belongs to each test object, so its files, its flags and its connection count start fresh every
// time.
class Hosted : public ::testing::Test {
protected:
    static inline QString directory;
    static inline QString firm; // the firm's account set on the hosted server
    static inline QString host, port;
    HttpFixture web;

    static void SetUpTestSuite()
    {
        firm = testdb::name();
        directory = hostedDirectory(QStringLiteral("hosted"));
        host = testServerHost();
        port = QString::number(testdb::params().port);
        qdb::Connection d;
        d.open(paramsFor(directory));
        // Each name is entered with and without a final dot, because removing an end label leaves
        // the dot: "quendo.firm.quendo." is looked up as "quendo.firm.". The account set is stored
        // in upper case to show later that connecting copes with it.
        for (const char *name : {"quendo.firm", "quendo.firm.", "dovurud.firm", "dovurud.firm."})
            d.execute(QStringLiteral("insert into JBUser values (?, null, ?, 'pw1')"), {QLatin1String(name), firm.toUpper()});
        // A row with an address but no account set and no password: it sends the caller to another
        // server.
        d.execute(QStringLiteral("insert into JBUser values ('quendo.redirect', ?, '', null)"), {QString(host + QLatin1Char(':') + port)});
        // A row with an account set whose password is null.
        d.execute(QStringLiteral("insert into JBUser values ('quendo.nopass', null, ?, null)"), {firm});
        // Lets ConnectServer and TestServerConnection resolve hosted names; the tests below use
        // them with such names directly.
        InstallHostedServerResolver();
    }

    void SetUp() override
    {
        // four spellings of the same server, to see which address was taken
        web.files.insert(QStringLiteral("/UploadFile/db.xml"),
                         description(host + QLatin1Char(':') + port, host + QLatin1Char(',') + port, directory));
        // The path tells the location and the separator tells the address: a colon stands for ip,
        // a comma for ip2. description() also puts blanks around ip2, so the addresses match only
        // if they are trimmed.
        web.files.insert(QStringLiteral("/uploadfiles/db.xml"),
                         description(QStringLiteral("localhost:") + port, QStringLiteral("localhost,") + port, directory));
        // Set again for each test because the server listens on a new port every time. Both
        // locations share one base address and differ in the path they ask for.
        SetHostedService({web.base(), web.base(), 3000});
    }
};

} // namespace

TEST(HostedRule, LabelsPickLocationAddressAndLookupName)
{
    // The label in front makes a name hosted; at the end alone, as in "abc.quendo.", it does
    // nothing. A label at the end is cut off: "dovurud.abc.quendo." is looked up as
    // "dovurud.abc.", and takes location 1 with ip2. "quendo.abc.dovurud." takes location 1 with
    // the first address. Case does not matter for the label and is kept in the lookup name.
    struct Case {
        const char *server;
        bool hosted;
        int location;
        bool ip2;
        const char *lookup;
    } cases[] = {
        {"quendo.abc", true, 1, false, "quendo.abc"},
        {"quendo.abc.quendo.", true, 1, true, "quendo.abc."},
        {"dovurud.abc", true, 2, false, "dovurud.abc"},
        {"dovurud.abc.dovurud.", true, 2, true, "dovurud.abc."},
        {"dovurud.abc.quendo.", true, 1, true, "dovurud.abc."},
        {"quendo.abc.dovurud.", true, 1, false, "quendo.abc."},
        {"QUENDO.abc", true, 1, false, "QUENDO.abc"},
        {"abc.quendo.", false, 0, false, ""},
        {"db-server:5433", false, 0, false, ""},
    };
    // Needs no fixture: the rule works on the name alone, without web server or database.
    for (const Case &c : cases) {
        const HostedRule r = HostedRuleFor(QLatin1String(c.server));
        EXPECT_EQ(r.hosted, c.hosted) << c.server;
        EXPECT_EQ(r.location, c.location) << c.server;
        EXPECT_EQ(r.useIp2, c.ip2) << c.server;
        EXPECT_EQ(r.lookupName, QLatin1String(c.lookup)) << c.server;
    }
}

TEST_F(Hosted, ResolutionTakesTheChosenAddressCatalogAndHostedLogin)
{
    const ServerConfig &srv = testdb::server();
    struct Case {
        const char *server;
        QString address;
    } cases[] = {
        {"quendo.firm", host + QLatin1Char(':') + port},
        {"quendo.firm.quendo.", host + QLatin1Char(',') + port},
        {"dovurud.firm", QStringLiteral("localhost:") + port},
        {"dovurud.firm.dovurud.", QStringLiteral("localhost,") + port},
    };
    for (const Case &c : cases) {
        // The password must match the row's DBPSW. The other two hold a placeholder, so a value
        // that was not replaced would show.
        QString catalog = QStringLiteral("typed"), user = QStringLiteral("typed"), newServer,
                password = QStringLiteral("pw1");
        ResolveHostedServer(QLatin1String(c.server), catalog, user, newServer, password);
        EXPECT_EQ(newServer, c.address) << c.server;
        EXPECT_EQ(catalog, firm.toUpper()) << c.server;
        // The account set found in the directory is also published here, next to the value
        // returned in catalog.
        EXPECT_EQ(ProAndFunc::HostedDBName, firm.toUpper()) << c.server;
        // The typed user and the row's password give way to the login the description carries;
        // that login opens the database.
        EXPECT_EQ(user, srv.login) << c.server;
        EXPECT_EQ(password, srv.password) << c.server;
    }

    qdb::Connection conn;
    // The whole path in one call. User "x" and the empty catalog would not connect by themselves;
    // both are replaced by what the resolution finds.
    ASSERT_TRUE(ConnectServer(conn, QStringLiteral("quendo.firm"), QStringLiteral("x"), QString(), QStringLiteral("pw1")));
    // The row has the account set in upper case, the open connection reports it in lower case.
    EXPECT_EQ(conn.database(), firm);
    // DBPSW is a citext column, which compares without regard to case, so the password needs an
    // exact comparison of its own to refuse "PW1".
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), QStringLiteral("x"), QString(), QStringLiteral("PW1")));
    EXPECT_FALSE(conn.isOpen());
    // a row without a password opens for nobody
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.nopass"), QStringLiteral("x"), QString(), QString()));
    // a typed name is a value, not SQL
    QString catalog, user, newServer, password;
    // As SQL text this name would match every row. As a value it matches none, so the name comes
    // back unchanged as the server and no hosted account set is recorded.
    ResolveHostedServer(QStringLiteral("quendo.x' or '1'='1"), catalog, user, newServer, password);
    EXPECT_EQ(newServer, QStringLiteral("quendo.x' or '1'='1"));
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());
}

TEST_F(Hosted, AnIpOnlyRowRedirectsAndKeepsTheTypedValues)
{
    const ServerConfig &srv = testdb::server();
    // Real values this time, because a redirect has to hand them on untouched.
    QString catalog = firm, user = srv.login, newServer, password = srv.password;
    ResolveHostedServer(QStringLiteral("quendo.redirect"), catalog, user, newServer, password);
    EXPECT_EQ(newServer, host + QLatin1Char(':') + port);
    EXPECT_EQ(catalog, firm);
    EXPECT_EQ(user, srv.login);
    EXPECT_EQ(password, srv.password);
    // The row names no account set, so there is none to publish.
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());

    qdb::Connection conn;
    // The typed login is used at the address from the row, so it must be right for the server
    // behind the redirect.
    EXPECT_TRUE(ConnectServer(conn, QStringLiteral("quendo.redirect"), srv.login, firm, srv.password));
    EXPECT_TRUE(TestServerConnection(QStringLiteral("quendo.redirect"), srv.login, srv.password, QString()));
}

TEST_F(Hosted, ANameWithoutALabelMakesNoNetworkCall)
{
    const ServerConfig &srv = testdb::server();
    qdb::Connection conn;
    // A leftover from an earlier hosted connection; an ordinary name must clear it as well.
    ProAndFunc::HostedDBName = QStringLiteral("stale");
    EXPECT_TRUE(ConnectServer(conn, host + QLatin1Char(':') + port, srv.login, firm, srv.password));
    EXPECT_TRUE(TestServerConnection(srv.server, srv.login, srv.password, QString()));
    // Counted after both calls: neither the connection nor the test asked the web location.
    EXPECT_EQ(web.connections, 0);
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());
}

TEST_F(Hosted, AFailingResolutionIsAFailedConnection)
{
    const ServerConfig &srv = testdb::server();
    qdb::Connection conn;
    // Opened first, so that finding it closed below shows the effect of the failed resolution.
    conn.open(testdb::params());

    // a web location that does not answer
    web.silent = true;
    // The server accepts and reads the request but sends nothing, so only the time limit ends the
    // wait. 300 in place of 3000 keeps the test short.
    SetHostedService({web.base(), web.base(), 300});
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(TestServerConnection(QStringLiteral("quendo.firm"), srv.login, QStringLiteral("pw1"), QString()));
    // The request did reach the web server: the failure comes from the missing answer, not from a
    // skipped lookup.
    EXPECT_GE(web.connections, 1);
    web.silent = false;

    // no description, a description without its login, a directory that cannot be reached
    web.files.remove(QStringLiteral("/uploadfiles/db.xml"));
    // dovurud names read the second location, whose file has just been removed, so the server
    // answers 404.
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("dovurud.firm"), srv.login, QString(), QStringLiteral("pw1")));
    // An address and a database name but neither sa nor password: without a login the directory
    // cannot be opened.
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), "<root><ip>127.0.0.1</ip><dbname>x</dbname></root>");
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    // A complete description whose first address, the one quendo.firm uses, points at port 1, so
    // the lookup fails one step later, at the directory.
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), description(host + QStringLiteral(":1"), host, directory));
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    // a location that is not configured
    SetHostedService({});
    // With no locations set there is nothing to ask; this too is a failed connection and not an
    // exception.
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
}

TEST_F(Hosted, WebDatabaseOfTheSecondLocation)
{
    qdb::Connection web1;
    ASSERT_TRUE(ConnectWebDatabase(web1, true));
    // Connects to the directory database the description names, not to a firm's account set.
    EXPECT_EQ(web1.database(), directory);
    // The second location's description gives this host. The separator and the port are split off
    // before they reach the parameters.
    EXPECT_EQ(web1.params().host, QStringLiteral("localhost"));
    // Now every path answers 404. The connection that was open must end up closed.
    web.files.clear();
    EXPECT_FALSE(ConnectWebDatabase(web1, false));
    EXPECT_FALSE(web1.isOpen());

    QString ip, db, sa, pw;
    // Two different addresses show which one is taken: the flag true selects ip2, and " b " loses
    // its blanks. The file sits at the first location, the only one with a description at this
    // point.
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), description(QStringLiteral("a"), QStringLiteral("b"), directory));
    ReadDbXml(ip, db, sa, true, pw);
    EXPECT_EQ(ip, QStringLiteral("b"));
    EXPECT_EQ(db, directory);
    EXPECT_EQ(sa, testdb::server().login);
}

// A description from a hostile or broken web location: nesting without end,
// a body far beyond a description's size (announced, endless, in chunks
// without a length, or compressed). Each is refused with the reason, read no
// further than a description's size allows, and a sound description reads
// again afterwards; one of exactly the size reads however it is sent.
TEST_F(Hosted, AHostileDescriptionIsRefusedUnread)
{
    const QString path = QStringLiteral("/UploadFile/db.xml");
    // 9000 pairs of 3 and 4 characters make 63000 bytes, just below 64 KB, so it is the depth and
    // not the size that gets it refused.
    const QByteArray deep = "<root><ip>" + QByteArray("<b>").repeated(9000) + QByteArray("</b>").repeated(9000) +
                            "</ip><dbname>x</dbname><sa>sa</sa><password>p</password></root>";
    ASSERT_LT(deep.size(), 64 * 1024);
    // 60000 pairs make 420000 bytes. It is too deep as well, but the size is reported, so that
    // limit applies before the nesting is looked at.
    const QByteArray nested = "<root>" + QByteArray("<a>").repeated(60000) + QByteArray("</a>").repeated(60000) + "</root>";
    const QByteArray sound = description(host + QLatin1Char(':') + port, host + QLatin1Char(',') + port, directory);
    // Padded with blanks to exactly 65536 bytes, the largest size accepted; blanks after the root
    // element are valid XML.
    const QByteArray full = sound + QByteArray(64 * 1024 - sound.size(), ' ');
    // 16 MB of blanks after the root, some 16 KB on the wire
    const QByteArray bomb = gzip("<root>" + QByteArray(16 << 20, ' ') + "</root>");
    // Small enough on the wire to pass a check of the received bytes, so the limit has to hold for
    // the unpacked data too.
    ASSERT_LT(bomb.size(), 64 * 1024);
    const QString invalid = QStringLiteral("托管服务说明无效：");
    // One answer of the web server and the start of the message expected for it; an empty message
    // means that the description must be read.
    struct Case {
        QByteArray file;
        qint64 stream; // a body of this many bytes (-1: endless) instead of file
        QString told;  // "": read
        bool chunked = false;
        QByteArray encoding = {};
    } cases[] = {
        {deep, 0, invalid + QStringLiteral("元素嵌套超过8层")},
        {nested, 0, invalid + QStringLiteral("超过64KB")},
        {QByteArray(), qint64(1) << 30, invalid + QStringLiteral("超过64KB")},
        {QByteArray(), -1, invalid + QStringLiteral("超过64KB")},
        {"<root><ip>a</ip>", 0, invalid + QStringLiteral("不是有效的 XML：")},
        {full, 0, QString()},
        {full, 0, QString(), true},
        {full + ' ', 0, invalid + QStringLiteral("超过64KB"), true},
        {nested, 0, invalid + QStringLiteral("超过64KB"), true},
        {gzip(sound), 0, QString(), false, "gzip"},
        {bomb, 0, invalid + QStringLiteral("超过64KB"), false, "gzip"},
        {bomb, 0, invalid + QStringLiteral("超过64KB"), true, "gzip"},
    };
    // One byte decides: full is read with a length and in chunks, full plus one blank is refused.
    // Gzip itself is accepted, as the compressed sound description shows.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 bytes %2 %3: %4")
                         .arg(c.stream != 0 ? c.stream : c.file.size())
                         .arg(c.chunked ? QStringLiteral("chunked") : QStringLiteral("with a length"),
                              QString::fromLatin1(c.encoding), c.told)
                         .toStdString());
        // Clears what the previous case set, so the path has either a file or a stream and no
        // leftover transfer form.
        web.files.remove(path);
        web.streams.remove(path);
        web.chunked.clear();
        web.encodings.clear();
        if (c.stream != 0)
            web.streams.insert(path, c.stream);
        else
            web.files.insert(path, c.file);
        if (c.chunked)
            web.chunked.insert(path);
        if (!c.encoding.isEmpty())
            web.encodings.insert(path, c.encoding);
        web.streamed = 0;
        try {
            // Location 1 reads /UploadFile/db.xml, the path all the cases are stored under.
            const QString dbname = FetchHostedDescription(1).dbname;
            // Reached only when nothing was thrown, which is a failure for a case that expects a
            // message.
            EXPECT_TRUE(c.told.isEmpty()) << "read";
            EXPECT_EQ(dbname, directory);
        } catch (const qdb::DbError &e) {
            if (c.told.isEmpty())
                ADD_FAILURE() << e.message().toStdString();
            else
                EXPECT_TRUE(e.message().startsWith(c.told)) << e.message().toStdString();
        }
        // 8 MB leaves room for data sitting in socket buffers, yet is far below the 1 GB body;
        // reading the endless one to its end would not finish at all.
        EXPECT_LT(web.streamed, qint64(8) << 20) << "the body is not read on";
    }
    // The remaining requests are to be answered plainly, with a length and uncompressed.
    web.chunked.clear();
    web.encodings.clear();
    // the operator's path: the hosted name does not resolve, the program goes on
    qdb::Connection conn;
    web.files.insert(path, nested);
    // The same refusal seen from ConnectServer: it returns false and lets no exception through.
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), QStringLiteral("x"), QString(), QStringLiteral("pw1")));
    web.files.insert(path, description(host + QLatin1Char(':') + port, host + QLatin1Char(',') + port, directory));
    // A sound description is read again at once, so a refusal leaves nothing behind that blocks
    // the location.
    EXPECT_EQ(FetchHostedDescription(1).dbname, directory);
}

// The settings that name the locations are missing: the reason names them.
TEST_F(Hosted, AMissingLocationIsNamed)
{
    SetHostedService({});
    QString why;
    qdb::Connection conn;
    // The reason comes back through the optional last argument.
    EXPECT_FALSE(ConnectWebDatabase(conn, false, &why));
    // Location2 is named although the flag is false: the flag picks the address within a
    // description, while the web database is always looked for at the second location.
    EXPECT_EQ(why, QStringLiteral("没有设置托管服务的地址：ConfigServer.ini 中 [HostedService] 的 Location2"));
}
