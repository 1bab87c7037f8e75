// The bill finder: every finder opens on its texts; the period, status and
// number fragment narrow the list with their values bound; an opener asking for
// audited bills fixes the status; choosing and leaving give the number or none.
#include "documents/framework/RootSelectOrder.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/menu/FormRegistry.h"
#include "tests/documents/framework/DocFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The tests work the finder from inside: SetUp stores six bills dated relative to today, find()
// registers an action and then opens the form, the action clicks and checks while the form is up,
// and find() hands back the number its opener would get. The expected lists rest on the same six
// bills, so changing one row in SetUp shifts the results of several tests. The opening test takes
// another path and creates each finder by its name.
class FinderTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        const QDate today = QDate::currentDate();
        // R-B lies outside the 15 days, R-C is the audited one, and X%1 and XA1 differ only where
        // one has a wildcard. With the time 23:59, R'Q is listed only if the period covers the
        // whole of today.
        const struct {
            const char *no;
            int daysAgo, check;
        } bills[] = {{"R-A", 3, 0}, {"R-B", 20, 0}, {"R-C", 1, 1}, {"X%1", 2, 0}, {"XA1", 2, 0}, {"R'Q", 0, 0}};
        for (const auto &b : bills) {
            insert("CKJHCheck", {{"OrderNo", QString::fromUtf8(b.no)},
                                 {"OrderDate", QDateTime(today.addDays(-b.daysAgo), QTime(23, 59))},
                                 {"SupplierNo", QStringLiteral("P1")},
                                 {"CheckFlag", b.check}});
            insert("CKJHCheckDetail", {{"OrderNo", QString::fromUtf8(b.no)}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                       {"Quantity", 1.0}});
        }
    }
    // The finder as its opener shows it; fn acts in it like the operator.
    QString find(const QString &where, const std::function<void(TfrmRootSelectOrder &)> &fn)
    {
        // The action must be in place before SelectOrderNo opens the form. The cast to a reference
        // throws std::bad_cast if another kind of form comes up.
        actInDialogs([&](TfrmRoot &form) {
            fn(dynamic_cast<TfrmRootSelectOrder &>(form));
            return 0;
        });
        return SelectOrderNo(QStringLiteral("frmSelectCKJHOrder"), where);
    }
    static QStringList listed(TfrmRootSelectOrder &f)
    {
        QStringList out;
        for (int r = 0; r < f.dtsMain->recordCount(); ++r)
            out << f.dtsMain->valueAt(r, f.dtsMain->fieldIndex(QStringLiteral("OrderNo"))).toString();
        // Sorting makes the checks independent of the finder's row order. It goes by character
        // code, so R'Q comes before R-A and X%1 before XA1; expected lists must be written that
        // way.
        out.sort();
        return out;
    }
};

TEST_F(FinderTest, EveryFinderOpensOnItsTexts)
{
    // A finder added to or removed from FinderDefs needs this count changed too.
    ASSERT_EQ(FinderDefs().size(), 29u);
    for (const FinderDef &d : FinderDefs()) {
        SCOPED_TRACE(d.name);
        // Cleared per finder, so a message is reported under the name in the trace.
        messages.clear();
        std::unique_ptr<QWidget> w(FormRegistry::global().create(QLatin1String(d.name), nullptr));
        auto *f = qobject_cast<TfrmRootSelectOrder *>(w.get());
        ASSERT_NE(f, nullptr);
        actInDialogs([](TfrmRoot &) { return 0; });
        FormServices::RunModal(*f);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f->dtsMain->active());
        EXPECT_GT(f->dbgMain->columnCount(), 3);
    }
    // These two are built directly and not shown, so the title must be set by the constructor. One
    // finder carries its own name as title, the other a real caption.
    std::unique_ptr<TfrmRootSelectOrder> income(new TfrmRootSelectOrder(QStringLiteral("frmSelectCWInCome")));
    EXPECT_EQ(income->windowTitle(), QStringLiteral("frmSelectCWInCome"));
    std::unique_ptr<TfrmRootSelectOrder> orders(new TfrmRootSelectOrder(QStringLiteral("frmSelectBOrder")));
    EXPECT_EQ(orders->windowTitle(), QStringLiteral("选择进货订单"));
}

TEST_F(FinderTest, PeriodStatusAndNumberNarrowTheList)
{
    find(QString(), [&](TfrmRootSelectOrder &f) {
        // the last 15 days, unaudited, with the lines of the current bill
        EXPECT_EQ(listed(f), (QStringList{QStringLiteral("R'Q"), QStringLiteral("R-A"), QStringLiteral("X%1"),
                                          QStringLiteral("XA1")}));
        // Four bills are listed with one line each, so 1 shows that the detail follows the current
        // bill instead of holding all lines.
        EXPECT_EQ(f.dtsDetail->recordCount(), 1);
        EXPECT_TRUE(f.suicmbStatus->isEnabled());
        // Dropping the status adds R-C to the four; R-B stays out because the period still
        // applies, which gives 5.
        f.suicmbStatus->setCurrentIndex(2); // 全部
        f.btQuery->click();
        EXPECT_EQ(listed(f).size(), 5);
        // the fragment's wildcards match themselves; a quote is only a character
        const struct {
            const char *fragment;
            QStringList found;
        } cases[] = {{"%1", {QStringLiteral("X%1")}},
                     {"A1", {QStringLiteral("XA1")}},
                     {"xa1", {QStringLiteral("XA1")}},
                     {"R'", {QStringLiteral("R'Q")}},
                     {"_", {}}};
        // Unescaped, %1 would also find XA1 and _ would find every bill. A1 shows that the
        // fragment may stand inside the number, xa1 that case is ignored.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.fragment);
            f.edtOrderNo->setText(QString::fromUtf8(c.fragment));
            f.btQuery->click();
            EXPECT_EQ(listed(f), c.found);
        }
        // without a date nothing is searched
        messages.clear();
        // Only the begin date is emptied, so one missing date is enough for the message.
        f.dbtBeginDate->clearValue();
        f.btQuery->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("请选择开始日期和结束日期！")});
    });
}

TEST_F(FinderTest, AnOpenerOfAuditedSourcesFixesTheStatus)
{
    // The opener's condition names the flag twice in different spelling, and the status box must
    // still be recognised as fixed.
    find(QStringLiteral(" isnull(CheckFlag,0)=1 and checkflag=1 "), [&](TfrmRootSelectOrder &f) {
        EXPECT_EQ(f.suicmbStatus->currentText(), QStringLiteral("已审核"));
        EXPECT_FALSE(f.suicmbStatus->isEnabled());
        EXPECT_EQ(listed(f), QStringList{QStringLiteral("R-C")});
    });
}

TEST_F(FinderTest, AdvancedFindClearsTheDatesAndTheNumber)
{
    // Stands in for the filter dialog; returning true accepts the condition. It must be set before
    // the button in the finder is clicked.
    FormServices::SetFilterDialog([](TfrmRoot &, QString &condition, QString &explain) {
        condition = QStringLiteral("SupplierName is null");
        explain = QStringLiteral("供应商为空");
        return true;
    });
    find(QString(), [&](TfrmRootSelectOrder &f) {
        // If this fragment still applied after the advanced find, X%1 and XA1 would be missing and
        // 3 bills would remain instead of 5.
        f.edtOrderNo->setText(QStringLiteral("R"));
        f.suiButton3->click();
        EXPECT_TRUE(f.dbtBeginDate->isEmpty());
        EXPECT_TRUE(f.dbtEndDate->isEmpty());
        EXPECT_TRUE(f.edtOrderNo->text().isEmpty());
        EXPECT_EQ(f.strwhereExplain, QStringLiteral("供应商为空"));
        // every unaudited bill, whatever its date (P1 has no name in this firm)
        EXPECT_EQ(listed(f).size(), 5);
        EXPECT_EQ(f.dtsDetail->recordCount(), 1);
    });
}

TEST_F(FinderTest, ChoosingGivesTheNumberLeavingNone)
{
    EXPECT_EQ(find(QString(),
                   [](TfrmRootSelectOrder &f) {
                       f.dtsMain->locate(QStringLiteral("OrderNo"), QStringLiteral("R-A"));
                       f.btSelect->click();
                   }),
              QStringLiteral("R-A"));
    // A row is current when the form is left, so the missing number comes from the button and not
    // from an empty list.
    EXPECT_EQ(find(QString(),
                   [](TfrmRootSelectOrder &f) {
                       f.dtsMain->first();
                       f.suiButton6->click();
                   }),
              QString());
    // an empty list chooses nothing
    EXPECT_EQ(find(QStringLiteral("1=2"), [](TfrmRootSelectOrder &f) { f.btSelect->click(); }), QString());
}

} // namespace
