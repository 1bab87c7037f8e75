// A red reversal posts the negated bill from the client, line by line; with the
// audit it nets to zero on stock, cost, progress, balances and accounts.
#include "tests/documents/framework/Bills.h"

#include <functional>

using namespace fixture;
using namespace posting;

namespace {
const QString op = QStringLiteral("张三");

// The books a reversal must give back (the last purchase price keeps the red
// bill's stamp, which is the same price).
QStringList books(qdb::Connection &c)
{
    QStringList b = snapshot(c, {QStringLiteral("CKCurrStore"), QStringLiteral("JBSupplier"), QStringLiteral("JBClient"),
                                 QStringLiteral("JBAccountDetail"), QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrder"),
                                 QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrder"), QStringLiteral("XSReOrderDetail")});
    const qdb::Result r = c.query(QStringLiteral("select GoodsNo || ' ' || round(CostPrice::numeric, 6) from JBGoods order by 1"));
    for (int i = 0; i < r.rowCount(); ++i)
        b << r.value(i, 0).toString();
    return b;
}

// The red copy's lines: the stored lines with quantities negated.
std::unique_ptr<qdb::DataSet> redLines(qdb::Connection &c, const char *table, const char *no)
{
    auto ds = std::make_unique<qdb::DataSet>(&c);
    ds->open(QStringLiteral("select GoodsNo, -Quantity as Quantity, %1, CKPrice, %2, OrderSerialNo from %3Detail where OrderNo=$1")
                 .arg(QLatin1String(QLatin1String(table) == QLatin1String("CKInitStore") ? "CKPrice as Price" : "Price"),
                      QLatin1String("RelatedOrderNo"), QLatin1String(table)),
             {QLatin1String(no)});
    return ds;
}

double redAmount(qdb::Connection &c, const char *table, const char *no)
{
    return -value(c, QStringLiteral("select Amount from %1 where OrderNo=$1").arg(QLatin1String(table)), {QLatin1String(no)});
}
} // namespace

TEST_F(PostingTest, RedReversalNetsToZero)
{
    using Step = std::function<void(qdb::Connection &, Postings &)>;
    const struct {
        const char *name;
        Step bill, audit, red;
    } cases[] = {
        {"采购入库",
         [](qdb::Connection &c, Postings &) { tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("R1"), QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
             p.UpdateJHPay(QStringLiteral("R1"), {0, 0, 0, 1, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKJHCheck", "R1");
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
             p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, redAmount(c, "CKJHCheck", "R1"), Sign::Add);
             p.UpdateOrderFinish(*l, 0, JX::Purchase, OrderLine::Source);
             p.UpdateLastBuyPrice(*l, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
         }},
        {"采购入库结款",
         [](qdb::Connection &c, Postings &) {
             tradeBill(c, "CKJHCheck", "R2", 1, {{"G2", 5, 20}});
             c.execute(QStringLiteral("update CKJHCheck set CollateType=1, PatchAmount=100, ThisAdjAmount=0, OrderPreAmt=0"));
         },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("R2"), QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
             p.UpdateJHPay(QStringLiteral("R2"), {0, 1, 0, 1, 0}, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKJHCheck", "R2");
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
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
             p.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, redAmount(c, "CKXSCheck", "D3"), Sign::Subtract);
             p.UpdateOrderFinish(*l, 0, JX::SaleReturn, OrderLine::Source);
         }},
        {"期初库存", [](qdb::Connection &c, Postings &) { stockBill(c, "CKInitStore", "I1", {{"G1", 5, 8}, {"G3", 2, 14}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("I1"), QStringLiteral("CKInitStore"), InOut::In, true, JX::Stock, Marks::Audit, op);
         },
         [](qdb::Connection &c, Postings &) {
             auto l = redLines(c, "CKInitStore", "I1");
             Postings(c, false, op, QStringLiteral("frmInitStoreGoods")).PostLinesStock(*l, QStringLiteral("S1"), InOut::In, true);
         }},
        {"仓库调拨", [](qdb::Connection &c, Postings &) { stockBill(c, "CKMove", "MV1", {{"G1", 7}, {"G2", 3}}); },
         [](qdb::Connection &, Postings &p) {
             p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, op);
             p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::In, false, JX::MoveIn, Marks::Audit, op);
         },
         [](qdb::Connection &c, Postings &p) {
             auto l = redLines(c, "CKMove", "MV1");
             p.PostLinesStock(*l, QStringLiteral("S2"), InOut::In, false);
             p.PostLinesStock(*l, QStringLiteral("S1"), InOut::Out, false);
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        if (k.bill)
            k.bill(c, post);
        const QStringList before = books(c);
        qdb::inTransaction(c, [&] { k.audit(c, post); });
        EXPECT_NE(books(c), before);
        qdb::inTransaction(c, [&] { k.red(c, post); });
        EXPECT_EQ(books(c), before);
    }
}
