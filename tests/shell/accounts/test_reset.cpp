// The system reset.
#include "AccountsFixture.h"

#include "platform/sqlite/LocalDb.h"
#include "shell/accounts/Clearing.h"
#include "shell/accounts/Reset.h"
#include "ui_TfrmSysTemReset.h"

using namespace attest;

namespace {

// Both helpers read through the program's main connection at the time of the call, so within the
// loop below they look at the set opened last.
int count(const QString &sql) { return DMFM.PADOConnetion1.scalar(sql).toInt(); }

// One string per row. The queries join their columns in SQL, so an expected row can be written as
// one short text such as "S1G1:60".
QStringList column(const QString &sql) { return rowsOf(DMFM.PADOConnetion1, sql); }

void addOperatorWithRights()
{
    // An operator besides the system one, with a single right. The right shows whether a reset
    // that drops operators drops their grants too, and one that keeps them leaves the grants
    // alone.
    DMFM.PADOConnetion1.execute(QStringLiteral(
        "insert into JBUser(UserNo,UserCode,UserName,Password,SystemFlag) values ('101','zs','张三','',0);"
        "insert into XTOPRight(UserNo,ModuleId,RightTypeNo) values ('101',200201,1)"));
}

} // namespace

// The three ways to start again, as a table of what stays.
TEST_F(AccountsTest, ResetKeepsWhatWasChosen)
{
    struct Case {
        const char *name;
        admin::ResetOptions options;
    };
    // The three flags are keepBase, keepFirst and keepUser, in that order: {true, true, false}
    // keeps base data and opening figures but not the operators. The expectations below are worked
    // out from the flags, so a new row needs no checks of its own unless it brings a new rule.
    const Case cases[] = {
        {"nothing kept", {false, false, false}},
        {"base data without operators", {true, false, false}},
        {"base data and opening", {true, true, false}},
        {"operators only", {false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A reset destroys what it works on, so each case gets a newly made set, filled in the
        // same way.
        const QString db = makeSet(QStringLiteral("reset"));
        extra << db;
        // Number 2 is used again in each round, so the registry row of the round before goes
        // first. In the first round this normally has nothing to delete.
        DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo where AccountNo=2"));
        registerSet(2, QStringLiteral("重建帐套"), db);
        openSet(db, 2, QStringLiteral("重建帐套"));
        addBooks(conn());
        addOperatorWithRights();
        // Two marks on the set. The sign 7777 tells a kept organisation from a renewed one, and
        // the emptied status table shows whether a reset without base data brings the shipped rows
        // back.
        conn().execute(QStringLiteral("update JBOrgan set OrganCode='7777'; delete from KHBStatus"));
        // The empty second argument leaves the progress callbacks unset, so the reset has to run
        // without anyone to report to.
        admin::ResetAccountSet(c.options, {});

        // documents and running figures go in every case
        EXPECT_EQ(count(QStringLiteral("select count(*) from CKJHCheck")) + count(QStringLiteral("select count(*) from "
                                                                                                "CKXSCheckDetail")),
                  0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from XTUserLog")), 0);
        // The system operator stays in all four cases; zs stays with keepUser, and so does his one
        // right, checked next.
        EXPECT_EQ(column(QStringLiteral("select UserCode from JBUser order by 1")),
                  c.options.keepUser ? (QStringList{QStringLiteral("system"), QStringLiteral("zs")})
                                     : QStringList{QStringLiteral("system")});
        EXPECT_EQ(count(QStringLiteral("select count(*) from XTOPRight")), c.options.keepUser ? 1 : 0);
        if (!c.options.keepBase) {
            // Counts cannot be negative, so a sum of 0 means that goods, stores and opening bills
            // are each empty.
            EXPECT_EQ(count(QStringLiteral("select count(*) from JBGoods")) +
                          count(QStringLiteral("select count(*) from JBStore")) +
                          count(QStringLiteral("select count(*) from CKInitStore")),
                      0);
            // Accounts are not simply emptied: two remain with a zero balance. Number, name and
            // amount are joined, and trim_scale() drops trailing zeros, so 001, 现金 and 0.00 read
            // "001现金0".
            EXPECT_EQ(column(QStringLiteral("select AccSubjectNo||AccSubjectName||trim_scale(Amount) from JBAccountDetail order by 1")),
                      (QStringList{QStringLiteral("001现金0"), QStringLiteral("002工商银行0")}));
            EXPECT_EQ(column(QStringLiteral("select TypeName from JBExpenseType order by TypeNo")),
                      (QStringList{QStringLiteral("收入类"), QStringLiteral("支出类")}));
            // the code tables as shipped, the deleted statuses back
            qlocal::LocalDb shipped;
            // The expected row counts come from the file of default rows itself, so a change of
            // the shipped data needs no change here. It is opened read-only, so the test cannot
            // alter it.
            shipped.open(admin::DefaultRowsFile(), qlocal::LocalDb::ReadOnly);
            for (const QString &t : admin::CodeTables())
                EXPECT_EQ(count(QStringLiteral("select count(*) from ") + t),
                          int(shipped.query(QStringLiteral("select * from ") + t).rows.size()))
                    << t.toStdString();
            // The loop compares numbers of rows and would also be content with 0 on both sides;
            // this makes sure that the table emptied above really has rows again.
            EXPECT_GT(count(QStringLiteral("select count(*) from KHBStatus")), 0);
            // a new organisation sign, in the set and then the registry
            EXPECT_EQ(column(QStringLiteral("select OrganCode from JBOrgan")), QStringList{QStringLiteral("1111")});
            // The registry is a different database with its own copy of the sign. Both must read
            // 1111, or the set and its registration would no longer agree.
            EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select OrgDptNo from AccountInfo where AccountNo=2")).toString(),
                      QStringLiteral("1111"));
            // What follows is about base data that were kept.
            continue;
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from JBGoods")), 3);
        EXPECT_EQ(column(QStringLiteral("select OrganCode from JBOrgan")), QStringList{QStringLiteral("7777")});
        // The client himself stays, but his advance and his sales count are running figures and go
        // back to 0. The one-element list also says that there is a single client.
        EXPECT_EQ(column(QStringLiteral("select trim_scale(AdvanceAmount)||'/'||SaleCount from JBClient")),
                  QStringList{QStringLiteral("0/0")});
        // The bill kinds must have lost their last number and date, so numbering starts afresh
        // along with the emptied documents.
        EXPECT_EQ(column(QStringLiteral("select count(*) from JBBill where OrderNo is not null or BillDate is not null")),
                  QStringList{QStringLiteral("0")});
        if (c.options.keepFirst) {
            // balances back to their openings; stock and cost from the audited opening bill only
            EXPECT_EQ(column(QStringLiteral("select trim_scale(NeedRecive)::text from JBClient")), QStringList{QStringLiteral("100")});
            EXPECT_EQ(column(QStringLiteral("select trim_scale(NowAmount)::text from JBBank")), QStringList{QStringLiteral("300")});
            // Stock is rebuilt and not merely left as it was: the documents that moved it are
            // gone, so the quantities must be those of the opening alone, 60 of G1 and 5 of G2 in
            // store S1.
            EXPECT_EQ(column(QStringLiteral("select StoreNo||GoodsNo||':'||trim_scale(Quantity) from CKCurrStore order by 1")),
                      (QStringList{QStringLiteral("S1G1:60"), QStringLiteral("S1G2:5")}));
            // Cost follows the same source: 2 for G1 and 18 for G2. G3 has no opening stock, and
            // its cost ends at 0.
            EXPECT_EQ(column(QStringLiteral("select GoodsNo||':'||trim_scale(CostPrice) from JBGoods order by 1")),
                      (QStringList{QStringLiteral("G1:2"), QStringLiteral("G2:18"), QStringLiteral("G3:0")}));
            // Both opening bills are kept as documents, although stock and cost above are taken
            // from the audited one.
            EXPECT_EQ(count(QStringLiteral("select count(*) from CKInitStore")), 2);
        } else {
            // Without the opening, the client's opening balance PreAmount goes to 0 too, not just
            // the balance he owes now; stock and the opening lines are empty as well.
            EXPECT_EQ(column(QStringLiteral("select trim_scale(PreAmount)||'/'||trim_scale(NeedRecive) from JBClient")),
                      QStringList{QStringLiteral("0/0")});
            EXPECT_EQ(count(QStringLiteral("select count(*) from CKCurrStore")) +
                          count(QStringLiteral("select count(*) from CKInitStoreDetail")),
                      0);
        }
    }
}

// A non-administrator, a "No", and a failure midway change nothing; the
// option boxes are coupled.
TEST_F(AccountsTest, ResetRefusalsAndFailuresChangeNothing)
{
    addBooks(conn());
    addOperatorWithRights();
    TfrmSysTemReset dlg;
    dlg.Show();
    const auto before = tableFingerprints(conn()); // the dialog's opening logged
    // click() works the box as a user would, so the coupling runs: keeping base data enables the
    // opening box and ticks it.
    dlg.ui()->chkKeepBase->click();
    EXPECT_TRUE(dlg.ui()->chkKeepFirst->isEnabled() && dlg.ui()->chkKeepFirst->isChecked());
    dlg.ui()->chkKeepFirst->click();
    dlg.ui()->chkKeepUser->click(); // ticks the opening again while base data are kept
    EXPECT_TRUE(dlg.ui()->chkKeepFirst->isChecked());
    // Base data stay unticked from here on. The run further down therefore clears the base tables
    // too, and so reaches JBBrand, where the trigger waits.
    dlg.ui()->chkKeepBase->click();
    EXPECT_FALSE(dlg.ui()->chkKeepFirst->isEnabled() || dlg.ui()->chkKeepFirst->isChecked());

    ProAndFunc::UserCode = QStringLiteral("zs");
    {
        Boxes boxes;
        dlg.btStartClick();
        // The refusal is the one box shown: a non-administrator is turned away before the question
        // is put.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("只有系统管理员才拥有此功能！")});
    }
    ProAndFunc::UserCode = QStringLiteral("system");
    {
        Boxes boxes;
        boxes.enter = true; // the question defaults to No
        dlg.btStartClick();
        // Nothing follows the question, neither a success nor a failure message, so the "No" ended
        // it there.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?")});
    }
    // a table that refuses to be emptied, late in the clearing
    conn().execute(QStringLiteral(
        "create function refuse() returns trigger language plpgsql as $$ begin raise exception '不能删除品牌'; end $$;"
        "insert into JBBrand(BrandNo, BrandCode, BrandName) values ('B1','01','品牌');"
        "create trigger refuse before delete on JBBrand for each row execute function refuse()"));
    // A second reference, because the brand row just inserted already makes the set differ from
    // the first one.
    const auto withTrigger = tableFingerprints(conn());
    {
        Boxes boxes;
        // while the job runs the event loop turns: nothing of the dialog may be pressed
        int running = 0, pressable = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The timer may also fire while a message box is open, before or after the job. Those
            // ticks are left out; the visible progress bar marks the time the job runs.
            if (!dlg.ui()->pgbBackup->isVisible())
                return;
            ++running;
            for (QWidget *w : {static_cast<QWidget *>(dlg.ui()->btStart), static_cast<QWidget *>(dlg.ui()->btCancel),
                               static_cast<QWidget *>(dlg.ui()->chkKeepBase)})
                pressable += w->isEnabled();
        });
        probe.start(1);
        dlg.btStartClick();
        // The last box, since the question comes before it. The reason is the text raised by the
        // trigger, passed on to the user.
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("系统重建失败！原因：不能删除品牌"));
        // Without this the next check could pass for lack of a single look at the controls during
        // the job.
        EXPECT_GT(running, 0);
        EXPECT_EQ(pressable, 0);
    }
    // A failed run must give the dialog back, or it could be neither tried again nor cancelled.
    EXPECT_TRUE(dlg.ui()->btStart->isEnabled() && dlg.ui()->btCancel->isEnabled() && dlg.ui()->chkKeepBase->isEnabled());
    // JBBrand is reached late, after other tables were emptied, so their rows must have come back
    // with the failure.
    EXPECT_EQ(changedTables(tableFingerprints(conn()), withTrigger), QStringList());
    // The order matters: the trigger would refuse the delete, and the function cannot be dropped
    // while the trigger uses it. With all three gone the set must match the first fingerprints
    // again, which covers the refusal and the "No" as well.
    conn().execute(QStringLiteral("drop trigger refuse on JBBrand; drop function refuse(); delete from JBBrand"));
    EXPECT_EQ(changedTables(tableFingerprints(conn()), before), QStringList());
}
