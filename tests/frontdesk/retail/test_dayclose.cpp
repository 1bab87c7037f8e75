// The retail day close against the real server: what it stores compared with
// sums this test makes itself from the receipt rows (the fixture's days and a
// table of days as front desks have them), what it leaves alone, a second
// close, a shortfall with negative stock forbidden and allowed, two closes at
// once, a receipt written while a close waits, a failed group told by its
// receipts, the unattended run.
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
    // what the receipts took: their lines less their round-offs, whichever bill carries them
    const qdb::Decimal takings = value(c, QStringLiteral("select sum(d.Amount)") + kOpen) -
                                 value(c, QStringLiteral("select sum(AdjustAmount) from QTSaleORder where coalesce(TotalFlag,0)=0"));
    EXPECT_EQ(takings, 42.60_dec);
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
                           // day 3, returns only: the refund of 14 paid out 14.40 (its round-off 0.40)
                           QStringLiteral("2|14|-14.4|0.4|-14|0.4|-14.4|0.4|-14|1")}));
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

// Receipt days as the front desk writes them, each closed through the real
// close and held against sums this test makes from the receipts beforehand:
// every receipt closed once or left open and named, each line in exactly one
// delivery, the stock moved by the lines, the takings, the collections and
// account "003" what the receipts took (their lines less their round-offs),
// every delivery settled.
TEST_F(DayCloseTest, ReceiptDaysCloseToWhatTheDrawerTook)
{
    const QVariant none, e1 = QStringLiteral("E1"), e2 = QStringLiteral("E2");
    const QVariant fee = QStringLiteral("包装费");
    struct Receipt {
        const char *no, *time, *store;
        QVariant emp;
        const char *adjust;
        std::vector<Line> lines;
    };
    const struct {
        const char *name;
        const char *drawer; // what the drawer took, worked out by hand
        std::vector<Receipt> receipts;
        QStringList leftOpen; // "number + why" as the close names them
    } cases[] = {
        {"a free gift beside a rounded refund of the same assistant, another store's sale", "-1",
         {{"Q1", "2026-12-03 09:00", "S1", e2, "0", {{"G3", 1, 0, 100, 0, none}}},
          {"Q2", "2026-12-03 10:00", "S1", e2, "-0.30", {{"G1", -1, 10.3, 100, -10.3, none}}}, // refunded as 10.00
          {"Q3", "2026-12-03 11:00", "S2", none, "0", {{"G1", 1, 9, 100, 9, none}}}},
         {}},
        {"an exchange with a free gift", "-10",
         {{"Q1", "2026-12-03 09:00", "S1", e1, "-0.30", {{"G1", -1, 10.3, 100, -10.3, none}, {"G3", 1, 0, 100, 0, none}}}},
         {}},
        {"a rounded refund alone", "-8.30",
         {{"Q1", "2026-12-03 09:00", "S2", e2, "0.30", {{"G2", -1, 8, 100, -8, none}}}}, {}},
        {"the same refund beside a sale of its assistant", "9.50",
         {{"Q1", "2026-12-03 09:00", "S2", e2, "0.30", {{"G2", -1, 8, 100, -8, none}}},
          {"Q2", "2026-12-03 12:00", "S2", e2, "0.20", {{"G1", 2, 9, 100, 18, none}}}},
         {}},
        {"round-offs both ways over days, stores and assistants", "13.10",
         {{"Q1", "2026-12-01 09:00", "S1", e1, "0.40", {{"G1", 3, 5.2, 100, 15.6, none}}},
          {"Q2", "2026-12-01 10:00", "S1", e1, "-0.30", {{"G2", 1, 4.7, 100, 4.7, none}}},
          {"Q3", "2026-12-01 11:00", "S1", none, "0.10", {{"G1", -1, 5.2, 100, -5.2, none}, {"G2", 2, 3, 100, 6, none}}},
          {"Q4", "2026-12-02 09:00", "S2", e2, "-0.20", {{"G1", -2, 4.9, 100, -9.8, none}}},
          {"Q5", "2026-12-02 09:30", "S1", e1, "0", {{"G2", 1, 2, 90, 1.8, none}}}},
         {}},
        {"zero-priced and zero-quantity lines", "14.50",
         {{"Q1", "2026-12-03 09:00", "S1", e1, "0.50",
           {{"G2", 2, 0, 100, 0, none}, {"G1", 0, 5, 100, 5, none}, {"G3", 1, 10, 100, 10, none}}}},
         {}},
        {"goods that keep no stock and lines without goods", "6",
         {{"Q1", "2026-12-03 09:00", "S1", e1, "0", {{"G4", 2, 3, 100, 6, none}, {nullptr, 1, 2, 100, 2, fee}}},
          {"Q2", "2026-12-03 10:00", "S1", e1, "0", {{nullptr, -1, 2, 100, -2, fee}}}},
         {}},
        {"a receipt without a store", "10",
         {{"Q1", "2026-12-03 09:00", nullptr, e1, "0", {{"G1", 1, 10, 100, 10, none}}},
          {"Q2", "2026-12-03 10:00", "S1", e1, "0", {{"G1", 1, 10, 100, 10, none}}}},
         {QStringLiteral("零售单Q1没有仓库")}},
        {"receipts without lines", "9.80",
         {{"Q1", "2026-12-03 09:00", "S1", e1, "0", {}},
          {"Q2", "2026-12-03 09:10", "S1", e1, "0.20", {}}, // carried by the sale of its assistant
          {"Q3", "2026-12-03 09:20", "S2", none, "0.10", {}}, // nothing of its day, store and assistant to carry it
          {"Q4", "2026-12-03 10:00", "S1", e1, "0", {{"G1", 1, 10, 100, 10, none}}}},
         {QStringLiteral("零售单Q3有抹零金额")}},
        {"a round-off on free goods only", "0",
         {{"Q1", "2026-12-03 09:00", "S2", e2, "0.30", {{"G2", 1, 0, 100, 0, none}}}},
         {QStringLiteral("零售单Q1有抹零金额")}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        QStringList open;
        for (const Receipt &r : k.receipts) {
            receipt(r.no, r.time, r.store, r.emp, 0, r.adjust, r.lines);
            if (std::any_of(k.leftOpen.begin(), k.leftOpen.end(),
                            [&](const QString &w) { return w.startsWith(QStringLiteral("零售单") + QLatin1String(r.no)); }))
                open << QLatin1String(r.no);
        }
        const QVariantList kept{open.join(QLatin1Char(','))};
        const QString taken = QStringLiteral(" where not h.OrderNo = any(string_to_array($1, ','))");
        const QString lines = QStringLiteral(" from QTSaleORder h join QTSaleORderDetail d on d.OrderNo=h.OrderNo") + taken;
        // each store, goods and direction: quantity and amount, as a delivery stores them (positive)
        const QStringList delivered = rows(
            QStringLiteral("select h.StoreNo||'|'||coalesce(d.GoodsNo,'-')||'|'||case when d.Quantity<0 then 2 else 1 end"
                           "||'|'||trim_scale(sum(abs(d.Quantity)))||'|'||trim_scale(abs(sum(d.Amount)))") +
                lines + QStringLiteral(" group by h.StoreNo, d.GoodsNo, d.Quantity<0 order by 1"),
            kept);
        const QStringList stockAfter = rows(
            QStringLiteral("select s.StoreNo||'|'||s.GoodsNo||'|'||trim_scale(coalesce(c.Quantity,0)-s.q) from"
                           " (select h.StoreNo, d.GoodsNo, sum(d.Quantity) q") + lines +
                QStringLiteral(" and d.GoodsNo is not null group by 1,2) s"
                               " left join CKCurrStore c on c.StoreNo=s.StoreNo and c.GoodsNo=s.GoodsNo order by 1"),
            kept);
        const qdb::Decimal takings =
            value(c, QStringLiteral("select coalesce(sum(d.Amount),0)") + lines, kept) -
            value(c, QStringLiteral("select coalesce(sum(h.AdjustAmount),0) from QTSaleORder h") + taken, kept);

        EXPECT_EQ(takings, qdb::Decimal::fromString(QLatin1String(k.drawer)).value());
        const bool any = int(open.size()) < int(k.receipts.size()) && !delivered.isEmpty();
        EXPECT_EQ(close(), any ? retail::DayCloseOutcome::Closed : retail::DayCloseOutcome::Nothing)
            << messages.join(QLatin1Char('|')).toStdString();
        QStringList told = k.leftOpen.isEmpty() ? QStringList() : messages.mid(0, 1);
        for (const QString &w : k.leftOpen)
            EXPECT_TRUE(told.value(0).startsWith(QLatin1Char('?')) && told.value(0).contains(w))
                << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages.value(k.leftOpen.isEmpty() ? 0 : 1),
                  any ? QStringLiteral("零售日结完成！") : QStringLiteral("没有汇总的零售数据！"));

        EXPECT_EQ(rows(QStringLiteral("select OrderNo||'|'||coalesce(TotalFlag,0) from QTSaleORder order by 1")),
                  [&] {
                      QStringList out;
                      for (const Receipt &r : k.receipts)
                          out << QLatin1String(r.no) + (open.contains(QLatin1String(r.no)) ? QStringLiteral("|0")
                                                                                           : QStringLiteral("|1"));
                      return out;
                  }());
        EXPECT_EQ(rows(QStringLiteral(
                      "select h.StoreNo||'|'||coalesce(d.GoodsNo,'-')||'|'||h.InOutTypeNo||'|'||trim_scale(sum(d.Quantity))"
                      "||'|'||trim_scale(sum(d.Amount)) from CKXSCheck h join CKXSCheckDetail d on d.OrderNo=h.OrderNo"
                      " group by h.StoreNo, d.GoodsNo, h.InOutTypeNo order by 1")),
                  delivered);
        EXPECT_EQ(rows(QStringLiteral(
                      "select s.StoreNo||'|'||s.GoodsNo||'|'||trim_scale(coalesce(c.Quantity,0)) from"
                      " (select distinct h.StoreNo, d.GoodsNo") + lines + QStringLiteral(" and d.GoodsNo is not null) s"
                      " left join CKCurrStore c on c.StoreNo=s.StoreNo and c.GoodsNo=s.GoodsNo order by 1"),
                       kept),
                  stockAfter);
        EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), takings);
        EXPECT_EQ(value(c, QStringLiteral("select coalesce(sum(Amount-TAdjustAmount),0) from XSReceive")), takings);
        EXPECT_EQ(value(c, QStringLiteral("select coalesce(sum(NowCollated),0) from XSReceiveDetail")), takings);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheck where PayAmount+AdjustAmount<>"
                                          " case InOutTypeNo when 2 then -Amount else Amount end")).toInt(),
                  0);
    }
}

// A receipt the front desk writes while a close runs, marked as a close marks
// (or as a second close's marking leaves it), is not flagged by the running
// close: it stays open, unposted, for the next close.
TEST_F(DayCloseTest, AReceiptWrittenWhileTheCloseWaitsIsLeftForTheNext)
{
    writeReceipts();
    std::atomic<bool> holds{false}, release{false};
    // another workstation holds a goods of the close
    Workstation holder([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] {
            db.query(QStringLiteral("select 1 from JBGoods where GoodsNo='G1' for update"));
            holds = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    });
    while (!holds && !holder.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<retail::DayCloseOutcome> outcome{retail::DayCloseOutcome::Failed};
    Workstation closer([&](qdb::Connection &db) { outcome = close(db, false, true); });
    // the close has taken its receipts and waits for the goods
    const auto waits = [&] {
        // (in this program's own database: other programs lock goods meanwhile)
        return c.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database()"
                                       " and wait_event_type='Lock'"
                                       " and query ilike '%p_lockgoods%'")).toInt() > 0;
    };
    for (int i = 0; i < 2000 && !waits() && !closer.done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(waits());
    receipt(c, "R20", "2026-03-03 17:00", "S1", QStringLiteral("E1"), 0, "0.10", {{"G2", 1, 5, 100, 5, {}}},
            QStringLiteral("1"));
    release = true;
    holder.join();
    closer.join();
    EXPECT_EQ(closer.error, QString());
    EXPECT_EQ(outcome.load(), retail::DayCloseOutcome::Closed) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("select coalesce(TotalFlag,0)||'|'||Memo from QTSaleORder where OrderNo='R20'")),
              QStringList{QStringLiteral("0|1")});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheck")).toInt(), 6);
    EXPECT_EQ(stock(c, "S1", "G2"), 48_dec); // 50 - R01's - R02's
    EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), 42.60_dec);

    // the next close takes it
    EXPECT_EQ(close(), retail::DayCloseOutcome::Closed);
    EXPECT_EQ(rows(QStringLiteral("select TotalFlag||'|'||Memo from QTSaleORder where OrderNo='R20'")),
              QStringList{QStringLiteral("1|")});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CKXSCheck")).toInt(), 7);
    EXPECT_EQ(stock(c, "S1", "G2"), 47_dec);
    EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), 47.50_dec);
}

// A group whose bill is refused is told by what the operator can find: its
// receipts, day, store, shop assistant and direction, not by the number drawn
// for its delivery, which the rollback takes away.
TEST_F(DayCloseTest, AFailedGroupIsToldByItsReceipts)
{
    writeReceipts();
    // the server refuses the settlement of store S2's sales delivery, as a settlement refusal reads
    c.executeBatch(QStringLiteral(
        "create function test_refuse_settle() returns trigger language plpgsql as $$ begin"
        "  raise exception '单据《%》的结算金额与单据金额的正负相反，不能结算！', new.OrderNo using errcode = 'QR001';"
        " end $$;"
        "create trigger test_refuse_settle before update on CKXSCheck for each row"
        " when (new.StoreNo='S2' and new.InOutTypeNo=1 and new.PayAmount is distinct from old.PayAmount)"
        " execute function test_refuse_settle()"));
    struct Drop {
        qdb::Connection &c;
        ~Drop()
        {
            c.executeBatch(QStringLiteral("drop trigger test_refuse_settle on CKXSCheck;"
                                          " drop function test_refuse_settle()"));
        }
    } drop{c};
    close(); // the marks and the retail customer, which stay after a failure
    const QStringList before = snapshot(c, postedTables() << QStringLiteral("JBBill") << QStringLiteral("QTSaleORder"));
    messages.clear();
    EXPECT_EQ(close(), retail::DayCloseOutcome::Failed);
    // day 2, S2, E2: R04 sold, R05's round-off rides on that sale
    EXPECT_EQ(messages, QStringList{QStringLiteral("!零售日结失败！失败原因:零售单R04、R05（2026-03-02，仓库：仓库S2，"
                                                   "导购员：导购乙，销售）不能日结：生成的出库单的结算金额与单据金额的"
                                                   "正负相反，不能结算！")});
    EXPECT_EQ(snapshot(c, postedTables() << QStringLiteral("JBBill") << QStringLiteral("QTSaleORder")), before);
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
        run.message = [&](const QString &text, retail::DayCloseNote) { failure = text; };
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
    EXPECT_EQ(value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='003'")), 42.60_dec);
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
        // what the close leaves open or posts without stock, each named
        {"no store, a round-off nothing carries, a line without goods",
         "update QTSaleORder set ShopNo='SH1'; update QTSaleORder set StoreNo=null where OrderNo='R06';"
         " update QTSaleORder set AdjustAmount=0.10 where OrderNo='R07';"
         " update QTSaleORderDetail set GoodsNo=null where OrderNo='R04' and SerialNo=2",
         false,
         {QStringLiteral("零售单R06没有仓库，日结时不处理，请修改后再日结！"),
          QStringLiteral("零售单R07有抹零金额，而同日、同仓库、同导购员的零售单没有金额可以承载，日结时不处理，请修改后再日结！"),
          QStringLiteral("零售单R04第2行没有商品，日结时只计金额，不出库。"), done}},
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
