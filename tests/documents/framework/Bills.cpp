/*
 * Builds bills directly as database rows and drives the posting calls that an audit or un-audit
 * makes for them. The bill writers store rows and make no posting call; the audit functions call
 * them and change stock, balances and paid amounts through posting::Postings. Audit and un-audit
 * take bill numbers and amounts from the same fixed tables, so an un-audit finds the rows its
 * audit stored, provided both get the same purchase flag and mode. A return order has to be
 * prepared by returnOrder before it is posted.
 */
#include "tests/documents/framework/Bills.h"

#include <QDateTime>

namespace fixture {

namespace {
// Shared by the headers written here, so the stored rows do not depend on the day the tests run.
const QDateTime kBillDate(QDate(2026, 3, 2), QTime(10, 0));
// Accepts a null pointer and gives a null QString, which a line without a source order relies on.
QString L(const char *s) { return s ? QString::fromUtf8(s) : QString(); }
QString detailOf(const char *table) { return QString::fromLatin1(table) + QLatin1String("Detail"); }
} // namespace

// Stores the lines first, numbered from 1, because the header needs their summed amount. CKJHCheck
// selects the purchase form; another table name is treated as a sale.
void tradeBill(qdb::Connection &c, const char *table, const char *no, int type, const std::vector<Line> &lines,
               int checkFlag)
{
    const bool purchase = QLatin1String(table) == QLatin1String("CKJHCheck");
    qdb::Decimal amount;
    int serial = 0;
    // The inner select yields one row even when the goods are not in JBGoods, so the line is still
    // inserted, with a null cost. A purchase line puts its own price in CKPrice and leaves
    // CKAmount null. A sales line of 6 with a CostPrice of 10 gets CKPrice 10 and CKAmount 60,
    // whatever its selling price.
    for (const Line &l : lines) {
        const qdb::Decimal lineAmount = qdb::Decimal::mul(l.qty, l.price, 2);
        amount += lineAmount;
        // a delivery's line shows the goods' cost when it was typed
        c.execute(QStringLiteral("insert into %1 (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, CKPrice, CKAmount, "
                                 "RelatedOrderNo, OrderSerialNo) select $1,$2,$3,$4,$5,$6,%2,$7,$8 "
                                 "from (select CostPrice as k from JBGoods where GoodsNo=$3 union all select null limit 1) g")
                      .arg(detailOf(table), purchase ? QStringLiteral("$5, null") : QStringLiteral("g.k, round($4::numeric * g.k, 2)")),
                  {L(no), ++serial, L(l.goods), dv(l.qty), dv(l.price), dv(lineAmount), L(l.source),
                   l.source ? QVariant(l.serial) : QVariant()});
    }
    c.execute(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, StoreNo, InOutTypeNo, Amount, RePayType, "
                             "CheckFlag, CheckMan, CollateType, PayAmount, AdjustAmount, Operator) "
                             "values ($1,$2,$3,'S1',$4,$5,'A1',$6,$7,0,0,0,'张三')")
                  .arg(QLatin1String(table), purchase ? QLatin1String("SupplierNo") : QLatin1String("ClientNo")),
              {L(no), kBillDate, purchase ? QStringLiteral("P1") : QStringLiteral("C1"), type, dv(amount), checkFlag,
               checkFlag ? QStringLiteral("张三") : QString(QLatin1String(""))});
    // The cost of a sales line is worked out inside the insert, so its total has to be read back
    // from the stored lines, once the header exists to receive it. With no lines the sum is null.
    if (!purchase)
        c.execute(QStringLiteral("update CKXSCheck set CKAmount=(select sum(CKAmount) from CKXSCheckDetail where OrderNo=$1) "
                                 "where OrderNo=$1"),
                  {L(no)});
}

// Works in three steps: lines, a header whose columns depend on the table, then the header's cost
// total summed from the stored lines. The total must come last, as it needs both.
void stockBill(qdb::Connection &c, const char *table, const char *no, const std::vector<Line> &lines, int inOutFlag)
{
    const QLatin1String t(table);
    int serial = 0;
    for (const Line &l : lines) {
        if (t == QLatin1String("CKCheck")) {
            // The book quantity is taken while the line is written, so the stock a test wants to
            // count against must be in place before this call. With 10 on the books, 7 counted and
            // a price of 5, the line stores Quantity -3 and CKAmount -15.
            const qdb::Decimal book = stock(c, "S1", l.goods);
            c.execute(QStringLiteral("insert into CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, "
                                     "Quantity, CKPrice, CKAmount) values ($1,$2,$3,$4,$5,$6,$7,$8)"),
                      {L(no), ++serial, L(l.goods), dv(book), dv(l.qty), dv(l.qty - book), dv(l.price),
                       dv(qdb::Decimal::mul(l.qty - book, l.price, 2))});
        } else {
            c.execute(QStringLiteral("insert into %1 (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) "
                                     "values ($1,$2,$3,$4,$5,$6)")
                          .arg(detailOf(table)),
                      {L(no), ++serial, L(l.goods), dv(l.qty), dv(l.price), dv(qdb::Decimal::mul(l.qty, l.price, 2))});
        }
    }
    // A move names two stores in place of StoreNo, and CKOtherInOut is the one table that stores
    // inOutFlag; for the others that argument has no effect.
    if (t == QLatin1String("CKMove"))
        insert(c, table, {{"OrderNo", L(no)}, {"OrderDate", kBillDate}, {"OutStoreNo", QStringLiteral("S1")},
                          {"InStoreNo", QStringLiteral("S2")}, {"CheckFlag", 0}, {"CheckMan", QLatin1String("")}});
    else if (t == QLatin1String("CKOtherInOut"))
        insert(c, table, {{"OrderNo", L(no)}, {"OrderDate", kBillDate}, {"StoreNo", QStringLiteral("S1")},
                          {"InOutFlag", inOutFlag}, {"CheckFlag", 0}, {"CheckMan", QLatin1String("")}});
    else
        insert(c, table, {{"OrderNo", L(no)}, {"OrderDate", kBillDate}, {"StoreNo", QStringLiteral("S1")},
                          {"CheckFlag", 0}, {"CheckMan", QLatin1String("")}});
    // the header's total of the lines' cost, as the documents save it
    c.execute(QStringLiteral("update %1 set %2=(select sum(CKAmount) from %1Detail where OrderNo=$1) where OrderNo=$1")
                  .arg(t, t == QLatin1String("CKCheck") ? QLatin1String("Amount") : QLatin1String("CKAmount")),
              {L(no)});
}

// The amount may be negative: the return orders pass it so when money flows the other way. JHPay
// selects the supplier form, another name the client form.
void generatedPay(qdb::Connection &c, const char *table, const char *no, int payType, const qdb::Decimal &amount,
                  const char *settles)
{
    const bool purchase = QLatin1String(table) == QLatin1String("JHPay");
    c.execute(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, PayType, Amount, RePayType, CheckFlag, CheckMan, "
                             "CheckDate, BillOrderNo) values ($1,$2,$3,$4,$5,'A1',1,'张三',$2,'O1')")
                  .arg(QLatin1String(table), purchase ? QLatin1String("SupplierNo") : QLatin1String("ClientNo")),
              {L(no), kBillDate, purchase ? QStringLiteral("P1") : QStringLiteral("C1"), payType, dv(amount)});
    // One line allots the whole amount to a single bill. A prepayment passes no bill and so gets
    // no line.
    if (settles)
        c.execute(QStringLiteral("insert into %1 (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) "
                                 "values ($1, 1, $2, 1, $3, 0, $3)")
                      .arg(detailOf(table)),
                  {L(no), L(settles), dv(amount)});
}

// Removes the rows without undoing their postings, which is left to the caller. A number with no
// rows, such as a prepayment's missing line, is simply not matched.
void deleteBill(qdb::Connection &c, const char *table, const char *no)
{
    c.execute(QStringLiteral("delete from %1 where OrderNo=$1").arg(detailOf(table)), {L(no)});
    c.execute(QStringLiteral("delete from %1 where OrderNo=$1").arg(QLatin1String(table)), {L(no)});
}

namespace {
struct OrderBills {
    const char *goodsTable, *goodsBill, *payTable, *prepay, *settle;
    qdb::Decimal prepayAmount, settleAmount;
    Line line;
};
OrderBills orderBills(bool purchase)
{
    // The settle amount has to equal the line's quantity times price, 10 x 12 = 120 and 6 x 15 =
    // 90, so that the payment covers the goods bill in full. The prepayment amounts are
    // independent of the line.
    return purchase ? OrderBills{"CKJHCheck", "R4", "JHPay", "PP2", "PP3", 80, 120, {"G1", 10, 12, "O1", 1}}
                    : OrderBills{"CKXSCheck", "D4", "XSReceive", "SP2", "SP3", 60, 90, {"G1", 6, 15, "SO1", 1}};
}
// The number is the goods bill's own when nothing is paid yet (mode 1), otherwise the payment's.
void pay(posting::Postings &p, bool purchase, const char *no, const posting::PayFlags &f)
{
    const QString op = QStringLiteral("张三");
    purchase ? p.UpdateJHPay(QLatin1String(no), f, op) : p.UpdateXSPay(QLatin1String(no), f, op);
}
} // namespace

// Each bill is stored, already marked audited, before the posting calls that refer to it by
// number. Mode 2 ends early, as no goods move; a mode other than 1 or 2 takes the path of goods
// plus money.
void auditOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode)
{
    using namespace posting;
    const OrderBills b = orderBills(purchase);
    if (mode == 2) {
        generatedPay(c, b.payTable, b.prepay, 2, b.prepayAmount);
        pay(p, purchase, b.prepay, {1, 1, 0, 1, 1});
        return;
    }
    tradeBill(c, b.goodsTable, b.goodsBill, 1, {b.line}, 1);
    p.UpdateCKStock(QLatin1String(b.goodsBill), QLatin1String(b.goodsTable), purchase ? InOut::In : InOut::Out, purchase,
                    purchase ? JX::Purchase : JX::Sale, Marks::Keep, QString());
    if (mode == 1) {
        pay(p, purchase, b.goodsBill, {0, 0, 0, 1, 0});
        return;
    }
    generatedPay(c, b.payTable, b.settle, 1, b.settleAmount, b.goodsBill);
    pay(p, purchase, b.settle, {2, 1, 0, 1, 1});
    // Credits the goods bill with the full payment, for example 120 on R4. The un-audit has no
    // opposite call because it deletes the goods bill.
    purchase ? p.AddCKJHCheckPaid(QLatin1String(b.goodsBill), b.settleAmount, 0)
             : p.AddCKXSCheckPaid(QLatin1String(b.goodsBill), b.settleAmount, 0);
}

// Must follow auditOrder with the same arguments. The posting calls receive just a bill's number,
// so its rows are deleted after them. In the pay flags the third and fourth values are swapped
// against the audit's.
void unauditOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode)
{
    using namespace posting;
    const OrderBills b = orderBills(purchase);
    if (mode == 2) {
        pay(p, purchase, b.prepay, {1, 1, 1, 0, 1});
        deleteBill(c, b.payTable, b.prepay);
        return;
    }
    // the sales order passes JXFlag 3 here where the purchase order passes 0
    p.UpdateCKStock(QLatin1String(b.goodsBill), QLatin1String(b.goodsTable), purchase ? InOut::Out : InOut::In, purchase,
                    purchase ? JX::Purchase : JX::SaleReturn, Marks::Keep, QString());
    if (mode == 1) {
        pay(p, purchase, b.goodsBill, {0, 0, 1, 0, 0});
    } else {
        pay(p, purchase, b.settle, {2, 1, 1, 0, 1});
        deleteBill(c, b.payTable, b.settle);
    }
    deleteBill(c, b.goodsTable, b.goodsBill);
}

// The caller owns the dataset, which is built on the connection's address, so the connection
// should outlive it.
std::unique_ptr<qdb::DataSet> storedLines(qdb::Connection &c, const QString &sql, const QVariantList &params)
{
    auto ds = std::make_unique<qdb::DataSet>(&c);
    ds->open(sql, params);
    return ds;
}

namespace {
struct ReturnBills {
    const char *table, *no, *goodsTable, *goodsBill, *payTable, *prepay, *settle, *partner;
    qdb::Decimal amount, pre;
};
ReturnBills returnBills(bool purchase)
{
    // The first amount is the return line's quantity times price, 4 x 11 = 44 and 2 x 15 = 30. The
    // same quantities and prices are repeated in postReturnOrder and returnOrder and must change
    // together.
    return purchase ? ReturnBills{"JHReOrder", "JR1", "CKJHCheck", "RR1", "JHPay", "RP2", "RP3", "P1", 44, 20}
                    : ReturnBills{"XSReOrder", "XR1", "CKXSCheck", "RD1", "XSReceive", "RS2", "RS3", "C1", 30, 10};
}

// One return order's postings in one direction (audit: forward true).
void postReturnOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode, bool forward)
{
    using namespace posting;
    const ReturnBills b = returnBills(purchase);
    // The lines come from the return order itself in both directions and feed the stock,
    // order-finish and return-quantity calls below.
    auto ls = storedLines(c, QStringLiteral("select GoodsNo, Quantity, Price, OrderNo, SerialNo, RelateOrderNo, OrderSerialNo "
                                            "from %1Detail where OrderNo=$1 order by SerialNo").arg(QLatin1String(b.table)),
                          {QLatin1String(b.no)});
    // Un-audit runs the same calls with these two signs exchanged. Partner balances use back, so
    // an audit lowers them for supplier and client alike.
    const Sign fwd = forward ? Sign::Add : Sign::Subtract, back = forward ? Sign::Subtract : Sign::Add;
    const QString partner = QLatin1String(b.partner), account = QStringLiteral("A1");
    const auto balance = [&](Balance k, const qdb::Decimal &amount, Sign s) {
        purchase ? p.UpdateSupplierBalance(partner, k, amount, s) : p.UpdateClientBalance(partner, k, amount, s);
    };
    // goods go back to the supplier (out, at the returned price) or come back from the client (in)
    const InOut goods = (purchase == forward) ? InOut::Out : InOut::In;
    // money comes back from the supplier or goes back to the client
    const Sign money = purchase ? fwd : back;
    // The generated goods bill may be deleted before the stock is posted, unlike in unauditOrder,
    // because the posting works from the lines already read from the return order.
    if (mode == 1 || mode == 3) {
        if (forward)
            tradeBill(c, b.goodsTable, b.goodsBill, 2, {{"G1", purchase ? 4 : 2, purchase ? 11 : 15, b.no, 1}}, 1);
        else
            deleteBill(c, b.goodsTable, b.goodsBill);
        // Comparing the two flags gives the direction: out for a purchase return's audit and a
        // sales return's un-audit, in for the other two cases.
        p.PostLinesStock(*ls, QStringLiteral("S1"), goods, purchase);
        // In mode 3 the return is settled in money at once, so the account changes below and the
        // payable balance stays as it was.
        if (mode == 1)
            balance(Balance::Payable, b.amount, back);
        p.UpdateOrderFinish(*ls, forward ? 0 : 1, purchase ? JX::PurchaseReturn : JX::SaleReturn, OrderLine::Own);
    }
    if (mode == 2) {
        // The stored payment is negative, while the balance calls take a positive amount and a
        // sign. Auditing JR1 stores RP2 with -20, adds 20 to A1 and takes 20 off P1's prepay
        // balance; XR1 stores RS2 with -10 and takes 10 off both A1 and C1's prepay balance.
        forward ? generatedPay(c, b.payTable, b.prepay, 2, -b.pre) : deleteBill(c, b.payTable, b.prepay);
        p.UpdateAccountBalance(account, money, b.pre);
        balance(Balance::Prepay, b.pre, back);
    }
    // Comes after the goods block because the payment's line refers to the goods bill written
    // there.
    if (mode == 3) {
        forward ? generatedPay(c, b.payTable, b.settle, 1, -b.amount, b.goodsBill) : deleteBill(c, b.payTable, b.settle);
        p.UpdateAccountBalance(account, money, b.amount);
        // the return settled by the payment's line: negative, as the return owes
        if (forward)
            purchase ? p.AddCKJHCheckPaid(QLatin1String(b.goodsBill), -b.amount, 0)
                     : p.AddCKXSCheckPaid(QLatin1String(b.goodsBill), -b.amount, 0);
    }
    if (mode == 1 || mode == 3)
        p.UpdateOrderReturnQty(purchase ? 1 : 2, *ls, forward);
}
} // namespace

void returnOrder(qdb::Connection &c, bool purchase)
{
    const ReturnBills b = returnBills(purchase);
    const qdb::Decimal price = purchase ? 11 : 15;
    c.execute(QStringLiteral("update %1 set Amount=$2, PreAmount=$3, RePayType='A1', ReturnOrderNo=$4 where OrderNo=$1")
                  .arg(QLatin1String(b.table)),
              {QLatin1String(b.no), dv(b.amount), dv(b.pre), purchase ? QStringLiteral("O1") : QStringLiteral("SO1")});
    c.execute(QStringLiteral("update %1Detail set Price=$2, Amount=Quantity*$2, RelateOrderNo=$3, OrderSerialNo=1 "
                             "where OrderNo=$1").arg(QLatin1String(b.table)),
              {QLatin1String(b.no), dv(price), purchase ? QStringLiteral("O1") : QStringLiteral("SO1")});
}

void auditReturnOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode)
{
    postReturnOrder(c, p, purchase, mode, true);
}

// Expects the matching audit to have run in the same mode, since its bills are deleted and its
// postings reversed.
void unauditReturnOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode)
{
    postReturnOrder(c, p, purchase, mode, false);
}

} // namespace fixture
