// The year-end carry-forward and account data processing.
#include "AccountsFixture.h"

#include "shell/accounts/YearEnd.h"
#include "shell/startup/Startup.h"
#include "ui_TfrmSelectDateNDisc.h"

using namespace attest;

namespace {

// Makes the new set as the creation dialog would: from the archive given
// (the template, or the carried set while AutoRunFlag is 2).
admin::NewSetMaker maker(const QString &db, int *calls = nullptr)
{
    return [db, calls](QWidget *) {
        if (calls)
            ++*calls;
        const QString source = ProAndFunc::AutoRunFlag == 2 ? admin::CarryArchive()
                                                            : programFile(QStringLiteral("Data/Tova.dat"));
        if (!RestoreAndRegister(source, QStringLiteral("新年度") + db.right(4), db, QString()))
            return admin::NewSet{};
        return admin::NewSet{QStringLiteral("新年度") + db.right(4), db};
    };
}

QStringList rows(qdb::Connection &c, const QString &sql) { return rowsOf(c, sql); }

// The old set's state that a carry-forward may change: everything except the
// numbering of opening-stock bills and the list of generated bills.
QMap<QString, QString> oldState(qdb::Connection &c)
{
    auto f = tableFingerprints(c);
    f.remove(QStringLiteral("aa"));
    f.remove(QStringLiteral("jbbill"));
    return f;
}

} // namespace

// Stores with and without stock, negative stock, balances: the new set opens
// the year with them and without the documents; the old set stays as it was.
TEST_F(AccountsTest, CarryForward)
{
    addBooks(conn());
    const auto before = oldState(conn());
    const QString db = willMake(QStringLiteral("y2"));
    {
        Boxes boxes;
        ASSERT_TRUE(admin::CarryForward(nullptr, maker(db), {})) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("结转完毕!")});
    }
    EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from AA")).toInt(), 2);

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
    admin::PrepareCarriedSet(conn(), {});
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from CKXSCheck")).toInt(), 0);
    EXPECT_EQ(ledgers(), before);
}

// An injected failure at each step leaves a state the next run finishes
// right: no new set left behind, the old set as it was.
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
    const Step steps[] = {
        {"generating the bills",
         [] {
             DMFM.PADOConnetion1.execute(QStringLiteral(
                 "create function refuse() returns trigger language plpgsql as $$ begin raise exception '拒绝'; end $$;"
                 "create trigger refuse before insert on CKInitStoreDetail for each row execute function refuse()"));
         },
         [] { DMFM.PADOConnetion1.execute(QStringLiteral("drop trigger refuse on CKInitStoreDetail; drop function refuse()")); },
         "生成单据失败！原因：拒绝"},
        {"the backup", [&] { QDir().mkpath(archive + QStringLiteral("/x")); },
         [&] { QDir(archive).removeRecursively(); }, "备份数据库失败!"},
        {"clearing the new set",
         [] {
             DMFM.PADOConnetion1.execute(QStringLiteral(
                 "create function refuse() returns trigger language plpgsql as $$ begin raise exception '拒绝'; end $$;"
                 "create trigger refuse before delete on CKJHCheck for each row execute function refuse()"));
         },
         [] { DMFM.PADOConnetion1.execute(QStringLiteral("drop trigger refuse on CKJHCheck; drop function refuse()")); },
         "系统重建失败！原因：拒绝"},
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
        EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo where DBName=?"), {db}).toInt(), 0);
        EXPECT_EQ(changedTables(oldState(conn()), before), QStringList());
    }
    // no set made in the options dialog: nothing goes on
    {
        Boxes boxes;
        EXPECT_FALSE(admin::CarryForward(nullptr, [](QWidget *) { return admin::NewSet{}; }, {}));
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("没有创建新帐套，结转没有进行！"));
    }
    // interrupted after generating the bills: they stay in the old set until
    // the next run, which removes them first and ends right
    admin::GenerateOpeningBills(conn(), QStringLiteral("系统管理员"), QDate::currentDate());
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from CKInitStore")).toInt(), 4);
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
