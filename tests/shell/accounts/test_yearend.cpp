// The year-end carry-forward and account data processing.
#include "AccountsFixture.h"

#include "shell/accounts/CreateAccount.h"
#include "shell/accounts/YearEnd.h"
#include "ui_TfrmCreateAccount.h"
#include "shell/framework/BillNo.h"
#include "shell/startup/Startup.h"
#include "shell/core/ProgramDir.h"
#include "ui_TfrmSelectDateNDisc.h"
#include "tests/documents/framework/StockValues.h"

#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

using namespace attest;

namespace {

// The names the creation dialog takes for the new set.
admin::NewSetMaker maker(const QString &db, int *calls = nullptr)
{
    return [db, calls](QWidget *) {
        if (calls)
            ++*calls;
        EXPECT_EQ(ProAndFunc::AutoRunFlag, 2);
        return admin::NewSet{QStringLiteral("新年度") + db.right(4), db};
    };
}

QStringList rows(qdb::Connection &c, const QString &sql) { return rowsOf(c, sql); }

// The old set's state that a carry-forward may change: nothing.
QMap<QString, QString> oldState(qdb::Connection &c) { return tableFingerprints(c); }

int registered(const QString &db)
{
    return DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo where DBName=?"), {db}).toInt();
}

// What the in/out summary of the set says each goods closes at, over all the
// set's dates.
QStringList closing(qdb::Connection &c)
{
    QStringList out;
    for (const auto &[goods, row] : stockvalues::inOut(c, QDate(2000, 1, 1), QDate(2100, 1, 1)))
        out << goods + QLatin1Char(':') + row.endQty.toString() + QLatin1Char('/') + row.endAmount.toString();
    return out;
}

// The files and work databases a run of either job may leave.
QStringList leftovers(const QString &db)
{
    QStringList out;
    for (const QString &f : QStringList{admin::CarryArchive(), admin::CarryArchive() + QStringLiteral(".part"),
                                        admin::CarryJournal()})
        if (QFile::exists(f))
            out << QFileInfo(f).fileName();
    for (const QString &w : RestoreWorkDatabases(db))
        if (sutest::databaseExists(w))
            out << QStringLiteral("work database");
    return out;
}

// The set processed into db for [begin, end] through the function the
// button calls (the period typed in its dialog) and the new set opened on p:
// the bills it keeps besides its opening stock.
QStringList processedInto(qdb::Connection &p, const QString &set, const QString &db, const QDate &begin,
                          const QDate &end)
{
    FormServices::SetModalRunner([&](TfrmRoot &form) {
        if (auto *d = qobject_cast<TfrmSelectDateNDisc *>(&form)) {
            d->ui()->DateTimePicker1->setDate(begin);
            d->ui()->DateTimePicker2->setDate(end);
            d->Button1Click();
        }
        return 1;
    });
    {
        Boxes boxes;
        if (!admin::ProcessAccountData(nullptr, set, false, maker(db)))
            return boxes.texts();
    }
    p.open(sutest::paramsFor(db));
    return rows(p, QStringLiteral("select OrderNo from V_JXCAllOrder where OrderType<>'期初库存录入单' order by 1"));
}

} // namespace

// Stores with and without stock, negative stock, balances, an operator with
// rights: the new set opens the year with them and without the documents;
// the old set stays as it was, and the new one is registered with its options.
TEST_F(AccountsTest, CarryForward)
{
    addBooks(conn());
    conn().execute(QStringLiteral(
        "insert into JBUser (UserNo, UserCode, UserName, SystemFlag) values ('002','li','李会计',0);"
        "insert into XTOPRight (UserNo, ModuleId, RightTypeNo) values ('002',1001,1), ('002',1002,1), ('002',1002,2)"));
    DMFM.MSDB.execute(QStringLiteral("update AccountInfo set StorageCountType=1, GetBillType=1, OrderNoLength=3"));
    const auto before = oldState(conn());
    const QString db = willMake(QStringLiteral("y2"));
    {
        Boxes boxes;
        ASSERT_TRUE(admin::CarryForward(nullptr, maker(db), {})) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("结转完毕!"));
    }
    EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
    EXPECT_EQ(leftovers(db), QStringList());
    EXPECT_EQ(rows(DMFM.MSDB, QStringLiteral("select AccountName||':'||StorageCountType||':'||GetBillType||':'||"
                                             "OrderNoLength||':'||coalesce(HideFlag,0) from AccountInfo where DBName='")
                                  + db + QLatin1Char('\'')),
              QStringList{QStringLiteral("新年度") + db.right(4) + QStringLiteral(":1:1:3:0")});

    qdb::Connection y;
    open(y, db);
    // one audited bill per store with stock, lines at cost price
    EXPECT_EQ(rows(y, QStringLiteral("select h.StoreNo||':'||h.CheckFlag||':'||d.GoodsNo||':'||trim_scale(d.Quantity)||':'||trim_scale(d.CKPrice)"
                                     "||':'||trim_scale(d.CKAmount) from CKInitStore h join CKInitStoreDetail d using (OrderNo) "
                                     "order by h.StoreNo, d.SerialNo")),
              (QStringList{QStringLiteral("S1:1:G1:100:2.5:250"), QStringLiteral("S1:1:G2:10:20:200"),
                           QStringLiteral("S2:1:G1:40:2.5:100"), QStringLiteral("S2:1:G3:-3:7.25:-21.75")}));
    // the stock as it was, negative stock included, from the opening bills
    EXPECT_EQ(rows(y, QStringLiteral("select StoreNo||GoodsNo||':'||trim_scale(Quantity)||':'||trim_scale(CostPrice) from CKCurrStore "
                                     "where Quantity<>0 order by 1")),
              (QStringList{QStringLiteral("S1G1:100:2.5"), QStringLiteral("S1G2:10:20"), QStringLiteral("S2G1:40:2.5"),
                           QStringLiteral("S2G3:-3:7.25")}));
    // balances become openings; prepayments stay; statistics start again
    EXPECT_EQ(rows(y, QStringLiteral("select trim_scale(PreAmount)||'/'||trim_scale(NeedRecive)||'/'||trim_scale(AdvanceAmount)||'/'||SaleCount from JBClient")),
              QStringList{QStringLiteral("1184.56/1234.56/50/0")});
    EXPECT_EQ(rows(y, QStringLiteral("select trim_scale(PreAmount)||'/'||trim_scale(NeedPay)||'/'||trim_scale(AdvanceAmount) from JBSupplier")),
              QStringList{QStringLiteral("784.01/789.01/5")});
    EXPECT_EQ(rows(y, QStringLiteral("select trim_scale(BeginAmount)||'/'||trim_scale(Amount) from JBAccountDetail where AccSubjectNo='001'")),
              QStringList{QStringLiteral("2345.67/2345.67")});
    EXPECT_EQ(rows(y, QStringLiteral("select trim_scale(BeginAmount)||'/'||trim_scale(NowAmount) from JBBank")),
              QStringList{QStringLiteral("456.78/456.78")});
    // documents and log stay behind; the new set's own opening bills are not "generated"
    for (const char *t : {"CKJHCheck", "CKXSCheckDetail", "XTUserLog", "AA"})
        EXPECT_EQ(y.scalar(QStringLiteral("select count(*) from ") + QLatin1String(t)).toInt(), 0) << t;
    EXPECT_EQ(y.scalar(QStringLiteral("select count(*) from JBGoods")).toInt(), 3);
    // the operators come with their rights
    EXPECT_EQ(rows(y, QStringLiteral("select UserNo||':'||ModuleId||':'||RightTypeNo from XTOPRight order by 1")),
              (QStringList{QStringLiteral("002:1001:1"), QStringLiteral("002:1002:1"), QStringLiteral("002:1002:2")}));
    EXPECT_EQ(rows(y, QStringLiteral("select UserNo from JBUser order by 1")),
              (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
}

// The opening bills take their numbers from the new set's counters, started
// again: the next number drawn in the new set follows them, in either style.
TEST_F(AccountsTest, TheCarriedSetNumbersAfterItsOpeningBills)
{
    addBooks(conn());
    conn().execute(QStringLiteral("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values "
                                  "('S3','G1',1,2.5,2.5)")); // a third store with stock: three bills
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString sign = ProAndFunc::OrgDptNo;
    struct Style {
        int getBillType;
        const char *suffix;
        QStringList openings;
        QString next;
    };
    const Style styles[] = {
        {0, "yd", {"QC" + today + "-0001", "QC" + today + "-0002", "QC" + today + "-0003"}, "QC" + today + "-0004"},
        {1, "ys", {sign + "QC001", sign + "QC002", sign + "QC003"}, sign + "QC004"},
    };
    // the old set has drawn numbers of its own
    for (int i = 0; i < 5; ++i)
        GetBillNo(conn(), QStringLiteral("CKInitStore"), true);
    const int type = ProAndFunc::GetBillType, width = ProAndFunc::OrderNoLength;
    for (const Style &st : styles) {
        SCOPED_TRACE(st.getBillType);
        ProAndFunc::GetBillType = st.getBillType;
        ProAndFunc::OrderNoLength = 3;
        const QString db = willMake(QLatin1String(st.suffix));
        {
            Boxes boxes;
            ASSERT_TRUE(admin::CarryForward(nullptr, maker(db), {})) << boxes.texts().join('|').toStdString();
        }
        qdb::Connection y;
        open(y, db);
        EXPECT_EQ(rows(y, QStringLiteral("select OrderNo from CKInitStore order by 1")), st.openings);
        EXPECT_EQ(GetBillNo(y, QStringLiteral("CKInitStore"), true), st.next);
    }
    ProAndFunc::GetBillType = type;
    ProAndFunc::OrderNoLength = width;
}

// Before the run the operator is told which bills stay behind (unaudited
// bills, open trade and production orders; a reversed order is none) and
// may stop: then nothing is made. He is asked only once the job may run on
// this workstation.
TEST_F(AccountsTest, TheCarryForwardSaysWhatStaysBehind)
{
    addBooks(conn());
    conn().execute(QStringLiteral(R"(
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, CheckFlag) values ('JH0003','2024-07-01','S1','P1',0);
insert into XSOrder (OrderNo, OrderDate, ClientNo, CheckFlag, FinishFlag, StopFlag, HasRed) values
  ('XD0001','2024-07-01','C1',1,0,0,0), ('XD0002','2024-07-02','C1',1,0,0,0), ('XD0003','2024-07-03','C1',1,1,0,0),
  ('XD0004','2024-07-04','C1',1,0,1,0), ('XD0005','2024-07-05','C1',0,0,0,0), ('XD0006','2024-07-06','C1',1,0,0,1);
insert into SCManuOrder (OrderNo, OrderDate, GoodsNo, Quantity, InStoreQty, InAllFlag, CheckFlag) values
  ('SC0001','2024-07-06','G1',10,0,0,1), ('SC0002','2024-07-07','G1',10,4,1,1), ('SC0003','2024-07-08','G1',10,10,1,1);
)"));
    const auto saysWhat = [](const QString &question) {
        QStringList lines = question.split(QLatin1Char('\n'));
        std::sort(lines.begin() + 1, lines.end() - 1);
        return lines;
    };
    // in production, and completed with goods still to be received
    const QStringList question{QStringLiteral("以下单据留在本帐套，不会结转到新帐套："),
                               QStringLiteral("未完成的销售订单 2 张"), QStringLiteral("未完成的生产单 2 张"),
                               QStringLiteral("未审核的期初库存录入单 1 张"), QStringLiteral("未审核的采购收货入库单 1 张"),
                               QStringLiteral("未审核的销售订单 1 张"), QStringLiteral("是否继续结转？")};
    const QString db = willMake(QStringLiteral("yq"));
    int asked = 0;
    {
        // another run on this workstation: told so, and asked nothing
        QLockFile running(programFile(QStringLiteral("New.lock")));
        ASSERT_TRUE(running.tryLock(0));
        Boxes boxes;
        EXPECT_FALSE(admin::CarryForward(nullptr, maker(db, &asked), {}));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("本机正在进行帐套结转或数据处理，请稍后再试！")});
    }
    {
        Boxes boxes;
        boxes.answer(QStringLiteral("是否继续结转"), MsgResult::No);
        EXPECT_FALSE(admin::CarryForward(nullptr, maker(db, &asked), {}));
        ASSERT_EQ(boxes.texts().size(), 1);
        QStringList sorted = question;
        std::sort(sorted.begin() + 1, sorted.end() - 1);
        EXPECT_EQ(saysWhat(boxes.texts().first()), sorted);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(leftovers(db), QStringList());
    EXPECT_FALSE(sutest::databaseExists(db));
    {
        Boxes boxes;
        EXPECT_TRUE(admin::CarryForward(nullptr, maker(db, &asked), {}));
        ASSERT_EQ(boxes.texts().size(), 2);
        EXPECT_TRUE(boxes.texts().first().startsWith(question.first()));
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("结转完毕!"));
    }
    EXPECT_EQ(asked, 1);
    // nothing stays behind: no question
    qdb::Connection y;
    open(y, db);
    EXPECT_EQ(admin::BillsLeftBehindQuestion(y), QString());
}

// Front-desk receipts not yet closed leave their sales behind: the question
// names them and lets the retail day close run first, on the old set with its
// messages, then asks again; Cancel makes nothing.
TEST_F(AccountsTest, TheCarryForwardLetsTheDayCloseRunFirst)
{
    addBooks(conn());
    conn().execute(QStringLiteral("insert into QTSaleORder (OrderNo, OrderDate, StoreNo, TotalFlag) values"
                                  " ('R0','2024-06-01 10:00','S2',1), ('R1','2024-06-02 10:00','S2',0),"
                                  " ('R2','2024-06-02 11:00','S2',null)"));
    int closes = 0;
    admin::RetailDayClose = [&](qdb::Connection &c) {
        ++closes;
        EXPECT_EQ(c.database(), set);
        EXPECT_EQ(ProAndFunc::AutoRunFlag, 0);
        // what the close's delivery moves: 2 G1 out of 门市
        c.execute(QStringLiteral("update QTSaleORder set TotalFlag=1;"
                                 "update CKCurrStore set Quantity=Quantity-2, Amount=Amount-5 "
                                 "where StoreNo='S2' and GoodsNo='G1'"));
    };
    const struct Uninstall {
        ~Uninstall() { admin::RetailDayClose = nullptr; }
    } uninstall;
    const QString first = QStringLiteral("以下单据留在本帐套，不会结转到新帐套：\n"
                                         "未审核的期初库存录入单 1 张\n未日结的零售单 2 张\n"
                                         "零售单日结后，其销售才结转到新帐套。是否先进行零售日结？\n"
                                         "（是：先日结；否：不日结，继续结转；取消：不结转）");
    const QString again = QStringLiteral("以下单据留在本帐套，不会结转到新帐套：\n未审核的期初库存录入单 1 张\n是否继续结转？");
    const QString db = willMake(QStringLiteral("dc"));
    int asked = 0;
    {
        Boxes boxes;
        boxes.answer(QStringLiteral("是否先进行零售日结"), MsgResult::Cancel);
        EXPECT_FALSE(admin::CarryForward(nullptr, maker(db, &asked), {}));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(boxes.texts(), QStringList{first});
    }
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(sutest::databaseExists(db));
    {
        Boxes boxes; // Yes: closed first, then asked again
        ASSERT_TRUE(admin::CarryForward(nullptr, maker(db, &asked), {})) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts(), (QStringList{first, again, QStringLiteral("结转完毕!")}));
    }
    EXPECT_EQ(closes, 1);
    qdb::Connection y;
    open(y, db);
    EXPECT_EQ(rows(y, QStringLiteral("select trim_scale(d.Quantity) from CKInitStore h join CKInitStoreDetail d "
                                     "using (OrderNo) where h.StoreNo='S2' and d.GoodsNo='G1'")),
              QStringList{QStringLiteral("38")});
}

// A client and a supplier holding prepayments: the ledgers' balance (the
// opening balance and every audited bill since) is the same before and after
// the carried set is prepared, and the prepayments stay to be set against
// later bills.
TEST_F(AccountsTest, ACarriedPrepaymentKeepsTheLedgerBalance)
{
    conn().execute(QStringLiteral(R"(
insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, AdvanceAmount)
  values ('C1','K1','客户甲',100,1100,200);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, AdvanceAmount)
  values ('P1','G1','供应商甲',0,300,80);
insert into CKXSCheck (OrderNo, OrderDate, ClientNo, CheckFlag, Amount) values ('XS0001','2024-06-01','C1',1,1000);
insert into XSReceive (OrderNo, OrderDate, ClientNo, PayType, CheckFlag, Amount) values ('SK0001','2024-06-02','C1',2,1,200);
insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, CheckFlag, Amount) values ('JH0001','2024-03-05','P1',1,300);
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, CheckFlag, Amount) values ('FK0001','2024-03-06','P1',2,1,80);
)"));
    const auto ledgers = [&] {
        return rows(conn(), QStringLiteral(
            "select 'C1:'||trim_scale(c.PreAmount+Coalesce((select Sum(HKAmount+FYAmount-YFAmount-FKAmount-AdjustAmount)"
            " from V_RecLedger where PartyNo=c.ClientNo),0))||':'||trim_scale(c.AdvanceAmount) from JBClient c"
            " union all select 'P1:'||trim_scale(s.PreAmount+Coalesce((select Sum(HKAmount+FYAmount-YFAmount-FKAmount-"
            "AdjustAmount) from V_PayLedger where PartyNo=s.SupplierNo),0))||':'||trim_scale(s.AdvanceAmount)"
            " from JBSupplier s"));
    };
    const QStringList before{QStringLiteral("C1:900:200"), QStringLiteral("P1:220:80")};
    ASSERT_EQ(ledgers(), before); // NeedRecive - AdvanceAmount, NeedPay - AdvanceAmount
    admin::PrepareCarriedSet(conn(), QStringLiteral("系统管理员"), QDate::currentDate(), {});
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from CKXSCheck")).toInt(), 0);
    EXPECT_EQ(ledgers(), before);
}

// A step that fails leaves nothing of the new set: no database, no row, no
// file; the old set as it was; the next run ends right.
TEST_F(AccountsTest, CarryForwardFailuresAreRepeatable)
{
    addBooks(conn());
    const auto before = oldState(conn());
    const QString db = willMake(QStringLiteral("y3"));
    struct Step {
        const char *name;
        std::function<void()> inject, undo;
        const char *message;
    };
    const QString archive = admin::CarryArchive();
    const auto refuse = [](const char *when, const char *table) {
        return [=] {
            DMFM.PADOConnetion1.execute(QStringLiteral(
                "create function refuse() returns trigger language plpgsql as $$ begin raise exception '拒绝'; end $$;"
                "create trigger refuse before %1 on %2 for each row execute function refuse()")
                                            .arg(QLatin1String(when), QLatin1String(table)));
        };
    };
    const auto allow = [](const char *table) {
        return [=] {
            DMFM.PADOConnetion1.execute(
                QStringLiteral("drop trigger refuse on %1; drop function refuse()").arg(QLatin1String(table)));
        };
    };
    const Step steps[] = {
        {"the backup", [&] { QDir().mkpath(archive + QStringLiteral("/x")); },
         [&] { QDir(archive).removeRecursively(); }, "备份数据库失败!"},
        {"generating the bills", refuse("insert", "CKInitStoreDetail"), allow("CKInitStoreDetail"),
         "系统重建失败！原因：拒绝"},
        {"clearing the new set", refuse("delete", "CKJHCheck"), allow("CKJHCheck"), "系统重建失败！原因：拒绝"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.inject();
        {
            Boxes boxes;
            EXPECT_FALSE(admin::CarryForward(nullptr, maker(db), {}));
            EXPECT_EQ(boxes.texts().last(), QString::fromUtf8(s.message));
        }
        s.undo();
        EXPECT_FALSE(sutest::databaseExists(db));
        EXPECT_EQ(registered(db), 0);
        EXPECT_EQ(leftovers(db), QStringList());
        EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
    }
    // no set named in the options dialog: nothing goes on, nothing stays
    {
        Boxes boxes;
        EXPECT_FALSE(admin::CarryForward(nullptr, [](QWidget *) { return admin::NewSet{}; }, {}));
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("没有创建新帐套，结转没有进行！"));
    }
    EXPECT_EQ(leftovers(db), QStringList());
    {
        Boxes boxes;
        ASSERT_TRUE(admin::CarryForward(nullptr, maker(db), {})) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
    qdb::Connection y;
    open(y, db);
    EXPECT_EQ(y.scalar(QStringLiteral("select count(*) from CKInitStore")).toInt(), 2);
    EXPECT_EQ(y.scalar(QStringLiteral("select sum(Quantity) from CKCurrStore")).toDouble(), 147.0);
}

// A run of either job stopped at any point (the program killed): what it
// left is removed by the next start or by the next run, the registry lists
// only complete sets, and the old set never shows the carried openings.
TEST_F(AccountsTest, AStoppedRunIsClearedByTheNextStartOrRun)
{
    addBooks(conn());
    conn().execute(QStringLiteral(
        "insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, CheckFlag, Amount) values"
        " ('JH0009','2024-08-01','S1','P1',1,25);"
        "insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount) values"
        " ('JH0009',1,'G1',10,2.5,25)"));
    const auto before = oldState(conn());
    const QStringList report = closing(conn());
    ASSERT_FALSE(report.isEmpty());
    const QString db = willMake(QStringLiteral("ys"));
    extra << RestoreWorkDatabases(db);
    const admin::NewSet made{QStringLiteral("新年度_ys"), db};
    const auto backup = [&] { ASSERT_TRUE(BackupDatabase(conn(), set, admin::CarryArchive())); };
    const auto noted = [&] {
        backup();
        QFile f(admin::CarryJournal());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(db.toUtf8());
    };
    const auto restored = [&] {
        noted();
        Boxes boxes;
        ASSERT_TRUE(RestoreDatabase(admin::CarryArchive(), db, QString())) << boxes.texts().join('|').toStdString();
    };
    const auto carried = [&] {
        restored();
        qdb::Connection y;
        open(y, db);
        admin::PrepareCarriedSet(y, QStringLiteral("系统管理员"), QDate::currentDate(), {});
    };
    const auto processed = [&] {
        restored();
        qdb::Connection y;
        open(y, db);
        admin::ProcessPeriod(y, QDate(2024, 1, 1), QDate(2024, 12, 31), qdb::Decimal::fromString("0.8").value(),
                             QStringLiteral("系统"));
    };
    // the jobs whose run may stop at a point: the next run of each clears it
    enum Jobs { Carry = 1, Process = 2, Both = 3 };
    struct Point {
        const char *name;
        std::function<void()> leave;
        bool complete;
        Jobs jobs;
    };
    // the opening-stock bills of a complete set: one a store with stock
    // (carried); the period's two and one a store for what stood before it
    // (processed)
    const auto openings = [](Jobs job) { return job == Process ? 4 : 2; };
    const Point points[] = {
        {"during the backup",
         [&] {
             QFile f(admin::CarryArchive() + QStringLiteral(".part"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("PGDMP");
         },
         false, Both},
        {"after the backup", backup, false, Both},
        {"during the restore",
         [&] {
             noted();
             testdb::serverExec(QStringLiteral("create database ") + RestoreWorkDatabases(db).first() +
                                QStringLiteral(" template ") + templateDatabase());
         },
         false, Both},
        {"during the preparation", restored, false, Both},
        {"before the carry-forward's registration", carried, false, Carry},
        {"before data processing's registration", processed, false, Process},
        {"after the carry-forward's registration", [&] { carried(); admin::RegisterNewSet(made, set, false); }, true,
         Carry},
        {"after data processing's registration", [&] { processed(); admin::RegisterNewSet(made, set, true); }, true,
         Process},
    };
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.name);
        pt.leave();
        // a complete set is registered whatever follows; every other point
        // is tried with the next start and with the next run of each job
        // that may stop there (0: the start)
        std::vector<int> next{0};
        if (!pt.complete)
            for (const Jobs job : {Carry, Process})
                if (pt.jobs & job)
                    next.push_back(job);
        for (const int job : next) {
            SCOPED_TRACE(job == 0 ? "the next start" : job == Carry ? "the next carry-forward" : "the next processing");
            if (job != 0)
                pt.leave();
            EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
            EXPECT_EQ(closing(conn()), report);
            if (job == 0) {
                ASSERT_TRUE(ClearInterruptedJobs) << "the account administration clears at start";
                ClearInterruptedJobs();
            } else if (job == Carry) {
                Boxes boxes;
                EXPECT_TRUE(admin::CarryForward(nullptr, maker(db), {})) << boxes.texts().join('|').toStdString();
            } else {
                qdb::Connection p;
                EXPECT_EQ(processedInto(p, set, db, QDate(2024, 1, 1), QDate(2024, 12, 31)),
                          (QStringList{"JH0001", "JH0009", "XS0001"}));
            }
            EXPECT_EQ(leftovers(db), QStringList());
            const bool complete = pt.complete || job != 0;
            EXPECT_EQ(sutest::databaseExists(db), complete);
            EXPECT_EQ(registered(db), complete ? 1 : 0);
            EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
            EXPECT_EQ(closing(conn()), report);
            if (complete) {
                qdb::Connection y;
                open(y, db);
                EXPECT_EQ(y.scalar(QStringLiteral("select count(*) from CKInitStore")).toInt(),
                          openings(job == 0 ? pt.jobs : Jobs(job)));
                y.close();
                sutest::dropDatabase(db);
                DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo where DBName=?"), {db});
                DMFM.MSDB.execute(QStringLiteral("update AccountInfo set HideFlag=0, Statues=0"));
            }
        }
    }
}

// Workstation A's carry-forward into a name stopped during its restore;
// workstation B then makes a set of that name, and A's program starts while
// B's set is restored and not yet registered: A's start clears its own files
// and leaves B's set alone, which B completes and registers.
TEST_F(AccountsTest, AStartLeavesTheSetAnotherWorkstationIsMaking)
{
    addBooks(conn());
    const QString db = willMake(QStringLiteral("ws"));
    QTemporaryDir a; // A's program folder
    ASSERT_TRUE(a.isValid());
    for (const auto &[name, text] : {std::pair{"New.job", db.toUtf8()}, std::pair{"New.dat", QByteArray("PGDMP")}}) {
        QFile file(a.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QByteArray b = qgetenv("QUENDO_PROGRAM_DIR");
    bool started = false;
    admin::JobProgress progress;
    progress.step = [&](int) {
        if (started || !sutest::databaseExists(db))
            return;
        started = true;
        qputenv("QUENDO_PROGRAM_DIR", a.path().toLocal8Bit());
        ClearInterruptedJobs();
        qputenv("QUENDO_PROGRAM_DIR", b);
    };
    {
        Boxes boxes;
        ASSERT_TRUE(admin::CarryForward(nullptr, maker(db), progress)) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("结转完毕!"));
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(sutest::databaseExists(db));
    EXPECT_EQ(registered(db), 1);
    EXPECT_FALSE(QFile::exists(a.filePath(QStringLiteral("New.job"))));
    EXPECT_FALSE(QFile::exists(a.filePath(QStringLiteral("New.dat"))));
    EXPECT_EQ(leftovers(db), QStringList());
}

// 新建帐套 at another workstation under the name's claim, as the jobs take it
// (a set of that name made through the page, its names typed and "下一步").
void createThroughThePage(const QString &db, Boxes &boxes)
{
    TfrmCreateAccount dlg;
    dlg.setActivePage(TfrmCreateAccount::PageCreate);
    dlg.Show();
    boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
    dlg.ui()->suiedtAccountName->setText(QStringLiteral("别的帐套") + db.right(4));
    dlg.ui()->suiedtDBName->setText(db);
    dlg.ui()->suibtNext->click();
}

// Workstation A's carry-forward into a name stopped during its restore;
// workstation B then makes a set of that name through 新建帐套, and A's
// program starts while B's restore runs: B holds the name's claim, so A's
// start removes only its own files, and B's set is made and registered with
// its database.
TEST_F(AccountsTest, AStartLeavesTheSetTheCreationPageIsMaking)
{
    const QString db = willMake(QStringLiteral("wc"));
    extra << RestoreWorkDatabases(db);
    QTemporaryDir a; // A's program folder
    ASSERT_TRUE(a.isValid());
    for (const auto &[name, text] : {std::pair{"New.job", QByteArray(db.toUtf8() + "\nquendo new set of A")},
                                     std::pair{"New.dat", QByteArray("PGDMP")}}) {
        QFile file(a.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QByteArray b = qgetenv("QUENDO_PROGRAM_DIR");
    bool started = false;
    QTimer poll; // A starts while B's restore runs
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (started || !sutest::databaseExists(RestoreWorkDatabases(db).first()))
            return;
        started = true;
        qputenv("QUENDO_PROGRAM_DIR", a.path().toLocal8Bit());
        ClearInterruptedJobs();
        qputenv("QUENDO_PROGRAM_DIR", b);
    });
    poll.start(5);
    {
        Boxes boxes;
        createThroughThePage(db, boxes);
        EXPECT_TRUE(boxes.saw(QStringLiteral("创建帐套成功"))) << boxes.texts().join('|').toStdString();
    }
    poll.stop();
    EXPECT_TRUE(started);
    EXPECT_TRUE(sutest::databaseExists(db));
    EXPECT_EQ(registered(db), 1);
    EXPECT_FALSE(QFile::exists(a.filePath(QStringLiteral("New.job"))));
    EXPECT_FALSE(QFile::exists(a.filePath(QStringLiteral("New.dat"))));
    // and once it is registered, A's next start leaves it too
    EXPECT_TRUE(admin::ClearInterruptedRun());
    EXPECT_TRUE(sutest::databaseExists(db));
}

// A carry-forward into a name holds the name's claim from before its restore
// until its set is registered: 新建帐套 of that name at another workstation
// meanwhile is told so and makes nothing; a database of that name made
// meanwhile by a program that takes no claim (an earlier build) is neither
// replaced by the carried firm, nor dropped, nor registered, and the
// carry-forward says it failed.
TEST_F(AccountsTest, ACarryForwardAtItsClaimLeavesOtherSetsOfTheNameAlone)
{
    addBooks(conn());
    const QString db = willMake(QStringLiteral("wh"));
    extra << RestoreWorkDatabases(db);
    bool held = false;
    admin::JobProgress progress;
    progress.tick = [&] {
        if (held || !sutest::databaseExists(RestoreWorkDatabases(db).first()))
            return;
        held = true;
        {
            Boxes boxes;
            createThroughThePage(db, boxes);
            EXPECT_EQ(boxes.texts(), QStringList{admin::NameBeingMadeElsewhere(db)});
        }
        EXPECT_FALSE(sutest::databaseExists(db));
        EXPECT_EQ(registered(db), 0);
        testdb::serverExec(QStringLiteral("create database ") + db + QStringLiteral(" template ") + templateDatabase());
        qdb::Connection other;
        open(other, db);
        other.execute(QStringLiteral("insert into JBStore (StoreNo, StoreCode, StoreName) values ('O1', 'O1', '别处的仓库')"));
    };
    {
        Boxes boxes;
        EXPECT_FALSE(admin::CarryForward(nullptr, maker(db), progress));
        EXPECT_TRUE(boxes.saw(QStringLiteral("已经存在"))) << boxes.texts().join('|').toStdString();
    }
    EXPECT_TRUE(held);
    ASSERT_TRUE(sutest::databaseExists(db));
    qdb::Connection other;
    open(other, db);
    EXPECT_EQ(rows(other, QStringLiteral("select StoreNo from JBStore order by 1")), QStringList{"O1"});
    EXPECT_EQ(registered(db), 0);
    EXPECT_EQ(leftovers(db), QStringList());
}

// Two workstations making sets of one name: the second is told that the name
// is being made elsewhere and touches nothing of the first's.
TEST_F(AccountsTest, TheSecondWorkstationOnOneNameIsToldSo)
{
    addBooks(conn());
    const QString db = willMake(QStringLiteral("wn"));
    const admin::NewSetClaim first(db); // the first workstation, its set being restored
    ASSERT_TRUE(first.held());
    testdb::serverExec(QStringLiteral("create database ") + db + QStringLiteral(" template ") + templateDatabase());
    for (const bool carry : {true, false}) {
        SCOPED_TRACE(carry ? "the carry-forward" : "data processing");
        int asked = 0;
        Boxes boxes;
        FormServices::SetModalRunner([](TfrmRoot &form) {
            if (auto *d = qobject_cast<TfrmSelectDateNDisc *>(&form))
                d->Button1Click();
            return 1;
        });
        EXPECT_FALSE(carry ? admin::CarryForward(nullptr, maker(db, &asked), {})
                           : admin::ProcessAccountData(nullptr, set, false, maker(db, &asked)));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(boxes.texts().last(), admin::NameBeingMadeElsewhere(db));
        EXPECT_TRUE(sutest::databaseExists(db));
        EXPECT_EQ(registered(db), 0);
        EXPECT_EQ(leftovers(db), QStringList());
    }
    // one workstation at a time
    EXPECT_FALSE(admin::NewSetClaim(db.toUpper()).held());
    EXPECT_TRUE(admin::NewSetClaim(db + QStringLiteral("x")).held());
}

namespace {

// A firm's autumn, its books consistent: opening stock 100 G1 at 12 (1 Oct);
// a purchase of 50 at 12 from P1 (20 Nov) paid 400 on 3 Dec against it;
// 30 delivered to C1 for 900 (10 Dec), 500 collected against that delivery
// on 5 Jan (partly settled) and 5 returned against it on 8 Jan for 150. The
// bills show what their payments settled.
void addAutumn(qdb::Connection &c)
{
    c.execute(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','总仓');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values ('G1','001','笔',12);
insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values ('S1','G1',125,12,1500);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, AdvanceAmount)
  values ('P1','G1','供应商甲',0,200,0);
insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, AdvanceAmount) values ('C1','K1','客户甲',0,250,0);
update JBAccountDetail set BeginAmount=1000, Amount=1100 where AccSubjectNo='001';
insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag) values ('QC0001','2026-10-01','S1',1);
insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) values ('QC0001',1,'G1',100,12,1200);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, CheckFlag, Amount, PayAmount)
  values ('JH1','2026-11-20','S1','P1',1,600,400);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, CKPrice, CKAmount)
  values ('JH1',1,'G1',50,12,600,12,600);
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, RePayType, CheckFlag, Amount)
  values ('FK1','2026-12-03','P1',1,'001',1,400);
insert into JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) values ('FK1',1,'JH1',1,400,0);
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, CheckFlag, Amount, PayAmount, AdjustAmount)
  values ('XS1','2026-12-10','S1','C1',1,900,500,0);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) values ('XS1',1,'G1',30,12,360);
insert into XSReceive (OrderNo, OrderDate, ClientNo, PayType, RePayType, CheckFlag, Amount)
  values ('SK1','2027-01-05','C1',1,'001',1,500);
insert into XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) values ('SK1',1,'XS1',1,500,0);
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, InOutTypeNo, CheckFlag, Amount)
  values ('XS2','2027-01-08','S1','C1',2,1,150);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount, RelatedOrderNo)
  values ('XS2',1,'G1',5,12,60,'XS1');
)"));
}

// What a set's books say against what its documents add up to: the stock
// rows against the openings and movements per store and goods, each
// partner's card and each account against its ledger, and the lines that
// name a bill the set does not hold.
struct Agreement {
    QStringList stock, moved, cards, ledgers, dangling;
};
Agreement agreement(qdb::Connection &c)
{
    const QString ledger = QStringLiteral("HKAmount+FYAmount-YFAmount-FKAmount-AdjustAmount");
    return {
        rows(c, QStringLiteral("select StoreNo||GoodsNo||':'||trim_scale(Quantity) from CKCurrStore where Quantity<>0 order by 1")),
        rows(c, QStringLiteral("select StoreNo||GoodsNo||':'||trim_scale(sum(InQty-OutQty)) from V_CKMovement "
                               "group by StoreNo, GoodsNo having sum(InQty-OutQty)<>0 order by 1")),
        rows(c, QStringLiteral("select 'P'||SupplierNo||':'||trim_scale(coalesce(NeedPay,0)-coalesce(AdvanceAmount,0)) from JBSupplier "
                               "union all select 'C'||ClientNo||':'||trim_scale(coalesce(NeedRecive,0)-coalesce(AdvanceAmount,0)) from JBClient "
                               "union all select 'A'||AccSubjectNo||':'||trim_scale(coalesce(Amount,0)) from JBAccountDetail order by 1")),
        rows(c, QStringLiteral("select 'P'||s.SupplierNo||':'||trim_scale(coalesce(s.PreAmount,0)+coalesce((select sum(%1) "
                               "from V_PayLedger x where x.PartyNo=s.SupplierNo),0)) from JBSupplier s "
                               "union all select 'C'||k.ClientNo||':'||trim_scale(coalesce(k.PreAmount,0)+coalesce((select sum(%1) "
                               "from V_RecLedger x where x.PartyNo=k.ClientNo),0)) from JBClient k "
                               "union all select 'A'||a.AccSubjectNo||':'||trim_scale(coalesce(a.BeginAmount,0)+coalesce((select "
                               "sum(NowInAmount-NowOutAmount) from V_AccountLedger x where x.AccSubjectNo=a.AccSubjectNo),0)) "
                               "from JBAccountDetail a order by 1")
                    .arg(ledger)),
        rows(c, QStringLiteral("select r.n from (select PayOrderNo n from JHPayDetail union all select PayOrderNo from XSReceiveDetail "
                               "union all select RelatedOrderNo from CKXSCheckDetail union all select RelatedOrderNo from CKJHCheckDetail) r "
                               "where coalesce(r.n,'')<>'' and r.n not in (select OrderNo from V_JXCAllOrder)")),
    };
}

} // namespace

// Data processing keeps the period's bills and makes what stood before it
// the new set's openings, what came after it gone: the new set's books agree
// with its documents, whichever side of the period's start a bill and its
// payment fall, and a bill kept shows as settled (paid and written off) only
// what the payments kept settled.
TEST_F(AccountsTest, ProcessedSetsAgreeWithThemselves)
{
    addAutumn(conn());
    {
        const Agreement old = agreement(conn());
        ASSERT_EQ(old.stock, old.moved);
        ASSERT_EQ(old.cards, old.ledgers);
    }
    struct Period {
        const char *suffix;
        QDate begin, end;
        QStringList kept;
        QString opening, stock, supplier, client, account;
        QStringList settled;
    };
    const Period periods[] = {
        // the bill before, its payment in the period; the delivery's
        // collection after it gone
        {"p12", {2026, 12, 1}, {2026, 12, 31}, {"FK1", "XS1"}, "150", "120", "600", "0", "1000", {"XS1:0"}},
        // the payment before the start too, the delivery, its collection and return kept
        {"p1205", {2026, 12, 5}, {2027, 1, 31}, {"SK1", "XS1", "XS2"}, "150", "125", "200", "0", "600",
         {"XS1:500", "XS2:0"}},
        // a return and a collection against a delivery before the start
        {"p01", {2027, 1, 1}, {2027, 1, 31}, {"SK1", "XS2"}, "120", "125", "200", "900", "600", {"XS2:0"}},
        // the bill kept, its payment and everything later gone
        {"p11", {2026, 11, 1}, {2026, 11, 30}, {"JH1"}, "100", "150", "0", "0", "1000", {"JH1:0"}},
    };
    for (const Period &pd : periods) {
        SCOPED_TRACE(pd.suffix);
        qdb::Connection p;
        ASSERT_EQ(processedInto(p, set, willMake(QLatin1String(pd.suffix)), pd.begin, pd.end), pd.kept);
        // the opening stock at the period's start, dated the day before it
        EXPECT_EQ(rows(p, QStringLiteral("select h.StoreNo||d.GoodsNo||':'||trim_scale(d.Quantity)||':'||trim_scale(d.CKPrice)||':'||"
                                         "to_char(h.OrderDate,'YYYY-MM-DD')||':'||h.CheckFlag "
                                         "from CKInitStore h join CKInitStoreDetail d using (OrderNo)")),
                  QStringList{QStringLiteral("S1G1:%1:12:%2:1").arg(pd.opening, pd.begin.addDays(-1).toString(Qt::ISODate))});
        const Agreement a = agreement(p);
        EXPECT_EQ(a.stock, QStringList{QStringLiteral("S1G1:") + pd.stock});
        EXPECT_EQ(a.moved, a.stock);
        EXPECT_EQ(a.ledgers, a.cards);
        EXPECT_EQ(a.dangling, QStringList());
        EXPECT_EQ(rows(p, QStringLiteral("select 'P'||trim_scale(PreAmount) from JBSupplier union all "
                                         "select 'C'||trim_scale(PreAmount) from JBClient union all "
                                         "select 'A'||trim_scale(BeginAmount) from JBAccountDetail where AccSubjectNo='001'")),
                  (QStringList{"P" + pd.supplier, "C" + pd.client, "A" + pd.account}));
        EXPECT_EQ(rows(p, QStringLiteral("select OrderNo||':'||trim_scale(PayAmount+AdjustAmount) from CKJHCheck union all "
                                         "select OrderNo||':'||trim_scale(PayAmount+AdjustAmount) from CKXSCheck order by 1")),
                  pd.settled);
        // the in/out summary of the period closes at the stock rows
        EXPECT_EQ(closing(p), QStringList{QStringLiteral("G1:%1.0000/%2.00").arg(pd.stock).arg(pd.stock.toInt() * 12)});
    }
}


namespace {

// A firm's autumn whose cost moves, posted as the audits post it
// (P_UpdateCKStock: the average cost over both stores, the revaluations, the
// orders' progress). Opening stock (1 Oct): in 总仓 100 G1 at 12 and 10 G2 at
// 5, in 门市 3 G4 at 1/3 (1.00). 20 Nov: 100 G1 bought into 门市 at 15
// (13.5). 25 Nov: from 门市 5 G3 delivered out of nothing at 7 and the 3 G4
// one by one (0.33 each: 0.01 left with nothing held). A sales order (8 Dec)
// delivered from 总仓 on 10 Dec (40 G1 at 13.5, all 10 G2). A purchase order
// of 90 G1 (12 Dec) received in 总仓 40 at 18 with 10 G3 at 9 (15 Dec: G1
// 14.4, G3 9), and 50 at 20 with 5 G2 at 8 (5 Jan: G1 15.52, G2 8).
void addCostingAutumn(qdb::Connection &c)
{
    c.execute(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','总仓'), ('S2','02','门市');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values
  ('G1','001','笔',0), ('G2','002','纸',0), ('G3','003','墨',7), ('G4','004','尺',0);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P1','G1','供应商甲');
insert into JBClient (ClientNo, ClientCode, ClientName) values ('C1','K1','客户甲');
insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag) values ('QC1','2026-10-01','S1',0), ('QC2','2026-10-01','S2',0);
insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount)
  values ('QC1',1,'G1',100,12,1200), ('QC1',2,'G2',10,5,50), ('QC2',1,'G4',3,0.33333333,1);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, InOutTypeNo, CheckFlag, Amount) values
  ('JH1','2026-11-20','S2','P1',1,0,1500), ('JH3','2026-12-15','S1','P1',1,0,810), ('JH4','2027-01-05','S1','P1',1,0,1040);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, RelatedOrderNo, OrderSerialNo) values
  ('JH1',1,'G1',100,15,1500,null,null), ('JH3',1,'G1',40,18,720,'JHD1',1), ('JH3',2,'G3',10,9,90,null,null),
  ('JH4',1,'G1',50,20,1000,'JHD1',1), ('JH4',2,'G2',5,8,40,null,null);
insert into JHOrder (OrderNo, OrderDate, SupplierNo, CheckFlag) values ('JHD1','2026-12-12','P1',1);
insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) values ('JHD1',1,'G1',90);
insert into XSOrder (OrderNo, OrderDate, ClientNo, CheckFlag) values ('XSD1','2026-12-08','C1',1);
insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) values ('XSD1',1,'G1',40), ('XSD1',2,'G2',10);
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, InOutTypeNo, CheckFlag) values
  ('XS0','2026-11-25','S2','C1',1,0), ('XS1','2026-12-10','S1','C1',1,0);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) values
  ('XS0',1,'G3',5,null,null), ('XS0',2,'G4',1,null,null), ('XS0',3,'G4',1,null,null), ('XS0',4,'G4',1,null,null),
  ('XS1',1,'G1',40,'XSD1',1), ('XS1',2,'G2',10,'XSD1',2);
select P_RefuseShortfall(s.ReturnMsg, s.GoodsName, s.ReturnQty, s.ShortStore)
  from (values (1,'QC1','CKInitStore',0,1,0), (2,'QC2','CKInitStore',0,1,0), (3,'JH1','CKJHCheck',0,1,0),
               (4,'XS0','CKXSCheck',1,0,2), (5,'XS1','CKXSCheck',1,0,2), (6,'JH3','CKJHCheck',0,1,0),
               (7,'JH4','CKJHCheck',0,1,0)) b(n, no, kind, inOut, own, jx)
  cross join lateral P_UpdateCKStock(b.no, b.inOut, 0, b.own, b.jx, b.kind::citext, 0, '系统'::citext) s
 order by b.n;
)"));
}

// The orders' progress, and what the audited receipts and deliveries of the
// set received or delivered of them, by order line.
QStringList progress(qdb::Connection &c)
{
    return rows(c, QStringLiteral("select d.OrderNo||'/'||d.SerialNo||':'||trim_scale(d.InStoreQty)||':'||h.FinishFlag "
                                  "from JHOrderDetail d join JHOrder h using (OrderNo) union all "
                                  "select d.OrderNo||'/'||d.SerialNo||':'||trim_scale(d.OutStoreQty)||':'||h.FinishFlag "
                                  "from XSOrderDetail d join XSOrder h using (OrderNo) order by 1"));
}
QStringList progressOfBills(qdb::Connection &c)
{
    return rows(c, QStringLiteral(
                       "select o.n||':'||trim_scale(coalesce(sum(b.q),0))||':'||o.f from ("
                       " select OrderNo, SerialNo, OrderNo||'/'||SerialNo n, h.FinishFlag f from JHOrderDetail join JHOrder h "
                       " using (OrderNo) union all select OrderNo, SerialNo, OrderNo||'/'||SerialNo, h.FinishFlag "
                       " from XSOrderDetail join XSOrder h using (OrderNo)) o left join ("
                       " select d.RelatedOrderNo o, d.OrderSerialNo s, d.Quantity q from CKJHCheckDetail d join CKJHCheck h "
                       " using (OrderNo) where h.CheckFlag=1 union all select d.RelatedOrderNo, d.OrderSerialNo, d.Quantity "
                       " from CKXSCheckDetail d join CKXSCheck h using (OrderNo) where h.CheckFlag=1) b "
                       " on b.o=o.OrderNo and b.s=o.SerialNo group by o.n, o.f order by 1"));
}

} // namespace

// Data processing opens its period at the value the stock had then, not at
// today's cost, and closes it at the cost the period left: the new set's
// in/out summary opens each store where the old one's does for that period
// and closes at what its stock rows hold; receipts gone after the period no
// longer count as received on the orders kept; no revaluation names a bill
// gone.
TEST_F(AccountsTest, ProcessedSetsKeepTheValueOfTheirPeriod)
{
    addCostingAutumn(conn());
    ASSERT_EQ(rows(conn(), QStringLiteral("select GoodsNo||':'||trim_scale(CostPrice) from JBGoods order by 1")),
              (QStringList{"G1:15.52", "G2:8", "G3:9", "G4:0.33333333"}));
    ASSERT_EQ(progress(conn()), (QStringList{"JHD1/1:90:1", "XSD1/1:40:1", "XSD1/2:10:1"}));
    struct Period {
        const char *suffix;
        QDate begin, end;
        QStringList kept, openings, costs, stock, progress;
    };
    const Period periods[] = {
        // opened at 13.5 (today's cost 15.52), closed at 14.4; the order
        // received 40 in the period, 50 after it; negative stock opens at
        // its value; G2, sold out, keeps the cost of its delivery, not the
        // price of the later purchase; G4 opens with the cent left
        {"v12", {2026, 12, 1}, {2026, 12, 31}, {"JH3", "JHD1", "XS1", "XSD1"},
         {"S1G1:100:13.5:1350", "S1G2:10:5:50", "S2G1:100:13.5:1350", "S2G3:-5:7:-35", "S2G4:0:0:0.01"},
         {"G1:14.4", "G2:5", "G3:9", "G4:0.33333333"},
         {"S1G1:100:1440", "S1G2:0:0", "S1G3:10:90", "S2G1:100:1440", "S2G3:-5:-45", "S2G4:0:0"},
         {"JHD1/1:40:0", "XSD1/1:40:1", "XSD1/2:10:1"}},
        // the first receipt's month: opened at the opening stock's cost; G3
        // closes short at the cost it was delivered at
        {"v11", {2026, 11, 1}, {2026, 11, 30}, {"JH1", "XS0"},
         {"S1G1:100:12:1200", "S1G2:10:5:50", "S2G4:3:0.33333333:1"}, {"G1:13.5", "G2:5", "G3:7", "G4:0.33333333"},
         {"S1G1:100:1350", "S1G2:10:50", "S1G3:0:0", "S2G1:100:1350", "S2G3:-5:-35", "S2G4:0:0"}, {}},
        // opened after the delivery (G2 none left), closed at today's cost
        {"v1211", {2026, 12, 11}, {2027, 1, 31}, {"JH3", "JH4", "JHD1"},
         {"S1G1:60:13.5:810", "S2G1:100:13.5:1350", "S2G3:-5:7:-35", "S2G4:0:0:0.01"},
         {"G1:15.52", "G2:8", "G3:9", "G4:0.33333333"},
         {"S1G1:150:2328", "S1G2:5:40", "S1G3:10:90", "S2G1:100:1552", "S2G3:-5:-45", "S2G4:0:0"}, {"JHD1/1:90:1"}},
    };
    for (const Period &pd : periods) {
        SCOPED_TRACE(pd.suffix);
        qdb::Connection p;
        ASSERT_EQ(processedInto(p, set, willMake(QLatin1String(pd.suffix)), pd.begin, pd.end), pd.kept);
        EXPECT_EQ(rowsOf(p, QStringLiteral("select h.StoreNo||d.GoodsNo||':'||trim_scale(d.Quantity)||':'||trim_scale(d.CKPrice)"
                                           "||':'||trim_scale(d.CKAmount) from CKInitStore h join CKInitStoreDetail d "
                                           "using (OrderNo) where h.OrderDate=? order by 1"),
                         {QDateTime(pd.begin.addDays(-1), QTime(0, 0))}),
                  pd.openings);
        EXPECT_EQ(rows(p, QStringLiteral("select GoodsNo||':'||trim_scale(CostPrice) from JBGoods order by 1")), pd.costs);
        // every row at the goods' cost
        EXPECT_EQ(rows(p, QStringLiteral("select c.StoreNo||c.GoodsNo||':'||trim_scale(c.Quantity)||':'||trim_scale(c.Amount) "
                                         "from CKCurrStore c join JBGoods j on j.GoodsNo=c.GoodsNo "
                                         "and j.CostPrice=c.CostPrice order by 1")),
                  pd.stock);
        for (const QString &store : {QStringLiteral("总仓"), QStringLiteral("门市")}) {
            SCOPED_TRACE(store.toStdString());
            const auto before = stockvalues::inOut(conn(), pd.begin, pd.end, store);
            const auto after = stockvalues::inOut(p, pd.begin, pd.end, store);
            const auto held = stockvalues::held(p, store);
            for (const QString &goods : {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                                         QStringLiteral("G4")}) {
                SCOPED_TRACE(goods.toStdString());
                const stockvalues::InOutRow was = before.count(goods) ? before.at(goods) : stockvalues::InOutRow{};
                const stockvalues::InOutRow is = after.count(goods) ? after.at(goods) : stockvalues::InOutRow{};
                // the period reads as it did in the old set, up to the
                // cents of rounding the rows do not hold (G4's, nothing held)
                EXPECT_EQ(is.beginQty, was.beginQty);
                EXPECT_EQ(is.beginAmount, was.beginAmount);
                EXPECT_EQ(is.endQty, was.endQty);
                EXPECT_LE((is.endAmount - was.endAmount).abs(), stockvalues::roundingAllowed(conn(), goods, store));
                // and closes at the stock rows
                const auto h = held.count(goods) ? held.at(goods) : std::pair<qdb::Decimal, qdb::Decimal>{};
                EXPECT_EQ(is.endQty, h.first);
                EXPECT_EQ(is.endAmount, h.second);
            }
        }
        EXPECT_EQ(progress(p), pd.progress);
        EXPECT_EQ(progress(p), progressOfBills(p));
        EXPECT_EQ(rows(p, QStringLiteral("select r.OrderNo from CKRevalue r where r.OrderNo is not null "
                                         "and r.OrderNo not in (select OrderNo from V_JXCAllOrder)")),
                  QStringList());
    }
}

// A purchase return audited before a cost adjustment dated earlier: by date,
// the stores close the period holding values not in the proportion of their
// quantities (总仓 50 G2 worth 590.00, 门市 5 worth 60.00). The new set's rows
// hold them at the one cost, as every row is held (650.00 over 55:
// 11.81818182), and what that moves between the stores is each store's
// revaluation at the period's end, naming no bill: each store's summary
// closes at what its row holds.
TEST_F(AccountsTest, ProcessedStoresCloseAtWhatTheirRowsHold)
{
    // the opening stock and the return posted as their audits post them; the
    // adjustment to 12 written as it writes itself: every row at the new
    // cost, each row's change a revaluation of the adjustment at its date
    conn().execute(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','总仓'), ('S2','02','门市');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values ('G2','002','纸',0);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P1','G1','供应商甲');
insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag) values ('QC1','2026-10-01','S1',0), ('QC2','2026-10-01','S2',0);
insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount)
  values ('QC1',1,'G2',50,10,500), ('QC2',1,'G2',5,10,50);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, InOutTypeNo, CheckFlag, Amount)
  values ('JT1','2027-01-05','S1','P1',2,0,50);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount) values ('JT1',1,'G2',5,10,50);
select P_RefuseShortfall(s.ReturnMsg, s.GoodsName, s.ReturnQty, s.ShortStore)
  from (values (1,'QC1','CKInitStore',0,1,0), (2,'QC2','CKInitStore',0,1,0), (3,'JT1','CKJHCheck',1,1,1))
       b(n, no, kind, inOut, own, jx)
  cross join lateral P_UpdateCKStock(b.no, b.inOut, 0, b.own, b.jx, b.kind::citext, 0, '系统'::citext) s
 order by b.n;
insert into CKAdjustPc (OrderNo, OrderDate, CheckFlag, Amount) values ('TJ1','2026-12-15',1,0);
insert into CKAdjustPcDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKOPrice, CkNPrice) values ('TJ1',1,'G2',50,10,12);
insert into CKRevalue (OrderKind, OrderNo, OrderDate, StoreNo, GoodsNo, Amount)
  select 'ckadjustpc', 'TJ1', '2026-12-15', StoreNo, GoodsNo, P_Round(Quantity * 12, 2) - Amount from CKCurrStore;
update CKCurrStore set CostPrice=12, Amount=P_Round(Quantity * 12, 2);
update JBGoods set CostPrice=12;
)"));
    const QStringList stores{QStringLiteral("总仓"), QStringLiteral("门市")};
    const auto closes = [&](qdb::Connection &c, const QDate &end) {
        QStringList out;
        for (const QString &store : stores) {
            const stockvalues::InOutRow r = stockvalues::inOut(c, QDate(2026, 12, 1), end, store)[QStringLiteral("G2")];
            out << store + QLatin1Char(':') + r.endQty.toString() + QLatin1Char('/') + r.endAmount.toString();
        }
        return out;
    };
    ASSERT_EQ(closes(conn(), QDate(2026, 12, 31)), (QStringList{"总仓:50.0000/590.00", "门市:5.0000/60.00"}));
    qdb::Connection p;
    ASSERT_EQ(processedInto(p, set, willMake(QStringLiteral("sv")), QDate(2026, 12, 1), QDate(2026, 12, 31)),
              QStringList());
    ASSERT_EQ(p.scalar(QStringLiteral("select count(*) from CKAdjustPc")).toInt(), 1);
    const QStringList held{"总仓:50.0000/590.91", "门市:5.0000/59.09"};
    EXPECT_EQ(rows(p, QStringLiteral("select t.StoreName||':'||c.Quantity||'/'||c.Amount from CKCurrStore c "
                                     "join JBStore t using (StoreNo) join JBGoods j on j.GoodsNo=c.GoodsNo "
                                     "and j.CostPrice=c.CostPrice and j.CostPrice=11.81818182 order by c.StoreNo")),
              held);
    EXPECT_EQ(closes(p, QDate(2026, 12, 31)), held);
    EXPECT_EQ(closes(p, QDate(2100, 1, 1)), held);
    EXPECT_EQ(rows(p, QStringLiteral("select StoreNo||':'||Amount||':'||coalesce(OrderKind,'')||coalesce(OrderNo,'')||':'||"
                                     "OrderDate::date from CKRevalue where OrderNo is null order by StoreNo")),
              (QStringList{"S1:0.91::2026-12-31", "S2:-0.91::2026-12-31"}));
}

// The kinds number their bills apart: a bill gone leaves the links to a bill
// of another kind with its number alone, and only those to itself are
// cleared.
TEST_F(AccountsTest, ProcessingClearsOnlyTheLinksOfTheKindGone)
{
    addBooks(conn());
    conn().execute(QStringLiteral(R"(
insert into JHOrder (OrderNo, OrderDate, SupplierNo, CheckFlag) values ('0001','2026-11-10','P1',1), ('0002','2026-12-07','P1',1);
insert into XSOrder (OrderNo, OrderDate, ClientNo, CheckFlag, FinishFlag) values
  ('0001','2026-12-05','C1',1,0), ('0002','2026-11-20','C1',1,1);
insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty) values ('0001',1,'G1',10,4), ('0002',1,'G1',3,3);
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, InOutTypeNo, CheckFlag, BillOrderNo, Amount) values
  ('XS1','2026-12-06','S1','C1',1,1,'0001',100), ('XS2','2026-12-08','S1','C1',1,1,'0002',75);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) values
  ('XS1',1,'G1',4,2.5,10,'0001',1), ('XS2',1,'G1',3,2.5,7.5,'0002',1);
insert into JHExpense (OrderNo, OrderDate, SupplierNo, ExpenseType, CheckFlag, Amount) values ('E1','2026-11-15','P1','对方垫付',1,20);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, InOutTypeNo, CheckFlag, Amount) values ('E1','2026-12-12','S1','P1',1,1,30);
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, CheckFlag, Amount) values ('FK2','2026-12-20','P1',1,1,50);
insert into JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust) values
  ('FK2',1,'E1',2,20,0), ('FK2',2,'E1',1,30,0);
)"));
    qdb::Connection p;
    ASSERT_EQ(processedInto(p, set, willMake(QStringLiteral("lk")), QDate(2026, 12, 1), QDate(2026, 12, 31)),
              (QStringList{"0001", "0002", "E1", "FK2", "XS1", "XS2"}));
    EXPECT_EQ(rows(p, QStringLiteral(
                          "select h.OrderNo||':'||coalesce(h.BillOrderNo,'-')||':'||coalesce(d.RelatedOrderNo,'-') from CKXSCheck h "
                          "join CKXSCheckDetail d using (OrderNo) union all "
                          "select OrderNo||'/'||SerialNo||':'||coalesce(PayOrderNo,'-') from JHPayDetail order by 1")),
              (QStringList{"FK2/1:-", "FK2/2:E1", "XS1:0001:0001", "XS2:-:-"}));
    // the order kept keeps what its delivery kept delivered
    EXPECT_EQ(rows(p, QStringLiteral("select OrderNo||':'||trim_scale(OutStoreQty)||':'||h.FinishFlag from XSOrderDetail "
                                     "join XSOrder h using (OrderNo)")),
              QStringList{QStringLiteral("0001:4:0")});
}

// Data processing: the documents of the period stay, amounts as they were
// (the discount is recorded only); the retail day close runs for a POS set;
// the other sets are hidden.
TEST_F(AccountsTest, AccountDataProcessing)
{
    addBooks(conn());
    registerSet(5, QStringLiteral("别的帐套"), testdb::name());
    const QString db = willMake(QStringLiteral("proc"));
    FormServices::SetModalRunner([](TfrmRoot &form) {
        if (auto *d = qobject_cast<TfrmSelectDateNDisc *>(&form)) {
            EXPECT_EQ(d->ui()->Edit1->text(), QStringLiteral("0.8"));
            d->ui()->Edit1->setText(QStringLiteral("八折"));
            {
                Boxes boxes;
                d->Button1Click();
                EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("折扣请输入小数！")});
                EXPECT_FALSE(d->blnOK);
            }
            d->ui()->Edit1->setText(QStringLiteral(" 0.85 "));
            // a date emptied (Delete) is asked for
            d->ui()->DateTimePicker2->clearValue();
            {
                Boxes boxes;
                d->Button1Click();
                EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请输入开始日期和结束日期！")});
                EXPECT_FALSE(d->blnOK);
            }
            d->ui()->DateTimePicker1->setDate(QDate(2024, 1, 1));
            d->ui()->DateTimePicker2->setDate(QDate(2024, 12, 31));
            d->Button1Click();
        }
        return 1;
    });
    int closes = 0;
    admin::RetailDayClose = [&](qdb::Connection &c) {
        ++closes;
        EXPECT_EQ(ProAndFunc::AutoRunFlag, 1);
        EXPECT_TRUE(ProAndFunc::MinusStorage);
        EXPECT_EQ(c.database(), db);
        EXPECT_EQ(registered(db), 0); // the registry last
    };
    {
        Boxes boxes;
        EXPECT_TRUE(admin::ProcessAccountData(nullptr, set, true, maker(db)))
            << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("数据处理完成！"));
    }
    admin::RetailDayClose = nullptr;
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ProAndFunc::AutoRunFlag, 0);
    qdb::Connection p;
    open(p, db);
    EXPECT_EQ(rows(p, QStringLiteral("select OrderNo||':'||trim_scale(Amount) from CKJHCheck union all "
                                     "select OrderNo||':'||trim_scale(Amount) from CKXSCheck order by 1")),
              (QStringList{QStringLiteral("JH0001:300"), QStringLiteral("XS0001:1234.56")}));
    EXPECT_EQ(rows(p, QStringLiteral("select OrderNo||':'||trim_scale(CKAmount) from CKJHCheckDetail order by 1")),
              (QStringList{QStringLiteral("JH0001:250"), QStringLiteral("JH0001:50")}));
    EXPECT_EQ(p.scalar(QStringLiteral("select count(*) from XTUserLog where ActionContent like '%折扣参数 0.85 %'")).toInt(),
              1);
    EXPECT_EQ(rows(DMFM.MSDB, QStringLiteral("select DBName||':'||coalesce(Statues,0)||':'||coalesce(HideFlag,0) "
                                             "from AccountInfo order by AccountNo")),
              (QStringList{set + QStringLiteral(":0:1"), testdb::name() + QStringLiteral(":0:1"),
                           db + QStringLiteral(":1:0")}));
}

// The creation dialog, as both jobs show it, takes the names checked and
// makes nothing: the job makes and registers the set when it is complete.
TEST_F(AccountsTest, TheCreationDialogOnlyNamesTheSetOfAJob)
{
    const QString db = willMake(QStringLiteral("nm"));
    const auto names = [&](const QString &dbName) {
        ProAndFunc::AutoRunFlag = 2;
        TfrmCreateAccount dlg;
        dlg.setActivePage(TfrmCreateAccount::PageCreate);
        dlg.Show();
        dlg.ui()->suiedtAccountName->setText(QStringLiteral("新年度帐套"));
        dlg.ui()->suiedtDBName->setText(dbName);
        dlg.ui()->suibtNext->click();
        ProAndFunc::AutoRunFlag = 0;
        return dlg.DBName;
    };
    {
        Boxes boxes;
        EXPECT_EQ(names(db), db);
        EXPECT_EQ(boxes.texts(), QStringList());
    }
    EXPECT_FALSE(sutest::databaseExists(db));
    EXPECT_EQ(registered(db), 0);
    {
        Boxes boxes; // a set that exists is refused as ever
        EXPECT_EQ(names(set), QString());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("已存在相同的数据名")});
    }
}
