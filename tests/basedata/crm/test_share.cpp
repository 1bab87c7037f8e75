// Sharing and hand-over of clients: the markers and history rows of one press,
// who gives, refusals, a failure midway, and typed query texts.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/ShareClient.h"
#include "platform/ui/DBGrid.h"
#include "shell/calc/Calc.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

// The cases work the two-page share window and its hand-over variant: clients are ticked on the
// first page, operators are moved to the target list on the second, and Finish writes markers into
// JBClient.OperatorRight and rows into KHOPChange. The helpers follow that order, since tick ends
// on the second page, where target picks up. Results are read by SQL and through the rights
// filter, so a marker counts only if it really lets an operator see the client.
class ShareTest : public CrmTest {
protected:
    void SetUp() override
    {
        CrmTest::SetUp();
        // Deleted first, so the insert works whether or not user 005 is there already. With
        // StopFlag and SystemFlag at 0 he is offered as a target.
        exec("delete from JBUser where UserNo='005'");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
             " ('005','zhao','赵六','',0,0)");
    }
    template <class W> W *openWindow()
    {
        auto *w = new W(host.get());
        w->Show();
        return w;
    }
    // Ticks the clients of these codes in the grid's tick column and goes to
    // page 2.
    static void tick(TfrmShareClient &w, const QStringList &codes)
    {
        qdb::DataSet &ds = *w.dtsClient;
        // The tick goes through the grid's model as a click on the check box would, so the flags
        // and the checked state of the cell are tested along with the dataset.
        QAbstractItemModel *model = w.dbgClient->model();
        for (const QString &c : codes) {
            ASSERT_TRUE(ds.locate(QStringLiteral("ClientCode"), c)) << c.toStdString();
            // recNo counts from 0 and serves directly as the grid row; the locate before it makes
            // the wanted client current.
            const QModelIndex cell = model->index(ds.recNo(), w.dbgClient->columnByField(QStringLiteral("SelectFlag")));
            ASSERT_TRUE(model->flags(cell) & Qt::ItemIsUserCheckable);
            ASSERT_TRUE(model->setData(cell, Qt::Checked, Qt::CheckStateRole));
            EXPECT_EQ(model->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        }
        w.NextPage();
    }
    static void target(TfrmShareClient &w, const QString &userNo)
    {
        ASSERT_TRUE(w.dtsOperator->locate(QStringLiteral("UserNo"), userNo));
        // With the second argument false only the located operator moves. With true, the whole
        // list goes over.
        w.MoveTarget(true, false);
    }
    static int visibleTo(const QString &userNo, const QString &userCode)
    {
        // Counts through the filter built from the share rights, so the check covers how markers
        // are read and not only how they are written.
        return scalar(QStringLiteral("select count(*) from JBClient where ") +
                      ProAndFunc::ClientShareFilter(userNo, userCode, false))
            .toInt();
    }
    static QStringList history()
    {
        // Ordered by the row's number. A row reads like "K1 张三>王五 转移": client, giver, taker, kind.
        return column("select ClientNo||' '||OldOpName||'>'||NewOpName||' '||ChangeType from KHOPChange"
                      " order by KHOPChangeNo");
    }
};

} // namespace

TEST_F(ShareTest, SharingTwoClientsWithThreeOperatorsWritesSixMarkersAndSixRows)
{
    auto *w = openWindow<TfrmShareClient>();
    EXPECT_FALSE(w->grpOperator->isVisible());
    EXPECT_EQ(w->dtsClient->recordCount(), 2);
    // Two clients ticked here and three operators moved below make 2 * 3 = 6 markers and 6 history
    // rows.
    w->SelectAll(true);
    w->NextPage();
    EXPECT_EQ(w->suiPageControl1->currentIndex(), 1);
    EXPECT_EQ(w->suiMoveReason->toPlainText(), QStringLiteral("操作员：系统管理员  共享客户"));
    EXPECT_EQ(w->dtsOperator->recordCount(), 3) << "active operators who are not administrators";
    w->MoveTarget(true, true);
    EXPECT_TRUE(w->dtsOperator->isEmpty());
    EXPECT_EQ(w->dtsTarget->recordCount(), 3);
    EXPECT_TRUE(w->Finish());
    EXPECT_EQ(messages.last(), QStringLiteral("共享完毕"));
    for (const char *client : {"K1", "K2"}) {
        // A marker is the user number between two letters P, as in P002P. Counting exactly one of
        // each also catches a marker written twice.
        const QString right = scalar("select OperatorRight from JBClient where ClientNo=?", {QLatin1String(client)})
                                  .toString();
        for (const char *mark : {"P002P", "P004P", "P005P"})
            EXPECT_EQ(right.count(QLatin1String(mark)), 1) << client << " " << mark;
    }
    // Six distinct numbers from 10010001 to 10010006 leave no gap: the last minus the first, plus
    // one, is 6.
    const qdb::Result r = db().query(QStringLiteral(
        "select count(*), count(distinct KHOPChangeNo), min(KHOPChangeNo), max(KHOPChangeNo), count(distinct ChangeDate)"
        " from KHOPChange where ChangeType='共享' and OldOpName='系统管理员' and Reasons like '操作员：%'"));
    EXPECT_EQ(r.value(0, 0).toInt(), 6);
    EXPECT_EQ(r.value(0, 1).toInt(), 6);
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("10010001"));
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("10010006"));
    // the clients were everybody's; now only the marked operators see them
    EXPECT_EQ(visibleTo(QStringLiteral("004"), QStringLiteral("wang")), 2);
    // An operator without a marker sees neither client, so sharing has narrowed the view as well
    // as granted it.
    EXPECT_EQ(visibleTo(QStringLiteral("009"), QStringLiteral("nobody")), 0);
}

TEST_F(ShareTest, HandOverPassesTheClientFromTheGiverToTheTarget)
{
    // Both clients start with the giver's marker, so K2 can show that a client not ticked stays
    // with him.
    exec("update JBClient set OperatorRight='P002P'");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    auto *w = openWindow<TfrmMoveClient>();
    EXPECT_FALSE(w->grpOperator->isVisible());
    tick(*w, {QStringLiteral("0001")});
    target(*w, QStringLiteral("004"));
    EXPECT_TRUE(w->Finish());
    // The question comes before the closing message, and Finish goes on only after a yes.
    EXPECT_EQ(messages.mid(messages.size() - 2),
              (QStringList{QStringLiteral("确实要转移客户资料？"), QStringLiteral("转移资料完毕")}));
    // The whole field is compared: the target's marker must have replaced the giver's, not joined
    // it.
    EXPECT_EQ(scalar("select OperatorRight from JBClient where ClientNo='K1'").toString(), QStringLiteral("P004P"));
    EXPECT_EQ(history(), QStringList{QStringLiteral("K1 张三>王五 转移")});
    EXPECT_EQ(visibleTo(QStringLiteral("002"), QStringLiteral("zhang")), 1) << "only K2 is left to the giver";
}

TEST_F(ShareTest, AnAdministratorHandsOverForTheOperatorChosenAndStaysHimself)
{
    // K2 belongs to 王五 alone, so the result shows whose marker is taken away when an administrator
    // does the work.
    exec("update JBClient set OperatorRight='P004P' where ClientNo='K2'");
    auto *w = openWindow<TfrmMoveClient>();
    ASSERT_TRUE(w->grpOperator->isVisible());
    // findText gives -1 for a name that is not listed; the administrator himself must be such a
    // name.
    const int wang = w->dbCmbOperator->findText(QStringLiteral("王五"));
    ASSERT_GE(wang, 0);
    EXPECT_EQ(w->dbCmbOperator->findText(QStringLiteral("系统管理员")), -1);
    w->dbCmbOperator->setCurrentIndex(wang);
    tick(*w, {QStringLiteral("0002")});
    target(*w, QStringLiteral("002"));
    EXPECT_TRUE(w->Finish());
    EXPECT_EQ(scalar("select OperatorRight from JBClient where ClientNo='K2'").toString(), QStringLiteral("P002P"));
    // The giver in the history is the operator chosen in the box, not the administrator who
    // pressed the button.
    EXPECT_EQ(history(), QStringList{QStringLiteral("K2 王五>张三 转移")});
    // The login values must read as before once Finish is done, or later work would run under the
    // giver's name.
    EXPECT_EQ(ProAndFunc::UserNo, QStringLiteral("001"));
    EXPECT_EQ(ProAndFunc::UserName, QStringLiteral("系统管理员"));
}

TEST_F(ShareTest, NothingIsWrittenWithoutAClientOrATarget)
{
    for (bool handOver : {false, true}) {
        SCOPED_TRACE(handOver ? "hand-over" : "sharing");
        messages.clear();
        // The hand-over window is used through a TfrmShareClient pointer, so both rounds run the
        // same steps and differ only in the texts expected.
        TfrmShareClient *w = handOver ? openWindow<TfrmMoveClient>() : openWindow<TfrmShareClient>();
        w->NextPage();
        EXPECT_EQ(messages, QStringList{QStringLiteral("请选择客户")});
        EXPECT_EQ(w->suiPageControl1->currentIndex(), 0);
        // A client is now ticked but no target moved, so Finish has to stop at its second
        // condition.
        tick(*w, {QStringLiteral("0001")});
        EXPECT_FALSE(w->Finish());
        EXPECT_EQ(messages.last(), handOver ? QStringLiteral("请选择需转移的目的操作员")
                                            : QStringLiteral("请选择需共享的目的操作员"));
        w->Close();
    }
    // Checked after both rounds, so neither window may have written a row or a marker.
    EXPECT_EQ(scalar("select count(*) from KHOPChange").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from JBClient where OperatorRight is not null").toInt(), 0);
}

TEST_F(ShareTest, AFailureAfterTheFirstClientKeepsNoMarkerAndNoRow)
{
    // K1 passes and K2 is refused, which puts the failure in the middle of the work. Returning new
    // matters: a before trigger that returns null would silently skip K1's update.
    exec("create or replace function test_refuse() returns trigger language plpgsql as"
         " $$ begin if new.ClientNo = 'K2' then raise exception 'K2 locked'; end if; return new; end $$");
    exec("create trigger test_refuse before update on JBClient for each row execute function test_refuse()");
    auto *w = openWindow<TfrmShareClient>();
    tick(*w, {QStringLiteral("0001"), QStringLiteral("0002")});
    target(*w, QStringLiteral("004"));
    EXPECT_FALSE(w->Finish());
    // Dropped before the first ASSERT, which would otherwise leave the test with the trigger still
    // on JBClient.
    exec("drop trigger test_refuse on JBClient");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("共享失败！原因："))) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("K2 locked")));
    EXPECT_EQ(w->suiPageControl1->currentIndex(), 1);
    // K1's marker must be undone together with the refused one of K2.
    EXPECT_EQ(scalar("select count(*) from JBClient where OperatorRight is not null").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from KHOPChange").toInt(), 0);
    // the operator tries again and succeeds
    EXPECT_TRUE(w->Finish());
    // Two clients times one operator. Nothing was ticked or moved again, so the window kept its
    // choices through the failure.
    EXPECT_EQ(scalar("select count(*) from KHOPChange").toInt(), 2);
}

TEST_F(ShareTest, TypedQueryTextsMatchThemselves)
{
    // Each code holds one character with a meaning in SQL or LIKE, and AX1 is the plain one. Taken
    // as wildcards, % and _ would find AX1 and the rest as well.
    exec("insert into JBClient (ClientNo, ClientCode, ClientName) values ('Q1','A''1','单引号'), ('Q2','A%1','百分号'),"
         " ('Q3','A_1','下划线'), ('Q4','AX1','字母'), ('Q5','A;1','分号')");
    auto *w = openWindow<TfrmShareClient>();
    // One query: the object name of the box, the text typed into it and the client codes it must
    // find.
    struct Case {
        const char *box, *text;
        QStringList found;
    };
    const Case cases[] = {
        {"suiEdtClientCode", "'", {QStringLiteral("A'1")}},
        {"suiEdtClientCode", "%", {QStringLiteral("A%1")}},
        {"suiEdtClientCode", "_", {QStringLiteral("A_1")}},
        {"suiEdtClientCode", ";", {QStringLiteral("A;1")}},
        {"suiEdtClientCode", "A", {QStringLiteral("A%1"), QStringLiteral("A'1"), QStringLiteral("A;1"),
                                   QStringLiteral("AX1"), QStringLiteral("A_1")}},
        {"suiEdtClientNAme", "'); delete from JBClient; --", {}},
        {"suiEdtClientNAme", "号", {QStringLiteral("A%1"), QStringLiteral("A'1"), QStringLiteral("A;1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.text);
        // Both boxes are emptied, or the text of the case before would narrow the next query.
        w->suiEdtClientCode->clear();
        w->suiEdtClientNAme->clear();
        w->findChild<QLineEdit *>(QLatin1String(c.box))->setText(QString::fromUtf8(c.text));
        messages.clear();
        w->Query();
        // No message may come up, not even for a text that finds nothing.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        QStringList found;
        for (int r = 0; r < w->dtsClient->recordCount(); ++r)
            found << w->dtsClient->valueAt(r, w->dtsClient->fieldIndex(QStringLiteral("ClientCode"))).toString();
        // Both lists are sorted the same way, so the grid's own order plays no part.
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    // The two clients of the fixture and the five inserted here; the typed delete statement was
    // only searched for.
    EXPECT_EQ(scalar("select count(*) from JBClient").toInt(), 7);
}
