// The print server of the handheld terminals, with terminals played by
// sockets of the test and a PDF file as the printer: what a request line
// prints and logs, numbers that name no bill, lines without their end, too
// long, never finished or trickling in, numbers that try to be SQL, unknown kinds, two
// terminals at once, terminals holding more connections than a fleet has or
// reconnecting as soon as they are cut, a request while the operator is in a
// transaction, the listen settings and the template editor.
#include "frontdesk/pda/PDAPrint2.h"
#include "platform/ini/IniFile.h"
#include "shell/core/ServerConfig.h"
#include "shell/print/ReportDesigner.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"
#include "tests/shell/forms/FormsFixture.h"
#include "tests/support/Readers.h"
#include "ui_TfrmPDAPrint2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A terminal: connects, sends, and (unless told to hang on) waits for the
// server to end the connection; what it read.
struct Terminal {
    QTcpSocket socket;
    bool ended = false;
    // (from: the terminal's own address, another of this computer's loopback
    // addresses than the server's)
    explicit Terminal(quint16 port, const QHostAddress &from = QHostAddress())
    {
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { ended = true; });
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(3000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    QByteArray waitForEnd(int ms = 10000)
    {
        // (a wait that runs out leaves the state for the caller to check)
        (void)QTest::qWaitFor([this] { return ended || socket.state() == QAbstractSocket::UnconnectedState; }, ms);
        return socket.readAll();
    }
};

class Pda : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        InstallPrinting(); // the program's template functions ("ChangeToCh")
        m_ini = ProAndFunc::ConfigIniFile;
        ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("ConfigServer.ini"));
        port = freePort();
        writeSettings(QStringLiteral("127.0.0.1"), QString::number(port));
        ShellPrint::SetPrinterSetup([this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            pdfs << dir.filePath(QStringLiteral("print%1.pdf").arg(pdfs.size() + 1));
            p.setOutputFileName(pdfs.last());
        });
        exec("delete from CKXSCheckDetail; delete from CKXSCheck; delete from CKMoveDetail; delete from CKMove; "
             "delete from CKCheckDetail; delete from CKCheck; delete from JBClient where ClientNo='PC1'; "
             "delete from JBStore where StoreNo in ('PS1', 'PS2'); delete from JBGoods where GoodsNo='PG1'");
        exec("insert into JBClient (ClientNo, ClientCode, ClientName) values ('PC1', '9001', '华联商场')");
        exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('PS1', '901', '总仓')");
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit) values ('PG1', '90001', '螺丝刀', '个')");
        exec("insert into CKXSCheck (OrderNo, OrderDate, InOutTypeNo, ClientNo, StoreNo, Amount, Operator) "
             "values ('CK0001', '2026-12-01', 1, 'PC1', 'PS1', 12, '张三')");
        exec("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, UnitQuantity, Price, "
             "UnitPrice, SaleAmount, Amount) values ('CK0001', 1, 'PG1', '个', 1, 6, 6, 2, 2, 12, 12)");
        // a transfer and a stock-taking sheet
        exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('PS2', '902', '门店仓')");
        exec("insert into CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, Operator) "
             "values ('DB0001', '2026-12-03', 'PS1', 'PS2', '张三')");
        exec("insert into CKMoveDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, UnitQuantity) "
             "values ('DB0001', 1, 'PG1', '个', 1, 4, 4)");
        exec("insert into CKCheck (OrderNo, OrderDate, StoreNo, Operator) values ('PD0001', '2026-12-04', 'PS2', '张三')");
        exec("insert into CKCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, RealQuantity, AccountQuantity, "
             "Quantity, UnitQuantity) values ('PD0001', 1, 'PG1', '个', 1, 3, 4, -1, 3)");
    }
    void TearDown() override
    {
        if (form)
            form->Close();
        settle();
        ShellPrint::SetPrinterSetup(nullptr);
        ProAndFunc::ConfigIniFile = m_ini;
        FormsTest::TearDown();
    }
    void writeSettings(const QString &ip, const QString &p)
    {
        IniFile ini(ProAndFunc::ConfigIniFile);
        ini.writeString(kServerSection, QStringLiteral("IP"), ip);
        ini.writeString(kServerSection, QStringLiteral("Port"), p);
    }
    void open()
    {
        form = new TfrmPDAPrint2(host.get());
        form->Show();
    }
    QStringList log() const
    {
        const QString text = form->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Sends a request and waits for the server to end the connection (or,
    // when the terminal closes its side itself, for the server's log line).
    QByteArray request(const QByteArray &bytes, bool closeAfter = false)
    {
        Terminal t(port);
        t.send(bytes);
        if (!closeAfter)
            return t.waitForEnd();
        const qsizetype logged = log().size();
        t.socket.disconnectFromHost();
        (void)QTest::qWaitFor([&] { return log().size() > logged; }, 10000);
        return QByteArray();
    }

    QTemporaryDir dir;
    quint16 port = 0;
    QStringList pdfs;
    QPointer<TfrmPDAPrint2> form;

private:
    QString m_ini;
};

} // namespace

TEST(PdaRequest, KindIsTheFirstCharacterAndTheNumberTheRestUnchanged)
{
    const struct {
        const char *line, *kind, *number;
    } cases[] = {{"1CK0001", "1", "CK0001"}, {"2", "2", ""}, {"", "", ""}, {"3 A 'B ", "3", " A 'B "},
                 {"盘点001", "盘", "点001"}};
    for (const auto &c : cases) {
        const PdaRequest r = ParsePdaRequest(QString::fromUtf8(c.line));
        EXPECT_EQ(r.kind, QString::fromUtf8(c.kind)) << c.line;
        EXPECT_EQ(r.number, QString::fromUtf8(c.number)) << c.line;
    }
}

TEST_F(Pda, RequestLinesPrintTheirDocumentOnce)
{
    open();
    ASSERT_TRUE(form->TcpServer1->isListening()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->suiEdit2->text(), QString::number(port));
    const QByteArray longNumber(600, 'X');
    const struct {
        QByteArray bytes;
        bool close;
        int prints;       // PDFs written
        QString logged;   // the log line ("" none)
        const char *shows; // a text of the printed bill
    } cases[] = {
        {"1CK0001\r\n", false, 1, QStringLiteral("打印成功：CK0001"), "螺丝刀"},
        {"1CK0001", true, 1, QStringLiteral("打印成功：CK0001"), "华联商场"},
        // a line longer than any one read, taken whole
        {"1" + longNumber + "\r\n", false, 0,
         QStringLiteral("销售出库单《") + QString::fromLatin1(longNumber) + QStringLiteral("》不存在，未打印"), nullptr},
        {"\r\n", false, 0, QString(), nullptr},
        // a number that names no bill prints nothing
        {"1CK0001' or '1'='1\r\n", false, 0, QStringLiteral("销售出库单《CK0001' or '1'='1》不存在，未打印"), nullptr},
        {"1NOSUCHBILL\r\n", false, 0, QStringLiteral("销售出库单《NOSUCHBILL》不存在，未打印"), nullptr},
        {"9CK0001\r\n", false, 0, QStringLiteral("未知的单据类型：9"), nullptr},
        {"2DB0001\r\n", false, 1, QStringLiteral("打印成功：DB0001"), "调出仓库：总仓"},
        {"2\r\n", false, 0, QStringLiteral("调拨单《》不存在，未打印"), nullptr},
        {"3PD0001\r\n", false, 1, QStringLiteral("打印成功：PD0001"), "螺丝刀"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        const int pdfsBefore = int(pdfs.size()), logBefore = int(log().size());
        EXPECT_EQ(request(c.bytes, c.close), QByteArray()) << "nothing is answered";
        EXPECT_EQ(int(pdfs.size()) - pdfsBefore, c.prints);
        const QStringList added = log().mid(logBefore);
        EXPECT_EQ(added, c.logged.isEmpty() ? QStringList() : QStringList{c.logged});
        if (c.prints == 1 && c.shows) {
            const QString printed = readers::pdfText(pdfs.last());
            EXPECT_TRUE(printed.contains(QString::fromUtf8(c.shows))) << printed.toStdString();
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << "no box for a terminal: " << messages.join(QLatin1Char('|')).toStdString();
    // the pictures: the window with its log, the delivery as printed
    if (const QString shots = qEnvironmentVariable("QUENDO_SHOT_DIR"); !shots.isEmpty() && !pdfs.isEmpty()) {
        form->Memo1->appendPlainText(QString()); // the log as it stands
        form->grab().save(shots + QStringLiteral("/pda-server.png"));
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                        QStringLiteral("1"), pdfs.first(), shots + QStringLiteral("/pda-delivery")});
    }
}

// Peers that never end their line: one too long, one that stops, and a whole
// fleet of slow ones, each sending a byte now and then (more often than any
// silence would be noticed): every one is cut off in the time a line may
// take, and a terminal then prints.
TEST_F(Pda, PeersThatNeverEndTheirLineAreCutOff)
{
    open();
    const auto ended = [](const Terminal &t) { return t.ended || t.socket.state() == QAbstractSocket::UnconnectedState; };
    {
        Terminal t(port);
        t.send(QByteArray(TfrmPDAPrint2::kMaxLine + 10, '7'));
        t.waitForEnd();
        EXPECT_TRUE(ended(t));
    }
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log().first().startsWith(QStringLiteral("请求超过64KB"))) << log().first().toStdString();
    form->lineTimeoutMs = 300;
    {
        Terminal t(port);
        t.send("1CK00");
        t.waitForEnd(3000);
        EXPECT_TRUE(ended(t));
    }
    ASSERT_EQ(log().size(), 2);
    EXPECT_TRUE(log().last().startsWith(QStringLiteral("请求未在限定时间内发完，已断开：127.0.0.1:"))) << log().last().toStdString();

    form->lineTimeoutMs = 1000;
    std::vector<std::unique_ptr<Terminal>> slow;
    for (int i = 0; i < TfrmPDAPrint2::kMaxTerminals; ++i)
        slow.push_back(std::make_unique<Terminal>(port));
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (const auto &t : slow)
            if (!ended(*t))
                t->send("1");
    });
    drip.start(100);
    const bool allCut = QTest::qWaitFor([&] { return std::all_of(slow.begin(), slow.end(), [&](const auto &t) { return ended(*t); }); }, 20000);
    drip.stop();
    EXPECT_TRUE(allCut) << "slow peers keep their places";
    const QStringList cut = log().mid(2);
    EXPECT_EQ(cut.size(), TfrmPDAPrint2::kMaxTerminals) << cut.join(QLatin1Char('|')).toStdString();
    for (const QString &line : cut)
        EXPECT_TRUE(line.startsWith(QStringLiteral("请求未在限定时间内发完"))) << line.toStdString();
    EXPECT_TRUE(pdfs.isEmpty());
    form->lineTimeoutMs = 5000;
    EXPECT_EQ(request("1CK0001\r\n"), QByteArray());
    EXPECT_EQ(log().last(), QStringLiteral("打印成功：CK0001"));
    EXPECT_EQ(pdfs.size(), 1);
}

TEST_F(Pda, TwoTerminalsAtOnceArePrintedOneAfterTheOther)
{
    open();
    Terminal a(port), b(port);
    a.send("1CK0001\r\n");
    b.send("1CK0001\r\n");
    a.waitForEnd();
    b.waitForEnd();
    EXPECT_EQ(log(), (QStringList{QStringLiteral("打印成功：CK0001"), QStringLiteral("打印成功：CK0001")}));
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_EQ(readers::pdfText(pdfs[0]), readers::pdfText(pdfs[1]));
}

// The operator is asked something in the middle of an action's transaction; a
// terminal's request arrives meanwhile: it prints, from the committed data, and
// the operator's transaction is untouched.
TEST_F(Pda, ARequestDuringAnOperatorsTransactionLeavesItAlone)
{
    open();
    db().begin();
    exec("update CKXSCheck set Operator='李四' where OrderNo='CK0001'");
    exec("insert into CKXSCheck (OrderNo, OrderDate, InOutTypeNo, ClientNo, StoreNo, Amount) "
         "values ('CK0002', '2026-12-02', 1, 'PC1', 'PS1', 0)");
    bool asked = false;
    setMessageHandler([&](const MessageRequest &) {
        asked = true;
        for (const QByteArray &line : {QByteArray("1CK0002\r\n"), QByteArray("1CK0001\r\n")}) {
            Terminal t(port);
            t.send(line);
            t.waitForEnd();
        }
        return MsgResult::Ok;
    });
    ShowInfo(QStringLiteral("确认吗？"));
    EXPECT_TRUE(asked);
    // the uncommitted bill is not seen; the committed one prints as committed
    EXPECT_EQ(log(), (QStringList{QStringLiteral("销售出库单《CK0002》不存在，未打印"), QStringLiteral("打印成功：CK0001")}));
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(readers::pdfText(pdfs[0]).contains(QStringLiteral("华联商场")));
    EXPECT_TRUE(db().inTransaction());
    EXPECT_EQ(scalar("select Operator from CKXSCheck where OrderNo='CK0001'").toString(), QStringLiteral("李四"));
    db().rollback();
}

TEST_F(Pda, SettingsAreStoredOnlyWhenTheyCanBeListenedOn)
{
    QTcpServer taken;
    taken.listen(QHostAddress::LocalHost, 0);
    open();
    const quint16 next = freePort();
    const struct {
        QString ip, port, message;
        bool stored;
    } cases[] = {
        {QString(), QStringLiteral("5000"), QStringLiteral("请输入IP"), false},
        {QStringLiteral("127.0.0.1"), QString(), QStringLiteral("请输入Port"), false},
        {QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("出错原因："), false},
        {QStringLiteral("127.0.0.1"), QString::number(taken.serverPort()), QStringLiteral("出错原因："), false},
        {QStringLiteral("127.0.0.1"), QString::number(next), QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.ip + QLatin1Char(':') + c.port).toStdString());
        form->suiEdit1->setText(c.ip);
        form->suiEdit2->setText(c.port);
        messages.clear();
        EXPECT_EQ(form->suiButton1Click(), c.stored);
        if (c.message.isEmpty())
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(messages.size() == 1 && messages.first().startsWith(c.message))
                << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ReadIniString(ProAndFunc::ConfigIniFile, kServerSection, QStringLiteral("Port")),
                  QString::number(c.stored ? next : port));
    }
    port = next;
    EXPECT_EQ(request("1CK0001\r\n"), QByteArray());
    EXPECT_EQ(log(), QStringList{QStringLiteral("打印成功：CK0001")});

    // closing the window: nobody listens any more
    form->Close();
    settle();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(2000));
}

TEST_F(Pda, WithoutSettingsOrWithAPortInUseTheOperatorIsTold)
{
    writeSettings(QString(), QString());
    open();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请设置IP和端口！")});
    EXPECT_TRUE(form->suiEdit1->text().isEmpty());
    EXPECT_FALSE(form->TcpServer1->isListening());
    form->Close();
    settle();

    QTcpServer taken;
    taken.listen(QHostAddress::LocalHost, 0);
    writeSettings(QStringLiteral("127.0.0.1"), QString::number(taken.serverPort()));
    messages.clear();
    open();
    EXPECT_EQ(messages, QStringList{QStringLiteral("出错原因：端口%1已被占用，请关闭占用它的程序或换一个端口")
                                        .arg(taken.serverPort())});
}

// Terminals that hold their connections open (here a line may take as long
// as it likes) take at most the server's share of places; one more is closed
// at once and the log says why; a place freed serves the next terminal again.
TEST_F(Pda, HeldConnectionsBeyondTheFleetAreRefused)
{
    open();
    form->lineTimeoutMs = 600000;
    std::vector<std::unique_ptr<Terminal>> held;
    for (int i = 0; i < TfrmPDAPrint2::kMaxTerminals; ++i) {
        held.push_back(std::make_unique<Terminal>(port));
        held.back()->send("1CK");
    }
    QTest::qWait(300); // accepted, each waiting for the rest of its line
    for (int i = 0; i < 3; ++i) {
        Terminal extra(port);
        extra.waitForEnd(3000);
        EXPECT_TRUE(extra.ended || extra.socket.state() == QAbstractSocket::UnconnectedState) << "refused at once";
    }
    EXPECT_EQ(log().size(), 1) << log().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log().value(0).startsWith(QStringLiteral("同时连接的终端已达32个，拒绝新的连接：127.0.0.1:")))
        << log().value(0).toStdString();
    for (const auto &t : held)
        EXPECT_NE(t->socket.state(), QAbstractSocket::UnconnectedState) << "the held ones stay";

    // one of them finishes its line: printed, its place free again
    held.front()->send("0001\r\n");
    held.front()->waitForEnd();
    (void)QTest::qWaitFor([&] { return log().size() >= 3; }, 3000);
    EXPECT_EQ(log().mid(1), (QStringList{QStringLiteral("打印成功：CK0001"),
                                         QStringLiteral("终端连接已少于32个，此前共拒绝3个连接")}));
    EXPECT_EQ(request("1CK0001\r\n"), QByteArray());
    EXPECT_EQ(log().size(), 4);
    EXPECT_EQ(log().last(), QStringLiteral("打印成功：CK0001"));
    EXPECT_EQ(pdfs.size(), 2);
}

// Peers at one address that reconnect as soon as they are cut (each sends a
// line it never ends) keep every place taken; a terminal at another address
// still gets one of them each time it comes, and prints, while the peers hold
// the rest.
TEST_F(Pda, PeersReconnectingFromOneAddressLeaveATerminalElsewhereItsPlace)
{
    open();
    form->lineTimeoutMs = 1000;
    const QHostAddress elsewhere(QStringLiteral("127.0.0.2"));
    struct Peer {
        QTcpSocket socket;
        bool stopped = false;
    };
    int connections = 0;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < TfrmPDAPrint2::kMaxTerminals; ++i) {
        peers.push_back(std::make_unique<Peer>());
        Peer *p = peers.back().get();
        QObject::connect(&p->socket, &QTcpSocket::connected, [p, &connections] {
            ++connections;
            p->socket.write("1CK");
        });
        // again at once, however it ended (cut, refused, or its place taken)
        QObject::connect(&p->socket, &QTcpSocket::stateChanged, [p, this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState && !p->stopped)
                QTimer::singleShot(0, &p->socket, [p, this] {
                    if (!p->stopped && p->socket.state() == QAbstractSocket::UnconnectedState)
                        p->socket.connectToHost(QHostAddress::LocalHost, port);
                });
        });
        p->socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // every place taken, and each peer cut and back at least once
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections >= 2 * TfrmPDAPrint2::kMaxTerminals; }, 20000)) << connections;
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        Terminal t(port, elsewhere);
        ASSERT_EQ(t.socket.localAddress(), elsewhere);
        t.send("1CK0001\r\n");
        t.waitForEnd();
        EXPECT_TRUE(QTest::qWaitFor([&] { return int(pdfs.size()) == visit; }, 5000)) << log().join(QLatin1Char('|')).toStdString();
        QTest::qWait(200);
    }
    EXPECT_EQ(log().filter(QStringLiteral("打印成功：CK0001")).size(), 3);
    // (a place is free for a moment now and then, between a cut and the
    // peer's return: the terminal took one from the peers nearly every time)
    const QStringList taken = log().filter(QStringLiteral("让127.0.0.2:"));
    EXPECT_GE(taken.size(), 1) << log().join(QLatin1Char('|')).toStdString();
    for (const QString &line : taken)
        EXPECT_TRUE(line.startsWith(QStringLiteral("同时连接的终端已达32个，127.0.0.1占用其中32个：断开它最早的连接")))
            << line.toStdString();
    for (const auto &p : peers) {
        p->stopped = true;
        p->socket.abort();
    }
}

TEST_F(Pda, EditingATemplateOpensTheDesignerOnItsFileAndLogsNothing)
{
    exec("delete from CKCheckDetail; delete from CKCheck");
    open();
    int designers = 0;
    const auto check = [&](const char *kind, const char *sample) {
        actInDialogs([&, kind, sample](TfrmRoot &f) {
            auto *d = dynamic_cast<TfrmReportDesigner *>(&f);
            EXPECT_NE(d, nullptr);
            if (!d)
                return 0;
            ++designers;
            QFile file(TfrmPDAPrint2::TemplatePath(*PdaKindOf(QLatin1String(kind))));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_EQ(d->report(), qreport::Template::fromBytes(file.readAll()));
            EXPECT_EQ(form->dtsMain->recordCount(), *sample ? 1 : 0);
            if (*sample) {
                EXPECT_EQ(form->dtsMain->value(QStringLiteral("OrderNo")).toString(), QLatin1String(sample));
            }
            return 0;
        });
    };
    // no stock-taking sheet stored: the designer on the template, empty data
    check("3", "");
    form->suiComboBox1->setCurrentText(QStringLiteral("盘点单"));
    form->spbtSaveClick();
    check("1", "CK0001");
    form->suiComboBox1->setCurrentText(QStringLiteral("销售出库单"));
    form->spbtSaveClick();
    EXPECT_EQ(designers, 2);
    EXPECT_TRUE(log().isEmpty()) << log().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pdfs.isEmpty());
}
