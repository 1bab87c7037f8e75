// The retail day close against the real server: what it stores compared with
// sums this test makes itself from the receipt rows, what it leaves alone, a
// second close, a shortfall with negative stock forbidden and allowed, two
// closes at once, the unattended run.
#include "tests/documents/framework/Workstation.h"
#include "tests/frontdesk/retail/DayCloseFixture.h"

#include <gtest/gtest.h>

using namespace fixture;
using namespace qdb::literals;

namespace {

// Everything but the books the close writes.
QStringList untouchedTables()
{
    QStringList t = postedTables();
    for (const char *w : {"CKCurrStore", "JBClient", "JBAccountDetail", "CKXSCheck", "CKXSCheckDetail", "XSReceive",
                          "XSReceiveDetail"})
        t.removeAll(QLatin1String(w));
    return t;
}

const QString kOpen = QStringLiteral(" from QTSaleORder h join QTSaleORderDetail d on d.OrderNo=h.OrderNo"
                                     " where coalesce(h.TotalFlag,0)=0");

TEST_F(DayCloseTest, BillsLinesStockAndTakingsAsTheReceiptsAddUp)
{
    writeReceipts();
    // per day, store, shop assistant and direction: lines after merging, quantity, amount
    const QStringList groups = rows(
        QStringLiteral("select to_char(h.OrderDate::date,'YYYY-MM-DD')||'|'||h.StoreNo||'|'||coalesce(h.EmployeeNo,'-')"
                       "||'|'||case when d.Quantity<0 then 2 else 1 end"
                       "||'|'||count(distinct (d.GoodsNo, coalesce(d.Price,0), coalesce(d.Discount,100), d.CKPrice,"
                       "                        coalesce(d.Memo,'')))"
                       "||'|'||trim_scale(abs(sum(d.Quantity)))||'|'||trim_scale(abs(sum(d.Amount)))") +
        kOpen + QStringLiteral(" group by h.OrderDate::date, h.StoreNo, h.EmployeeNo, d.Quantity<0 order by 1"));
    ASSERT_EQ(groups.size(), 6);
    const QStringList stockAfter = rows(QStringLiteral(
        "select s.StoreNo||'|'||s.GoodsNo||'|'||trim_scale(coalesce(c.Quantity,0)-s.q) from"
        " (select h.StoreNo, d.GoodsNo, sum(d.Quantity) q") + kOpen + QStringLiteral(" group by 1,2) s"
        " left join CKCurrStore c on c.StoreNo=s.StoreNo and c.GoodsNo=s.GoodsNo order by 1"));
    // a receipt's round-off is taken off the sales of its day, store and shop
    // assistant, or, without sales there, off its returns (which it then adds to)
    const auto roundOff = [&](const char *sold) {
        return value(c, QStringLiteral(
            "select sum(h.AdjustAmount) from QTSaleORder h where coalesce(h.TotalFlag,0)=0 and %1 exists"
            " (select 1 from QTSaleORder o join QTSaleORderDetail d on d.OrderNo=o.OrderNo"
            "   where coalesce(o.TotalFlag,0)=0 and o.OrderDate::date=h.OrderDate::date and o.StoreNo=h.StoreNo"
            "   and o.EmployeeNo is not distinct from h.EmployeeNo and d.Quantity>=0)"
            " and exists (select 1 from QTSaleORder o join QTSaleORderDetail d on d.OrderNo=o.OrderNo"
            "   where coalesce(o.TotalFlag,0)=0 and o.OrderDate::date=h.OrderDate::date and o.StoreNo=h.StoreNo"
            "   and o.EmployeeNo is not distinct from h.EmployeeNo)").arg(QLatin1String(sold)));
    };
    const qdb::Decimal takings = value(c, QStringLiteral("select sum(d.Amount)") + kOpen) - roundOff("") + roundOff("not");
    EXPECT_EQ(takings, 43.40_dec); // 45 less 2.00 of sales round-offs, plus 0.40 of a refund's (R07 has no bill)
    const QStringList others = snapshot(c, untouchedTables());

    EXPECT_EQ(close(), retail::DayCloseOutcome::Closed);
    EXPECT_EQ(messages, QStringList{QStringLiteral("零售日结完成！")});
    EXPECT_EQ(progress, (QList<int>{10, 20, 30, 50, 65, 75, 80, 85, 100}));

    EXPECT_EQ(rows(QStringLiteral(
                  "select to_char(h.OrderDate,'YYYY-MM-DD HH24:MI')||'|'||h.StoreNo||'|'||coalesce(h.EmployeeNo,'-')"
                  "||'|'||h.InOutTypeNo||'|'||(select count(*) from CKXSCheckDetail d where d.OrderNo=h.OrderNo)"
                  "||'|'||trim_scale((select sum(Quantity) from CKXSCheckDetail d where d.OrderNo=h.OrderNo))"
                  "||'|'||trim_scale(h.Amount) from CKXSCheck h order by 1"))
                  .replaceInStrings(QStringLiteral(" 00:00"), QString()),
              groups);
    // every delivery as the close writes it: audited, the retail customer, cost at the goods' price
    EXPECT_EQ(rows(QStringLiteral(
                  "select distinct ClientNo||'|'||Operator||'|'||Memo||'|'||CheckFlag||'|'||CheckMan||'|'||RePayType"
                  "||'|'||CollateType||'|'||BillOrderNo from CKXSCheck")),
              QStringList{QStringLiteral("0|零售收银员|由(零售)单《日结》的方式生成|1|张三|003|1|")});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheckDetail where CKPrice<>10 or CKAmount<>10*Quantity"
                                      " or UnitRate<>1 or OrderSerialNo<>SerialNo")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheck h where CKAmount<>(select sum(CKAmount)"
                                      " from CKXSCheckDetail d where d.OrderNo=h.OrderNo)")).toInt(), 0);
    // the merged line and the one kept apart by its memo; the line without price and discount
    EXPECT_EQ(rows(QStringLiteral("select d.GoodsNo||'|'||trim_scale(d.Quantity)||'|'||trim_scale(d.Price)||'|'"
                                  "||trim_scale(d.DisCount)||'|'||trim_scale(d.Amount)||'|'||d.Memo"
                                  " from CKXSCheckDetail d join CKXSCheck h on h.OrderNo=d.OrderNo"
                                  " where h.StoreNo='S1' and h.EmployeeNo='E1' and h.InOutTypeNo=1 order by 1")),
              (QStringList{QStringLiteral("G1|3|10|100|30|"), QStringLiteral("G2|1|0|100|0|"),
                           QStringLiteral("G2|1|5|100|5|赠品")}));

    // each delivery and its collection name each other; a return's figures negated
    EXPECT_EQ(rows(QStringLiteral(
                  "select h.InOutTypeNo||'|'||trim_scale(h.Amount)||'|'||trim_scale(h.PayAmount)||'|'"
                  "||trim_scale(h.AdjustAmount)||'|'||trim_scale(r.Amount)||'|'||trim_scale(r.TAdjustAmount)||'|'"
                  "||trim_scale(l.NowCollated)||'|'||trim_scale(l.Adjust)||'|'||trim_scale(l.Amount)||'|'||l.TableType"
                  " from CKXSCheck h join XSReceive r on r.OrderNo=h.XSReceiveOrderNo and r.BillOrderNo=h.OrderNo"
                  " join XSReceiveDetail l on l.OrderNo=r.OrderNo and l.PayOrderNo=h.OrderNo"
                  " where h.StoreNo='S1' order by h.OrderDate, h.InOutTypeNo, h.EmployeeNo nulls first")),
              (QStringList{QStringLiteral("1|21|20|1|21|1|20|1|21|1"),        // day 1, no assistant
                           QStringLiteral("1|35|34.3|0.7|35|0.7|34.3|0.7|35|1"), // day 1, E1: R01 and R02's round-off
                           QStringLiteral("2|10|-10|0|-10|0|-10|0|-10|1"),    // its return group: none again
                           QStringLiteral("2|14|-13.6|-0.4|-14|-0.4|-13.6|-0.4|-14|1")})); // day 3: returns only
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from XSReceive where ClientNo='0' and PayType=1"
                                      " and CheckFlag=1 and RecordCount=1")).toInt(), 6);

    EXPECT_EQ(rows(QStringLiteral("select s.StoreNo||'|'||s.GoodsNo||'|'||trim_scale(coalesce(c.Quantity,0)) from"
                                  " (select distinct h.StoreNo, d.GoodsNo from QTSaleORder h join QTSaleORderDetail d"
                                  "  on d.OrderNo=h.OrderNo where h.OrderNo<>'R08') s"
                                  " left join CKCurrStore c on c.StoreNo=s.StoreNo and c.GoodsNo=s.GoodsNo order by 1")),
              stockAfter);
    EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), takings);
    EXPECT_EQ(rows(QStringLiteral("select ClientCode||'|'||ClientName||'|'||trim_scale(coalesce(NeedRecive,0)) from JBClient"
                                  " where ClientNo='0'")),
              QStringList{QStringLiteral("RetailClient-999|零售顾客|0")});
    EXPECT_EQ(rows(QStringLiteral("select distinct TotalFlag||'|'||Memo from QTSaleORder where OrderNo<>'R08'")),
              QStringList{QStringLiteral("1|")});
    EXPECT_EQ(snapshot(c, untouchedTables()), others);

    // a second close finds nothing and changes nothing
    const QStringList all = snapshot(c, postedTables() << QStringLiteral("JBBill"));
    messages.clear();
    EXPECT_EQ(close(), retail::DayCloseOutcome::Nothing);
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有汇总的零售数据！")});
    EXPECT_EQ(snapshot(c, postedTables() << QStringLiteral("JBBill")), all);
}

TEST_F(DayCloseTest, AShortfallRollsBackAllButTheMarksDefaultsAndCustomer)
{
    writeReceipts();
    // the last sold group (day 2, S2, E2) takes 2 of G1 where 1 is left
    c.execute(QStringLiteral("update CKCurrStore set Quantity=1 where StoreNo='S2' and GoodsNo='G1'"));
    const QStringList before = snapshot(c, postedTables() << QStringLiteral("JBBill"));
    EXPECT_EQ(close(), retail::DayCloseOutcome::Failed);
    EXPECT_EQ(messages, QStringList{QStringLiteral("!零售日结失败！失败原因:商品\"商品G1\" 的出库数量可能使库存变为负数！，"
                                                   "该商品当前库存为1\r\n\r\n如果允许负库存，请在帐套参数中设置。")});
    QStringList after = snapshot(c, postedTables() << QStringLiteral("JBBill"));
    after.removeAll(after.filter(QStringLiteral("JBClient (0,")).value(0));
    EXPECT_EQ(after, before);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from JBClient where ClientNo='0'")).toInt(), 1);
    EXPECT_EQ(rows(QStringLiteral("select OrderNo||'|'||coalesce(TotalFlag,0)||'|'||Memo from QTSaleORder"
                                  " where OrderNo in ('R01','R03','R08') order by 1")),
              (QStringList{QStringLiteral("R01|0|1"), QStringLiteral("R03|0|1"), QStringLiteral("R08|1|收银")}));
    EXPECT_EQ(rows(QStringLiteral("select OrderNo||'|'||trim_scale(Price)||'|'||trim_scale(Discount) from QTSaleORderDetail"
                                  " where OrderNo in ('R02','R03') and SerialNo<>1 or OrderNo='R03' order by 1")),
              (QStringList{QStringLiteral("R02|0|100"), QStringLiteral("R03|7|100")}));

    // allowed, the same receipts close and the store goes below zero
    messages.clear();
    EXPECT_EQ(close(true), retail::DayCloseOutcome::Closed);
    EXPECT_EQ(stock(c, "S2", "G1"), -1_dec);
}

TEST_F(DayCloseTest, UnattendedShowsOnlyAFailure)
{
    writeReceipts();
    c.execute(QStringLiteral("update CKCurrStore set Quantity=0 where StoreNo='S1' and GoodsNo='G3'"));
    EXPECT_EQ(close(false, true), retail::DayCloseOutcome::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("!零售日结失败！失败原因:商品\"商品G3\"")));
    EXPECT_TRUE(progress.isEmpty());
    messages.clear();
    EXPECT_EQ(close(true, true), retail::DayCloseOutcome::Closed);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(DayCloseTest, TwoClosesAtOncePostTheTakingsOnce)
{
    writeReceipts();
    StartGate gate(2);
    std::atomic<int> closed{0}, nothing{0};
    const auto oneClose = [&](qdb::Connection &db) {
        retail::DayCloseRun run;
        run.userName = QStringLiteral("李四");
        run.unattended = true;
        QString failure;
        run.message = [&](const QString &text, bool) { failure = text; };
        gate.arrive_and_wait();
        const retail::DayCloseOutcome o = retail::RunDayClose(db, run);
        if (o == retail::DayCloseOutcome::Closed)
            ++closed;
        else if (o == retail::DayCloseOutcome::Nothing)
            ++nothing;
        else
            throw qdb::DbError(failure);
    };
    {
        Workstation a(oneClose, &gate), b(oneClose, &gate);
        a.join();
        b.join();
        EXPECT_EQ(a.error, QString());
        EXPECT_EQ(b.error, QString());
    }
    EXPECT_EQ(closed + nothing, 2);
    EXPECT_GE(closed.load(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheck")).toInt(), 6);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from XSReceive")).toInt(), 6);
    EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), 43.40_dec);
    EXPECT_EQ(stock(c, "S1", "G1"), 98_dec); // 100 - 3 + 1
}

} // namespace

namespace {

// The data check: each fault its message, the other tests still run, and the
// check closes with "数据检查完毕！"; nothing changes.
TEST_F(DayCloseTest, DataCheckTellsEachFaultAndGoesOn)
{
    const QString done = QStringLiteral("数据检查完毕！");
    const QString store = QStringLiteral("系统在检查仓库资料时发生错误！某些仓库可能后台已删除！");
    const QString shop = QStringLiteral("系统在检查零售店资料时发生错误！某些零售店可能后台已删除！");
    const QString emp = QStringLiteral("系统在检查导购员资料时发生错误！某些导购员可能后台已删除！");
    const QString goods = QStringLiteral("系统在检查商品资料时发生错误！某些商品可能后台已删除！");
    const QString shortfall = QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！");
    c.execute(QStringLiteral("delete from QTShop where ShopNo='SH1'"));
    insert(c, "QTShop", {{"ShopNo", QStringLiteral("SH1")}, {"ShopCode", QStringLiteral("01")}});
    const struct {
        const char *name;
        const char *change; // made to the receipts written by writeReceipts
        bool minusStorage;
        QStringList messages;
    } cases[] = {
        {"nothing open", "update QTSaleORder set TotalFlag=1", false, {QStringLiteral("没有汇总的零售数据!")}},
        {"all sound", "update QTSaleORder set ShopNo='SH1'", false, {done}},
        {"store gone", "update QTSaleORder set ShopNo='SH1'; update QTSaleORder set StoreNo='X' where OrderNo='R03'",
         false, {store, shortfall, done}}, // and the store that is gone holds no stock
        {"shop gone, assistant gone", "update QTSaleORder set ShopNo='X'; update QTSaleORder set EmployeeNo='X'"
         " where OrderNo='R01'", false, {shop, emp, done}},
        {"goods gone", "update QTSaleORder set ShopNo='SH1';"
         " update QTSaleORderDetail set GoodsNo='X' where OrderNo='R04' and SerialNo=2", false, {goods, done}},
        {"short", "update QTSaleORder set ShopNo='SH1'; update CKCurrStore set Quantity=1"
         " where StoreNo='S2' and GoodsNo='G1'", false, {shortfall, done}},
        {"short, negative stock allowed", "update QTSaleORder set ShopNo='SH1'; update CKCurrStore set Quantity=1"
         " where StoreNo='S2' and GoodsNo='G1'", true, {done}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.executeBatch(QStringLiteral("delete from QTSaleORderDetail; delete from QTSaleORder;"
                                      " update CKCurrStore set Quantity=10 where StoreNo='S2' and GoodsNo='G1'"));
        writeReceipts();
        c.executeBatch(QString::fromUtf8(k.change));
        const QStringList before = snapshot(c, postedTables() << QStringLiteral("QTSaleORder"));
        QList<int> steps;
        EXPECT_EQ(retail::CheckSales(c, k.minusStorage, [&](int p) { steps << p; }), k.messages);
        EXPECT_EQ(steps.first(), 10);
        EXPECT_EQ(snapshot(c, postedTables() << QStringLiteral("QTSaleORder")), before);
    }
}

} // namespace
