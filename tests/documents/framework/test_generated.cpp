// The generated bills: written audited and linked, totals from their own lines,
// cost prices by side and source, payments signed and linked to what they settle.
#include "documents/framework/GeneratedBills.h"
#include "tests/documents/framework/DocFixture.h"

namespace {

// Each test reads a source order into data sets, passes them with a Generator to the insert
// functions, and compares the stored rows as one text. The header goes in before its lines, and
// the totals are read back only after both calls. SetUp gives the purchase and the sales order the
// same prices but header amounts that match no sum of lines, so a wrong source for a figure shows
// up in the result. Quantities come from the base fixture: 10 and 8 on the purchase order, 6 and 4
// on the sales order.
class GeneratedTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // the sources: purchase order O1 and sales order SO1 with prices; the
        // header amounts deliberately differ from the lines' sums
        for (const char *order : {"JHOrder", "XSOrder"}) {
            const bool purchase = QLatin1String(order) == QLatin1String("JHOrder");
            // There is no where clause, so every order in the table gets these values. O1's lines
            // come to 120 + 96 = 216, so a 999 or 888 in a generated goods bill would have been
            // copied from the header.
            exec(QStringLiteral("update %1 set OrderDate='2026-03-02 10:30', Amount=999, PreAmount=80, RePayType='A1', "
                                "SettleTypeFlag=3, DepartmentNo='D1', EmployeeNo='E1', Operator='李四', RecordCount=2, "
                                "RedFlag=0, %2=888")
                     .arg(QLatin1String(order), purchase ? QLatin1String("BuyAmount") : QLatin1String("CKAmount")));
            exec(QStringLiteral("update %1Detail set Price=12, OrigPrice=12, DisCount=100, TaxRate=0, TaxAmount=0, "
                                "Unit='个', UnitRate=1, MixUnit='1个', %2=Quantity*12, Amount=Quantity*12")
                     .arg(QLatin1String(order), purchase ? QLatin1String("BuyAmount") : QLatin1String("SaleAmount")));
        }
        // A fixed day keeps the expected texts valid whenever the tests run, and it differs from
        // the order date so that the two can't be mistaken for each other.
        checkDate = QDate(2026, 3, 5);
    }
    doc::Generator gen(doc::Side side, bool fromReturn = false) const
    {
        // The checker given here is not the Operator of the source header, so the tests can tell
        // which of the two lands in CheckMan.
        return {doc::sideOf(side), fromReturn, QStringLiteral("王五"), checkDate};
    }
    static std::unique_ptr<qdb::DataSet> rows(const QString &sql, const QString &no)
    {
        auto ds = std::make_unique<qdb::DataSet>(&db());
        ds->open(sql, {no});
        return ds;
    }
    static QString row(const QString &sql, const QString &no)
    {
        // The query becomes a scalar subquery, so it may return one column and at most one row;
        // hence the callers use row() or string_agg. PostgreSQL puts quotes around a composite
        // field that contains a space, as the timestamp in the first test shows.
        return text(QStringLiteral("select (%1)::text").arg(sql), {no});
    }
    QDate checkDate;
};

TEST_F(GeneratedTest, AGoodsBillIsWrittenAuditedLinkedAndTotalledFromItsLines)
{
    auto head = rows(QStringLiteral("select * from JHOrder where OrderNo=$1"), QStringLiteral("O1"));
    auto lines = rows(QStringLiteral("select * from JHOrderDetail where OrderNo=$1 order by SerialNo"), QStringLiteral("O1"));
    // The quote in the number and the brackets in the memo must arrive unchanged as plain values.
    doc::InsertGoodsBill(db(), gen(doc::Side::Purchase), *head, QStringLiteral("R'1"), QStringLiteral("由进货订单《O1》的<清货>方式生成"));
    doc::InsertGoodsBillLines(db(), gen(doc::Side::Purchase), *lines, QStringLiteral("R'1"));

    // CKAmount and Amount are both 216.00, the sum of the lines, while Operator, RePayType and the
    // department are taken over from the order's header.
    EXPECT_EQ(row(QStringLiteral("select row(SupplierNo, StoreNo, InOutTypeNo, BillOrderNo, DepartmentNo, EmployeeNo, "
                                 "Operator, PayAmount, PatchAmount, CheckFlag, CheckMan, CheckDate, RePayType, "
                                 "RecordCount, Memo, CollateType, CKAmount, Amount) from CKJHCheck where OrderNo=$1"),
                  QStringLiteral("R'1")),
              QStringLiteral("(P1,S1,1,O1,D1,E1,李四,0.00,0.00,1,王五,\"2026-03-05 00:00:00\",A1,2,"
                             "由进货订单《O1》的<清货>方式生成,1,216.00,216.00)"));
    // one line per source line, linked to it, at its own price
    EXPECT_EQ(row(QStringLiteral("select string_agg(concat_ws('/', SerialNo, GoodsNo, Quantity, CKPrice, CKAmount, "
                                 "RelatedOrderNo, OrderSerialNo, PatchAmount), ' ' order by SerialNo) "
                                 "from CKJHCheckDetail where OrderNo=$1"),
                  QStringLiteral("R'1")),
              QStringLiteral("1/G1/10.0000/12.00000000/120.00/O1/1/0.00 2/G2/8.0000/12.00000000/96.00/O1/2/0.00"));
}

TEST_F(GeneratedTest, ReturnsAndSalesTakeTheGoodsCostPrice)
{
    // The type is the expected InOutTypeNo: 2 when generated from a return, otherwise 1. An
    // ordinary purchase is left out because it keeps the order's price of 12, as the test before
    // shows.
    const struct {
        doc::Side side;
        const char *order, *no;
        bool fromReturn;
        int type;
    } cases[] = {{doc::Side::Purchase, "JHOrder", "RR1", true, 2},
                 {doc::Side::Sale, "XSOrder", "D1", false, 1},
                 {doc::Side::Sale, "XSOrder", "RD1", true, 2}};
    // Must run before the bills are generated. Only G1 is changed, so two goods with different
    // costs show that the price is looked up per line.
    exec("update JBGoods set CostPrice=10.5 where GoodsNo='G1'");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.no);
        const QString order = QLatin1String(c.order);
        const QString src = order == QLatin1String("JHOrder") ? QStringLiteral("O1") : QStringLiteral("SO1");
        auto head = rows(QStringLiteral("select * from %1 where OrderNo=$1").arg(order), src);
        auto lines = rows(QStringLiteral("select * from %1Detail where OrderNo=$1 order by SerialNo").arg(order), src);
        const doc::Generator g = gen(c.side, c.fromReturn);
        doc::InsertGoodsBill(db(), g, *head, QLatin1String(c.no), QString());
        doc::InsertGoodsBillLines(db(), g, *lines, QLatin1String(c.no));
        // The table comes from the generator's side, so the same checks serve purchase and sales
        // bills. The two sales cases share a table and are told apart by their numbers.
        const QString table = g.side.goodsBill;
        EXPECT_EQ(scalar(QStringLiteral("select InOutTypeNo from %1 where OrderNo=$1").arg(table), {QLatin1String(c.no)})
                      .toInt(),
                  c.type);
        // G1 at the goods' cost 10.5, G2 at 10: 10 and 8 of them on the purchase side, 6 and 4 on the sales side
        const bool purchase = c.side == doc::Side::Purchase;
        // Purchase: 10 × 10.5 = 105 and 8 × 10 = 80. Sales: 6 × 10.5 = 63 and 4 × 10 = 40. A 12
        // here would be the order's price.
        EXPECT_EQ(row(QStringLiteral("select string_agg(concat_ws('/', CKPrice, CKAmount), ' ' order by SerialNo) "
                                     "from %1Detail where OrderNo=$1").arg(table),
                      QLatin1String(c.no)),
                  purchase ? QStringLiteral("10.50000000/105.00 10.00000000/80.00")
                           : QStringLiteral("10.50000000/63.00 10.00000000/40.00"));
        // The header must hold the sum of the cost amounts, 105 + 80 = 185 or 63 + 40 = 103.
        EXPECT_EQ(scalar(QStringLiteral("select CKAmount from %1 where OrderNo=$1").arg(table), {QLatin1String(c.no)}).toString(),
                  purchase ? QStringLiteral("185.00") : QStringLiteral("103.00"));
    }
}

TEST_F(GeneratedTest, PaymentsAreSignedAndSettleWhatTheyName)
{
    auto head = rows(QStringLiteral("select * from JHOrder where OrderNo=$1"), QStringLiteral("O1"));
    // Payments take the header's amounts, 80 or 999, and not the 216 of the lines, unlike the
    // goods bills.
    const doc::Generator g = gen(doc::Side::Purchase);
    // a prepayment takes PreAmount and has no line
    doc::InsertPayBill(db(), g, *head, QStringLiteral("PP2"), QStringLiteral("预付"), 2, true);
    // a settling payment of a return is negated, its line settles the receipt
    doc::InsertPayBill(db(), g, *head, QStringLiteral("PP3"), QStringLiteral("结清"), 1, false);
    doc::InsertPayBillLine(db(), g, *head, QStringLiteral("PP3"), QStringLiteral("R4"), QString(), false);
    insert("JHExpense", {{"OrderNo", QStringLiteral("E1")}});
    // PP4 gets a line but no header, so it appears in JHPayDetail alone. E1 is an expense and its
    // line has TableType 2, where the receipt R4 has 1; the true at the end leaves the amount
    // positive.
    doc::InsertPayBillLine(db(), g, *head, QStringLiteral("PP4"), QStringLiteral("E1"), QString(), true);

    // row() binds one parameter, and $1=$1 uses it up without filtering. The whole table is
    // compared, so a payment too many would fail the test as well.
    EXPECT_EQ(row(QStringLiteral("select string_agg(concat_ws('/', OrderNo, PayType, Amount, SupplierNo, BillOrderNo, "
                                 "CheckFlag, CheckMan, CheckDate::date, LastAmount, RecordCount), ' ' order by OrderNo) "
                                 "from JHPay where $1=$1"),
                  QString()),
              QStringLiteral("PP2/2/80.00/P1/O1/1/王五/2026-03-05/0.00/1 PP3/1/-999.00/P1/O1/1/王五/2026-03-05/0.00/1"));
    // PP2 must not appear here, although its header counts one record.
    EXPECT_EQ(row(QStringLiteral("select string_agg(concat_ws('/', OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, "
                                 "Adjust, Amount), ' ' order by OrderNo) from JHPayDetail where $1=$1"),
                  QString()),
              QStringLiteral("PP3/1/R4/1/-999.00/0.00/-999.00 PP4/1/E1/2/999.00/0.00/999.00"));
    // The cast to date above hides the time, so midnight is checked separately; the source order
    // has 10:30.
    EXPECT_EQ(scalar("select CheckDate from JHPay where OrderNo='PP2'").toDateTime().time(), QTime(0, 0));
}

} // namespace
