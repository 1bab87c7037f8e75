// Saving records as several workstations do at once, and a failed save told
// by its cause.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/BaseLists.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/TypeDialogs.h"
#include "shell/core/SaveErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <thread>

namespace {

// The client editor opened as its list opens it.
void openClient(TfrmRootSet &ed, int mode, const QString &keyValue = QString())
{
    openEditor(ed, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), mode, keyValue);
}

const char *kSavesVar = "QUENDO_WORKSTATION_SAVES";
const char *kStartVar = "QUENDO_WORKSTATION_START";

} // namespace

// One workstation of the test below (run only as its child process): adds
// clients through the client editor, codes left to the system.
TEST(Workstation, AddsClients)
{
    const int saves = qEnvironmentVariableIntValue(kSavesVar);
    if (saves <= 0)
        GTEST_SKIP() << "a workstation of SaveFaultTest.EightWorkstationsAddClientsAtOnce";
    DMFM.PADOConnetion1.open(testdb::params());
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::UserNo = QStringLiteral("001");
    ProAndFunc::UserName = QStringLiteral("系统管理员");
    QStringList told;
    setMessageHandler([&told](const MessageRequest &r) {
        told << r.text;
        return MsgResult::Ok;
    });
    // all start together
    const qint64 start = qEnvironmentVariable(kStartVar).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(5);
    QWidget owner;
    for (int i = 0; i < saves; ++i) {
        told.clear();
        TfrmClientEdit ed(&owner);
        openClient(ed, 1);
        typeInto(ed, "suidbClientName", QStringLiteral("客户%1-%2").arg(QCoreApplication::applicationPid()).arg(i));
        ed.suibtSave->click();
        ASSERT_EQ(told, QStringList{QStringLiteral("保存成功")}) << "save " << i;
    }
}

using SaveFaultTest = EditorTest;

// Eight workstations each add clients at the same moment, the codes left to
// the system: every save succeeds and every code is distinct.
TEST_F(SaveFaultTest, EightWorkstationsAddClientsAtOnce)
{
    const int workstations = 8, saves = 40;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENDO_TEST_DB"), testdb::name());
    env.insert(QLatin1String(kSavesVar), QString::number(saves));
    env.insert(QLatin1String(kStartVar), QString::number(QDateTime::currentMSecsSinceEpoch() + 2000));
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < workstations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Workstation.AddsClients")});
        stations.push_back(std::move(p));
    }
    for (auto &p : stations) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    EXPECT_EQ(scalar("select count(*) from JBClient").toInt(), workstations * saves);
    EXPECT_EQ(scalar("select count(distinct ClientCode) from JBClient").toInt(), workstations * saves);
    EXPECT_EQ(scalar("select max(ClientCode) from JBClient").toString(),
              QString::number(workstations * saves).rightJustified(4, QLatin1Char('0')));
}

// A code the operator typed that another record has is refused with the
// editor's own text; changed, the same row saves.
TEST_F(SaveFaultTest, ATypedCodeThatIsTakenIsRefused)
{
    exec("insert into JBClient (ClientNo, ClientCode, ClientName) values ('1001000001','0007','甲')");
    TfrmClientEdit ed(owner.get());
    openClient(ed, 1);
    typeInto(ed, "suidbClientCode", QStringLiteral("0007"));
    typeInto(ed, "suidbClientName", QStringLiteral("乙"));
    ed.suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    EXPECT_EQ(ed.focusWidget(), ed.suidbCode);
    EXPECT_NE(ed.dtsBaseInfo->state(), qdb::DataSet::Browse) << "open for correction";
    messages.clear();
    typeInto(ed, "suidbClientCode", QStringLiteral("0008"));
    ed.suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(scalar("select ClientName from JBClient where ClientCode='0008'").toString(), QStringLiteral("乙"));
}

// A failed save of a stored client, by cause: what the operator is told and
// where the row is afterwards.
TEST_F(SaveFaultTest, AFailedSaveIsToldByItsCause)
{
    QStringList lost;
    const ConnectionLostHandler before = SetConnectionLostHandler([&lost](const QString &m) { lost << m; });
    struct Case {
        const char *what;
        std::function<void(TfrmClientEdit &)> meanwhile; // what happens before the save
        QString told;                                     // the first box (prefix)
        bool viaLostPath;
    };
    const Case cases[] = {
        {"a code another client has",
         [](TfrmClientEdit &ed) { typeInto(ed, "suidbClientCode", QStringLiteral("0002")); },
         QStringLiteral("保存失败，已存在相同编号"), false},
        {"the client changed at another workstation",
         [](TfrmClientEdit &) {
             qdb::Connection other;
             other.open(testdb::params());
             other.execute("update JBClient set ClientName='他处改名' where ClientNo='K1'");
         },
         QStringLiteral("该记录已在其他工作站被修改或删除"), false},
        {"its type deleted at another workstation",
         [](TfrmClientEdit &ed) {
             ed.dtsBaseInfo->setValue(QStringLiteral("TypeNo"), QStringLiteral("T9"));
             qdb::Connection other;
             other.open(testdb::params());
             other.execute("delete from JBClientType where TypeNo='T9'");
         },
         QStringLiteral("保存失败！原因："), false},
        {"the connection lost",
         [](TfrmClientEdit &) {
             qdb::Connection other;
             other.open(testdb::params());
             other.query(QStringLiteral("select pg_terminate_backend(?)"),
                         {db().scalar(QStringLiteral("select pg_backend_pid()"))});
         },
         QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from JBClient");
        exec("delete from JBClientType");
        exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values "
             "('T9','009','将删','0','T9')");
        exec("insert into JBClient (ClientNo, ClientCode, ClientName) values ('K1','0001','甲'), ('K2','0002','乙')");
        messages.clear();
        lost.clear();
        TfrmClientEdit ed(owner.get());
        openClient(ed, 2, QStringLiteral("K1"));
        typeInto(ed, "suidbClientName", QStringLiteral("本处改名"));
        c.meanwhile(ed);
        ed.suibtSave->click();
        if (c.viaLostPath) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(lost.size(), 1);
            EXPECT_TRUE(lost[0].contains(QStringLiteral("连接"))) << lost[0].toStdString();
            // reconnected, the same edit saves
            db().reopen();
            ed.suibtSave->click();
            EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
            EXPECT_EQ(scalar("select ClientName from JBClient where ClientNo='K1'").toString(),
                      QStringLiteral("本处改名"));
            continue;
        }
        EXPECT_TRUE(lost.isEmpty());
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages[0].startsWith(c.told)) << messages[0].toStdString();
        EXPECT_FALSE(messages.contains(QStringLiteral("保存成功")));
        EXPECT_NE(scalar("select ClientName from JBClient where ClientNo='K1'").toString(),
                  QStringLiteral("本处改名"));
        if (QString::fromLatin1(c.what).contains(QLatin1String("changed"))) {
            // offered and taken: the editor shows the stored record, the list is told
            EXPECT_EQ(ed.suidbName->text(), QStringLiteral("他处改名"));
            EXPECT_EQ(ed.dtsBaseInfo->state(), qdb::DataSet::Browse);
            EXPECT_FALSE(ed.dtsBaseInfo->hasPendingUpdates());
        } else {
            EXPECT_EQ(ed.dtsBaseInfo->state(), qdb::DataSet::Edit) << "open for correction";
        }
    }
    SetConnectionLostHandler(before);
}

// The connection lost while several lists are open: the first list that
// reads takes the program's lost-connection path (told once, connection
// opened again), and the others read again without a word; none tells it on
// its own.
TEST_F(SaveFaultTest, ALostConnectionIsToldOnceNotOncePerList)
{
    exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','总仓')");
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E1','01','甲')");
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P1','01','乙')");
    QStringList lost;
    const ConnectionLostHandler before = SetConnectionLostHandler([&lost](const QString &m) {
        lost << m;
        db().reopen(15); // as the program's guard does
    });
    std::vector<TBaseList *> lists{new TfrmStoreInfo(host.get()), new TfrmEmployeeInfo(host.get()),
                                   new TfrmSupplierInfo(host.get())};
    for (TBaseList *l : lists)
        l->Show();
    qdb::Connection other;
    other.open(testdb::params());
    other.query(QStringLiteral("select pg_terminate_backend(?)"), {db().scalar(QStringLiteral("select pg_backend_pid()"))});
    messages.clear();
    for (TBaseList *l : lists)
        l->OpenBaseData(l->strWhere); // each list reads again
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_TRUE(lost[0].contains(QStringLiteral("连接"))) << lost[0].toStdString();
    for (size_t i = 1; i < lists.size(); ++i)
        EXPECT_EQ(lists[i]->dtsBaseData->recordCount(), 1) << i;
    for (TBaseList *l : lists)
        l->Close();
    SetConnectionLostHandler(before);
}

// A type-tree node added with its code left empty while another workstation,
// not waiting for the table, writes the code the save drew: the save draws the
// next one.
TEST_F(SaveFaultTest, ATypeCodeTakenMeanwhileIsDrawnAgain)
{
    exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
         " ('10010001','001','国内','0','10010001')");
    qdb::Connection other;
    other.open(testdb::params());
    other.begin();
    other.execute("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
                  " ('20010001','002','他处','0','20010001')");
    // committed while the save waits on the uncommitted code
    std::thread commitLater([&other] {
        QThread::msleep(500);
        other.commit();
    });
    TfrmClientTpye dialog(nullptr);
    dialog.suitreeBase->setCurrentItem(dialog.suitreeBase->topLevelItem(0));
    actInDialogs([](TfrmRoot &form) {
        auto &ed = dynamic_cast<TfrmTypeEdit &>(form);
        typeInto(ed, "suidnName", QStringLiteral("国外"));
        ed.suibtSave->click();
        return 0;
    });
    dialog.bAddExecute();
    commitLater.join();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select TypeCode from JBClientType where TypeName='国外'").toString(), QStringLiteral("003"));
}
