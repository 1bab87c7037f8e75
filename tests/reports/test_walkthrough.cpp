// An operator's ways through the reports of the firm: every menu item opens its
// report; the purchase orders from summary to detail to the order, by the
// buttons and by double clicks, a second drill leaving one detail whose own
// "查 询" widens again; a purchase expense row narrowing its detail to its item
// of its bill; a client without a name; and a report that will not close
// under a document that keeps its unsaved edits.
#include "tests/reports/FirmFixture.h"

#include "platform/ui/DataControls.h"
#include "shell/menu/MainMenu.h"
#include "shell/menu/MenuTable.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>

class WalkTest : public FirmTest {
protected:
    static QStringList distinct(qdb::DataSet &ds, const QString &field)
    {
        QStringList out = column(ds, field);
        out.removeDuplicates();
        return out;
    }
};

TEST_F(WalkTest, EveryMenuItemOpensItsReport)
{
    QStringList names;
    for (const rpt::ReportDef *def : rpt::Reports())
        names << def->name;
    QMainWindow window;
    MainMenu menu(&window);
    int opened = 0;
    for (const MenuItemDef &item : mainMenuTable()) {
        const QString form = item.formName();
        // (items hidden in the layout stand for forms reached by drilling)
        if (form.isEmpty() || !names.contains(form) || item.kind != MenuKind::Module || (item.flags & HiddenItem))
            continue;
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(menu.click(QLatin1String(item.name)));
        QWidget *w = FindOpenForm(form);
        ASSERT_NE(w, nullptr) << form.toStdString();
        EXPECT_TRUE(qobject_cast<TfrmRootReport *>(w)->dtsReport->active() ||
                    !qobject_cast<TfrmRootReport *>(w)->definition().params.empty());
        w->close();
        settle();
        ++opened;
    }
    EXPECT_GE(opened, 60);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(WalkTest, PurchaseOrdersFromTheSummaryToTheOrder)
{
    auto *summary = openOn(QStringLiteral("frmQryJHOrderTotal"), QDate(2026, 2, 1), QDate(2026, 3, 31));
    EXPECT_EQ(column(*summary->dtsReport, QStringLiteral("OrderNo")), (QStringList{"O1", "O2"}));
    // "明  细" on O1
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("O1")));
    summary->tbB->click();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryJHOrderDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(distinct(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"O1"});
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("InStoreQty")), QStringList{"50.0000"}) << "half received";
    // "单据", then a double click: one order window, on the row's bill
    detail->tbC->click();
    settle();
    EXPECT_EQ(TfrmStubDoc::billOf(QStringLiteral("frmBuyOrder")), QStringLiteral("O1"));
    detail->dbgReportDblClick();
    settle();
    EXPECT_EQ(windows(QStringLiteral("frmBuyOrder")).size(), 1);
    EXPECT_EQ(TfrmStubDoc::made, 2);
    // a double click on O2 in the summary: one detail, on O2
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("O2")));
    summary->dbgReportDblClick();
    settle();
    ASSERT_EQ(windows(QStringLiteral("frmQryJHOrderDetail")).size(), 1);
    detail = qobject_cast<TfrmRootReport *>(windows(QStringLiteral("frmQryJHOrderDetail")).first());
    EXPECT_EQ(distinct(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"O2"});
    // the detail's own query runs its criteria, the summary's dates: both orders again
    detail->suiBtQueryClick();
    EXPECT_EQ(distinct(*detail->dtsReport, QStringLiteral("OrderNo")), (QStringList{"O1", "O2"}));
}

TEST_F(WalkTest, APurchaseExpenseRowOpensItsItemOfItsBill)
{
    auto *summary = open(QStringLiteral("frmQryJHExpenseTotal"));
    QStringList rows;
    for (int i = 0; i < summary->dtsReport->recordCount(); ++i)
        rows << column(*summary->dtsReport, QStringLiteral("OrderNo"))[i] + QLatin1Char('/') +
                    column(*summary->dtsReport, QStringLiteral("ExpenseName"))[i];
    EXPECT_EQ(rows, (QStringList{"FY1/运费", "FY1/装卸费", "FY2/装卸费", "FY3/房租"}));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo;ExpenseName"), {QStringLiteral("FY1"), QStringLiteral("装卸费")}));
    summary->dbgReportDblClick();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryJHExpenseDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("ExpenseName")), QStringList{"装卸费"});
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"FY1"});
    EXPECT_EQ(footerValue(detail, QStringLiteral("Amount")), qdb::Decimal::fromInteger(5));
}

TEST_F(WalkTest, AClientWithoutANameOpensTheLinesWithoutOne)
{
    auto *summary = open(QStringLiteral("frmQryCKXSClientTotal"));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("ClientName"), QString()));
    const qdb::Decimal amount = dec(summary, summary->dtsReport->recNo(), QStringLiteral("Amount"));
    summary->dbgReportDblClick();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryCKXSClientDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"D04"});
    EXPECT_EQ(footerValue(detail, QStringLiteral("Amount")), amount);
}

// A report closes the windows it opened first: a document that keeps its
// unsaved edits keeps the detail and the summary open too.
TEST_F(WalkTest, AnEditedDocumentKeepsItsReportsOpen)
{
    auto *summary = open(QStringLiteral("frmQryCKJHCheckTotal"));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("R03")));
    summary->dbgReportDblClick();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryCKJHCheckDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(distinct(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"R03"});
    detail->dbgReportDblClick();
    settle();
    auto *doc = qobject_cast<TfrmStubDoc *>(FindOpenForm(QStringLiteral("frmCKJHOrder")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->bill, QStringLiteral("R03"));
    doc->refuseClose = true;
    summary->bQuitExecute();
    settle();
    EXPECT_EQ(windows(QStringLiteral("frmQryCKJHCheckTotal")).size(), 1);
    EXPECT_EQ(windows(QStringLiteral("frmQryCKJHCheckDetail")).size(), 1);
    EXPECT_EQ(windows(QStringLiteral("frmCKJHOrder")).size(), 1);
    doc->refuseClose = false;
    summary->bQuitExecute();
    settle();
    EXPECT_TRUE(windows(QStringLiteral("frmQryCKJHCheckTotal")).isEmpty());
    EXPECT_TRUE(windows(QStringLiteral("frmCKJHOrder")).isEmpty());
}

// The windows as an operator sees them: with QUENDO_SHOTS set to a folder, the
// in/out summary with its titles of two levels, a charted summary and a
// drilled detail are saved there as pictures.
TEST_F(WalkTest, TheReportsAsAnOperatorSeesThem)
{
    const QString dir = qEnvironmentVariable("QUENDO_SHOTS");
    host->resize(1280, 720);
    const auto shot = [&](const char *name) {
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        host->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    };
    auto *inOut = open(QStringLiteral("frmQryCKTotal"));
    control<qui::DateEdit>(inOut, "DBBeginDateTime")->setValue(QDate(2026, 3, 1));
    control<qui::DateEdit>(inOut, "dtEndDate")->setValue(firm::Today());
    inOut->suiBtQueryClick();
    inOut->parentWidget()->showMaximized();
    ASSERT_TRUE(inOut->dbgReport->multiTitle());
    shot("01-in-out-summary");
    inOut->tbB->click();
    settle();
    FindOpenForm(QStringLiteral("frmQryCKDetail"))->parentWidget()->showMaximized();
    shot("02-movement-detail");
    auto *clients = open(QStringLiteral("frmQryCKXSClientTotal"));
    clients->parentWidget()->showMaximized();
    clients->NChartShowClick();
    shot("03-client-chart");
    clients->NRPTShowClick();
    clients->dbgReportDblClick();
    settle();
    FindOpenForm(QStringLiteral("frmQryCKXSClientDetail"))->parentWidget()->showMaximized();
    shot("04-client-detail");
}
