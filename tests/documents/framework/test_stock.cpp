// Stock, cost price and order progress as the stock procedures and the client
// postings leave them.
#include "platform/db/StoredProc.h"
#include "tests/documents/framework/Bills.h"

#include <functional>
#include <libpq-fe.h>
#include <map>
#include <random>

using namespace fixture;
using namespace posting;

namespace {
const QString op = QStringLiteral("张三");

void audit(Postings &p, const char *table, const char *no, InOut io, JX jx, bool cost = false)
{
    p.UpdateCKStock(QLatin1String(no), QLatin1String(table), io, cost, jx, Marks::Keep, QString());
}

void setStock(qdb::Connection &c, const char *store, const char *goods, const qdb::Decimal &q)
{
    c.execute(QStringLiteral("update CKCurrStore set Quantity=$1, Amount=$1*CostPrice where StoreNo=$2 and GoodsNo=$3"),
              {dv(q), QLatin1String(store), QLatin1String(goods)});
}
} // namespace

// The moving weighted average, rounded once to the price's eight decimals
// (docs/posting.md), and what happens where there is nothing to average: the
// costs below are worked out by hand.
TEST_F(PostingTest, CostPriceIsTheWeightedAverageOfTheStockHeld)
{
    struct Move {
        InOut io;
        qdb::Decimal qty, price;
    };
    const struct {
        const char *name;
        qdb::Decimal startStock; // G3 in S1, at cost 10 (G3 is held in no other store)
        std::vector<Move> moves;
        const char *cost, *stock;
    } cases[] = {
        {"receipt onto stock", 20, {{InOut::In, 20, 16}}, "13.00000000", "40.0000"},
        {"two receipts at two prices from nothing", 0, {{InOut::In, 10, 12}, {InOut::In, 30, 8}}, "9.00000000", "40.0000"},
        {"receipt into negative stock takes its price", -4, {{InOut::In, 10, 9}}, "9.00000000", "6.0000"},
        {"return of all the stock keeps the price", 20, {{InOut::Out, 20, 12}}, "10.00000000", "0.0000"},
        {"return above the average that would go negative", 20, {{InOut::Out, 19, 300}}, "10.00000000", "1.0000"},
        {"red receipt down to nothing", 20, {{InOut::In, -20, 10}}, "10.00000000", "0.0000"},
        {"return at the average", 20, {{InOut::Out, 5, 10}}, "10.00000000", "15.0000"},
        // (20 x 10 + 3 x 11.75) / 23 = 10.2282608695652...
        {"an average of eight decimals", 20, {{InOut::In, 3, 11.75_dec}}, "10.22826087", "23.0000"},
        // (20 x 10 + 0.0003 x 10.00005) / 20.0003 = 10.00000000075 and back:
        // (20.0003 x 10 - 0.0003 x 10.00005) / 20 = 9.99999999925, both 10 at eight decimals
        {"a receipt and its return", 20, {{InOut::In, 0.0003_dec, 10.00005_dec}, {InOut::Out, 0.0003_dec, 10.00005_dec}},
         "10.00000000", "20.0000"},
        // halfway: (1 x 0 + 1 x 0.00000001) / 2 = 0.000000005, away from zero
        {"halfway rounds away from zero", 0, {{InOut::In, 1, 0}, {InOut::In, 1, 0.00000001_dec}}, "0.00000001", "2.0000"},
        {"three receipts", 0, {{InOut::In, 3, 1}, {InOut::In, 3, 2}, {InOut::In, 3, 2}}, "1.66666667", "9.0000"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        setStock(c, "S1", "G3", k.startStock);
        for (const Move &m : k.moves) {
            post.UpdateCostPrice(QStringLiteral("G3"), m.io, Qty(m.qty), Price(m.price));
            qdb::Decimal s;
            post.InOutCurrStock(QStringLiteral("G3"), QStringLiteral("S1"), m.qty, NegIn::Allow, m.io, s);
        }
        EXPECT_EQ(c.scalar(QStringLiteral("select CostPrice from JBGoods where GoodsNo='G3'")).toString(),
                  QLatin1String(k.cost));
        EXPECT_EQ(c.scalar(QStringLiteral("select Quantity from CKCurrStore where StoreNo='S1' and GoodsNo='G3'")).toString(),
                  QLatin1String(k.stock));
        // every store row carries the goods' price and its value rounded to money
        EXPECT_EQ(value(c, QStringLiteral("select count(*) from CKCurrStore c join JBGoods g on g.GoodsNo=c.GoodsNo "
                                          "where c.GoodsNo='G3' and (c.CostPrice <> g.CostPrice "
                                          "or c.Amount <> round(c.Quantity*c.CostPrice, 2))")),
                  0);
    }
}

TEST_F(PostingTest, ReceiptFoldsItsLinesAtTheirPricesAndStampsTheLastPurchase)
{
    // G3: 20 at 10 in S1; two lines of the same goods at two prices
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G3", 10, 12}, {"G3", 10, 18}, {"G2", 5, 20}});
    audit(post, "CKJHCheck", "R1", InOut::In, JX::Purchase, true);
    EXPECT_EQ(cost(c, "G3"), 12.5_dec);                // (200 + 120 + 180) / 40
    EXPECT_EQ(cost(c, "G2"), 10.83333333_dec);         // (550 + 100) / 60: G2 is held in both stores, 55 in all
    EXPECT_EQ(stock(c, "S1", "G3"), 40);
    EXPECT_EQ(value(c, QStringLiteral("select LastBuyPrice from JBGoods where GoodsNo='G3'")), 18); // the last line
    // an older receipt does not take the stamp back, and its un-audit restores the later one
    tradeBill(c, "CKJHCheck", "R0", 1, {{"G3", 1, 7}});
    c.execute(QStringLiteral("update CKJHCheck set OrderDate='2026-01-01', CheckFlag=1 where OrderNo='R1'"));
    c.execute(QStringLiteral("update CKJHCheck set OrderDate='2025-12-01' where OrderNo='R0'"));
    audit(post, "CKJHCheck", "R0", InOut::In, JX::Purchase, true);
    c.execute(QStringLiteral("update CKJHCheck set CheckFlag=1 where OrderNo='R0'"));
    EXPECT_EQ(value(c, QStringLiteral("select LastBuyPrice from JBGoods where GoodsNo='G3'")), 18);
    audit(post, "CKJHCheck", "R1", InOut::Out, JX::Purchase, true);
    EXPECT_EQ(value(c, QStringLiteral("select LastBuyPrice from JBGoods where GoodsNo='G3'")), 7);
}

// A random run of receipts, deliveries and transfers, some un-audited again:
// the stock is what the audited bills moved, exactly.
TEST_F(PostingTest, StockIsTheSumOfTheAuditedMovements)
{
    Postings loose(c, true, op); // negative stock allowed: nothing is refused
    std::mt19937 rnd(7);
    std::map<std::pair<QString, QString>, qdb::Decimal> want;
    const struct { const char *s, *g; int q; } start[] = {
        {"S1", "G1", 100}, {"S1", "G2", 50}, {"S1", "G3", 20}, {"S2", "G1", 10}, {"S2", "G2", 5}};
    for (const auto &x : start)
        want[{QLatin1String(x.s), QLatin1String(x.g)}] = x.q;
    const char *goods[] = {"G1", "G2", "G3"};
    for (int b = 0; b < 24; ++b) {
        const QByteArray bill = "B" + QByteArray::number(b);
        const char *no = bill.constData();
        const int kind = b % 3;
        std::vector<Line> ls;
        for (int i = 0; i < 3; ++i)
            ls.push_back({goods[rnd() % 3], int(rnd() % 9 + 1) + 0.25_dec, 10});
        std::vector<std::pair<QString, int>> moves; // store, sign
        if (kind == 0) {
            tradeBill(c, "CKJHCheck", no, 1, ls);
            audit(loose, "CKJHCheck", no, InOut::In, JX::Purchase, true);
            moves = {{QStringLiteral("S1"), 1}};
        } else if (kind == 1) {
            tradeBill(c, "CKXSCheck", no, 1, ls);
            audit(loose, "CKXSCheck", no, InOut::Out, JX::Sale);
            moves = {{QStringLiteral("S1"), -1}};
        } else {
            stockBill(c, "CKMove", no, ls);
            loose.UpdateCKStock(QLatin1String(no), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, op);
            loose.UpdateCKStock(QLatin1String(no), QStringLiteral("CKMove"), InOut::In, false, JX::MoveIn, Marks::Audit, op);
            moves = {{QStringLiteral("S1"), -1}, {QStringLiteral("S2"), 1}};
        }
        if (b % 4 == 3) { // taken back again
            if (kind == 0)
                audit(loose, "CKJHCheck", no, InOut::Out, JX::Purchase, true);
            else if (kind == 1)
                audit(loose, "CKXSCheck", no, InOut::In, JX::Sale);
            else {
                loose.UpdateCKStock(QLatin1String(no), QStringLiteral("CKMove"), InOut::In, false, JX::MoveOut, Marks::UnAudit, op);
                loose.UpdateCKStock(QLatin1String(no), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveIn, Marks::UnAudit, op);
            }
            continue;
        }
        for (const Line &l : ls)
            for (const auto &[store, sign] : moves)
                want[{store, QLatin1String(l.goods)}] += sign > 0 ? l.qty : -l.qty;
    }
    for (const auto &[key, q] : want)
        EXPECT_EQ(value(c, QStringLiteral("select Quantity from CKCurrStore where StoreNo=$1 and GoodsNo=$2"),
                        {key.first, key.second}),
                  q)
            << key.first.toStdString() << " " << key.second.toStdString();
}

// Negative stock forbidden: the refusal names the goods and leaves every row as
// it was; the same bill goes through when negative stock is allowed.
TEST_F(PostingTest, RefusedPostingChangesNothing)
{
    const QString tail = QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");
    tradeBill(c, "CKXSCheck", "D1", 1, {{"G1", 5, 15, "SO1", 1}, {"G2", 60, 25, "SO1", 2}, {"G4", 3, 9}});
    stockBill(c, "CKMove", "MV1", {{"G3", 25}});
    const QStringList before = snapshot(c, postedTables());

    c.begin();
    try {
        audit(post, "CKXSCheck", "D1", InOut::Out, JX::Sale);
        ADD_FAILURE() << "a delivery of 60 from 50 went through";
    } catch (const NegativeStock &e) {
        EXPECT_EQ(e.message(), QStringLiteral("商品\"商品G2\" 的出库数量可能使库存变为负数！") + tail);
        EXPECT_EQ(e.goodsName(), QStringLiteral("商品G2"));
        EXPECT_EQ(e.storeNo(), QStringLiteral("S1"));
    }
    try {
        post.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, op);
        ADD_FAILURE() << "a transfer of 25 from 20 went through";
    } catch (const NegativeStock &e) {
        EXPECT_EQ(e.goodsName(), QStringLiteral("商品G3"));
        EXPECT_EQ(e.storeNo(), QStringLiteral("S1")); // the store it leaves
    }
    // what the procedure answers: @ReturnMsg 1 and the goods' name
    qdb::StoredProc sp(c, QStringLiteral("P_UpdateCKStock"));
    for (const QVariant &v : QVariantList{QStringLiteral("D1"), 1, 1, 0, 2, QStringLiteral("CKXSCheck"), 4, QString()})
        sp.in(QString(), v);
    sp.out(QStringLiteral("ReturnMsg")).out(QStringLiteral("ReturnQty")).out(QStringLiteral("GoodsName"));
    sp.execute();
    EXPECT_EQ(sp.value(QStringLiteral("ReturnMsg")).toInt(), 1);
    EXPECT_EQ(sp.value(QStringLiteral("GoodsName")).toString(), QStringLiteral("商品G2"));
    EXPECT_EQ(sp.value(QStringLiteral("ReturnQty")).toString(), QStringLiteral("50.0000"));
    // a red receipt line (a negative quantity coming in) is refused as well
    auto red = lines({QStringLiteral("GoodsNo"), QStringLiteral("Quantity"), QStringLiteral("Price")}, {{"G3", -30, 10}});
    try {
        post.PostLinesStock(*red, QStringLiteral("S1"), InOut::In, true);
        ADD_FAILURE() << "a red receipt of 30 against 20 went through";
    } catch (const NegativeStock &e) {
        EXPECT_EQ(e.message(), QStringLiteral("商品\"商品G3\" 的出库数量可能使库存变为负数！该商品当前库存为20") + tail);
        EXPECT_EQ(e.storeNo(), QStringLiteral("S1"));
    }
    qdb::Decimal left;
    EXPECT_EQ(post.InOutCurrStock(QStringLiteral("G2"), QStringLiteral("S1"), 51, NegIn::Refuse, InOut::Out, left), 1);
    EXPECT_EQ(left, 50);
    // nothing of it was written, even before the caller rolls back
    EXPECT_EQ(snapshot(c, postedTables()), before);
    c.rollback();

    Postings loose(c, true, op);
    audit(loose, "CKXSCheck", "D1", InOut::Out, JX::Sale);
    EXPECT_EQ(stock(c, "S1", "G2"), -10);
    EXPECT_EQ(stock(c, "S1", "G4"), -3); // goods that keep no stock are never refused
}

TEST_F(PostingTest, OrderProgressAndFinishFlagFollowPartialAndFullReceipts)
{
    const auto order = [&] {
        return std::make_tuple(value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=1")),
                               value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=2")),
                               value(c, QStringLiteral("select FinishFlag from JHOrder where OrderNo='O1'")));
    };
    tradeBill(c, "CKJHCheck", "RA", 1, {{"G1", 4, 12, "O1", 1}});
    tradeBill(c, "CKJHCheck", "RB", 1, {{"G1", 6, 12, "O1", 1}, {"G2", 8, 20, "O1", 2}});
    audit(post, "CKJHCheck", "RA", InOut::In, JX::Purchase, true);
    using D = qdb::Decimal;
    EXPECT_EQ(order(), std::make_tuple(D(4), D(0), D(0)));
    audit(post, "CKJHCheck", "RB", InOut::In, JX::Purchase, true);
    EXPECT_EQ(order(), std::make_tuple(D(10), D(8), D(1)));
    audit(post, "CKJHCheck", "RB", InOut::Out, JX::Purchase, true);
    EXPECT_EQ(order(), std::make_tuple(D(4), D(0), D(0)));

    // the return order's own lines, through the client loop (mode 2), and back
    auto own = lines({QStringLiteral("OrderNo"), QStringLiteral("SerialNo"), QStringLiteral("Quantity")}, {{"JR1", 1, 4}});
    post.UpdateOrderFinish(*own, 0, JX::PurchaseReturn, OrderLine::Own);
    EXPECT_EQ(value(c, QStringLiteral("select FinishFlag from JHReOrder where OrderNo='JR1'")), 1);
    post.UpdateOrderFinish(*own, 1, JX::PurchaseReturn, OrderLine::Own);
    EXPECT_EQ(value(c, QStringLiteral("select FinishFlag from JHReOrder where OrderNo='JR1'")), 0);
    EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from JHReOrderDetail where OrderNo='JR1'")), 0);
}

// A receipt whose thirty lines come from one order among two thousand: the
// lines name their order thirty times, and its audit still locks and moves
// that order by its key instead of reading every order of the firm.
TEST_F(PostingTest, AReceiptFromOneOrderAmongManyReadsOnlyThatOrder)
{
    c.execute(QStringLiteral(
        "insert into JHOrder (OrderNo, SupplierNo, StoreNo, CheckFlag, FinishFlag)"
        " select 'OB' || i, 'P1', 'S1', 1, 0 from generate_series(1, 2000) i;"
        "insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, InStoreQty)"
        " select 'OB7', i, 'G' || (i % 3 + 1), 1, 10, 0 from generate_series(1, 30) i;"
        "analyze JHOrder; analyze JHOrderDetail"));
    std::vector<Line> ls;
    for (int i = 1; i <= 30; ++i)
        ls.push_back({i % 3 == 0 ? "G1" : i % 3 == 1 ? "G2" : "G3", 1, 10, "OB7", i});
    tradeBill(c, "CKJHCheck", "RL", 1, ls);
    // the server's count of whole reads of the order table (its statistics
    // written out when the connection is idle)
    const auto scans = [&] {
        c.execute(QStringLiteral("select pg_stat_force_next_flush()"));
        return value(c, QStringLiteral("select seq_scan from pg_stat_user_tables where relname = 'jhorder'"));
    };
    const qdb::Decimal before = scans();
    audit(post, "CKJHCheck", "RL", InOut::In, JX::Purchase, true);
    EXPECT_EQ(scans(), before);
    EXPECT_EQ(value(c, QStringLiteral("select FinishFlag from JHOrder where OrderNo = 'OB7'")), 1);
}

TEST_F(PostingTest, ABillIsPostedOnceAndTakenBackOnce)
{
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 4, 12}});
    const auto post1 = [&](InOut io) { return errorOf([&] { audit(post, "CKJHCheck", "R1", io, JX::Purchase, true); }); };
    EXPECT_EQ(post1(InOut::In), QString());
    EXPECT_EQ(post1(InOut::In), QStringLiteral("该单已审核，不能再次审核。"));
    EXPECT_EQ(post1(InOut::Out), QString());
    EXPECT_EQ(post1(InOut::Out), QStringLiteral("该单未审核，不能反审核。"));
    EXPECT_EQ(stock(c, "S1", "G1"), 100);
    // a receipt born audited that this procedure never posted (a return order
    // generated it and posted its stock itself) is taken back by that order only
    tradeBill(c, "CKJHCheck", "RR1", 2, {{"G1", 4, 10, "JR1", 1}}, 1);
    c.execute(QStringLiteral("update CKJHCheck set BillOrderNo='JR1' where OrderNo='RR1'"));
    EXPECT_EQ(errorOf([&] { audit(post, "CKJHCheck", "RR1", InOut::In, JX::PurchaseReturn, true); }),
              QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
    EXPECT_EQ(stock(c, "S1", "G1"), 100);
    // flags that contradict each other are refused
    stockBill(c, "CKLose", "L1", {{"G1", 1}});
    EXPECT_THROW(post.UpdateCKStock(QStringLiteral("L1"), QStringLiteral("CKLose"), InOut::In, false, JX::Stock, Marks::Audit, op),
                 qdb::DbError);
    EXPECT_THROW(post.UpdateCKStock(QStringLiteral("L1"), QStringLiteral("JBGoods"), InOut::Out, false, JX::Stock, Marks::Audit, op),
                 qdb::DbError);
}

// What the audit of the stock and production documents leaves behind.
TEST_F(PostingTest, StockDocumentsPostWhatTheirLinesSay)
{
    // production receipt: 4 of G3 at 12.5 from production order M1
    c.execute(QStringLiteral("insert into SCInStoreOrder (OrderNo, StoreNo, ManuOrderNo, GoodsNo, Quantity, CKPrice) "
                             "values ('SI1', 'S1', 'M1', 'G3', 4, 12.5)"));
    c.execute(QStringLiteral("insert into SCInStoreOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelateOrderNo, OrderSerialNo) "
                             "values ('SI1', 1, 'G1', 8, 'M1', 1), ('SI1', 2, 'G2', 4, 'M1', 2)"));
    post.UpdateCKStock(QStringLiteral("SI1"), QStringLiteral("SCInStoreOrder"), InOut::In, true, JX::Stock, Marks::Audit, op);
    EXPECT_EQ(stock(c, "S1", "G3"), 24);
    EXPECT_EQ(cost(c, "G3"), 10.41666667_dec); // (200 + 50) / 24
    EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from SCManuOrder where OrderNo='M1'")), 4);
    EXPECT_EQ(value(c, QStringLiteral("select sum(UsedQty) from SCManuOrderDetail where OrderNo='M1'")), 12);
    EXPECT_EQ(c.scalar(QStringLiteral("select CheckMan from SCInStoreOrder where OrderNo='SI1'")).toString(), op);
    EXPECT_EQ(value(c, QStringLiteral("select CheckFlag from SCInStoreOrder where OrderNo='SI1'")), 1);
    // the production order is complete once all its 10 are received
    EXPECT_EQ(value(c, QStringLiteral("select InAllFlag from SCManuOrder where OrderNo='M1'")), 0);
    c.execute(QStringLiteral("insert into SCInStoreOrder (OrderNo, StoreNo, ManuOrderNo, GoodsNo, Quantity, CKPrice) "
                             "values ('SI2', 'S1', 'M1', 'G3', 6, 12.5)"));
    post.UpdateCKStock(QStringLiteral("SI2"), QStringLiteral("SCInStoreOrder"), InOut::In, true, JX::Stock, Marks::Audit, op);
    EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from SCManuOrder where OrderNo='M1'")), 10);
    EXPECT_EQ(value(c, QStringLiteral("select InAllFlag from SCManuOrder where OrderNo='M1'")), 1);

    // full stock-taking of S1 counting only G1 (95 of 100): G2 and G3 are cleared
    stockBill(c, "CKCheck", "K1", {{"G1", 95, 10}});
    post.CreateNoCheckGoods(QStringLiteral("K1"), QStringLiteral("S1"));
    post.UpdateCKStock(QStringLiteral("K1"), QStringLiteral("CKCheck"), InOut::In, false, JX::Stock, Marks::Audit, op);
    EXPECT_EQ(stock(c, "S1", "G1"), 95);
    EXPECT_EQ(stock(c, "S1", "G2"), 0);
    EXPECT_EQ(stock(c, "S1", "G3"), 0);
    EXPECT_EQ(stock(c, "S2", "G2"), 5); // another store is not counted
    EXPECT_EQ(value(c, QStringLiteral("select count(*) from CKCheckDetail where OrderNo='K1' and NoCheckFlag=1")), 2);

    // loss of 3: out of the store and into the loss total; transfer of 7 from S1 to S2
    stockBill(c, "CKLose", "L1", {{"G1", 3}});
    post.UpdateCKStock(QStringLiteral("L1"), QStringLiteral("CKLose"), InOut::Out, false, JX::Stock, Marks::Audit, op);
    post.UpdateCKLose(QStringLiteral("S1"), QStringLiteral("L1"), Sign::Add);
    EXPECT_EQ(stock(c, "S1", "G1"), 92);
    EXPECT_EQ(value(c, QStringLiteral("select LoseQty from CKCurrStore where StoreNo='S1' and GoodsNo='G1'")), 3);
    stockBill(c, "CKMove", "MV1", {{"G1", 7}});
    post.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, op);
    post.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::In, false, JX::MoveIn, Marks::Audit, op);
    EXPECT_EQ(stock(c, "S1", "G1"), 85);
    EXPECT_EQ(stock(c, "S2", "G1"), 17);
    EXPECT_EQ(value(c, QStringLiteral("select PostedFlag from CKMove where OrderNo='MV1'")), 3);
}

// A loss bill's lines summed per goods into the loss totals of its store, and
// taken off again; a goods the store has no row of gets one, holding nothing.
TEST_F(PostingTest, LossTotalsFollowTheLossBillsLines)
{
    stockBill(c, "CKLose", "L2", {{"G3", 2}, {"G1", 1}, {"G3", 1}});
    post.UpdateCKLose(QStringLiteral("S2"), QStringLiteral("L2"), Sign::Add);
    const QString totals = QStringLiteral("select string_agg(GoodsNo || '=' || Quantity::numeric(18,0) || '/' || "
                                          "LoseQty::numeric(18,0), ' ' order by GoodsNo) from CKCurrStore "
                                          "where StoreNo='S2' and GoodsNo in ('G1','G3')");
    EXPECT_EQ(c.scalar(totals).toString(), QStringLiteral("G1=10/1 G3=0/3"));
    post.UpdateCKLose(QStringLiteral("S2"), QStringLiteral("L2"), Sign::Subtract);
    EXPECT_EQ(c.scalar(totals).toString(), QStringLiteral("G1=10/0 G3=0/0"));
    // a bill of no lines changes nothing
    stockBill(c, "CKLose", "L3", {});
    post.UpdateCKLose(QStringLiteral("S2"), QStringLiteral("L3"), Sign::Add);
    EXPECT_EQ(c.scalar(totals).toString(), QStringLiteral("G1=10/0 G3=0/0"));
}

// A full count adds a line of count 0 for every goods the store holds that
// the bill does not count, once, numbered after the bill's own lines.
TEST_F(PostingTest, AFullCountAddsTheGoodsNotCounted)
{
    stockBill(c, "CKCheck", "K2", {{"G2", 48, 10}});
    post.CreateNoCheckGoods(QStringLiteral("K2"), QStringLiteral("S1"));
    post.CreateNoCheckGoods(QStringLiteral("K2"), QStringLiteral("S1"));
    const QString rows = QStringLiteral("select string_agg(SerialNo || ':' || GoodsNo || '=' || coalesce(NoCheckFlag, 0) || '/' "
                                        "|| coalesce(Quantity::numeric(18,0)::text, ''), ' ' order by SerialNo) "
                                        "from CKCheckDetail where OrderNo='K2'");
    EXPECT_EQ(c.scalar(rows).toString().section(QLatin1Char(' '), 1), QStringLiteral("2:G1=1/-100 3:G3=1/-20"));
    EXPECT_THROW(post.CreateNoCheckGoods(QStringLiteral("K9"), QStringLiteral("S1")), qdb::DbError);
}

// The client loop of the red reversals and return orders.
TEST_F(PostingTest, PostLinesStockPostsEachLineInTheHeadersStore)
{
    auto ls = lines({QStringLiteral("GoodsNo"), QStringLiteral("Quantity"), QStringLiteral("Price"), QStringLiteral("CKPrice")},
                    {{"G3", 20, 16, 4}, {"", 0, 0, 0}, {"G1", 5, 10, 10}});
    post.PostLinesStock(*ls, QStringLiteral("S2"), InOut::In, true);
    EXPECT_EQ(stock(c, "S2", "G3"), 20);
    EXPECT_EQ(cost(c, "G3"), 13); // the line's Price
    Postings opening(c, false, op, QStringLiteral("frmInitStoreGoods"));
    opening.PostLinesStock(*ls, QStringLiteral("S2"), InOut::In, true);
    EXPECT_EQ(cost(c, "G3"), 10); // the opening stock's CKPrice: (40 x 13 + 20 x 4) / 60
    auto none = lines({QStringLiteral("GoodsNo"), QStringLiteral("Quantity")}, {});
    post.PostLinesStock(*none, QStringLiteral("S9"), InOut::Out, false); // sends nothing
    EXPECT_EQ(value(c, QStringLiteral("select count(*) from CKCurrStore where StoreNo='S9'")), 0);
}

// Quantities and amounts that cannot be stored are refused with nothing
// changed: by the columns themselves, by the procedures given them as
// parameters, and by the client postings; a cost price never becomes infinite
// or not a number.
TEST_F(PostingTest, NumbersThatCannotBeStoredAreRefused)
{
    const qdb::Decimal nan = qdb::Decimal::nan(), inf = qdb::Decimal::infinity();
    for (const char *v : {"NaN", "Infinity", "-Infinity"})
        for (const char *column : {"Quantity", "Price", "Amount", "TaxRate"}) {
            EXPECT_FALSE(errorOf([&] {
                             c.execute(QStringLiteral("insert into CKJHCheckDetail (OrderNo, SerialNo, %1) values ('X', 1, $1)")
                                           .arg(QLatin1String(column)),
                                       {QLatin1String(v)});
                         }).isEmpty())
                << column << " " << v;
        }
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 4, 12, "O1", 1}});
    const QStringList before = snapshot(c, postedTables());
    qdb::Decimal left;
    auto own = lines({QStringLiteral("OrderNo"), QStringLiteral("SerialNo"), QStringLiteral("Quantity")}, {{"O1", 1, dv(nan)}});
    const struct {
        const char *name;
        std::function<void()> call;
    } refused[] = {
        {"a quantity not a number", [&] { post.InOutCurrStock(QStringLiteral("G1"), QStringLiteral("S1"), nan, NegIn::Allow, InOut::In, left); }},
        {"an infinite quantity", [&] { post.InOutCurrStock(QStringLiteral("G1"), QStringLiteral("S1"), inf, NegIn::Allow, InOut::Out, left); }},
        {"an infinite cost movement", [&] { post.UpdateCostPrice(QStringLiteral("G1"), InOut::In, Qty(inf), Price(1)); }},
        {"order progress not a number", [&] { post.UpdateOrderFinish(*own, 0, JX::Purchase, OrderLine::Own); }},
        // what the red reversals, return orders and payments write from the client
        {"a partner balance not a number",
         [&] { post.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, nan, Sign::Add); }},
        {"an infinite account change", [&] { post.UpdateAccountBalance(QStringLiteral("A1"), Sign::Subtract, inf); }},
        {"a paid amount not a number", [&] { post.AddCKJHCheckPaid(QStringLiteral("R1"), nan, 0); }},
        {"a payment line not a number", [&] {
             auto l = lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated"),
                             QStringLiteral("Adjust")},
                            {{"R1", 1, 5, 0}, {"R1", 1, 5, dv(inf)}});
             post.WriteOffPayLines(*l, Sign::Add, Settling::New);
         }},
        {"a settled amount not a number",
         [&] { post.SettleBill(QStringLiteral("CKJHCheck"), QStringLiteral("R1"), 1, nan, Settling::New); }},
        {"a returned quantity not a number", [&] {
             auto l = lines({QStringLiteral("RelateOrderNo"), QStringLiteral("OrderSerialNo"), QStringLiteral("Quantity")},
                            {{"O1", 2, 1}, {"O1", 1, dv(nan)}});
             post.UpdateOrderReturnQty(1, *l, true);
         }},
    };
    for (const auto &k : refused) {
        SCOPED_TRACE(k.name);
        c.begin();
        EXPECT_FALSE(errorOf(k.call).isEmpty());
        // nothing written in the caller's transaction, which could go on and
        // commit; one a failed statement has aborted can commit nothing
        if (PQtransactionStatus(c.raw()) != PQTRANS_INERROR) {
            EXPECT_EQ(snapshot(c, postedTables()).join(QLatin1Char('\n')).toStdString(),
                      before.join(QLatin1Char('\n')).toStdString());
        }
        c.rollback();
    }

    const struct {
        const char *stock, *cost, *qty, *amount, *want;
    } prices[] = {
        {"NaN", "10", "5", "60", "10"},         // the stock held is not a number: kept
        {"20", "NaN", "5", "60", "12.00000000"}, // the cost is not a number: the price received
        {"0", "10", "0", "1", "10"},            // nothing received: kept
        {"20", "10", "5", "Infinity", "10"},
        {"20", "10", "-20", "-150", "10"},       // nothing left: kept
        {"20", "10", "-19", "-300", "10"},       // the result would be negative: kept
    };
    for (const auto &k : prices)
        EXPECT_EQ(c.scalar(QStringLiteral("select P_NewCostPrice($1::numeric, $2::numeric, $3::numeric, $4::numeric)"),
                           {QLatin1String(k.stock), QLatin1String(k.cost), QLatin1String(k.qty), QLatin1String(k.amount)})
                      .toString(),
                  QLatin1String(k.want))
            << k.stock << " " << k.cost << " " << k.qty << " " << k.amount;
}

// A bill of many goods (a whole stock-taking) moves stock by a plan made for
// its size: the stock rows, their costs and the rows it creates are those the
// same movements leave when posted a few goods at a time, with and without
// the cost carried into every store's rows.
TEST_F(PostingTest, ALargeBillMovesStockAsSmallBillsDo)
{
    c.execute(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) select 'L' || lpad(i::text, 3, '0'),"
        " 'L' || lpad(i::text, 3, '0'), '大单' || i, 1 + i / 7.0 from generate_series(1, 300) i;"
        // S1 holds the even goods, S2 every third: the odd goods have no row in S1 yet
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'S1', GoodsNo, 40, 2, 80, 0 from JBGoods where GoodsNo like 'L%' and right(GoodsNo, 1)::int % 2 = 0;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'S2', GoodsNo, 9, 2, 18, 0 from JBGoods where GoodsNo like 'L%' and substr(GoodsNo, 2)::int % 3 = 0"));
    const QString goods = QStringLiteral("(select array_agg(GoodsNo order by GoodsNo) from JBGoods where GoodsNo like 'L%'%1)");
    const QString qty = QStringLiteral("(select array_agg((substr(GoodsNo, 2)::int % 11 - 5)::numeric order by GoodsNo)"
                                       " from JBGoods where GoodsNo like 'L%'%1)");
    const QStringList tables{QStringLiteral("CKCurrStore")};
    for (const bool carry : {false, true}) {
        SCOPED_TRACE(carry ? "cost carried" : "moved rows only");
        const QString flag = carry ? QStringLiteral("true") : QStringLiteral("false");
        const auto move = [&](const QString &part) {
            c.query(QStringLiteral("select P_MoveStock('S1', %1, %2, %3)").arg(goods.arg(part), qty.arg(part), flag));
        };
        const QStringList before = snapshot(c, tables);
        // twice: the odd goods get their S1 row, then every goods has one
        c.begin();
        move(QString()); // 300 goods at once
        move(QString());
        const QStringList large = snapshot(c, tables);
        // (S1's quantities by hand: what it held, and the two moves)
        EXPECT_EQ(c.scalar(QStringLiteral(
                               "select count(*) from JBGoods g left join CKCurrStore s on s.StoreNo = 'S1' and s.GoodsNo = g.GoodsNo"
                               " where g.GoodsNo like 'L%' and s.Quantity is not distinct from"
                               " case when right(g.GoodsNo, 1)::int % 2 = 0 then 40 else 0 end"
                               " + 2 * (substr(g.GoodsNo, 2)::int % 11 - 5)"))
                      .toInt(),
                  300);
        c.rollback();
        c.begin();
        for (int pass = 0; pass < 2; ++pass)
            for (int from = 1; from <= 300; from += 50) // 50 at a time
                move(QStringLiteral(" and substr(GoodsNo, 2)::int between %1 and %2").arg(from).arg(from + 49));
        const QStringList small = snapshot(c, tables);
        c.rollback();
        EXPECT_NE(large, before);
        EXPECT_EQ(large, small);
    }
    // a large bill holds every one of its goods, as a small one does
    c.begin();
    c.query(QStringLiteral("select P_LockGoods(%1)").arg(goods.arg(QString())));
    qdb::Connection other;
    other.open(testdb::params());
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from (select 1 from JBGoods where GoodsNo like 'L%'"
                                          " for no key update skip locked) x"))
                  .toInt(),
              0);
    c.rollback();
}
