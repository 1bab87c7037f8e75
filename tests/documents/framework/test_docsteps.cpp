// The posting steps of bills that are not receipts (the header's goods, the
// loss totals, money moved between two accounts), lines that count only with
// several columns filled, an audit the operator declines, and the order menu
// of documents without red reversal or without goods lines: each through the
// fixture document's window on a definition of its own.
#include "tests/documents/framework/DocumentFixture.h"

namespace {

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::Sign;

// The fixture document storing into another document's tables, read by that
// document's texts, posting only the steps given.
DocDef storingInto(const char *table, const char *sql, std::vector<PostRow> postings)
{
    DocDef def = kTestOrder;
    def.master = {QLatin1String(table), QLatin1String(sql)};
    def.lines = {QLatin1String(table) + QStringLiteral("Detail"), QLatin1String(sql) + QStringLiteral("Detail")};
    def.totals.clear();
    def.redCopy = {};
    def.postings = std::move(postings);
    return def;
}

// An audit whose document asks the operator first, answered 取消 while told.
class TfrmDecliningOrder : public TfrmTestOrder {
public:
    using TfrmTestOrder::TfrmTestOrder;
    bool decline = true;
    void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override
    {
        if (decline) {
            DeclineAction();
            return;
        }
        TfrmTestOrder::AuditOrder(Header, Lines, ErrText);
    }
};

class DocStepsTest : public DocumentTest {
protected:
    // the bills of these tables name the firm's records: gone before it is
    // laid down again, and after, for the next test to lay it down
    static void clearBills()
    {
        for (const char *t : {"CKCombine", "CKLose", "CWBank"})
            testdb::conn().executeBatch(QStringLiteral("delete from %1Detail; delete from %1").arg(QLatin1String(t)));
    }
    void SetUp() override
    {
        clearBills();
        DocumentTest::SetUp();
    }
    void TearDown() override
    {
        DocumentTest::TearDown();
        clearBills();
    }
    static QString stockOf(const char *store, const char *goods)
    {
        return text("select coalesce((select Quantity::numeric(18,0) || '/' || coalesce(LoseQty, 0)::numeric(18,0) from "
                    "CKCurrStore where StoreNo=$1 and GoodsNo=$2), 'none')",
                    {QLatin1String(store), QLatin1String(goods)});
    }
    TfrmTestOrder *openOn(const DocDef &def, const char *no)
    {
        ProAndFunc::DrillOrderNo = QLatin1String(no);
        return open(def);
    }
};

// The header's goods go into (out of) the header's store, their cost folded
// in when told; out of it beyond the stock is refused in the definition's
// words unless it has none (then nothing is refused).
TEST_F(DocStepsTest, TheHeadersGoodsMoveInTheHeadersStore)
{
    const QString refusal = QStringLiteral("%1 只有%2");
    const DocDef def = storingInto("CKCombine", "SQLCKCombine",
                                   {{Action::Audit, {}, HeaderGoods{InOut::In, true}},
                                    {Action::UnAudit, {}, HeaderGoods{InOut::Out, true, refusal}}});
    insert("CKCombineDetail", {{"OrderNo", "H1"}, {"SerialNo", 1}, {"GoodsNo", "G1"}, {"Quantity", 2}});
    insert("CKCombine", {{"OrderNo", "H1"}, {"StoreNo", "S1"}, {"GoodsNo", "G3"}, {"Quantity", 20}, {"CKPrice", 16},
                         {"CheckFlag", 0}, {"CheckMan", ""}});
    TfrmTestOrder *f = openOn(def, "H1");
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stockOf("S1", "G3"), QStringLiteral("40/0"));
    EXPECT_EQ(stored("select CostPrice from JBGoods where GoodsNo='G3'"), QStringLiteral("13.00000000"));
    // 35 left the store since: taking the 20 back is refused, naming the goods and the stock
    exec("update CKCurrStore set Quantity=5 where StoreNo='S1' and GoodsNo='G3'");
    f->bUnCheck->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).endsWith(QStringLiteral("G3 只有5"))) << messages.value(0).toStdString();
    EXPECT_EQ(stockOf("S1", "G3"), QStringLiteral("5/0"));
    EXPECT_EQ(stored("select CheckFlag from CKCombine where OrderNo='H1'"), QStringLiteral("1"));
    // allowed by the account set, it goes through
    messages.clear();
    ProAndFunc::MinusStorage = true;
    f->bUnCheck->trigger();
    ProAndFunc::MinusStorage = false;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stockOf("S1", "G3"), QStringLiteral("-15/0"));
    delete f;
}

// A loss bill's lines into the store's loss totals and back.
TEST_F(DocStepsTest, TheLossTotalsFollowTheAuditAndItsUndoing)
{
    const DocDef def = storingInto("CKLose", "SQLCKLose",
                                   {{Action::Audit, {}, LossTotals{Sign::Add}},
                                    {Action::UnAudit, {}, LossTotals{Sign::Subtract}}});
    fixture::stockBill(db(), "CKLose", "L1", {{"G1", 3}, {"G2", 2}, {"G1", 1}});
    TfrmTestOrder *f = openOn(def, "L1");
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stockOf("S1", "G1"), QStringLiteral("100/4"));
    EXPECT_EQ(stockOf("S1", "G2"), QStringLiteral("50/2"));
    f->bUnCheck->trigger();
    EXPECT_EQ(stockOf("S1", "G1"), QStringLiteral("100/0"));
    EXPECT_EQ(stockOf("S1", "G2"), QStringLiteral("50/0"));
    delete f;
}

// Money lines between two accounts: a line counts only with both named, for
// the audit, its undoing and the red copy alike.
TEST_F(DocStepsTest, LinesWithBothAccountsMoveTheirAmounts)
{
    exec("insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) values ('A2','A2','银行',500)");
    DocDef def = storingInto("CWBank", "SQLCWBank",
                             {{Action::Audit, {}, LineAccounts{Sign::Add}},
                              {Action::UnAudit, {}, LineAccounts{Sign::Subtract}},
                              {Action::Red, {}, LineAccounts{Sign::Add}}});
    def.used = {QStringLiteral("OutRePayType"), QStringLiteral("InRePayType")};
    def.redCopy = {.negate = {QStringLiteral("Amount")}, .lineNegate = {QStringLiteral("Amount")}};
    insert("CWBankDetail", {{"OrderNo", "Y1"}, {"SerialNo", 1}, {"OutRePayType", "A1"}, {"InRePayType", "A2"}, {"Amount", 100}});
    insert("CWBankDetail", {{"OrderNo", "Y1"}, {"SerialNo", 2}, {"OutRePayType", "A2"}, {"Amount", 40}});
    insert("CWBankDetail", {{"OrderNo", "Y1"}, {"SerialNo", 3}, {"InRePayType", "A1"}, {"Amount", 30}});
    insert("CWBankDetail", {{"OrderNo", "Y1"}, {"SerialNo", 4}, {"OutRePayType", "A2"}, {"InRePayType", "A1"}, {"Amount", 25}});
    insert("CWBank", {{"OrderNo", "Y1"}, {"Amount", 125}, {"CheckFlag", 0}, {"CheckMan", ""}});
    const QString accounts = QStringLiteral("select string_agg(AccSubjectNo || '=' || Amount, ' ' order by AccSubjectNo) "
                                            "from JBAccountDetail where AccSubjectNo in ('A1','A2')");
    exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CWBank', 'YH', 0, 0, 0)");
    TfrmTestOrder *f = openOn(def, "Y1");
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(accounts), QStringLiteral("A1=925.00 A2=575.00"));
    f->bUnCheck->trigger();
    EXPECT_EQ(stored(accounts), QStringLiteral("A1=1000.00 A2=500.00"));
    f->bCheck->trigger();
    f->bRed->trigger();
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(accounts), QStringLiteral("A1=1000.00 A2=500.00"));
    EXPECT_EQ(stored("select string_agg(Amount::text, ' ' order by SerialNo) from CWBankDetail where OrderNo=$1",
                     {f->dbOrderNo->text()}),
              QStringLiteral("-100.00 -25.00"));
    delete f;
}

// Declined before anything is done: no box, no log line, no stamp, nothing
// posted; the next audit goes through as ever.
TEST_F(DocStepsTest, AnAuditTheOperatorDeclinesLeavesNoTrace)
{
    bill("D1", {{"G1", 10, 12}});
    ProAndFunc::DrillOrderNo = QStringLiteral("D1");
    auto *f = new TfrmDecliningOrder(host.get());
    f->Show();
    exec("delete from XTUserLog");
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logTexts().isEmpty()) << logTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored("select CheckFlag || '/' || coalesce(CheckMan, '') from CKJHCheck where OrderNo='D1'"),
              QStringLiteral("0/"));
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 100);
    EXPECT_TRUE(f->imgCheck->isHidden());
    f->decline = false;
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 110);
    EXPECT_EQ(logTexts(QStringLiteral("%审核%")).size(), 1);
    delete f;
}

// The order menu offers 冲红 only where the document reverses in red, and
// 条形码 only where its lines are goods.
TEST_F(DocStepsTest, TheOrderMenuOffersWhatTheDocumentDoes)
{
    DocDef noRed = kTestOrder;
    noRed.red = false;
    DocDef money = kTestOrder;
    money.moneyLines = true;
    const struct {
        const DocDef *def;
        bool red, barcode;
    } cases[] = {{&kTestOrder, true, true}, {&noRed, false, true}, {&money, true, false}};
    for (const auto &c : cases) {
        TfrmTestOrder *f = open(*c.def);
        EXPECT_EQ(f->N16->isVisible(), c.red);
        EXPECT_EQ(f->N18->isVisible(), c.barcode);
        delete f;
    }
}

} // namespace
