// A red reversal posts the negated bill from the client, line by line; with the
// audit it nets to zero on stock, cost, progress, balances and accounts.
#include "tests/documents/framework/Bills.h"

#include <functional>

using namespace fixture;
using namespace posting;

namespace {
// Runs a table of bills through an audit and then a red reversal, comparing text snapshots of the
// books taken before, between and after. The firm is reset for each case and the bill is stored
// before the first snapshot, so storing it does not count as a change. The helpers build the red
// side: some read stored lines or amounts with the sign turned, others store a red order for the
// posting calls to work on. The red steps keep the direction of the original movement, so the
// minus sign on the quantity or amount is what undoes it.
const QString op = QStringLiteral("张三");

// The books a reversal must give back: stock, cost, balances, accounts, the
// progress of the orders netted per goods over the order and its red copy, and
// the finish state of the orders reversed through their receipts. (The last
// purchase price takes the red bill's stamp, checked on its own.)
QStringList books(qdb::Connection &c)
{
    QStringList b = snapshot(c, {QStringLiteral("CKCurrStore"), QStringLiteral("JBSupplier"), QStringLiteral("JBClient"),
                                 QStringLiteral("JBAccountDetail")});
    // Each query yields one text column. The prefixes keep the rows of different order tables
    // apart, and rounding to six decimals gives equal numbers equal text. Summing per goods lets a
    // red copy cancel its order: 10 received on O1 and -10 on O1R give 0, as before the audit.
    const char *queries[] = {
        "select GoodsNo || ' ' || round(CostPrice::numeric, 6) from JBGoods",
        "select 'JH ' || GoodsNo || ' ' || round(sum(InStoreQty)::numeric, 6) || ' ' || round(sum(ReturnQty)::numeric, 6) "
        "  from JHOrderDetail group by GoodsNo",
        "select 'JHRe ' || GoodsNo || ' ' || round(sum(InStoreQty)::numeric, 6) from JHReOrderDetail group by GoodsNo",
        "select 'XS ' || GoodsNo || ' ' || round(sum(OutStoreQty)::numeric, 6) || ' ' || round(sum(ReturnQty)::numeric, 6) "
        "  from XSOrderDetail group by GoodsNo",
        "select 'XSRe ' || GoodsNo || ' ' || round(sum(OutStoreQty)::numeric, 6) from XSReOrderDetail group by GoodsNo",
        "select 'SC ' || GoodsNo || ' ' || round(sum(TakeQuantity)::numeric, 6) from SCManuOrderDetail group by GoodsNo",
        "select OrderNo || ' ' || FinishFlag from JHOrder where coalesce(RedFlag, 0) = 0 "
        "union all select OrderNo || ' ' || FinishFlag from XSOrder where coalesce(RedFlag, 0) = 0",
    };
    for (const char *q : queries) {
        // The snapshots are compared position by position, so the row order must be fixed.
        // Appended to the union, the sort covers both of its halves.
        const qdb::Result r = c.query(QString::fromUtf8(q) + QStringLiteral(" order by 1"));
        for (int i = 0; i < r.rowCount(); ++i)
            b << r.value(i, 0).toString();
    }
    return b;
}

// The red copy's lines: the stored lines with quantities negated (the price
// column the red reversal posts its cost at named as Price).
std::unique_ptr<qdb::DataSet> redLines(qdb::Connection &c, const char *table, const char *no,
                                       const char *price = "Price", const char *source = "RelatedOrderNo")
{
    // Column names cannot be bound as parameters, so they are put into the text, while the bill
    // number is bound as $1. The aliases give the lines the same field names whichever table they
    // come from. The price keeps its sign: 10 at 12 becomes -10 at 12.
    return storedLines(c, QStringLiteral("select OrderNo, SerialNo, GoodsNo, -Quantity as Quantity, %1 as Price, CKPrice, "
                                         "%2 as RelatedOrderNo, OrderSerialNo from %3Detail where OrderNo=$1 order by SerialNo")
                              .arg(QLatin1String(price), QLatin1String(source), QLatin1String(table)),
                       {QLatin1String(no)});
}

// Stores the red copy of an order (its header and lines negated, progress 0).
void redOrder(qdb::Connection &c, const char *table, const char *no, const char *redNo)
{
    const QString t = QLatin1String(table);
    // The table name's prefix decides the partner column: JHReOrder takes SupplierNo, a table not
    // starting with JH takes ClientNo.
    const bool purchase = t.startsWith(QLatin1String("JH"));
    c.execute(QStringLiteral("insert into %1 (OrderNo, %2, StoreNo, Amount, RedFlag, CheckFlag, FinishFlag) "
                             "select $2, %2, StoreNo, -Amount, 1, 1, 0 from %1 where OrderNo=$1")
                  .arg(t, purchase ? QLatin1String("SupplierNo") : QLatin1String("ClientNo")),
              {QLatin1String(no), QLatin1String(redNo)});
    // Return orders also carry the link to the order line they return. Copying it lets the red
    // lines find that order again when its returned quantity is taken back.
    const QString link = t.contains(QLatin1String("Re")) ? QStringLiteral(", RelateOrderNo, OrderSerialNo") : QString();
    c.execute(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, Quantity, Price%2) "
                             "select $2, SerialNo, GoodsNo, -Quantity, Price%2 from %1Detail where OrderNo=$1")
                  .arg(t, link),
              {QLatin1String(no), QLatin1String(redNo)});
}

// The red copy O1R / SO1R of an order whose audit generated a goods bill of
// one line of G1, stored with its red goods bill R4R / D4R; its lines.
std::unique_ptr<qdb::DataSet> redOrderOfOneLine(qdb::Connection &c, bool purchase, const qdb::Decimal &qty,
                                                const qdb::Decimal &price)
{
    // Quantity and price come in positive and are negated here: 10 at 12 stores a header amount of
    // -120.00 and a line of -10 at 12.
    const QString t = purchase ? QStringLiteral("JHOrder") : QStringLiteral("XSOrder");
    const QString no = purchase ? QStringLiteral("O1R") : QStringLiteral("SO1R");
    c.execute(QStringLiteral("insert into %1 (OrderNo, %2, StoreNo, Amount, RedFlag, CheckFlag, FinishFlag) "
                             "values ($1, $2, 'S1', $3, 1, 1, 0)")
                  .arg(t, purchase ? QLatin1String("SupplierNo") : QLatin1String("ClientNo")),
              {no, purchase ? QStringLiteral("P1") : QStringLiteral("C1"), dv(-qdb::Decimal::mul(qty, price, 2))});
    c.execute(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, Quantity, Price) values ($1, 1, 'G1', $2, $3)").arg(t),
              {no, dv(-qty), dv(price)});
    // The line below keeps a bare pointer into this array, so the array has to stay alive until
    // tradeBill returns.
    const QByteArray n = no.toLatin1();
    tradeBill(c, purchase ? "CKJHCheck" : "CKXSCheck", purchase ? "R4R" : "D4R", 1, {{"G1", -qty, price, n.constData(), 1}}, 1);
    // These lines are already negative in the table, so unlike redLines nothing is negated on
    // reading. OrderNo and SerialNo are the red order's own, which is what OrderLine::Own looks
    // up.
    return storedLines(c, QStringLiteral("select OrderNo, SerialNo, GoodsNo, Quantity, Price from %1Detail where OrderNo=$1").arg(t),
                       {no});
}

// A stored amount of 100 comes back as -100, ready to be posted with the same Sign as the original
// amount.
qdb::Decimal redAmount(qdb::Connection &c, const char *table, const char *no)
{
    return -value(c, QStringLiteral("select Amount from %1 where OrderNo=$1").arg(QLatin1String(table)), {QLatin1String(no)});
}
} // namespace

TEST_F(PostingTest, RedReversalNetsToZero)
{
    using Step = std::function<void(qdb::Connection &, Postings &)>;
    // The bill step may be empty, as for the orders, where the audit step starts straight from the
    // reset firm. The audit and red steps are called unchecked, so a new case must supply both.
    const struct {
        const char *name;
        Step bill, audit, red;
        // what the books leave out: the red bill's own stamps
        std::function<void(qdb::Connection &)> stamped = {};
    } cases[] = {
        {"采购入库",
         [](qdb::Connection &c, Postings &) { tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}}); },
         [](qdb::Connection &, Postings &p) {
             // Marks::Keep goes with an empty operator here; the bills posted with Marks::Audit
             // pass the operator along.
             p.UpdateCKStock(QStringLiteral("R1"), QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
             p.UpdateJHPay(QStringLiteral("R1"), {0, 0, 0, 1, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKJHCheck", "R1");
             // Still a movement in, but of negative quantities, with the cost averaged back. For
             // G2, 55 held at 10 plus 5 at 20 gives 10.83333333; taking 5 at 20 out of the 60
             // leaves 549.9999998 / 55, which is 10 again at eight decimals.
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
             p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, redAmount(c, "CKJHCheck", "R1"), Sign::Add);
             // OrderLine::Source finds the order line through RelatedOrderNo and OrderSerialNo, so
             // the -10 lands on O1 itself and also takes its finish flag back.
             p.UpdateOrderFinish(*l, 0, JX::Purchase, OrderLine::Source);
             p.UpdateLastBuyPrice(*l, QDateTime(QDate(2026, 3, 5), QTime(9, 30))); // the red bill's date
         },
         [](qdb::Connection &c) {
             // Checked after the books are compared, because this stamp is not given back: the
             // prices stay 12 and 20 while the date becomes the red bill's.
             EXPECT_EQ(c.scalar(QStringLiteral("select string_agg(GoodsNo || ' ' || LastBuyPrice || ' ' || "
                                               "to_char(LastBuyDate, 'YYYY-MM-DD HH24:MI'), ', ' order by GoodsNo) "
                                               "from JBGoods where GoodsNo in ('G1', 'G2')"))
                          .toString()
                          .toStdString(),
                      "G1 12.00000000 2026-03-05 09:30, G2 20.00000000 2026-03-05 09:30");
         }},
        {"采购入库结款",
         [](qdb::Connection &c, Postings &) {
             tradeBill(c, "CKJHCheck", "R2", 1, {{"G2", 5, 20}});
             // The amount set here is the bill's whole value, 5 x 20 = 100.
             c.execute(QStringLiteral("update CKJHCheck set CollateType=1, PatchAmount=100, ThisAdjAmount=0, OrderPreAmt=0"));
         },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("R2"), QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
             p.UpdateJHPay(QStringLiteral("R2"), {0, 1, 0, 1, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKJHCheck", "R2");
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
             // Subtracting a negative amount puts the 100 back into account A1. The supplier's
             // balance is not posted here, unlike for R1, and no order progress either, since the
             // line names no order.
             p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Subtract, redAmount(c, "CKJHCheck", "R2"));
         }},
        {"销售出库",
         [](qdb::Connection &c, Postings &) { tradeBill(c, "CKXSCheck", "D1", 1, {{"G1", 6, 15, "SO1", 1}, {"G2", 4, 25, "SO1", 2}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("D1"), QStringLiteral("CKXSCheck"), InOut::Out, false, JX::Sale, Marks::Keep, {});
             p.UpdateXSPay(QStringLiteral("D1"), {0, 0, 0, 1, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKXSCheck", "D1");
             // Moving -6 out puts 6 back. The last argument is false, as in the audit, so the sale
             // price of 15 does not enter the cost price.
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
             p.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, redAmount(c, "CKXSCheck", "D1"), Sign::Add);
             p.UpdateOrderFinish(*l, 0, JX::Sale, OrderLine::Source);
         }},
        {"销售退回",
         [](qdb::Connection &c, Postings &) { tradeBill(c, "CKXSCheck", "D3", 2, {{"G1", 2, 15, "XR1", 1}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("D3"), QStringLiteral("CKXSCheck"), InOut::In, false, JX::SaleReturn, Marks::Keep, {});
             p.UpdateXSPay(QStringLiteral("D3"), {0, 0, 0, 0, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKXSCheck", "D3");
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, false);
             // A return is posted with Subtract, so a negative amount raises the client's balance
             // again.
             p.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, redAmount(c, "CKXSCheck", "D3"), Sign::Subtract);
             p.UpdateOrderFinish(*l, 0, JX::SaleReturn, OrderLine::Source);
         }},
        {"期初库存", [](qdb::Connection &c, Postings &) { stockBill(c, "CKInitStore", "I1", {{"G1", 5, 8}, {"G3", 2, 14}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("I1"), QStringLiteral("CKInitStore"), InOut::In, true, JX::Stock, Marks::Audit, op);
         },
         [](qdb::Connection &c, Postings &) {
             auto l = redLines(c, "CKInitStore", "I1", "CKPrice");
             // The form name makes the posting take its cost from the line's CKPrice instead of
             // Price, so this case needs a Postings of its own.
             Postings(c, false, op, QStringLiteral("frmInitStoreGoods")).PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
         }},
        {"仓库调拨", [](qdb::Connection &c, Postings &) { stockBill(c, "CKMove", "MV1", {{"G1", 7}, {"G2", 3}}); },
         [](qdb::Connection &, Postings &p) {
             // A transfer is two postings: out of S1 first, then into S2.
             p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, op);
             p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::In, false, JX::MoveIn, Marks::Audit, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKMove", "MV1", "CKPrice");
             // PostLinesStock is given one store per call, so both halves are posted here. For G1,
             // S2 goes from 17 back to 10 and S1 from 93 back to 100.
             p.PostLinesStock(*l, QStringLiteral("S2"), InOut::In, false);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
         }},
        // the orders and return orders post their red copies from the client:
        // the red generated bill is stored as it is, the red lines move stock,
        // balances and the red copy's own progress
        {"进货订单清货", {}, [](qdb::Connection &c, Postings &p) { auditOrder(c, p, true, 1); },
         [](qdb::Connection &c, Postings &p) {
             auto l = redOrderOfOneLine(c, true, 10, 12);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
             p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, -120, Sign::Add);
             // OrderLine::Own books the -10 on O1R, leaving O1's own progress as it was; the two
             // meet in the per-goods sums.
             p.UpdateOrderFinish(*l, 0, JX::Purchase, OrderLine::Own);
         }},
        {"销售订单货款结清", {}, [](qdb::Connection &c, Postings &p) { auditOrder(c, p, false, 3); },
         [](qdb::Connection &c, Postings &p) {
             auto l = redOrderOfOneLine(c, false, 6, 15);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
             p.UpdateOrderFinish(*l, 0, JX::Sale, OrderLine::Own);
             generatedPay(c, "XSReceive", "SP3R", 1, -90, "D4R");
             p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Add, -90);
             // D4R has to exist by now; redOrderOfOneLine stored it above. The -90 is 6 x 15
             // negated, the same sum as posted to the account.
             p.AddCKXSCheckPaid(QStringLiteral("D4R"), -90, 0);
         }},
        {"进货退回单清货", [](qdb::Connection &c, Postings &) { returnOrder(c, true); },
         [](qdb::Connection &c, Postings &p) { auditReturnOrder(c, p, true, 1); },
         [](qdb::Connection &c, Postings &p) {
             redOrder(c, "JHReOrder", "JR1", "JR1R");
             tradeBill(c, "CKJHCheck", "RR1R", 2, {{"G1", -4, 10, "JR1R", 1}}, 1);
             // Both keys are read: OrderNo and SerialNo for the red return's own progress,
             // RelateOrderNo and OrderSerialNo for the returned quantity of the order behind it.
             auto l = storedLines(c, QStringLiteral("select OrderNo, SerialNo, GoodsNo, Quantity, Price, RelateOrderNo, OrderSerialNo "
                                                    "from JHReOrderDetail where OrderNo='JR1R'"));
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, true);
             // This must mirror what auditReturnOrder posts to P1, since the books include the
             // supplier's row; it is not the line's 4 x 10.
             p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, -44, Sign::Subtract);
             p.UpdateOrderFinish(*l, 0, JX::PurchaseReturn, OrderLine::Own);
             p.UpdateOrderReturnQty(1, *l, true);
         }},
        {"其他发货", [](qdb::Connection &c, Postings &) { stockBill(c, "CKOtherInOut", "OO1", {{"G2", 5, 10}}, 1); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("OO1"), QStringLiteral("CKOtherInOut"), InOut::Out, false, JX::Stock, Marks::Audit, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKOtherInOut", "OO1", "CKPrice");
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
         }},
        {"领料单",
         [](qdb::Connection &c, Postings &) {
             c.execute(QStringLiteral("insert into SCTakeMaterial (OrderNo, StoreNo, CheckFlag) values ('TM1', 'S1', 0)"));
             c.execute(QStringLiteral("insert into SCTakeMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, "
                                      "OrderSerialNo) values ('TM1', 1, 'G1', 5, 'M1', 1), ('TM1', 2, 'G2', 3, 'M1', 2)"));
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = storedLines(c, QStringLiteral("select GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo "
                                                    "from SCTakeMaterialDetail where OrderNo='TM1'"));
             // The audit itself posts from the client here, so the red step repeats the same two
             // calls with negated lines.
             p.UpdateManuFinish(*l, 1);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "SCTakeMaterial", "TM1", "CKPrice");
             p.UpdateManuFinish(*l, 1);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        if (k.bill)
            k.bill(c, post);
        // Taken after the bill is stored, so what follows measures the postings alone.
        const QStringList before = books(c);
        qdb::inTransaction(c, [&] { k.audit(c, post); });
        // Without this, an audit that posted nothing would let the comparison after the reversal
        // pass.
        EXPECT_NE(books(c), before);
        qdb::inTransaction(c, [&] { k.red(c, post); });
        EXPECT_EQ(books(c), before);
        if (k.stamped)
            k.stamped(c);
    }
}
