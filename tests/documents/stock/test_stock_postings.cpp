// The thirteen stock and cash documents as one table: a stored bill opened in
// its window, audited (the books move by exactly what the document posts),
// audited again, un-audited (every row back), un-audited again, audited and
// reversed in red (the books back to before the audit, the red bill negated)
// and reversed again; every refusal changes nothing.
#include "documents/stock/CKAllCheck.h"
#include "tests/documents/stock/StockFixture.h"

namespace {

using namespace stockfix;

// One document with its expected postings, taken through the whole cycle by the test below. The
// expected changes are those of the first audit; the later steps are measured against the books
// before it.
struct Case {
    const char *name;       // what the row posts
    const char *form;       // the window's Name
    const char *table;      // its master table
    std::function<void(StockTest &)> bill; // stores bill B1 (and what it needs)
    // Compared as one joined string, so the order of the entries counts as well as their figures.
    // An empty list means the audit must leave the books alone.
    QStringList audited;    // the changes of the audit
    // Also decides whether N16 is expected to be visible in the window.
    const char *negated;    // a header amount the red copy negates (null: no red reversal)
    // Empty by default, which tests as false, so rows without dialogs leave it out.
    std::function<void(StockTest &)> before = {}; // answers the dialogs of its audit
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"opening stock at its own costs", "frmInitStoreGoods", "CKInitStore",
         [](StockTest &) {
             // The new cost averages over the stock of both stores: G1 has 110 at 10 and gets 10
             // at 4, 1140 / 120 = 9.5; G3 has 20 at 10 and gets 5 at 13, 265 / 25 = 10.6. The
             // amount is 40 + 65 = 105.
             goodsBill("CKInitStore", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"CKAmount", 105}},
                       {{"G1", 10, 4}, {"G3", 5, 13}});
         },
         {"G1.cost 10.00000000→9.50000000", "G3.cost 10.00000000→10.60000000", "S1.G1 100.0000→110.0000",
          "S1.G3 20.0000→25.0000"},
         "CKAmount"},
        {"transfer", "frmCKMove", "CKMove",
         [](StockTest &) {
             // Ten pieces change stores, worth 100 at cost 10 and 150 at price 15. The goods stay
             // in the house, so no cost price is expected to move.
             goodsBill("CKMove", "B1",
                       {{"OrderNo", "B1"}, {"OutStoreNo", "S1"}, {"InStoreNo", "S2"}, {"CKAmount", 100}, {"Amount", 150}},
                       {{"G1", 7}, {"G2", 3}});
             db().execute(QStringLiteral("update CKMoveDetail set Price=15, Amount=15*Quantity where OrderNo='B1'"));
         },
         {"S1.G1 100.0000→93.0000", "S1.G2 50.0000→47.0000", "S2.G1 10.0000→17.0000", "S2.G2 5.0000→8.0000"},
         "Amount"},
        {"other issue", "frmCKOtherInOut", "CKOtherInOut",
         [](StockTest &) {
             goodsBill("CKOtherInOut", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", "2"}, {"CKAmount", 60}},
                       {{"G1", 4}, {"G3", 2}});
         },
         {"S1.G1 100.0000→96.0000", "S1.G3 20.0000→18.0000"}, "CKAmount"},
        {"other receipt", "frmCKOtherInOut", "CKOtherInOut",
         [](StockTest &) {
             // S2 holds no G3 yet, hence the start from 0. Four received for 40 come in at the
             // present cost of 10, so the average stays and no cost change is listed.
             goodsBill("CKOtherInOut", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S2"}, {"InOutFlag", 0}, {"InOutTypeNo", "1"}, {"CKAmount", 40}},
                       {{"G3", 4}});
         },
         {"S2.G3 0→4.0000"}, "CKAmount"},
        {"assembly", "frmCKCombine", "CKCombine",
         [](StockTest &) {
             // 2 held at 40: two more assembled at 50 make 45
             db().execute(QStringLiteral("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
                                         "values ('S1','G5',2,40,80,0)"));
             // The cost of the goods has to agree with the stock row just inserted; the expected
             // G5.cost starts from this 40.
             db().execute(QStringLiteral("update JBGoods set CostPrice=40 where GoodsNo='G5'"));
             // The components give the unit cost: 4 G1 and 6 G2 at 10 make 100 for two pieces, 50
             // each. With the two held at 40 that is (80 + 100) / 4 = 45.
             goodsBill("CKCombine", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 2}, {"CKPrice", 50},
                        {"CKAmount", 100}},
                       {{"G1", 4}, {"G2", 6}});
         },
         {"G5.cost 40.00000000→45.00000000", "S1.G1 100.0000→96.0000", "S1.G2 50.0000→44.0000",
          "S1.G5 2.0000→4.0000"},
         "CKAmount"},
        {"dismantling", "frmCKDepart", "CKDepart",
         [](StockTest &) {
             // Dismantling takes G5 out, so some must be held: two at 50, of which one is left.
             // Its price equals the components' worth, 5 pieces at 10, so no cost moves.
             db().execute(QStringLiteral("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
                                         "values ('S1','G5',2,50,100,0)"));
             goodsBill("CKDepart", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 1}, {"CKPrice", 50},
                        {"CKAmount", 50}},
                       {{"G1", 2}, {"G2", 3}});
         },
         {"S1.G1 100.0000→102.0000", "S1.G2 50.0000→53.0000", "S1.G5 2.0000→1.0000"}, "CKAmount"},
        {"loss", "frmCKLose", "CKLose",
         [](StockTest &) {
             // A loss posts twice: the quantity falls and the store's lose figure rises by the
             // same number, 3 for G1 and 2 for G2.
             goodsBill("CKLose", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"CKAmount", 50}}, {{"G1", 3}, {"G2", 2}});
         },
         {"S1.G1 100.0000→97.0000", "S1.G1.lose 0→3.0000", "S1.G2 50.0000→48.0000", "S1.G2.lose 0→2.0000"}, "CKAmount"},
        {"stock-taking, partial count", "frmCKCheck", "CKCheck",
         [](StockTest &) {
             // The lines give the quantities counted, not differences. Under the partial method
             // goods not on the bill keep their stock, here G3 with its 20.
             fixture::stockBill(db(), "CKCheck", "B1", {{"G1", 95, 10}, {"G2", 52, 10}});
         },
         {"S1.G1 100.0000→95.0000", "S1.G2 50.0000→52.0000"}, nullptr, [](StockTest &t) { t.answerMethod(0); }},
        {"stock-taking, full count", "frmCKCheck", "CKCheck",
         [](StockTest &) {
             // Under the full method what is not on the bill counts as gone: only G1 is listed, so
             // G2 and G3 drop to 0.
             fixture::stockBill(db(), "CKCheck", "B1", {{"G1", 95, 10}});
         },
         {"S1.G1 100.0000→95.0000", "S1.G2 50.0000→0", "S1.G3 20.0000→0"}, nullptr,
         [](StockTest &t) { t.answerMethod(1); }},
        {"whole stock-taking", "frmCKAllCheck", "CKWholeCheck",
         [](StockTest &) {
             goodsBill("CKWholeCheck", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}}, {{"G1", 0}, {"G2", 0}, {"G3", 0}});
             // Starts each line as a total loss against the stock now held, for G1 account 100,
             // real 0, difference -100. The figures expected of the audit come from the count
             // sheet below instead.
             db().execute(QStringLiteral("update CKWholeCheckDetail d set AccountQuantity=c.Quantity, RealQuantity=0, "
                                         "Quantity=-c.Quantity, CKAmount=-c.Quantity*10 from CKCurrStore c "
                                         "where d.OrderNo='B1' and c.StoreNo='S1' and c.GoodsNo=d.GoodsNo"));
             // The sheet counts G1 at 98 against 100 and G3 at 21 against 20. G2 is counted at the
             // 50 held and so is missing from the expected changes.
             goodsBill("CKSaveCheck", "P1", {{"OrderNo", "P1"}, {"WholeOrderNo", "B1"}, {"StoreNo", "S1"}},
                       {{"G1", 98}, {"G2", 50}, {"G3", 21}});
             db().execute(QStringLiteral("update CKSaveCheck set CheckFlag=1 where OrderNo='P1'"));
         },
         {"S1.G1 100.0000→98.0000", "S1.G3 20.0000→21.0000"}, nullptr},
        {"count sheet", "frmCKInputCheck", "CKSaveCheck",
         [](StockTest &) {
             // The sheet under test refers to a whole stock-taking, W1, which needs no lines here.
             // Auditing the sheet moves no stock; that waits for the audit of the stock-taking
             // itself, as in the row above.
             goodsBill("CKWholeCheck", "W1", {{"OrderNo", "W1"}, {"StoreNo", "S1"}}, {});
             goodsBill("CKSaveCheck", "B1", {{"OrderNo", "B1"}, {"WholeOrderNo", "W1"}, {"StoreNo", "S1"}}, {{"G1", 98}});
         },
         {}, nullptr},
        {"cost price adjustment", "frmCKAdjPrice", "CKAdjustPc",
         [](StockTest &) {
             // The quantity is what both stores hold together, 110 for G1, and the amount is the
             // price difference on it: 2 * 110 = 220 and -1 * 20 = -20, in all the 200 of the
             // header.
             db().execute(QStringLiteral(
                 "insert into CKAdjustPcDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKOPrice, CkNPrice, Price, Amount) "
                 "values ('B1',1,'G1',110,10,12,2,220), ('B1',2,'G3',20,10,9,-1,-20)"));
             fixture::insert(db(), "CKAdjustPc", {{"OrderNo", "B1"}, {"Amount", 200}, {"CheckFlag", 0}, {"CheckMan", ""}});
             // a stored sale at the cost of its day
             fixture::tradeBill(db(), "CKXSCheck", "D1", 1, {{"G1", 2, 15}}, 1);
             // Two pieces at the old cost of 10 make 20. The sale is dated before the adjustment
             // in effect, and the expected changes list nothing but the two cost prices.
             db().execute(QStringLiteral("update CKXSCheckDetail set CKPrice=10, CKAmount=20 where OrderNo='D1'"));
             db().execute(QStringLiteral("update CKXSCheck set CKAmount=20 where OrderNo='D1'"));
         },
         {"G1.cost 10.00000000→12.00000000", "G3.cost 10.00000000→9.00000000"}, nullptr},
        {"other expense", "frmCWExpense", "CWExpense",
         [](StockTest &) {
             // Both expense lines are paid from the one account on the header, A1: 1000 - (200 +
             // 100) = 700.
             fixture::insert(db(), "CWExpenseDetail", {{"OrderNo", "B1"}, {"SerialNo", 1}, {"ExpenseNo", "EX1"}, {"Amount", 200}});
             fixture::insert(db(), "CWExpenseDetail", {{"OrderNo", "B1"}, {"SerialNo", 2}, {"ExpenseNo", "EX2"}, {"Amount", 100}});
             fixture::insert(db(), "CWExpense",
                             {{"OrderNo", "B1"}, {"RePayType", "A1"}, {"Amount", 300}, {"CheckFlag", 0}, {"CheckMan", ""}});
         },
         {"A1 1000.00→700.00"}, "Amount"},
        {"other income", "frmCWIncome", "CWInCome",
         [](StockTest &) {
             // The opposite sign to the expense: the header's account A2 receives the amount, 500
             // + 150 = 650.
             fixture::insert(db(), "CWInComeDetail", {{"OrderNo", "B1"}, {"SerialNo", 1}, {"ExpenseNo", "IN1"}, {"Amount", 150}});
             fixture::insert(db(), "CWInCome",
                             {{"OrderNo", "B1"}, {"RePayType", "A2"}, {"Amount", 150}, {"CheckFlag", 0}, {"CheckMan", ""}});
         },
         {"A2 500.00→650.00"}, "Amount"},
        {"bank, a half-filled line left out", "frmCWBank", "CWBank",
         [](StockTest &) {
             // A null receiving account is passed on as a null QVariant, which makes the line
             // half-filled.
             const auto line = [](int serial, const char *out, const char *in, int amount) {
                 fixture::insert(db(), "CWBankDetail", {{"OrderNo", "B1"}, {"SerialNo", serial}, {"OutRePayType", out},
                                                         {"InRePayType", in ? QVariant(QLatin1String(in)) : QVariant()},
                                                         {"Amount", amount}});
             };
             line(1, "A1", "A2", 100);
             // A2 receives from the first line and pays on the second: 500 + 100 - 50 = 550.
             line(2, "A2", "A3", 50);
             // Were this line posted, A1 would fall by a further 999; it is expected at 900. The
             // header's 150 likewise covers only the first two lines.
             line(3, "A1", nullptr, 999);
             fixture::insert(db(), "CWBank", {{"OrderNo", "B1"}, {"Amount", 150}, {"CheckFlag", 0}, {"CheckMan", ""}});
         },
         {"A1 1000.00→900.00", "A2 500.00→550.00", "A3 300.00→350.00"}, "Amount"},
    };
    return all;
}

class PostingTableTest : public StockTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(PostingTableTest, AuditUnAuditAndRedReversal)
{
    // The reference stays good throughout, as the table is a static that is not changed after it
    // is built.
    const Case &c = cases()[GetParam()];
    {
        SCOPED_TRACE(c.name);
        c.bill(*this);
        // The answers must be ready before the audit, since its dialogs come up inside
        // bCheckExecute.
        if (c.before)
            c.before(*this);
        // Stock and costs put in by the row's setup are already in here, so they do not appear as
        // changes of the audit.
        const QMap<QString, QString> books0 = state();
        // The bill's stored rows before the audit, kept to prove that the un-audit restores the
        // bill as well as the books.
        const QStringList rows0 = rows(QLatin1String(c.table), QStringLiteral("B1"));
        TfrmRootOrder *f = openForm(c.form, QStringLiteral("B1"));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->dbOrderNo->text(), QStringLiteral("B1"));
        // Drops anything reported up to here, so the checks below see only what the audit says.
        messages.clear();

        f->bCheckExecute();
        ASSERT_EQ(joined(messages), QString());
        EXPECT_EQ(joined(changes(books0, state())), joined(c.audited));
        EXPECT_EQ(text(QStringLiteral("select CheckFlag || CheckMan from %1 where OrderNo='B1'").arg(QLatin1String(c.table))),
                  QStringLiteral("1系统管理员"));
        // The books as audited. A second audit that posted again would move them once more, which
        // the message alone would not show.
        const QMap<QString, QString> books1 = state();
        f->bCheckExecute();
        EXPECT_EQ(joined(messages), QStringLiteral("该单已审核，不能再次审核。"));
        EXPECT_EQ(state(), books1);
        messages.clear();

        f->bUnCheckExecute();
        ASSERT_EQ(joined(messages), QString());
        // Compares the whole state, cost prices included: for the opening stock G1 goes back from
        // 9.5 to (1140 - 40) / 110 = 10.
        EXPECT_EQ(state(), books0);
        EXPECT_EQ(rows(QLatin1String(c.table), QStringLiteral("B1")), rows0);
        f->bUnCheckExecute();
        EXPECT_EQ(joined(messages), QStringLiteral("该单未审核，不能反审核。"));
        EXPECT_EQ(state(), books0);
        // Each step expects an exact list of messages, so the refusal just checked must go before
        // the next one.
        messages.clear();

        EXPECT_EQ(f->N16->isVisible(), c.negated != nullptr);
        if (c.negated) {
            // The bill stands un-audited after the steps above; it is audited afresh so the
            // reversal has a posting to cancel. Books compared with books0 therefore show audit
            // and reversal together, which must come to nothing.
            f->bCheckExecute();
            f->bRedExecute();
            messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
            ASSERT_EQ(joined(messages), QString());
            EXPECT_EQ(joined(changes(books0, state())), QString());
            // After the reversal the window shows the new red bill, not B1, so its number is read
            // from there.
            const QString red = f->dbOrderNo->text();
            EXPECT_NE(red, QStringLiteral("B1"));
            // Four facts in one text: the red bill is flagged, its memo names B1, B1 is marked as
            // reversed, and the two amounts cancel, for the expense 300 + -300 = 0.00.
            EXPECT_EQ(text(QStringLiteral("select RedFlag || '/' || Memo || '/' || (select HasRed from %1 where OrderNo='B1') "
                                          "|| '/' || (%2 + (select %2 from %1 where OrderNo='B1')) from %1 where OrderNo=$1")
                               .arg(QLatin1String(c.table), QLatin1String(c.negated)),
                           {red}),
                      QStringLiteral("1/冲红单据[B1]/1/0.00"));
            const QMap<QString, QString> books2 = state();
            // Goes back to B1, as the window still stands on the red bill and the second reversal
            // would otherwise be tried on that one.
            f->ShowOrder(QStringLiteral("B1"));
            f->bRedExecute();
            // Removes the question if it was asked before the refusal; the check holds either way.
            messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
            EXPECT_EQ(joined(messages), QStringLiteral("该单已冲红，不能再次冲红。"));
            EXPECT_EQ(state(), books2);
        }
        delete f;
    }
}

// Named by index because the row names hold spaces and commas, which test names cannot.
INSTANTIATE_TEST_SUITE_P(Documents, PostingTableTest, ::testing::Range(size_t(0), cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &i) { return "Row" + std::to_string(i.param); });

class AssemblyTest : public StockTest {};

// An assembly into no stock: the assembled goods take the components' unit
// cost; taking it back leaves that cost, there being nothing left to average
// (docs/posting.md, "Cost prices").
TEST_F(AssemblyTest, AnAssemblyFromNoStockTakesTheComponentsCost)
{
    // An old cost of 40 with nothing in stock: it carries no weight in the average, (0 * 40 + 2 *
    // 50) / 2 = 50.
    db().execute(QStringLiteral("update JBGoods set CostPrice=40 where GoodsNo='G5'"));
    goodsBill("CKCombine", "B1",
              {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 2}, {"CKPrice", 50}, {"CKAmount", 100}},
              {{"G1", 4}, {"G2", 6}});
    const QMap<QString, QString> books0 = state();
    TfrmRootOrder *f = openForm("frmCKCombine", QStringLiteral("B1"));
    f->bCheckExecute();
    EXPECT_EQ(joined(changes(books0, state())),
              QStringLiteral("G5.cost 40.00000000→50.00000000|S1.G1 100.0000→96.0000|S1.G2 50.0000→44.0000|"
                             "S1.G5 0→2.0000"));
    f->bUnCheckExecute();
    // The quantities are back but the cost stays at 50. The table's test demands the exact books
    // of before after an un-audit, so this case cannot be one of its rows.
    EXPECT_EQ(joined(changes(books0, state())), QStringLiteral("G5.cost 40.00000000→50.00000000"));
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    delete f;
}

} // namespace
