// What the stock reports reach by movements is what the stores hold: random
// runs of stock, trade and production documents audited, un-audited and
// reversed in red through their windows, with cost adjustments among them,
// after which the in/out summary of every store and of all ends, goods by
// goods, on the quantity and the value each store holds (up to the rounding
// of amounts to the cent); and a cost adjustment worked out by hand.
#include "tests/documents/framework/StockValues.h"
#include "tests/documents/stock/StockFixture.h"

#include <algorithm>
#include <random>
#include <set>

namespace {

using namespace stockfix;
using qdb::Decimal;

const QDate kFrom(2000, 1, 1), kTo(2099, 12, 31);

class CostRunTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        db().execute(QStringLiteral("delete from CKRevalue"));
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKXSCheck','CK',0,0,0)");
        ProAndFunc::UnderCostSale = false;
        stockvalues::stockAsOpeningBills(db(), QDateTime(kFrom.addDays(1), QTime(0, 0)));
        // the production bills: the firm's audited order M1 of G3 (line 1 G1,
        // line 2 G2) for the workshop D1, enough of it for any run
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('SCTakeMaterial','LL',0,0,0),"
             " ('SCReturnMaterial','TL',0,0,0), ('SCInStoreOrder','CR',0,0,0) on conflict (BillName) do nothing");
        exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) select 'D1','01','一车间'"
             " where not exists (select 1 from JBDepartMent where DepartmentNo='D1')");
        exec("update SCManuOrder set DepartmentNo='D1', Quantity=1000 where OrderNo='M1'");
        exec("update SCManuOrderDetail set Quantity=case SerialNo when 1 then 2000 else 1000 end where OrderNo='M1'");
    }
    // The invariant over all stores and each.
    static void expectHeld()
    {
        for (const QString &store : {QString(), QStringLiteral("总仓"), QStringLiteral("分仓")})
            stockvalues::expectSummaryIsHeld(db(), kFrom, kTo, store);
    }
public:
    // Runs an action of the window of that Name on bill no: the messages it
    // left (a refusal, when refused); the red reversal's question is answered.
    QStringList act(const char *form, const QString &no, void (TfrmRootOrder::*action)())
    {
        messages.clear();
        TfrmRootOrder *f = openForm(form, no);
        if (!f)
            return {QStringLiteral("no window")};
        (f->*action)();
        delete f;
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        return messages;
    }
};

// A stored material issue or return (table) from store for the workshop D1
// against the lines of the firm's production order M1 (G1 its line 1, G2 its
// line 2).
void materialBill(const char *table, const char *no, const char *store, const std::vector<GoodsLine> &lines)
{
    goodsBill(table, no, {{"OrderNo", QLatin1String(no)}, {"StoreNo", QLatin1String(store)}, {"DepartmentNo", "D1"}},
              lines);
    db().execute(QStringLiteral("update %1Detail set RelatedOrderNo='M1', OrderSerialNo=SerialNo where OrderNo=$1")
                     .arg(QLatin1String(table)),
                 {QLatin1String(no)});
}

// A bill of the run and what was done to it.
struct Bill {
    const char *form, *table;
    QString no;
    bool red;       // offers a red reversal
    int state = 0;  // 0 stored, 1 audited, 2 reversed in red
};

TEST_F(CostRunTest, WhatTheReportsReachByMovementsIsWhatTheStoresHold)
{
    std::set<std::string> kinds; // the kinds of bill the runs audited
    for (const unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed != 11u) {
            TearDown();
            SetUp();
        }
        std::mt19937 rnd(seed);
        const auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        const char *goods[] = {"G1", "G2", "G3"};
        const char *stores[] = {"S1", "S2"};
        // prices with cents, so that the averages are not round
        const auto price = [&] { return Decimal::fromString(QString::number(5 + pick(15)) + QLatin1Char('.') +
                                                           QString::number(10 + pick(90)))
                                     .value(); };
        std::vector<Bill> bills;
        int made = 0, adjusted = 0;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int roll = pick(10);
            std::vector<size_t> audited;
            for (size_t i = 0; i < bills.size(); ++i)
                if (bills[i].state == 1)
                    audited.push_back(i);
            if (roll < 2 && !audited.empty()) {
                Bill &b = bills[audited[size_t(pick(int(audited.size())))]];
                SCOPED_TRACE(QString(QStringLiteral("un-audit ") + b.no).toStdString());
                if (act(b.form, b.no, &TfrmRootOrder::bUnCheckExecute).isEmpty())
                    b.state = 0;
            } else if (roll < 4 && !audited.empty()) {
                Bill &b = bills[audited[size_t(pick(int(audited.size())))]];
                if (!b.red)
                    continue;
                SCOPED_TRACE(QString(QStringLiteral("red ") + b.no).toStdString());
                if (act(b.form, b.no, &TfrmRootOrder::bRedExecute).isEmpty())
                    b.state = 2;
            } else if (roll == 4 && adjusted < 2) {
                // a cost adjustment of one goods, up or down
                const QString no = QStringLiteral("TJ%1").arg(++adjusted);
                const char *g = goods[pick(3)];
                const Decimal old = fixture::cost(db(), g);
                const Decimal now = (old + Decimal::fromString(QStringLiteral("%1.25").arg(pick(5) - 2)).value()).rounded(8);
                fixture::insert(db(), "CKAdjustPcDetail",
                                {{"OrderNo", no}, {"SerialNo", 1}, {"GoodsNo", QLatin1String(g)}, {"Quantity", 0},
                                 {"CKOPrice", fixture::dv(old)}, {"CkNPrice", fixture::dv(now)},
                                 {"Price", fixture::dv(now - old)}, {"Amount", 0}});
                fixture::insert(db(), "CKAdjustPc", {{"OrderNo", no}, {"OrderDate", QDateTime::currentDateTime()},
                                                      {"Amount", 0}, {"CheckFlag", 0}, {"CheckMan", ""}});
                SCOPED_TRACE(no.toStdString());
                EXPECT_EQ(act("frmCKAdjPrice", no, &TfrmRootOrder::bCheckExecute), QStringList());
            } else {
                // a new bill, audited
                const QString no = QStringLiteral("B%1").arg(++made);
                const QByteArray n = no.toLatin1();
                const char *g = goods[pick(3)], *other = goods[pick(3)];
                const int q = 1 + pick(12);
                Bill b{nullptr, nullptr, no, true};
                switch (pick(12)) {
                case 0:
                case 1: { // purchase receipt or return to the supplier
                    const int type = pick(4) == 0 ? 2 : 1;
                    fixture::tradeBill(db(), "CKJHCheck", n.constData(), type, {{g, q, price()}, {other, 1 + pick(5), price()}});
                    db().execute(QStringLiteral("update CKJHCheck set StoreNo=$2 where OrderNo=$1"), {no, QLatin1String(stores[pick(2)])});
                    db().execute(QStringLiteral("update CKJHCheckDetail set BuyAmount=Amount where OrderNo=$1"), {no});
                    b.form = "frmCKJHOrder";
                    b.table = "CKJHCheck";
                    break;
                }
                case 2:
                case 3: { // delivery or return from a client, lines typed at an old cost
                    const int type = pick(4) == 0 ? 2 : 1;
                    fixture::tradeBill(db(), "CKXSCheck", n.constData(), type, {{g, q, price()}});
                    db().execute(QStringLiteral("update CKXSCheck set StoreNo=$2 where OrderNo=$1"), {no, QLatin1String(stores[pick(2)])});
                    db().execute(QStringLiteral("update CKXSCheckDetail set CKPrice=10, CKAmount=10*Quantity where OrderNo=$1"), {no});
                    b.form = "frmCKXSOrder";
                    b.table = "CKXSCheck";
                    break;
                }
                case 4: { // transfer one way or the other
                    const int from = pick(2);
                    goodsBill("CKMove", n.constData(),
                              {{"OrderNo", no}, {"OutStoreNo", QLatin1String(stores[from])},
                               {"InStoreNo", QLatin1String(stores[1 - from])}},
                              {{g, q}});
                    b.form = "frmCKMove";
                    b.table = "CKMove";
                    break;
                }
                case 5: { // other receipt or issue
                    const int flag = pick(2);
                    goodsBill("CKOtherInOut", n.constData(),
                              {{"OrderNo", no}, {"StoreNo", QLatin1String(stores[pick(2)])}, {"InOutFlag", flag},
                               {"InOutTypeNo", flag ? QStringLiteral("2") : QStringLiteral("1")}},
                              {{g, q}});
                    b.form = "frmCKOtherInOut";
                    b.table = "CKOtherInOut";
                    break;
                }
                case 6:
                    goodsBill("CKLose", n.constData(), {{"OrderNo", no}, {"StoreNo", QLatin1String(stores[pick(2)])}}, {{g, q}});
                    b.form = "frmCKLose";
                    b.table = "CKLose";
                    break;
                case 7: { // gift boxes made of 2 G1 and 3 G2, or taken apart (one, when S1 holds any)
                    const bool apart = pick(2) == 1 && fixture::stock(db(), "S1", "G5") >= Decimal(1);
                    const int boxes = apart ? 1 : 1 + pick(3);
                    goodsBill(apart ? "CKDepart" : "CKCombine", n.constData(),
                              {{"OrderNo", no}, {"StoreNo", QStringLiteral("S1")}, {"GoodsNo", QStringLiteral("G5")},
                               {"Quantity", boxes}, {"CKPrice", 50}, {"CKAmount", 50 * boxes}},
                              {{"G1", 2 * boxes}, {"G2", 3 * boxes}});
                    b.form = apart ? "frmCKDepart" : "frmCKCombine";
                    b.table = apart ? "CKDepart" : "CKCombine";
                    break;
                }
                case 9:
                case 10: { // material issued to M1 or returned from it
                    const bool issue = pick(3) != 0;
                    const char *table = issue ? "SCTakeMaterial" : "SCReturnMaterial";
                    materialBill(table, n.constData(), stores[pick(2)], {{"G1", q}, {"G2", 1 + pick(6)}});
                    b.form = issue ? "frmSCTakeMaterial" : "frmReturnMaterial";
                    b.table = table;
                    break;
                }
                case 11: { // G3 made of M1's material: 2 G1 and 1 G2 each, at a cost of its own
                    const int units = 1 + pick(3);
                    const Decimal each = price();
                    goodsBill("SCInStoreOrder", n.constData(),
                              {{"OrderNo", no}, {"StoreNo", QLatin1String(stores[pick(2)])}, {"DepartmentNo", "D1"},
                               {"GoodsNo", "G3"}, {"Quantity", units}, {"ManuOrderNo", "M1"}, {"CKPrice", fixture::dv(each)},
                               {"CKAmount", fixture::dv(Decimal::mul(each, Decimal(units), 2))}},
                              {{"G1", 2 * units}, {"G2", units}});
                    db().execute(QStringLiteral("update SCInStoreOrderDetail set RelateOrderNo='M1', OrderSerialNo=SerialNo "
                                                "where OrderNo=$1"),
                                 {no});
                    b.form = "frmSCInStoreOrder";
                    b.table = "SCInStoreOrder";
                    break;
                }
                default: { // a count of S1: one goods off by a few, another as the books have it
                    const char *same = goods[(std::find(goods, goods + 3, g) - goods + 1) % 3];
                    Decimal counted = fixture::stock(db(), "S1", g) + Decimal(pick(5) - 2);
                    if (counted < Decimal())
                        counted = Decimal();
                    fixture::stockBill(db(), "CKCheck", n.constData(),
                                       {{g, counted, 10}, {same, fixture::stock(db(), "S1", same), 10}});
                    answerMethod(0);
                    b.form = "frmCKCheck";
                    b.table = "CKCheck";
                    b.red = false;
                    break;
                }
                }
                SCOPED_TRACE(QString(QStringLiteral("audit ") + no + QLatin1Char(' ') + QLatin1String(b.table)).toStdString());
                const QStringList said = act(b.form, no, &TfrmRootOrder::bCheckExecute);
                // (a shortfall refused, or material returned or used beyond what
                // was issued: the bill stays stored)
                if (said.isEmpty()) {
                    b.state = 1;
                    kinds.insert(b.table);
                }
                else
                    EXPECT_TRUE(said.join(QString()).contains(QStringLiteral("库存变为负数")) ||
                                said.join(QString()).contains(QStringLiteral("耗用数量")))
                        << said.join(QLatin1Char('|')).toStdString();
                bills.push_back(b);
            }
            if (step % 7 == 6)
                expectHeld();
        }
        expectHeld();
    }
    for (const char *kind : {"CKJHCheck", "CKXSCheck", "CKMove", "CKOtherInOut", "CKLose", "CKCombine", "CKDepart",
                             "CKCheck", "SCTakeMaterial", "SCReturnMaterial", "SCInStoreOrder"})
        EXPECT_TRUE(kinds.count(kind)) << kind << " never audited in the runs";
}

// The bills that post their stock from the window take the cost of their
// audit too: each is typed while G1 costs 10, then a receipt of 110 G1 at 12
// into 总仓 is audited (G1 held then at 10: the cost becomes the average), then
// the bill is audited through its window. Its lines store that cost, the
// header its total (the goods assembled the sum, per unit; the goods
// dismantled their own cost, typed stale at 40); the un-audit leaves them so.
TEST_F(CostRunTest, TheBillsOfTheWindowsTakeTheCostOfTheirAudit)
{
    const struct {
        const char *name, *form, *table;
        std::function<void(CostRunTest &)> lay;  // Z1 typed at 10
        const char *lines, *header;              // CKPrice:CKAmount of the lines; the header's
    } cases[] = {
        // 220 G1 held: (110 × 10 + 110 × 12) / 220 = 11; G5 (4 × 11 + 6 × 10) / 2
        {"assembly", "frmCKCombine", "CKCombine",
         [](CostRunTest &) {
             goodsBill("CKCombine", "Z1", {{"OrderNo", "Z1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 2},
                                           {"CKPrice", 50}, {"CKAmount", 100}},
                       {{"G1", 4}, {"G2", 6}});
         },
         "11.00000000:44.00 10.00000000:60.00", "52.00000000:104.00"},
        // 2 G5 assembled first at 50 (G1 216 held: (106 × 10 + 110 × 12) / 216
        // = 11.01851852); one taken apart
        {"dismantling", "frmCKDepart", "CKDepart",
         [](CostRunTest &t) {
             goodsBill("CKCombine", "Z0", {{"OrderNo", "Z0"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 2},
                                           {"CKPrice", 50}, {"CKAmount", 100}},
                       {{"G1", 4}, {"G2", 6}});
             ASSERT_EQ(t.act("frmCKCombine", QStringLiteral("Z0"), &TfrmRootOrder::bCheckExecute), QStringList());
             goodsBill("CKDepart", "Z1", {{"OrderNo", "Z1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 1},
                                          {"CKPrice", 40}, {"CKAmount", 40}},
                       {{"G1", 2}, {"G2", 3}});
         },
         "11.01851852:22.04 10.00000000:30.00", "50.00000000:50.00"},
        {"material issue", "frmSCTakeMaterial", "SCTakeMaterial",
         [](CostRunTest &) { materialBill("SCTakeMaterial", "Z1", "S1", {{"G1", 6}, {"G2", 4}}); },
         "11.00000000:66.00 10.00000000:40.00", ":106.00"},
        {"material return", "frmReturnMaterial", "SCReturnMaterial",
         [](CostRunTest &) { materialBill("SCReturnMaterial", "Z1", "S1", {{"G1", 6}, {"G2", 4}}); },
         "11.00000000:66.00 10.00000000:40.00", ":106.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        if (&k != &cases[0]) {
            TearDown();
            SetUp();
        }
        k.lay(*this);
        fixture::tradeBill(db(), "CKJHCheck", "R9", 1, {{"G1", 110, 12}});
        db().execute(QStringLiteral("update CKJHCheckDetail set BuyAmount=Amount where OrderNo='R9'"));
        ASSERT_EQ(act("frmCKJHOrder", QStringLiteral("R9"), &TfrmRootOrder::bCheckExecute), QStringList());

        ASSERT_EQ(act(k.form, QStringLiteral("Z1"), &TfrmRootOrder::bCheckExecute), QStringList());
        const QString lines = QStringLiteral("select string_agg(CKPrice || ':' || CKAmount, ' ' order by SerialNo) "
                                             "from %1Detail where OrderNo='Z1'")
                                  .arg(QLatin1String(k.table));
        const QString header = QStringLiteral("select %1 || ':' || CKAmount from %2 where OrderNo='Z1'")
                                   .arg(QString::fromLatin1(k.table).startsWith(QLatin1String("SC"))
                                            ? QStringLiteral("''")
                                            : QStringLiteral("CKPrice"),
                                        QLatin1String(k.table));
        EXPECT_EQ(text(lines), QLatin1String(k.lines));
        EXPECT_EQ(text(header), QLatin1String(k.header));
        expectHeld();

        ASSERT_EQ(act(k.form, QStringLiteral("Z1"), &TfrmRootOrder::bUnCheckExecute), QStringList());
        EXPECT_EQ(text(lines), QLatin1String(k.lines));
        EXPECT_EQ(text(header), QLatin1String(k.header));
        expectHeld();
    }
}

// A cost adjustment raising G1 from 10 to 12 and G3 to 12.5, after 10 G1 went
// out of S1 at 10: every store's stock is worth more by its quantity times the
// rise (S1 90 × 2, S2 10 × 2, G3's 20 × 2.5), shown as 成本调整 of the
// adjustment, and the delivery, which takes the new cost by the system's rule,
// by what it now says it took out (10 × 2), at its own date: the summary ends
// on what the stores hold, and the adjustment's row opens it. Its un-audit
// takes all of it back.
TEST_F(CostRunTest, ACostAdjustmentShowsAsTheRevaluationOfEveryStore)
{
    fixture::tradeBill(db(), "CKXSCheck", "D1", 1, {{"G1", 10, 15}});
    ASSERT_EQ(act("frmCKXSOrder", QStringLiteral("D1"), &TfrmRootOrder::bCheckExecute), QStringList());
    db().execute(QStringLiteral(
        "insert into CKAdjustPcDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKOPrice, CkNPrice, Price, Amount) "
        "values ('TJ1',1,'G1',100,10,12,2,200), ('TJ1',2,'G3',20,10,12.5,2.5,50)"));
    fixture::insert(db(), "CKAdjustPc", {{"OrderNo", "TJ1"}, {"OrderDate", QDateTime::currentDateTime()},
                                          {"Amount", 250}, {"CheckFlag", 0}, {"CheckMan", ""}});
    ASSERT_EQ(act("frmCKAdjPrice", QStringLiteral("TJ1"), &TfrmRootOrder::bCheckExecute), QStringList());

    const auto all = stockvalues::inOut(db(), kFrom, kTo);
    EXPECT_EQ(all.at(QStringLiteral("G1")).adjust, 220);
    EXPECT_EQ(all.at(QStringLiteral("G1")).endAmount, 1200);
    EXPECT_EQ(all.at(QStringLiteral("G1")).outAmount, 120); // the delivery at the new cost
    EXPECT_EQ(all.at(QStringLiteral("G3")).adjust, 50);
    EXPECT_EQ(all.at(QStringLiteral("G3")).endAmount, 250);
    EXPECT_EQ(stockvalues::inOut(db(), kFrom, kTo, QStringLiteral("总仓")).at(QStringLiteral("G1")).adjust, 200);
    EXPECT_EQ(stockvalues::inOut(db(), kFrom, kTo, QStringLiteral("分仓")).at(QStringLiteral("G1")).adjust, 20);
    expectHeld();
    // the detail's rows: the adjustment's and the delivery's, after its lines
    const qdb::Result rows = stockvalues::runReport(db(), "SQLQryCKDetail",
        {{QStringLiteral("BeginDate"), QDateTime(kFrom, QTime(0, 0))}, {QStringLiteral("EndDate"), QDateTime(kTo, QTime(0, 0))},
         {QStringLiteral("GoodsCode"), QStringLiteral("G1")}, {QStringLiteral("StoreName"), QStringLiteral("总仓")}});
    QStringList adjustments;
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.value(i, rows.column(QStringLiteral("Type"))).toString() == QStringLiteral("成本调整"))
            adjustments << rows.value(i, rows.column(QStringLiteral("OrderNO"))).toString() + QLatin1Char(' ') +
                               rows.value(i, rows.column(QStringLiteral("OrderType"))).toString() + QLatin1Char(' ') +
                               rows.value(i, rows.column(QStringLiteral("InAmount"))).toString() + QLatin1Char(' ') +
                               (rows.value(i, rows.column(QStringLiteral("InQuantity"))).isNull() ? "-" : "qty");
    adjustments.sort();
    EXPECT_EQ(adjustments.join(QLatin1Char('|')), QStringLiteral("D1 销售发货出库单 20.00 -|TJ1 成本调价单 180.00 -"));

    ASSERT_EQ(act("frmCKAdjPrice", QStringLiteral("TJ1"), &TfrmRootOrder::bUnCheckExecute), QStringList());
    const auto back = stockvalues::inOut(db(), kFrom, kTo);
    EXPECT_EQ(back.at(QStringLiteral("G1")).adjust, 0);
    EXPECT_EQ(back.at(QStringLiteral("G1")).endAmount, 1000);
    expectHeld();
}

} // namespace
