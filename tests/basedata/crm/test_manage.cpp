// The client process window: the clients an operator may see, the page that
// follows the client list, the page commands, deletes and the hand-over start.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/ClientManage.h"
#include "basedata/crm/ClientRecords.h"
#include "basedata/crm/ShareClient.h"
#include "platform/ui/DBGrid.h"
#include "shell/calc/Calc.h"
#include "shell/menu/FormRegistry.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Checks the client window from its list outwards. dtsBaseData holds the clients and its current
// row decides what the detail pages show, so tests move it with locate and then read pageDataSet
// for the tab in use. Menu actions, deletes and new records also take their client or record from
// the current row and tab. Clients and rights are written before the window opens, and a test that
// acts as a salesman sets both the login and ProAndFunc::ClientRightFilter before that.
class ManageTest : public CrmTest {
protected:
    TfrmClientManage *openWindow()
    {
        auto *w = new TfrmClientManage(host.get());
        w->Show();
        return w;
    }
    // Returns one column as sorted text, because the list is read in no fixed order. It reads by
    // row number, not through the current row that the pages follow. An empty data set gives an
    // empty list.
    static QStringList rows(qdb::DataSet &ds, const char *field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(QLatin1String(field))).toString();
        out.sort();
        return out;
    }
    int editorsShown = 0;
};

} // namespace

TEST_F(ManageTest, ASalesmanSeesTheClientsTheRuleAdmitsAndThePageFollowsTheClient)
{
    // K3 carries the right of 004 and K2 gets that of 002 below, while K1 names nobody. Operator
    // 002 should then see K1 and K2 but not K3.
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, OperatorRight) values"
         " ('K3','0003','丙厂','10010001','P004P')");
    exec("update JBClient set OperatorRight='P002P' where ClientNo='K2'");
    exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
         " ('10010002','02','华南','0','10010002')");
    // K1 gets two contacts and K2 one, so a page left on the wrong client shows up in the row
    // count as well as in the text.
    exec("insert into KHContact (ContactNo, ClientNo, Content) values ('C1','K1','甲一'), ('C2','K1','甲二'),"
         " ('C3','K2','乙一')");
    exec("insert into KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName) values ('P2','K2','01','钱二')");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    // The filter is global state that the test sets by itself after loginAs; the window opened
    // next lists its clients by it.
    ProAndFunc::ClientRightFilter =
        ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    TfrmClientManage *w = openWindow();
    qdb::DataSet &clients = *w->dtsBaseData;
    const QStringList mine{QStringLiteral("0001"), QStringLiteral("0002")};
    EXPECT_EQ(rows(clients, "ClientCode"), mine);
    // The first child is the type both visible clients belong to, so choosing it must leave the
    // list as it was and must not let K3 in.
    w->TypeTreeClick(w->treeType->topLevelItem(0)->child(0));
    EXPECT_EQ(rows(clients, "ClientCode"), mine);

    ASSERT_TRUE(clients.locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));
    EXPECT_EQ(rows(*w->pageDataSet(0), "Content"), (QStringList{QStringLiteral("甲一"), QStringLiteral("甲二")}));
    EXPECT_EQ(w->NAdd->text(), QStringLiteral("新增联系记录"));
    ASSERT_TRUE(clients.locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    EXPECT_EQ(rows(*w->pageDataSet(0), "Content"), QStringList{QStringLiteral("乙一")});
    w->suiPageControl1->setCurrentIndex(1);
    // Only the tab has changed; K2 is still the current client, so its contact person appears.
    EXPECT_EQ(rows(*w->pageDataSet(1), "LinkManName"), QStringList{QStringLiteral("钱二")});
    EXPECT_EQ(w->NDelete->text(), QStringLiteral("删除联系人"));
    // a type without clients: no page shows anybody's records
    w->suiPageControl1->setCurrentIndex(0);
    // The second child is 华南, added above without clients. Page 0 had rows before, so its being
    // empty now shows that it was cleared.
    w->TypeTreeClick(w->treeType->topLevelItem(0)->child(1));
    EXPECT_TRUE(clients.isEmpty());
    EXPECT_TRUE(w->pageDataSet(0)->isEmpty());
    w->Close();
}

TEST_F(ManageTest, ARecordAddedOnAPageBelongsToTheClientItWasAddedFor)
{
    TfrmClientManage *w = openWindow();
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    w->suiPageControl1->setCurrentIndex(3);
    // The handler takes the window as well, so that it can move the client list while the editor
    // is open.
    actInDialogs([this, w](TfrmRoot &form) {
        auto &ed = dynamic_cast<TfrmRootClientSet &>(form);
        EXPECT_EQ(ed.strClientNo, QStringLiteral("K2"));
        // the list moves on while the editor is open: the record stays K2's
        w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1"));
        fill(ed, QStringLiteral("UserNo"));
        fill(ed, QStringLiteral("ServerContent"), QStringLiteral("上门维修"));
        ed.suibtSave->click();
        return 0;
    });
    w->NAddClick();
    EXPECT_EQ(column("select ClientNo from KHServer"), QStringList{QStringLiteral("K2")});
    // dtsDetail is the data set of the page on show. The list stands on K1, which has no service
    // record, so the new row must not appear.
    EXPECT_EQ(rows(*w->dtsDetail, "ServerContent"), QStringList()) << "the page shows K1 now";
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    EXPECT_EQ(rows(*w->pageDataSet(3), "ServerContent"), QStringList{QStringLiteral("上门维修")});
    w->Close();
}

TEST_F(ManageTest, TheHistoryPageIsReadOnly)
{
    // The page needs a row here: with nothing to edit or delete, commands without effect would
    // prove little.
    exec("insert into KHOPChange (KHOPChangeNo, ChangeDate, ClientNo, OldOpName, NewOpName, ChangeType) values"
         " ('10010001', now(), 'K1', '张三', '王五', '转移')");
    TfrmClientManage *w = openWindow();
    // the list is read in no particular order: the change is K1's
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));
    w->suiPageControl1->setCurrentIndex(7);
    EXPECT_EQ(w->pageDataSet(7)->recordCount(), 1);
    EXPECT_EQ(w->NAdd->text(), QStringLiteral("新增"));
    int shown = 0;
    // The comma expression counts an editor that opens and then returns 0 as the handler's result.
    actInDialogs([&shown](TfrmRoot &) { return ++shown, 0; });
    // trigger does nothing on a disabled action, so the loop passes whether the commands are
    // disabled or simply have no effect.
    for (QAction *a : {w->NAdd, w->NEdit, w->NDelete, w->NOpen})
        a->trigger();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select count(*) from KHOPChange").toInt(), 1);
    w->Close();
}

TEST_F(ManageTest, DeletesTakeASalesChanceWithItsLinesAndRefuseARecordInUse)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('G1','001','螺丝'), ('G2','002','螺母')");
    exec("insert into KHSaleChance (SaleChanceNo, ClientNo, Theme) values ('S1','K1','年度采购')");
    exec("insert into KHSaleChanceDetail (SaleChanceNo, GoodsNo, Quantity) values ('S1','G1',1), ('S1','G2',2)");
    exec("insert into KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName) values ('P1','K1','01','赵一')");
    // This contact names P1 as its contact person, which is what makes P1 a record in use.
    exec("insert into KHContact (ContactNo, ClientNo, Content, LinkManNo) values ('C1','K1','电话','P1')");
    TfrmClientManage *w = openWindow();
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));

    w->suiPageControl1->setCurrentIndex(1);
    w->NDeleteClick();
    // The last part names the table that holds the reference, in lower case because PostgreSQL
    // folds unquoted names.
    EXPECT_EQ(messages.last(), QStringLiteral("该记录可能已经发生业务关系！，不能删除\n（已被[khcontact]使用）"));
    EXPECT_EQ(scalar("select count(*) from KHContactMan").toInt(), 1);
    EXPECT_TRUE(logTexts(QStringLiteral("删除%")).isEmpty());

    w->suiPageControl1->setCurrentIndex(2);
    // S1 is the only row on page 2 and so the current one. Its two lines in KHSaleChanceDetail
    // must go with it.
    w->NDeleteClick();
    EXPECT_EQ(scalar("select count(*) from KHSaleChance").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from KHSaleChanceDetail").toInt(), 0);
    // The list has exactly one entry, so the refused delete before it left no log line.
    EXPECT_EQ(logTexts(QStringLiteral("删除%")), QStringList{QStringLiteral("删除客户进程管理删除销售机会S1")});
    EXPECT_TRUE(w->pageDataSet(2)->isEmpty());
    w->Close();
}

TEST_F(ManageTest, OnlyALeafTypeTakesANewClient)
{
    // The new type has 华东 as its parent, and its AutoCode is the parent's 10010001 followed by its
    // own 10010002. 华东 is therefore no longer a last level.
    exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
         " ('10010002','0101','上海','10010001','1001000110010002')");
    TfrmClientManage *w = openWindow();
    int shown = 0;
    actInDialogs([&shown](TfrmRoot &) { return ++shown, 0; });
    QTreeWidgetItem *east = w->treeType->topLevelItem(0)->child(0);
    w->treeType->setCurrentItem(east);
    w->bAddExecute();
    // The blank at the end is part of the text compared.
    EXPECT_EQ(messages, QStringList{QStringLiteral("只能在最后一级增加！ ")});
    EXPECT_EQ(shown, 0);
    w->treeType->setCurrentItem(east->child(0));
    // The count goes from 0 to 1 here, so the editor opens for the child type and did not open for
    // its parent.
    w->bAddExecute();
    EXPECT_EQ(shown, 1);
    w->Close();
}

TEST_F(ManageTest, HandOverIsRefusedToAnAdministratorAndReusesItsWindow)
{
    // Both clients get the right of 002, so the salesman in the second half can hand over either
    // one.
    exec("update JBClient set OperatorRight='P002P'");
    TfrmClientManage *w = openWindow();
    w->NMoveClient->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("系统管理员不能移交客户，请共享客户！")});
    // The refusal must come before the hand-over window is created, not after.
    EXPECT_EQ(FindForm(QStringLiteral("frmMoveClient")), nullptr);
    w->Close();

    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    ProAndFunc::ClientRightFilter =
        ProAndFunc::ClientShareFilter(QStringLiteral("002"), QStringLiteral("zhang"), false);
    // A new window is opened after the change of operator, so its list is read under the
    // salesman's filter.
    w = openWindow();
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K1")));
    w->NMoveClient->trigger();
    auto *move = qobject_cast<TfrmMoveClient *>(FindForm(QStringLiteral("frmMoveClient")));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(rows(*move->dtsClient, "ClientCode"), QStringList{QStringLiteral("0001")});
    ASSERT_TRUE(w->dtsBaseData->locate(QStringLiteral("ClientNo"), QStringLiteral("K2")));
    w->NMoveClient->trigger();
    // The same pointer shows that the open window was used again. The code box and the list must
    // then have moved from K1 to K2, or the operator would hand over the wrong client.
    EXPECT_EQ(FindForm(QStringLiteral("frmMoveClient")), move);
    EXPECT_EQ(move->suiEdtClientCode->text(), QStringLiteral("0002"));
    EXPECT_EQ(rows(*move->dtsClient, "ClientCode"), QStringList{QStringLiteral("0002")});
    move->Close();
    w->Close();
}

TEST_F(ManageTest, TheMenuOpensEachWindowOnce)
{
    for (const char *name : {"frmClientManage", "frmShareClient", "frmMoveClient", "frmKHBaseData"}) {
        SCOPED_TRACE(name);
        QWidget *first = FormRegistry::global().open(QLatin1String(name), OpenMode::Single, host.get());
        ASSERT_NE(first, nullptr);
        // Opening the name again in Single mode must return the window that is already there.
        EXPECT_EQ(FormRegistry::global().open(QLatin1String(name), OpenMode::Single, host.get()), first);
        // The window is closed at the end of each round, so the next name does not start with this
        // one still open.
        dynamic_cast<TfrmRoot *>(first)->Close();
        settle();
    }
}
