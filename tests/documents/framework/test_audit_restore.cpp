// For every document and flag combination the documents pass to the stock and
// money procedures: the audit changes the books and the un-audit gives back
// every row of every table the audit touched.
#include "tests/documents/framework/Bills.h"

#include <functional>
#include <string>

using namespace fixture;
using namespace posting;

namespace {

using Step = std::function<void(qdb::Connection &, Postings &)>;

// One round trip through the books. bill runs outside a transaction and before the first snapshot,
// while audit and unaudit each run in a transaction of their own. An empty bill means that the
// firm as resetFirm leaves it is the starting point.
struct Case {
    std::string name;
    Step bill;    // the stored bill, before the books are read
    Step audit, unaudit;
};

const QString op = QStringLiteral("张三");

// The operator's name goes along only when the call is to record audit marks; with Marks::Keep an
// empty name is passed.
void ck(Postings &p, const char *no, const char *table, InOut io, bool cost, JX jx, Marks m)
{
    p.UpdateCKStock(QLatin1String(no), QLatin1String(table), io, cost, jx, m, m == Marks::Keep ? QString() : op);
}

void sql(qdb::Connection &c, const char *text) { c.execute(QString::fromUtf8(text)); }

// A receipt or delivery audited by itself: the stock, then the payable or
// receivable (settled at once when settled), with the values the documents pass.
Case tradeCase(const char *name, const char *table, const char *no, int type, bool settled, std::vector<Line> lines)
{
    const bool purchase = QLatin1String(table) == QLatin1String("CKJHCheck");
    // The direction of the audit: a receipt (purchase, type 1) and a sales return (sale, type 2)
    // give In, because both sides of the comparison agree; a purchase return and a delivery give
    // Out.
    const InOut in = purchase == (type == 1) ? InOut::In : InOut::Out;
    const InOut out = in == InOut::In ? InOut::Out : InOut::In;
    // The cast relies on the numeric order of the enum: 0 and 1 for purchase types 1 and 2, 2 and
    // 3 for sale types 1 and 2. Reordering JX would silently change what these cases post.
    const JX jx = JX((purchase ? 0 : 2) + (type == 2 ? 1 : 0));
    // add is 1 for a type 1 bill and 0 for a return. The un-audit passes 1 - add, so the pair of
    // calls has opposite values whichever type is tested.
    const int qk = settled ? 1 : 0, add = type == 1 ? 1 : 0;
    const auto pay = [=](Postings &p, PayFlags f) {
        purchase ? p.UpdateJHPay(QLatin1String(no), f, op) : p.UpdateXSPay(QLatin1String(no), f, op);
    };
    // The steps capture by value because they run after this function has returned. For name,
    // table and no only the pointers are copied, so callers must pass strings that live as long as
    // the program, such as literals.
    return {name,
            [=](qdb::Connection &c, Postings &) {
                tradeBill(c, table, no, type, lines);
                // The settlement columns are filled in before the first snapshot, so they belong
                // to the books that the un-audit has to give back and do not count as a change
                // made by the audit.
                if (settled)
                    c.execute(QStringLiteral("update %1 set CollateType=1, PatchAmount=Amount/2, ThisAdjAmount=1, "
                                             "OrderPreAmt=2 where OrderNo=$1").arg(QLatin1String(table)),
                              {QLatin1String(no)});
            },
            [=](qdb::Connection &, Postings &p) {
                ck(p, no, table, in, purchase, jx, Marks::Keep);
                pay(p, {0, qk, 0, add, 0});
            },
            [=](qdb::Connection &, Postings &p) {
                // Only the direction turns round; the cost flag and the JX stay those of the
                // audit, so the procedure still knows which kind of bill it is undoing. The stock
                // goes first here too, not in reverse order.
                ck(p, no, table, out, purchase, jx, Marks::Keep);
                // The third flag tells the un-audit (1) from the audit (0), and the settled flag
                // is repeated so that what was settled at once is also taken back.
                pay(p, {0, qk, 1, 1 - add, 0});
            }};
}

// A stock document that records its own audit marks through the procedure.
Case stockCase(const char *name, const char *table, const char *no, std::vector<Line> lines, InOut in, bool cost,
               int inOutFlag = 0)
{
    // The undo is the same call with the opposite direction and Marks::UnAudit.
    const InOut out = in == InOut::In ? InOut::Out : InOut::In;
    return {name, [=](qdb::Connection &c, Postings &) { stockBill(c, table, no, lines, inOutFlag); },
            [=](qdb::Connection &, Postings &p) { ck(p, no, table, in, cost, JX::Stock, Marks::Audit); },
            [=](qdb::Connection &, Postings &p) { ck(p, no, table, out, cost, JX::Stock, Marks::UnAudit); }};
}

// Builds the list of round trips. The test resets the firm before each one, so bill numbers such
// as B1, E1 and TM1 may occur in several cases without clashing.
std::vector<Case> cases()
{
    std::vector<Case> k;
    // receipts and deliveries, each kind, settled at once or not
    k.push_back(tradeCase("采购入库", "CKJHCheck", "R1", 1, false, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}}));
    k.push_back(tradeCase("采购入库结款", "CKJHCheck", "R2", 1, true, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}}));
    // A return's lines name a return order (JR1 here, XR1 for sales) as their source, where the
    // receipts and deliveries name O1 or SO1.
    k.push_back(tradeCase("采购退货", "CKJHCheck", "R3", 2, false, {{"G1", 4, 11, "JR1", 1}}));
    k.push_back(tradeCase("采购退货结款", "CKJHCheck", "R6", 2, true, {{"G1", 2, 11, "JR1", 1}}));
    k.push_back(tradeCase("销售出库", "CKXSCheck", "D1", 1, false, {{"G1", 6, 15, "SO1", 1}, {"G2", 4, 25, "SO1", 2}}));
    k.push_back(tradeCase("销售出库结款", "CKXSCheck", "D2", 1, true, {{"G1", 6, 15, "SO1", 1}, {"G2", 4, 25, "SO1", 2}}));
    k.push_back(tradeCase("销售退回", "CKXSCheck", "D3", 2, false, {{"G1", 2, 15, "XR1", 1}}));
    k.push_back(tradeCase("销售退回结款", "CKXSCheck", "D6", 2, true, {{"G1", 2, 15, "XR1", 1}}));

    // orders by settle mode (the sales order's un-audit passes JXFlag 3 where
    // its purchase twin passes 0: the delivered quantity comes back all the same)
    for (const bool purchase : {true, false})
        for (const int mode : {1, 2, 3})
            k.push_back({QStringLiteral("%1 mode %2").arg(purchase ? QStringLiteral("进货订单") : QStringLiteral("销售订单")).arg(mode).toStdString(), {},
                         [=](qdb::Connection &c, Postings &p) { auditOrder(c, p, purchase, mode); },
                         [=](qdb::Connection &c, Postings &p) { unauditOrder(c, p, purchase, mode); }});

    // stock documents
    k.push_back(stockCase("期初库存", "CKInitStore", "I1", {{"G1", 5, 8}, {"G3", 2, 14}}, InOut::In, true));
    k.push_back(stockCase("其他收货", "CKOtherInOut", "OI1", {{"G2", 5, 10}}, InOut::In, false, 0));
    // The same table and line as the receipt above; the header's flag 1 and the direction Out make
    // it an issue.
    k.push_back(stockCase("其他发货", "CKOtherInOut", "OO1", {{"G2", 5, 10}}, InOut::Out, false, 1));
    k.push_back({"仓库调拨", [](qdb::Connection &c, Postings &) { stockBill(c, "CKMove", "MV1", {{"G1", 7, 10}, {"G2", 3, 10}}); },
                 [](qdb::Connection &, Postings &p) {
                     // A transfer takes two calls, one for each side, and both record the audit
                     // marks.
                     ck(p, "MV1", "CKMove", InOut::Out, false, JX::MoveOut, Marks::Audit);
                     ck(p, "MV1", "CKMove", InOut::In, false, JX::MoveIn, Marks::Audit);
                 },
                 [](qdb::Connection &, Postings &p) {
                     // The JX stays with its side while the direction flips: MoveOut now brings
                     // the 7 G1 and 3 G2 back, and MoveIn takes them out again.
                     ck(p, "MV1", "CKMove", InOut::In, false, JX::MoveOut, Marks::UnAudit);
                     ck(p, "MV1", "CKMove", InOut::Out, false, JX::MoveIn, Marks::UnAudit);
                 }});
    k.push_back({"报损", [](qdb::Connection &c, Postings &) { stockBill(c, "CKLose", "L1", {{"G1", 3, 10}}); },
                 [](qdb::Connection &c, Postings &p) {
                     ck(p, "L1", "CKLose", InOut::Out, false, JX::Stock, Marks::Audit);
                     // The last argument is 1 for the audit and 0 for the un-audit. It runs after
                     // the stock call, in the same transaction, so both take effect or neither
                     // does.
                     sql(c, "select P_UpdateCKLose('S1', 'L1', 1)");
                 },
                 [](qdb::Connection &c, Postings &p) {
                     ck(p, "L1", "CKLose", InOut::In, false, JX::Stock, Marks::UnAudit);
                     sql(c, "select P_UpdateCKLose('S1', 'L1', 0)");
                 }});
    k.push_back({"盘点全盘", [](qdb::Connection &c, Postings &) { stockBill(c, "CKCheck", "K1", {{"G1", 95, 10}}); },
                 [](qdb::Connection &c, Postings &p) {
                     // This runs within the audit and has no counterpart in the un-audit, so the
                     // test expects the stock call alone to give back whatever it changed in the
                     // compared tables.
                     sql(c, "select P_CreateNoCheckGoods('K1', 'S1')");
                     // The direction is In although the count is short: 95 counted against 100
                     // held is a difference of -5, so the sign of the difference decides which way
                     // the goods move.
                     ck(p, "K1", "CKCheck", InOut::In, false, JX::Stock, Marks::Audit);
                 },
                 [](qdb::Connection &, Postings &p) { ck(p, "K1", "CKCheck", InOut::Out, false, JX::Stock, Marks::UnAudit); }});
    k.push_back({"生产验收入库",
                 [](qdb::Connection &c, Postings &) {
                     // The goods received (4 of G3) stand in the header of this document, while
                     // its detail lines name G1 and G2 with the lines of production order M1 they
                     // belong to.
                     sql(c, "insert into SCInStoreOrder (OrderNo, StoreNo, ManuOrderNo, GoodsNo, Quantity, CKPrice, CheckFlag, "
                            "CheckMan) values ('SI1', 'S1', 'M1', 'G3', 4, 12.5, 0, '')");
                     sql(c, "insert into SCInStoreOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, RelateOrderNo, OrderSerialNo) "
                            "values ('SI1', 1, 'G1', 8, 'M1', 1), ('SI1', 2, 'G2', 4, 'M1', 2)");
                 },
                 [](qdb::Connection &, Postings &p) { ck(p, "SI1", "SCInStoreOrder", InOut::In, true, JX::Stock, Marks::Audit); },
                 [](qdb::Connection &, Postings &p) {
                     ck(p, "SI1", "SCInStoreOrder", InOut::Out, true, JX::Stock, Marks::UnAudit);
                 }});
    // return orders by settle mode, posted from the client
    for (const bool purchase : {true, false})
        for (const int mode : {1, 2, 3})
            k.push_back({QStringLiteral("%1 mode %2").arg(purchase ? QStringLiteral("进货退回单") : QStringLiteral("销售退回单")).arg(mode).toStdString(),
                         [=](qdb::Connection &c, Postings &) { returnOrder(c, purchase); },
                         [=](qdb::Connection &c, Postings &p) { auditReturnOrder(c, p, purchase, mode); },
                         [=](qdb::Connection &c, Postings &p) { unauditReturnOrder(c, p, purchase, mode); }});

    // material issue and return against production order M1 (a line without an
    // order moves stock only)
    const auto material = [](const char *table, bool issue) {
        // Both steps read the lines from the database again rather than share one data set, so the
        // un-audit works from what is stored at that time. table is captured by value because this
        // lambda is copied into steps that outlive the call.
        const auto lines = [table](qdb::Connection &c) {
            return storedLines(c, QStringLiteral("select GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo from %1Detail "
                                                 "where OrderNo='TM1' order by SerialNo").arg(QLatin1String(table)));
        };
        // An issue takes goods out when audited and a return brings them in; out is the direction
        // that undoes either.
        const InOut in = issue ? InOut::Out : InOut::In, out = issue ? InOut::In : InOut::Out;
        return Case{table,
                    [table](qdb::Connection &c, Postings &) {
                        c.execute(QStringLiteral("insert into %1 (OrderNo, StoreNo, CheckFlag) values ('TM1', 'S1', 0)").arg(QLatin1String(table)));
                        c.execute(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, Quantity, RelatedOrderNo, OrderSerialNo) "
                                                 "values ('TM1', 1, 'G1', 5, 'M1', 1), ('TM1', 2, 'G2', 3, 'M1', 2), ('TM1', 3, 'G3', 1, null, null)")
                                      .arg(QLatin1String(table)));
                    },
                    [=](qdb::Connection &c, Postings &p) {
                        auto l = lines(c);
                        // The order's progress is posted before the stock. The flag is 1 for an
                        // issue's audit and for a return's un-audit, and 0 for the other two, so
                        // each un-audit passes the opposite of its audit.
                        p.UpdateManuFinish(*l, issue ? 1 : 0);
                        p.PostLinesStock(*l, QStringLiteral("S1"), in, false);
                    },
                    [=](qdb::Connection &c, Postings &p) {
                        auto l = lines(c);
                        p.UpdateManuFinish(*l, issue ? 0 : 1);
                        p.PostLinesStock(*l, QStringLiteral("S1"), out, false);
                    }};
    };
    k.push_back(material("SCTakeMaterial", true));
    k.push_back(material("SCReturnMaterial", false));

    // a payment (collection) of type 1 settling a receipt (delivery) and an
    // expense bill: 200 of which 10 written off
    for (const bool purchase : {true, false}) {
        const char *bill = purchase ? "CKJHCheck" : "CKXSCheck", *expense = purchase ? "JHExpense" : "XSExpense";
        const auto lines = [] {
            // The qualification is needed: inside its own initializer the plain name would mean
            // this lambda and not the fixture's function. The amounts clear both bills: B1 is 10 x
            // 12 = 120 = 110 + 10, and E1 is 80.
            return fixture::lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated"),
                                   QStringLiteral("Adjust")},
                                  {{"B1", 1, 110.0, 10.0}, {"E1", 2, 80.0, 0.0}});
        };
        const auto post = [=](Postings &p, Sign s) {
            // A payment lowers what is owed, so the balance moves against the sign of the
            // document: posting subtracts 200 and taking back adds it again.
            const Sign back = s == Sign::Add ? Sign::Subtract : Sign::Add;
            auto l = lines();
            if (purchase) {
                p.WriteOffPayLines(*l, s, s == Sign::Add ? Settling::New : Settling::TakenBack);
                p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, 200, back);
                // Only the money that changed hands touches the account: 110 + 80 = 190, without
                // the 10 written off. A payment lowers the account, so it takes back here, where
                // the collection below takes s.
                p.UpdateAccountBalance(QStringLiteral("A1"), back, 190);
            } else {
                p.WriteOffReceiveLines(*l, s, s == Sign::Add ? Settling::New : Settling::TakenBack);
                p.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, 200, back);
                p.UpdateAccountBalance(QStringLiteral("A1"), s, 190);
            }
        };
        k.push_back({purchase ? "采购付款单" : "销售收款单",
                     [=](qdb::Connection &c, Postings &) {
                         tradeBill(c, bill, "B1", 1, {{"G1", 10, 12}}, 1);
                         // E1 is stored as already audited and with nothing paid, so the whole 80
                         // is open to be settled.
                         c.execute(QStringLiteral("insert into %1 (OrderNo, ExpenseType, Amount, PayAmount, AdjustAmount, CheckFlag) "
                                                  "values ('E1', $1, 80, 0, 0, 1)").arg(QLatin1String(expense)),
                                   {purchase ? QStringLiteral("对方垫付") : QStringLiteral("我方垫付")});
                     },
                     [=](qdb::Connection &, Postings &p) { post(p, Sign::Add); },
                     [=](qdb::Connection &, Postings &p) { post(p, Sign::Subtract); }});
    }

    // an expense bill settled at once (the supplier advanced it): its generated
    // payment, its paid amount set, the account
    k.push_back({"进货费用结款",
                 [](qdb::Connection &c, Postings &) {
                     sql(c, "insert into JHExpense (OrderNo, SupplierNo, ExpenseType, CollateType, RePayType, Amount, PayAmount, "
                            "AdjustAmount, CheckFlag) values ('E1', 'P1', '对方垫付', 1, 'A1', 80, 0, 0, 0)");
                 },
                 [](qdb::Connection &c, Postings &p) {
                     generatedPay(c, "JHPay", "EP1", 1, 80, "E1");
                     // The expense is settled by a signed amount: 80 here, -80 with
                     // Settling::TakenBack in the un-audit.
                     p.SettleBill(QStringLiteral("JHExpense"), QStringLiteral("E1"), 80, 0, Settling::New);
                     p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Subtract, 80);
                 },
                 [](qdb::Connection &c, Postings &p) {
                     // The generated payment has to disappear as a row; a payment left behind
                     // would show up as an extra row in the comparison.
                     deleteBill(c, "JHPay", "EP1");
                     p.SettleBill(QStringLiteral("JHExpense"), QStringLiteral("E1"), -80, 0, Settling::TakenBack);
                     p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Add, 80);
                 }});
    return k;
}

// Compares two snapshots by membership, so neither the order of rows nor how often an equal row
// occurs matters. A changed row appears twice, its old text as lost and its new text as extra. An
// empty result means no difference.
std::string differences(const QStringList &want, const QStringList &got)
{
    std::string d;
    for (const QString &r : want)
        if (!got.contains(r))
            d += "  lost:  " + r.toStdString() + "\n";
    for (const QString &r : got)
        if (!want.contains(r))
            d += "  extra: " + r.toStdString() + "\n";
    return d;
}

} // namespace

TEST_F(PostingTest, AuditThenUnAuditGivesBackEveryRow)
{
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        try {
            // A fresh firm for every case keeps a failed un-audit from spoiling the cases after
            // it.
            resetFirm(c);
            // Calling an empty std::function would throw std::bad_function_call, which the handler
            // below does not catch.
            if (k.bill)
                k.bill(c, post);
            // Taken after the bill is stored, so that storing it is not mistaken for a change made
            // by the audit.
            const QStringList before = snapshot(c, postedTables());
            qdb::inTransaction(c, [&] { k.audit(c, post); });
            const QStringList audited = snapshot(c, postedTables());
            // Without this check an audit that did nothing would pass, since there would be
            // nothing to give back.
            EXPECT_FALSE(differences(before, audited).empty()) << "the audit changed nothing";
            qdb::inTransaction(c, [&] { k.unaudit(c, post); });
            const std::string d = differences(before, snapshot(c, postedTables()));
            EXPECT_TRUE(d.empty()) << d;
        } catch (const qdb::DbError &e) {
            // A database error fails this case only; the loop goes on, and the trace names the
            // case.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}
