// An operator's way through the main window: the simple desktop at start, the
// document summary from the menu with its criteria, a period and the advanced
// find in its dialog, the export to a spreadsheet read back, a test report's
// chart and the chart report. With QUENDO_SHOTS set to a folder the windows
// are saved there as pictures at each step (run it on a virtual display to
// see them as an operator does); QUENDO_SHOT_HOLD keeps the last window up
// for that many seconds.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/ui/DataControls.h"
#include "platform/xls/XlsReader.h"
#include "shell/desk/MainDock.h"
#include "shell/desk/QryAllOrderMsg.h"
#include "shell/forms/FilterCondition.h"
#include "shell/forms/RootQryChart.h"
#include "shell/mainwin/MainForm.h"
#include "shell/menu/MainMenu.h"
#include "shell/print/Printing.h"
#include "ui_TfrmFilterCondition.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("QUENDO_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

class WalkthroughTest : public ReportTest {
protected:
    void TearDown() override
    {
        main.reset();
        settle();
        ReportTest::TearDown();
    }
    std::unique_ptr<TfrmMain> main;
};

TEST_F(WalkthroughTest, AnOperatorsWayThroughTheReports)
{
    ProAndFunc::AccountName = QStringLiteral("测试帐套");
    ProAndFunc::DBName = testdb::name();
    exec("delete from JHOrder");
    exec("insert into JHOrder (OrderNo, OrderDate, CheckFlag, StoreNo) values ('J1','2026-03-03',0,'S01')");
    InstallPrinting();
    InstallFindAndColumnDialogs();
    main = std::make_unique<TfrmMain>();
    main->resize(1280, 800);
    main->Show();
    settle();
    // the simple desktop is one of the start windows, opened once the main
    // window has been painted
    QElapsedTimer painted;
    painted.start();
    while (!FindOpenForm(QStringLiteral("frmMainDock")) && painted.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto *desk = qobject_cast<TfrmMainDock *>(FindOpenForm(QStringLiteral("frmMainDock")));
    ASSERT_NE(desk, nullptr);
    shot(main.get(), "01-desktop");

    // the document summary from the menu, narrowed by type
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NOrderAllMsg")));
    auto *summary = qobject_cast<TfrmQryAllOrderMsg *>(FindOpenForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->dtsReport->recordCount(), 5);
    summary->suicmbOrderType->setCurrentText(QStringLiteral("销售"));
    summary->suiBtQuery->click();
    EXPECT_EQ(summary->dtsReport->recordCount(), 4);
    shot(main.get(), "02-summary-criteria");
    // a period: last month
    summary->N7->trigger();
    EXPECT_EQ(column(*summary->dtsReport, QStringLiteral("OrderNo")), QStringList{QStringLiteral("X4")});
    shot(main.get(), "03-summary-period");

    // the advanced find in its dialog: unaudited bills of any date
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        auto &d = static_cast<TfrmFilterCondition &>(f);
        d.ui()->cmbFieldName->setCurrentText(QStringLiteral("审核状态"));
        d.ui()->cmbValue->setCurrentText(QStringLiteral("未审核"));
        EXPECT_TRUE(d.btAddClick());
        d.ui()->cmbFieldName->setCurrentText(QStringLiteral("单据类型"));
        d.ui()->edtValue->setText(QStringLiteral("订单"));
        d.ui()->cmbAndOr->setCurrentText(QStringLiteral("或者"));
        EXPECT_TRUE(d.btAddClick());
        shot(&d, "04-find-dialog");
        EXPECT_TRUE(d.btOKClick());
        return 1;
    };
    summary->N9Click();
    QStringList bills = column(*summary->dtsReport, QStringLiteral("OrderNo"));
    bills.sort();
    EXPECT_EQ(bills, (QStringList{"J1", "R1", "X2"}));
    EXPECT_EQ(summary->lblExplain->text(), QStringLiteral("【审核状态：未审核】 或者【单据类型 包含 订单】 "));
    shot(main.get(), "05-summary-advanced");

    // the export: what the grid shows, read back from the file
    QTemporaryDir dir;
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &) {
        return dir.filePath(QStringLiteral("单据汇总"));
    });
    summary->bExcelExecute();
    EXPECT_TRUE(messages.removeOne(QStringLiteral("已导出到") +
                                   QDir::toNativeSeparators(dir.filePath(QStringLiteral("单据汇总.xls")))))
        << messages.join(QLatin1Char('|')).toStdString();
    const qxls::XlsSheet sheet = qxls::readSheet(dir.filePath(QStringLiteral("单据汇总.xls")));
    ASSERT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("单据编号"));
    QStringList exported;
    for (int r = 1; r < sheet.rowCount(); ++r)
        exported << sheet.text(r, 0);
    exported.sort();
    EXPECT_EQ(exported, bills);

    // a report with its chart, and the chart report
    auto *sales = qobject_cast<TfrmRootReport *>(
        FormRegistry::global().open(QStringLiteral("frmQryTestSales"), OpenMode::Single, main.get()));
    ASSERT_NE(sales, nullptr);
    sales->NChartShowClick();
    shot(main.get(), "06-report-chart");
    main->MDIArea->setActiveSubWindow(nullptr);
    ShowModuleWindow(desk, main.get());
    shot(main.get(), "07-desktop-again");
    auto *chart = qobject_cast<TfrmRootQryChart *>(
        FormRegistry::global().open(QStringLiteral("frmQryTestChart"), OpenMode::Single, main.get()));
    ASSERT_NE(chart, nullptr);
    chart->cmbChartType->setCurrentIndex(1);
    shot(main.get(), "08-chart-pie");
    chart->cmbChartType->setCurrentIndex(0);
    shot(main.get(), "09-chart-bars");

    const int hold = qEnvironmentVariableIntValue("QUENDO_SHOT_HOLD");
    if (hold > 0) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < hold * 1000)
            QTest::qWait(50);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
