// The mobile client's summaries on the fixture firm, where the mobile client
// entered one receipt (R05) and one delivery (D04): only those are summed, a
// row drills to the workstation's detail report on that bill with the same
// dates, and the cost of a delivery is masked for an operator without
// "CostPriceView".
#include "platform/ui/DataControls.h"
#include "platform/ui/DBGrid.h"
#include "tests/reports/FirmFixture.h"

namespace {

// Opens each mobile summary as a report window, reads its rows and footer, and double-clicks a row
// to reach the detail report. The first test compares the two windows with each other and with the
// database; the second signs in as a limited operator and reads what the grid displays instead of
// the data beneath it. dateOf serves the first test alone.
class MobileTest : public FirmTest {
protected:
    // Gives an invalid date when the report has no such field. Two invalid dates are equal, so the
    // first test also compares the begin date with a fixed day.
    static QDate dateOf(QWidget *report, const char *name)
    {
        auto *d = report->findChild<qui::DateEdit *>(QLatin1String(name));
        return d ? d->value() : QDate();
    }
};

} // namespace

TEST_F(MobileTest, TheMobileBillsAloneAndADrillToOne)
{
    const struct {
        const char *name, *caption, *bill, *detail, *party;
    } cases[] = {{"frmMBQryJHTotal", "手机端采购汇总", "R05", "frmQryCKJHCheckDetail", "suiEdtSupplier"},
                 {"frmQryMBSaleTotal", "手机端销售汇总表", "D04", "frmQryCKXSCheckDetail", "suiEdtClient"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *summary = open(QLatin1String(c.name));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(column(*summary->dtsReport, QStringLiteral("OrderNo")), QStringList{QLatin1String(c.bill)})
            << "a bill entered at a workstation is left out";
        // The footer is checked against the bill's own detail lines, in the table chosen by the
        // first letter: R05 reads CKJHCheckDetail and D04 reads CKXSCheckDetail.
        EXPECT_EQ(footerValue(summary, QStringLiteral("Amount")),
                  dec(QStringLiteral("select sum(Amount) from %1Detail where OrderNo=?")
                          .arg(QLatin1String(c.bill).startsWith(QLatin1Char('R')) ? QStringLiteral("CKJHCheck")
                                                                                  : QStringLiteral("CKXSCheck")),
                      {QLatin1String(c.bill)}));
        // The double click drills from the current row, so the bill has to be made current first.
        ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), QLatin1String(c.bill)));
        summary->dbgReportDblClick();
        settle();
        // The cast gives null both when the form is not open and when it is of another kind, and
        // the assertion below stops either case.
        auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QLatin1String(c.detail)));
        ASSERT_NE(detail, nullptr);
        // A detail report can list a bill once per goods line, so repeats are removed before the
        // bills are compared.
        QStringList bills = column(*detail->dtsReport, QStringLiteral("OrderNo"));
        bills.removeDuplicates();
        EXPECT_EQ(bills, QStringList{QLatin1String(c.bill)});
        EXPECT_EQ(dateOf(detail, "dtBeginDate"), dateOf(summary, "dtBeginDate"));
        EXPECT_EQ(dateOf(detail, "dtEndDate"), dateOf(summary, "dtEndDate"));
        EXPECT_EQ(dateOf(detail, "dtBeginDate"), QDate(2026, 3, 1));
        EXPECT_FALSE(detail->dtsReport->commandText().contains(QStringLiteral("手机端用户")))
            << "the summary's fixed condition stays with it";
        summary->bQuitExecute();
        settle();
    }
}

TEST_F(MobileTest, TheCostOfADeliveryIsMaskedWithoutTheRight)
{
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('003','li','李四','',0,0) on conflict do nothing");
    // Clears earlier rights first, so the operator holds right type 1 on this one module and
    // nothing more.
    exec("delete from XTOPRight where UserNo='003'");
    exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '003', ModuleId, 1 from XTModule"
         " where ModuleNo='frmQryMBSaleTotal'");
    // Signs in after the rights are written and before the report is opened, so the report runs
    // under them.
    loginAs(QStringLiteral("003"), QStringLiteral("li"), QStringLiteral("李四"));
    auto *r = open(QStringLiteral("frmQryMBSaleTotal"));
    ASSERT_NE(r, nullptr);
    // With a single row, row 0 below is sure to be the delivery.
    ASSERT_EQ(r->dtsReport->recordCount(), 1);
    const int col = r->dbgReport->columnByField(QStringLiteral("CKAmount"));
    // The column must still be in the grid: the cost is masked and not hidden.
    ASSERT_GE(col, 0);
    EXPECT_EQ(r->dbgReport->dataModel()->displayText(0, col), QStringLiteral("******"));
    // The footer matters as much as the cell, since the total of one row would give the cost away.
    EXPECT_EQ(r->dbgReport->footerText(col), QStringLiteral("******"));
    r->bQuitExecute();
    settle();
    // The rights are taken away again so that later tests do not find them; the operator's own row
    // stays.
    exec("delete from XTOPRight where UserNo='003'");
}
