// Negative stock as one table: each action that takes goods out beyond what
// the store holds, with negative stock forbidden (refused, naming the goods,
// the books as they were) and allowed (posted). The assembly's un-audit is the
// one place that goes through either way (docs/posting.md).
#include "tests/documents/stock/StockFixture.h"

namespace {

using namespace stockfix;

// The window call made on bill B1. UnAudit and Red need a bill that is audited already, so their
// rows audit it in their own bill function first.
enum class Act { Audit, UnAudit, Red };

// One way to drive stock below zero, run twice: with negative stock forbidden the refusal is
// expected, with it allowed the changes are. A null refusal makes the changes the expectation of
// both runs.
struct Row {
    const char *name;
    const char *form;                       // the window's Name
    const char *table;                      // its master table
    std::function<void(StockTest &)> bill;  // stores bill B1 and brings it where the action starts
    Act act;
    const char *refusal;                    // how the refusal begins, negative stock forbidden (null: goes through):
                                            // the action that failed, the store and the goods
    QStringList allowed;                    // the changes, negative stock allowed
};

// The end of a refusal, checked apart from the row's own beginning, so a row need not spell out
// the whole message.
const QString kTail = QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");

// The bill B1 of the window audited there, its dialogs answered.
void audited(StockTest &t, const char *form)
{
    // The window belongs to the caller and is deleted once the audit is done; the test then opens
    // its own on the stored, audited bill.
    TfrmRootOrder *f = t.openForm(form, QStringLiteral("B1"));
    f->bCheckExecute();
    delete f;
}

// Built on the first call and shared afterwards. The suite takes its range from the size, and the
// tests are named by index, so a row put in the middle renames those after it.
const std::vector<Row> &negativeRows()
{
    static const std::vector<Row> all = {
        {"a transfer of more than the store holds", "frmCKMove", "CKMove",
         [](StockTest &) {
             // The issuing store is the one that falls short: S2 holds 10 and gives 15, leaving
             // -5, while S1 rises from 100 to 115. The refusal therefore names S2's goods.
             goodsBill("CKMove", "B1", {{"OrderNo", "B1"}, {"OutStoreNo", "S2"}, {"InStoreNo", "S1"}}, {{"G1", 15}});
         },
         Act::Audit, "审核失败！失败原因：仓库\"分仓\"中商品\"螺丝刀\" 的出库数量可能使库存变为负数！", {"S1.G1 100.0000→115.0000", "S2.G1 10.0000→-5.0000"}},
        {"an other issue of more than the store holds", "frmCKOtherInOut", "CKOtherInOut",
         [](StockTest &) {
             // InOutFlag 1 takes goods out: 20 held less 25 gives -5. The receipt further down
             // uses flag 0.
             goodsBill("CKOtherInOut", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", "2"}},
                       {{"G3", 25}});
         },
         Act::Audit, "审核失败！失败原因：仓库\"总仓\"中商品\"锤子\" 的出库数量可能使库存变为负数！", {"S1.G3 20.0000→-5.0000"}},
        {"a loss of more than the store holds", "frmCKLose", "CKLose",
         [](StockTest &) { goodsBill("CKLose", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}}, {{"G3", 25}}); },
         Act::Audit, "审核失败！失败原因：仓库\"总仓\"中商品\"锤子\" 的出库数量可能使库存变为负数！", {"S1.G3 20.0000→-5.0000", "S1.G3.lose 0→25.0000"}},
        {"dismantling goods not held", "frmCKDepart", "CKDepart",
         [](StockTest &) {
             // Only the assembled G5 goes out, from no stock at all: 0 - 1 = -1. Its components
             // come in, 2 G1 and 3 G2, and the refusal adds that the present stock is 0.
             goodsBill("CKDepart", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 1}, {"CKPrice", 50},
                        {"CKAmount", 50}},
                       {{"G1", 2}, {"G2", 3}});
         },
         Act::Audit, "审核失败！失败原因：仓库\"总仓\"中商品\"组合件\" 的出库数量可能使库存变为负数！，该商品当前库存为0",
         {"S1.G1 100.0000→102.0000", "S1.G2 50.0000→53.0000", "S1.G5 0→-1.0000"}},
        {"opening stock taken back after its goods left", "frmInitStoreGoods", "CKInitStore",
         [](StockTest &t) {
             goodsBill("CKInitStore", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}}, {{"93", 30}});
             audited(t, "frmInitStoreGoods");
             // Stands for 20 of the 30 having left. The un-audit takes the full 30 back: 10 - 30 =
             // -20.
             db().execute(QStringLiteral("update CKCurrStore set Quantity=10 where StoreNo='S1' and GoodsNo='93'"));
         },
         Act::UnAudit, "反审核失败！失败原因：仓库\"总仓\"中商品\"钳子\" 的出库数量可能使库存变为负数！", {"S1.93 10.0000→-20.0000"}},
        {"an other receipt reversed after its goods left", "frmCKOtherInOut", "CKOtherInOut",
         [](StockTest &t) {
             // A receipt (flag 0) turns into an issue when reversed, so the red copy is what runs
             // short: 10 left less 30 gives -20.
             goodsBill("CKOtherInOut", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"InOutFlag", 0}, {"InOutTypeNo", "1"}},
                       {{"93", 30}});
             audited(t, "frmCKOtherInOut");
             db().execute(QStringLiteral("update CKCurrStore set Quantity=10 where StoreNo='S1' and GoodsNo='93'"));
         },
         Act::Red, "冲红失败！失败原因：仓库\"总仓\"中商品\"钳子\" 的出库数量可能使库存变为负数！", {"S1.93 10.0000→-20.0000"}},
        {"a whole stock-taking losing more than is held now", "frmCKAllCheck", "CKWholeCheck",
         [](StockTest &t) {
             // the snapshot held 20 锤子, none were counted, 15 were sold since
             goodsBill("CKWholeCheck", "B1", {{"OrderNo", "B1"}, {"StoreNo", "S1"}}, {{"G3", 0}});
             // The loss is fixed by the snapshot, 0 counted less 20 on the books = -20, but it is
             // posted against the 5 held by then: 5 - 20 = -15.
             db().execute(QStringLiteral("update CKWholeCheckDetail set AccountQuantity=20, RealQuantity=0, Quantity=-20, "
                                         "CKAmount=-200 where OrderNo='B1'"));
             // The count sheet belongs to B1 through WholeOrderNo. It counts G1 at the 100 held,
             // so G1 does not move and G3 is the one change expected.
             goodsBill("CKSaveCheck", "P1", {{"OrderNo", "P1"}, {"WholeOrderNo", "B1"}, {"StoreNo", "S1"}}, {{"G1", 100}});
             db().execute(QStringLiteral("update CKSaveCheck set CheckFlag=1 where OrderNo='P1'"));
             db().execute(QStringLiteral("update CKCurrStore set Quantity=5 where StoreNo='S1' and GoodsNo='G3'"));
             t.answerLists(true);
         },
         Act::Audit, "审核失败！失败原因：仓库\"总仓\"中商品\"锤子\" 的出库数量可能使库存变为负数！", {"S1.G3 5.0000→-15.0000"}},
        {"an assembly taken back after its goods were sold", "frmCKCombine", "CKCombine",
         [](StockTest &t) {
             goodsBill("CKCombine", "B1",
                       {{"OrderNo", "B1"}, {"StoreNo", "S1"}, {"GoodsNo", "G5"}, {"Quantity", 1}, {"CKPrice", 50},
                        {"CKAmount", 50}},
                       {{"G1", 2}, {"G2", 3}});
             audited(t, "frmCKCombine");
             // The one assembled G5 is gone, so taking the assembly back leaves 0 - 1 = -1 while
             // the components return, G1 from 98 to 100 and G2 from 47 to 50.
             db().execute(QStringLiteral("update CKCurrStore set Quantity=0 where StoreNo='S1' and GoodsNo='G5'"));
         },
         Act::UnAudit, nullptr, {"S1.G1 98.0000→100.0000", "S1.G2 47.0000→50.0000", "S1.G5 0→-1.0000"}},
    };
    return all;
}

// The parameter is a pair: the index into negativeRows() and whether negative stock is allowed.
class NegativeStockTest : public StockTest, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {};

TEST_P(NegativeStockTest, IsRefusedOrPostedAsTheAccountSetSays)
{
    const auto [index, allowed] = GetParam();
    const Row &r = negativeRows()[index];
    SCOPED_TRACE(r.name);
    r.bill(*this);
    // The setup may audit a bill of its own; a message left from that would be counted with those
    // of the action below.
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    // Set after the row's setup, so that the setting under test governs the action and not the
    // audits that prepare it.
    ProAndFunc::MinusStorage = allowed;
    // Taken after the setup's direct stock updates, so the changes start from the lowered
    // quantity, such as 10.0000 for goods 93.
    const QMap<QString, QString> books0 = state();
    // The audit and red marks of B1 in one text, "1/0" for an audited bill not reversed. The
    // coalesce matters because a null HasRed would make the whole concatenation null.
    const QString marks = QStringLiteral("select CheckFlag || '/' || coalesce(HasRed, 0) from %1 where OrderNo='B1'")
                              .arg(QLatin1String(r.table));
    const QString marks0 = text(marks);
    TfrmRootOrder *f = openForm(r.form, QStringLiteral("B1"));
    ASSERT_NE(f, nullptr);
    switch (r.act) {
    case Act::Audit:
        f->bCheckExecute();
        break;
    case Act::UnAudit:
        f->bUnCheckExecute();
        break;
    case Act::Red:
        f->bRedExecute();
        // The confirmation question is expected here and is no refusal; left in, it would upset
        // the message checks below.
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        break;
    }
    if (allowed || !r.refusal) {
        EXPECT_EQ(joined(messages), QString());
        EXPECT_EQ(joined(changes(books0, state())), joined(r.allowed));
        // Whichever action ran, it must show on the bill too: CheckFlag moves with an audit or
        // un-audit, HasRed with a reversal.
        EXPECT_NE(text(marks), marks0);
    } else {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).startsWith(QString::fromUtf8(r.refusal))) << messages.value(0).toStdString();
        EXPECT_TRUE(messages.value(0).endsWith(kTail)) << messages.value(0).toStdString();
        // Also covers lines that could have been posted by themselves: the refused dismantling
        // must not leave its components received.
        EXPECT_EQ(joined(changes(books0, state())), QString());
        EXPECT_EQ(text(marks), marks0);
    }
    delete f;
}

// Eight rows by two settings give sixteen tests, the setting changing fastest.
INSTANTIATE_TEST_SUITE_P(Documents, NegativeStockTest,
                         ::testing::Combine(::testing::Range(size_t(0), negativeRows().size()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>> &i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // row's wording cannot serve; SCOPED_TRACE shows it on a failure
                             // instead.
                             return "Row" + std::to_string(std::get<0>(i.param)) +
                                    (std::get<1>(i.param) ? "Allowed" : "Forbidden");
                         });

} // namespace
