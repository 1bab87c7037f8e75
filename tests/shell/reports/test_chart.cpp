// The chart report base: bars and pie of the report's rows above the grid,
// the grid hidden and shown instead of a drill-down, the 3-D controls, and the
// chart saved as a bitmap.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/lazylib/LazyLibrary.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/Bars3D.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootQryChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPieSeries>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

class ChartTest : public ReportTest {};

TEST_F(ChartTest, BarsAndPieOfTheRowsAboveTheGrid)
{
    auto *c = open<TfrmRootQryChart>(QStringLiteral("frmQryTestChart"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->strTitle, QStringLiteral("测试商品金额分析"));
    EXPECT_EQ(c->DBChart2->chart()->title(), c->strTitle);
    EXPECT_EQ(c->DBChart1->chart()->title(), c->strTitle);
    EXPECT_EQ(c->PageControl1->currentIndex(), 0); // the bars
    // 甲's sales of every month: one bar and one slice per row
    ASSERT_EQ(c->Series2->barSets().size(), 1);
    EXPECT_EQ(c->Series2->barSets().first()->count(), c->dtsReport->recordCount());
    EXPECT_EQ(c->Series1->count(), 3);
    EXPECT_FALSE(c->pnlFooter->isVisibleTo(c)); // the report base's chart area stays hidden
    EXPECT_TRUE(c->tbB->isVisibleTo(c));
    EXPECT_EQ(c->tbB->text(), QStringLiteral("隐藏网格"));
    EXPECT_TRUE(c->suiCheckBox1->isChecked());
    EXPECT_EQ(c->suiTrackBar1->value(), 100);

    // a query redraws both
    FormServices::SetFilterDialog([](TfrmRoot &, QString &condition, QString &) {
        condition = QStringLiteral("b.GoodsCode='G1'");
        return true;
    });
    c->N9Click();
    EXPECT_EQ(c->Series2->barSets().first()->count(), 1);
    EXPECT_EQ(c->Series1->count(), 1);

    // the grid's double click and the button hide and show the grid
    c->dbgReportDblClick();
    EXPECT_FALSE(c->pnlReport->isVisibleTo(c));
    EXPECT_EQ(c->tbB->text(), QStringLiteral("显示网格"));
    c->tbB->click();
    EXPECT_TRUE(c->pnlReport->isVisibleTo(c));
    EXPECT_EQ(c->tbB->text(), QStringLiteral("隐藏网格"));
    EXPECT_EQ(testrep::TfrmTestDoc::made, 0);

    // the chart type, and the 3-D view's camera from the track bars
    c->cmbChartType->setCurrentIndex(1);
    EXPECT_EQ(c->PageControl1->currentIndex(), 1);
    // (the bars as they start: the whole graph, from the front, a little from above)
    EXPECT_FLOAT_EQ(c->zoomLevel(), 90);
    EXPECT_FLOAT_EQ(c->xRotation(), 0);
    EXPECT_FLOAT_EQ(c->yRotation(), 20);
    c->suiTrackBar1->setValue(50);
    c->suiTrackBar2->setValue(75);
    c->suiTrackBar3->setValue(50);
    EXPECT_FLOAT_EQ(c->zoomLevel(), 45);
    EXPECT_FLOAT_EQ(c->xRotation(), -90);
    c->suiTrackBar2->setValue(25);
    EXPECT_FLOAT_EQ(c->xRotation(), 90);
    EXPECT_FLOAT_EQ(c->yRotation(), 55);
    c->suiTrackBar3->setValue(100);
    EXPECT_FLOAT_EQ(c->yRotation(), 90);
}

TEST_F(ChartTest, SavesTheShownChartAsABitmap)
{
    auto *c = open<TfrmRootQryChart>(QStringLiteral("frmQryTestChart"));
    c->resize(800, 600);
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("图形"));
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("Bitmaps (*.bmp)"));
        return file;
    });
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        c->cmbChartType->setCurrentIndex(page);
        file = dir.filePath(QStringLiteral("图形%1").arg(page));
        ASSERT_TRUE(c->N11Click());
        QImage image(file + QStringLiteral(".bmp"), "BMP");
        ASSERT_FALSE(image.isNull());
        const QWidget *shown = page == 1 ? static_cast<QWidget *>(c->DBChart1) : c->PageControl1->currentWidget();
        EXPECT_EQ(image.size(), shown->size());
        // a drawing, not an empty picture: the red bars or the slices' colours
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3);
    }
    file.clear();
    EXPECT_FALSE(c->N11Click()); // cancelled
}

TEST(ChartAxes, EveryBarKeepsItsOwnLabelWhenTwoRowsShareOne)
{
    // two goods of the same name: the axis keeps a category per bar
    const rptchart::Charts &charts = rptchart::charts();
    QBarSeries *series = charts.newBars(QStringLiteral("bars"));
    std::unique_ptr<QChartView> view(charts.makeView(nullptr, "chart", series, true));
    rptchart::Points p;
    p.labels = {QStringLiteral("螺丝"), QStringLiteral("螺丝"), QStringLiteral("垫片"), QStringLiteral("螺丝")};
    p.values = {1, 2, 3, 4};
    p.high = 4;
    charts.fillBars(series, p, QStringLiteral("Amount"));
    charts.fitAxes(view.get(), p);
    const auto *axis = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->count(), 4);
    EXPECT_EQ(axis->at(2), QStringLiteral("垫片"));
    EXPECT_EQ(axis->at(3).remove(QChar(0x200B)), QStringLiteral("螺丝"));
}

TEST(ChartModule, AMissingModuleIsToldAndLookedForAgain)
{
    // the charts are a module beside the program: where it is missing, the
    // operator is told which file and what it is for
    QTemporaryDir empty;
    try {
        rptchart::loadCharts({empty.path()});
        ADD_FAILURE() << "loaded from an empty folder";
    } catch (const dyn::MissingLibrary &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("libquendo_charts.so"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("图表")));
    }
    // the next use looks again, in the program's folder as well
    EXPECT_NO_THROW(rptchart::loadCharts({empty.path(), programDir()}));
}

TEST(ChartAxes, TheThreeDimensionalFloorNamesAtMostTenCategories)
{
    // a month of days: every fourth named, from the first; a few goods: all
    auto names = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QString::number(i);
        return l;
    };
    struct Case {
        int count;
        QStringList shown; // the non-blank labels
    };
    const Case cases[] = {
        {3, {"1", "2", "3"}},
        {10, names(10)},
        {11, {"1", "3", "5", "7", "9", "11"}},
        {31, {"1", "5", "9", "13", "17", "21", "25", "29"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const QStringList labels = Bars3DLabels(names(c.count));
        ASSERT_EQ(labels.size(), c.count); // one per bar, blank or not
        QStringList shown = labels;
        shown.removeAll(QString());
        EXPECT_EQ(shown, c.shown);
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(labels[i].isEmpty() || labels[i] == QString::number(i + 1));
    }
}
