// The report base on the test reports: opening, criteria, the condition
// within the fixed one, hand-overs, advanced mode, periods, drill-down to the
// detail report and to documents, charts, export and printing.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/report/Template.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootTypeBase.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"

#include "tests/support/Readers.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString footer(qui::TDBGrid *grid, const char *field) { return grid->footerText(grid->columnByField(QLatin1String(field))); }

} // namespace

class ReportBaseTest : public ReportTest {
protected:
    // The goods type dialog answers with the node of that name (none: nothing chosen).
    void pickGoodsType(const QString &node)
    {
        dialogs[QStringLiteral("frmGoodsType")] = [node](TfrmRoot &f) {
            auto &tree = static_cast<TfrmTypeBase &>(f);
            for (QTreeWidgetItemIterator it(tree.suitreeBase); *it; ++it)
                if ((*it)->text(0) == node)
                    tree.suitreeBase->setCurrentItem(*it);
            if (!node.isEmpty())
                tree.ReturnSelectedType();
            return 1;
        };
    }
};

TEST_F(ReportBaseTest, OpensOnTheMonthWithItsFooterFrozenColumnsAndButtons)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("测试商品销售汇总表"));
    // 甲's March deliveries and return; 乙's and February's stay out
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2", "G3:1"}));
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    EXPECT_EQ(control<qui::DateEdit>(r, "dtBeginDate")->value(), QDate(2026, 3, 1));
    EXPECT_EQ(control<qui::DateEdit>(r, "dtEndDate")->value(), QDate(2026, 3, 31));
    // "合计" and the exact sums
    EXPECT_TRUE(r->dbgReport->footerVisible());
    EXPECT_EQ(footer(r->dbgReport, "GoodsCode"), QStringLiteral("合计"));
    EXPECT_EQ(footer(r->dbgReport, "Quantity"), QStringLiteral("8"));
    EXPECT_EQ(footer(r->dbgReport, "Amount"), QStringLiteral("38.65"));
    EXPECT_EQ(r->dbgReport->frozenCols(), 2);
    EXPECT_EQ(r->dbgReport->rowNoTitle(), QStringLiteral("序号"));
    EXPECT_TRUE(r->tbB->isVisibleTo(r));  // drills to its detail report
    EXPECT_FALSE(r->tbC->isVisibleTo(r));
    EXPECT_TRUE(r->tbWord->isVisibleTo(r)); // both chart columns set
    EXPECT_EQ(r->strMTableName, QStringLiteral("ckxscheck"));
    EXPECT_EQ(r->N10->text(), QStringLiteral("保存列界面"));
    EXPECT_EQ(r->NEdtColumn->text(), QStringLiteral("修改模块列"));
    // the explanation box folds away and back
    r->bOtherAExecute();
    EXPECT_FALSE(r->pnlQueryExplain->isVisibleTo(r));
    EXPECT_EQ(r->bOtherA->text(), QStringLiteral("显示说明框"));
    r->bOtherAExecute();
    EXPECT_EQ(r->bOtherA->text(), QStringLiteral("隐藏说明框"));
    // the column titles sort the rows on the client
    r->dbgReport->titleClick(r->dbgReport->columnByField(QStringLiteral("Quantity")));
    EXPECT_EQ(sales(r), (QStringList{"G3:1", "G2:2", "G1:5"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReportBaseTest, CriteriaBecomeOneConditionWithinTheFixedOne)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    auto *begin = control<qui::DateEdit>(r, "dtBeginDate");
    auto *end = control<qui::DateEdit>(r, "dtEndDate");

    // no criterion: the fixed condition alone, no words
    begin->clearValue();
    end->clearValue();
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:6", "G3:1"}));
    EXPECT_EQ(r->strQuerystr.trimmed(), QStringLiteral("1=1"));
    EXPECT_TRUE(r->strQueryExplain.isEmpty());
    EXPECT_TRUE(r->lblExplain->text().isEmpty());

    // start and end of one column are one range row; an end alone leaves the start open
    begin->setValue(QDate(2026, 3, 1));
    end->setValue(QDate(2026, 3, 31));
    ASSERT_TRUE(r->FillQueryRows(*r->dtsCriteria));
    ASSERT_EQ(r->dtsCriteria->recordCount(), 1);
    EXPECT_EQ(r->dtsCriteria->value(QStringLiteral("CValue")).toString(), QStringLiteral("2026-03-01至2026-03-31"));
    begin->clearValue();
    end->setValue(QDate(2026, 2, 28));
    ASSERT_TRUE(r->FillQueryRows(*r->dtsCriteria));
    ASSERT_EQ(r->dtsCriteria->recordCount(), 1);
    EXPECT_TRUE(r->dtsCriteria->value(QStringLiteral("CValue1")).toString().isEmpty());
    EXPECT_EQ(r->dtsCriteria->value(QStringLiteral("CValue2")).toString(), QStringLiteral("2026-02-28"));
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G2:4"}));
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【时间段：至2026-02-28】 "));

    // controls a report's layout places: a typed text that is not a date and
    // a Tag that is no operator give no criterion
    auto *typedDate = new QLineEdit(r->pnlCriteria);
    typedDate->setProperty("Hint", QStringLiteral("a.OrderDate"));
    typedDate->setProperty("HelpKeyword", QStringLiteral("日期"));
    typedDate->setProperty("Tag", 33);
    typedDate->setText(QStringLiteral("2026-02-30"));
    auto *foreign = new QLineEdit(r->pnlCriteria);
    foreign->setProperty("Hint", QStringLiteral("a.Memo"));
    foreign->setProperty("Tag", 7);
    foreign->setText(QStringLiteral("x"));
    ASSERT_TRUE(r->FillQueryRows(*r->dtsCriteria));
    EXPECT_EQ(r->dtsCriteria->recordCount(), 1);
    typedDate->setText(QStringLiteral("2026-02-27")); // one day
    ASSERT_TRUE(r->FillQueryRows(*r->dtsCriteria));
    EXPECT_EQ(r->dtsCriteria->recordCount(), 2);
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G2:4"}));
    delete typedDate;
    delete foreign;

    // a text, and a number that must be one
    begin->setValue(QDate(2026, 3, 1));
    end->setValue(QDate(2026, 3, 31));
    control<QLineEdit>(r, "edtGoodsName")->setText(QStringLiteral("饼"));
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2"}));
    auto *qty = control<QLineEdit>(r, "edtMinQty");
    qty->setText(QStringLiteral("2 or 1=1"));
    r->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("你输入的不是数字类型,请输入数字！ ")});
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2"})) << "no query ran";
    qty->setText(QStringLiteral("2"));
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5"}));
    EXPECT_EQ(r->strQueryExplain, QStringLiteral("【时间段：2026-03-01至2026-03-31】 并且【商品名称 包含 饼】 并且【数量 大于等于 2】 "));
}

TEST_F(ReportBaseTest, AGoodsTypeCriterionFindsItsSubtypes)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    auto *type = control<QLineEdit>(r, "edtGoodsType");
    pickGoodsType(QStringLiteral("食品"));
    // Enter in the edit, a double click on it and its button all pick
    type->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(type, &enter);
    EXPECT_EQ(shown[QStringLiteral("frmGoodsType")], 1);
    EXPECT_EQ(type->text(), QStringLiteral("食品"));
    EXPECT_EQ(r->strGoodsTypeNo, QStringLiteral("10010001"));
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2"}));
    EXPECT_EQ(r->strQueryExplain, QStringLiteral("【时间段：2026-03-01至2026-03-31】 并且【商品类别 属于 食品】 "));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), type->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(type, &dbl);
    r->findChild<QToolButton *>(QStringLiteral("edtGoodsTypeButton"))->click();
    EXPECT_EQ(shown[QStringLiteral("frmGoodsType")], 3);
    // the subtype alone
    pickGoodsType(QStringLiteral("饼干"));
    r->PickCriteria(10);
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G2:2"}));
    // emptied, the criterion is gone; picking nothing empties the edit and the code
    type->clear();
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2", "G3:1"}));
    type->setText(QStringLiteral("食品"));
    pickGoodsType(QString());
    r->PickCriteria(10);
    EXPECT_TRUE(type->text().isEmpty());
    EXPECT_TRUE(r->strGoodsTypeNo.isEmpty());
}

// A hand-over serves exactly the first query, within the fixed condition.
TEST_F(ReportBaseTest, AHandOverServesOneQueryWithinTheFixedCondition)
{
    auto *r = open(QStringLiteral("frmQryTestSales"), {QStringLiteral(" And d.GoodsNo='G3'"), QStringLiteral("【转来】")});
    // 甲's one can of cola, not 乙's ten
    EXPECT_EQ(sales(r), (QStringList{"G3:1"}));
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【转来】"));
    EXPECT_TRUE(r->DrillQuerystr.isEmpty());
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2", "G3:1"}));
    // a hand-over with "Or" in it stays inside the fixed condition too
    r->DrillQuerystr = QStringLiteral("d.GoodsNo='G3' Or d.GoodsNo='G1'");
    r->suiBtQueryClick();
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G3:1"}));
}

TEST_F(ReportBaseTest, AnAdvancedOrStaysWithinTheFixedConditionAndCancelKeepsTheRows)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    int finds = 0;
    bool confirm = true;
    FormServices::SetFilterDialog([&](TfrmRoot &form, QString &condition, QString &explain) {
        ++finds;
        EXPECT_EQ(&form, r);
        if (!confirm)
            return true;
        // 乙 sold cola too: outside the fixed condition
        condition = QStringLiteral("b.GoodsCode='G2' Or b.GoodsCode='G3'");
        explain = QStringLiteral("【商品编码 等于 G2】 或者【商品编码 等于 G3】 ");
        return true;
    });
    r->N9Click();
    EXPECT_EQ(finds, 1);
    EXPECT_FALSE(r->pnlSimpleQuery->isVisibleTo(r));
    EXPECT_TRUE(r->advancedMode());
    // every month of 甲's, and only 甲's
    EXPECT_EQ(sales(r), (QStringList{"G2:6", "G3:1"}));
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【商品编码 等于 G2】 或者【商品编码 等于 G3】 "));
    EXPECT_TRUE(r->strQuerystr.startsWith(QLatin1Char('(')));
    // the criteria were emptied; a cancelled find leaves the rows
    EXPECT_TRUE(control<qui::DateEdit>(r, "dtBeginDate")->isEmpty());
    confirm = false;
    r->bQueryExecute(); // the button names the mode: the find again
    EXPECT_EQ(finds, 2);
    EXPECT_EQ(sales(r), (QStringList{"G2:6", "G3:1"}));
    // back to the simple query
    r->N8Click();
    EXPECT_TRUE(r->pnlSimpleQuery->isVisibleTo(r));
    EXPECT_EQ(r->bQuery->text(), QStringLiteral("简单查询"));
    EXPECT_EQ(r->lblExplain->text(), r->strQueryExplain);
    r->bQueryExecute(); // in simple mode the button only shows the panel
    EXPECT_EQ(finds, 2);
}

TEST_F(ReportBaseTest, PeriodsOnTheServersDate)
{
    const QDate wednesday(2026, 3, 4);
    const std::vector<std::tuple<rpt::Period, QDate, QDate, const char *>> cases = {
        {rpt::Period::Today, wednesday, wednesday, "【时间段：今天】"},
        {rpt::Period::ThisWeek, QDate(2026, 3, 1), QDate(2026, 3, 7), "【时间段：本周】"},
        {rpt::Period::LastWeek, QDate(2026, 2, 22), QDate(2026, 2, 28), "【时间段：上周】"},
        {rpt::Period::ThisMonth, QDate(2026, 3, 1), QDate(2026, 3, 31), "【时间段：本月】"},
        {rpt::Period::LastMonth, QDate(2026, 2, 1), QDate(2026, 2, 28), "【时间段：上月】"},
        {rpt::Period::ThisYear, QDate(2026, 1, 1), QDate(2026, 12, 31), "【时间段：本年】"},
        {rpt::Period::LastYear, QDate(2025, 1, 1), QDate(2025, 12, 31), "【时间段：上年】"},
    };
    for (const auto &[p, b, e, text] : cases) {
        SCOPED_TRACE(text);
        QDate begin, end;
        QString explain;
        rpt::PeriodRange(p, wednesday, begin, end, explain);
        EXPECT_EQ(begin, b);
        EXPECT_EQ(end, e);
        EXPECT_EQ(explain, QString::fromUtf8(text));
    }

    auto *r = open(QStringLiteral("frmQryTestSales"));
    // simple mode: the date criteria take the period, the other criteria stay
    control<QLineEdit>(r, "edtGoodsName")->setText(QStringLiteral("饼"));
    r->N1->trigger(); // 今天
    EXPECT_EQ(control<qui::DateEdit>(r, "dtBeginDate")->value(), wednesday);
    EXPECT_EQ(control<qui::DateEdit>(r, "dtEndDate")->value(), wednesday);
    EXPECT_TRUE(sales(r).isEmpty());
    r->N2->trigger(); // 本周: the return of the 5th and the delivery of the 2nd
    EXPECT_EQ(sales(r), (QStringList{"G1:2", "G2:2"}));
    EXPECT_EQ(r->strQueryExplain, QStringLiteral("【时间段：2026-03-01至2026-03-07】 并且【商品名称 包含 饼】 "));

    // advanced mode: every date field of the module's find, the period's words
    FormServices::SetFilterDialog([](TfrmRoot &, QString &, QString &) { return true; });
    r->N9Click();
    const QString querystr = r->strQuerystr;
    r->N7->trigger(); // 上月
    EXPECT_EQ(sales(r), (QStringList{"G2:4"}));
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【时间段：上月】"));
    EXPECT_EQ(r->strQuerystr, querystr);

    // a module without date fields in its find: nothing changes
    auto *chart = open(QStringLiteral("frmQryTestChart"));
    chart->N9Click();
    const QStringList before = sales(chart);
    chart->N7->trigger();
    EXPECT_EQ(sales(chart), before);
}

TEST_F(ReportBaseTest, ASummaryRowOpensItsDetailWhichOpensTheDocument)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    ASSERT_TRUE(r->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("G1")));
    r->tbB->click(); // "明  细"
    ASSERT_EQ(windows(QStringLiteral("frmQryTestSalesDetail")).size(), 1);
    auto *detail = qobject_cast<TfrmRootReport *>(windows(QStringLiteral("frmQryTestSalesDetail")).first());
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), (QStringList{"X1", "X2"}));
    EXPECT_EQ(detail->lblExplain->text(), r->strQueryExplain);
    EXPECT_EQ(control<qui::DateEdit>(detail, "dtBeginDate")->value(), QDate(2026, 3, 1));
    // another row replaces the open detail
    ASSERT_TRUE(r->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("G2")));
    r->dbgReportDblClick();
    settle();
    ASSERT_EQ(windows(QStringLiteral("frmQryTestSalesDetail")).size(), 1);
    detail = qobject_cast<TfrmRootReport *>(windows(QStringLiteral("frmQryTestSalesDetail")).first());
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), (QStringList{"R1", "X1"}));

    // detail to document: the form of the row's document type, on its bill
    ASSERT_TRUE(detail->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("R1")));
    detail->tbC->click();
    ASSERT_EQ(windows(QStringLiteral("frmCKXSOrder")).size(), 1);
    auto *doc = static_cast<testrep::TfrmTestDoc *>(windows(QStringLiteral("frmCKXSOrder")).first());
    EXPECT_EQ(doc->bill, QStringLiteral("R1"));
    EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
    // an open one is closed and replaced
    ASSERT_TRUE(detail->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("X1")));
    detail->dbgReportDblClick();
    settle();
    ASSERT_EQ(windows(QStringLiteral("frmCKXSOrder")).size(), 1);
    doc = static_cast<testrep::TfrmTestDoc *>(windows(QStringLiteral("frmCKXSOrder")).first());
    EXPECT_EQ(doc->bill, QStringLiteral("X1"));
    EXPECT_EQ(testrep::TfrmTestDoc::made, 2);
    // one that will not close (unsaved edits) stays in front; nothing new is made
    doc->refuseClose = true;
    ProAndFunc::DrillOrderNo = QStringLiteral("R1");
    detail->OpenOrderForm(QStringLiteral("销售退货入库单"));
    settle();
    EXPECT_EQ(testrep::TfrmTestDoc::made, 2);
    ASSERT_EQ(windows(QStringLiteral("frmCKXSOrder")).size(), 1);
    EXPECT_EQ(windows(QStringLiteral("frmCKXSOrder")).first(), doc);
    EXPECT_EQ(doc->bill, QStringLiteral("X1"));
    EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty()) << "never left for a later document";
    doc->refuseClose = false;
    // an unknown document type opens nothing
    ProAndFunc::DrillOrderNo = QStringLiteral("X1");
    detail->OpenOrderForm(QStringLiteral("未知单据"));
    EXPECT_EQ(testrep::TfrmTestDoc::made, 2);
    EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
    // the forms a report opened close with it
    QPointer<QWidget> watch(doc);
    r->Close();
    settle();
    EXPECT_TRUE(windows(QStringLiteral("frmQryTestSalesDetail")).isEmpty());
    EXPECT_TRUE(windows(QStringLiteral("frmCKXSOrder")).isEmpty());
}

TEST_F(ReportBaseTest, ARowWithoutABillNumberOpensNothing)
{
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo) values ('', '2026-03-03', '甲', 1)");
    exec("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) values ('', 1, 'G1', 1, 1)");
    auto *detail = open(QStringLiteral("frmQryTestSalesDetail"));
    ASSERT_TRUE(detail->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("")));
    detail->dbgReportDblClick();
    EXPECT_EQ(testrep::TfrmTestDoc::made, 0);
    EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
}

// The charts are made when "图形统计" shows them: the opening, a query and a
// sort do nothing for them while hidden; shown, they follow every change of
// the rows, the pie filled in one go; hidden again, they wait for the page.
TEST_F(ReportBaseTest, ChartsAreDrawnWhenShownAndFollowTheRowsWhileShown)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    r->suiBtQueryClick();
    r->dbgReport->titleClick(r->dbgReport->columnByField(QStringLiteral("Quantity")));
    EXPECT_EQ(sales(r), (QStringList{"G3:1", "G2:2", "G1:5"}));
    EXPECT_EQ(r->dbChartLine, nullptr) << "a chart made while its page was hidden";
    EXPECT_EQ(r->LineSeries1, nullptr);

    r->NChartShowClick();
    EXPECT_TRUE(r->pnlFooter->isVisibleTo(r));
    EXPECT_FALSE(r->pnlReport->isVisibleTo(r));
    ASSERT_NE(r->LineSeries1, nullptr);
    EXPECT_EQ(r->pgChart->currentIndex(), 0); // the line chart
    EXPECT_EQ(r->LineSeries1->pen().width(), 2);
    // the rows as the grid sorts them, each point marked with its amount
    const rptchart::Charts &charts = rptchart::charts();
    EXPECT_EQ(charts.marks(r->LineSeries1), (QStringList{"3.30", "10.10", "25.25"}));
    EXPECT_EQ(charts.marks(r->Barseris), (QStringList{"3.30", "10.10", "25.25"}));
    EXPECT_EQ(r->Pieseris->count(), 3);
    // the kind chosen beside the chart
    auto *kind = control<QComboBox>(r, "cmbChartKind");
    kind->setCurrentIndex(2);
    EXPECT_EQ(r->pgChart->currentWidget(), r->dbCharPie);
    kind->setCurrentIndex(0);

    // a query while shown draws again; the pie's slices come in one call
    QSignalSpy added(r->Pieseris, &QPieSeries::added);
    control<QLineEdit>(r, "edtGoodsName")->setText(QStringLiteral("饼"));
    r->suiBtQueryClick();
    settle(); // drawn once the query is done
    EXPECT_EQ(r->LineSeries1->count(), 2);
    EXPECT_EQ(r->Barseris->barSets().first()->count(), 2);
    EXPECT_EQ(r->Pieseris->count(), 2);
    EXPECT_EQ(added.count(), 1);
    // unbinding drops every series but the first
    r->dbChartLine->chart()->addSeries(new QLineSeries);
    r->UnbindChartSeries();
    EXPECT_EQ(r->dbChartLine->chart()->series().size(), 1);
    EXPECT_EQ(r->LineSeries1->count(), 0);

    // hidden, a query leaves the charts as they were until they show again
    r->NRPTShowClick();
    EXPECT_FALSE(r->pnlFooter->isVisibleTo(r));
    EXPECT_TRUE(r->pnlReport->isVisibleTo(r));
    control<QLineEdit>(r, "edtGoodsName")->clear();
    r->suiBtQueryClick();
    settle();
    EXPECT_EQ(r->LineSeries1->count(), 0);
    EXPECT_EQ(added.count(), 1);
    r->NChartShowClick();
    EXPECT_EQ(r->LineSeries1->count(), 3);
    EXPECT_EQ(added.count(), 2);

    // a report without chart columns shows no chart button
    auto *detail = open(QStringLiteral("frmQryTestSalesDetail"));
    EXPECT_FALSE(detail->tbWord->isVisibleTo(detail));
    EXPECT_TRUE(detail->tbC->isVisibleTo(detail));
}

// However many rows, a chart draws a few: the line and the bars the 19
// largest amounts by size (a return as much as a sale) in the rows' order and
// the rest as "其他", the pie 9 and "其他", each "其他" the exact sum.
TEST_F(ReportBaseTest, AChartOfManyRowsDrawsTheLargestAndTheRestAsOthers)
{
    // 25 goods sold for 1.01, 2.01 ... 25.01, the third returned for 50.00
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) select 'K' || lpad(i::text, 2, '0'),"
         " 'K' || lpad(i::text, 2, '0'), '货' || lpad(i::text, 2, '0'), 0 from generate_series(1, 25) i");
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag) values"
         " ('Y1','2026-03-03 09:00','甲',1,'S01',1)");
    exec("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) select 'Y1', i,"
         " 'K' || lpad(i::text, 2, '0'), 1, case when i = 3 then -50 else i + 0.01 end from generate_series(1, 25) i");
    auto *r = open(QStringLiteral("frmQryTestSales"));
    control<QLineEdit>(r, "edtGoodsName")->setText(QStringLiteral("货"));
    r->suiBtQueryClick();
    ASSERT_EQ(r->dtsReport->recordCount(), 25);
    r->NChartShowClick();
    const rptchart::Charts &charts = rptchart::charts();

    QStringList labels{QStringLiteral("货03")}, marks{QStringLiteral("-50.00")};
    for (int i = 8; i <= 25; ++i) {
        labels << QStringLiteral("货%1").arg(i, 2, 10, QLatin1Char('0'));
        marks << QStringLiteral("%1.01").arg(i);
    }
    labels << QStringLiteral("其他");
    marks << QStringLiteral("25.06"); // 1.01 + 2.01 + 4.01 + 5.01 + 6.01 + 7.01
    EXPECT_EQ(charts.marks(r->LineSeries1), marks);
    EXPECT_EQ(charts.marks(r->Barseris), marks);
    auto *axis = qobject_cast<QBarCategoryAxis *>(r->dbChartBar->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->categories(), labels);

    // the pie: 货03 and 货18 ... 货25, the other 16 together
    ASSERT_EQ(r->Pieseris->count(), 10);
    QStringList slices;
    for (const QPieSlice *s : r->Pieseris->slices())
        slices << s->label().section(QLatin1Char(' '), 0, 0) + QLatin1Char('=') + QString::number(s->value(), 'f', 2);
    EXPECT_EQ(slices.first(), QStringLiteral("货03=50.00"));
    EXPECT_EQ(slices.at(1), QStringLiteral("货18=18.01"));
    EXPECT_EQ(slices.last(), QStringLiteral("其他=150.16")); // 1.01 ... 17.01 but 货03
    // QUENDO_SHOTS names a folder to keep a picture of each kind in
    if (const QString dir = qEnvironmentVariable("QUENDO_SHOTS"); !dir.isEmpty()) {
        r->parentWidget()->resize(1000, 700);
        for (int kind : {0, 1, 2}) {
            control<QComboBox>(r, "cmbChartKind")->setCurrentIndex(kind);
            settle();
            r->grab().save(dir + QStringLiteral("/report_chart_%1.png").arg(kind));
        }
    }
}

TEST_F(ReportBaseTest, ExportAndPrintingVariables)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    QTemporaryDir dir;
    QString asked = dir.filePath(QStringLiteral("销售"));
    QStringList written;
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &filter) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.xls")));
        return asked;
    });
    FormServices::SetExporters(
        [&](qui::TDBGrid &grid, const QString &file) {
            EXPECT_EQ(&grid, r->dbgReport);
            written << file;
            return true;
        },
        nullptr);
    r->bExcelExecute();
    asked = dir.filePath(QStringLiteral("已有.XLS"));
    r->bExcelExecute();
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("销售.xls")), dir.filePath(QStringLiteral("已有.XLS"))}));

    // the template variables: the condition and the operator printing, quoted
    r->strQueryExplain = QStringLiteral("【商品名称 包含 O'Neil】 ");
    QVariantMap vars;
    r->SetReportVariables(vars);
    EXPECT_EQ(vars.value(QStringLiteral("查询条件")).toString(), QStringLiteral("'【商品名称 包含 O''Neil】 '"));
    EXPECT_EQ(vars.value(QStringLiteral("打印员")).toString(), QStringLiteral("'系统管理员'"));
    EXPECT_EQ(vars.value(QStringLiteral("操作员")).toString(), QStringLiteral("'系统管理员'"));
    // the grid does not follow the printing; it is back also after a fault
    bool disabledWhilePrinting = false;
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &, int) {
        disabledWhilePrinting = r->dtsReport->controlsDisabled();
        throw qdb::DbError(QStringLiteral("模板损坏"));
    });
    QAction item(QStringLiteral("销售单"));
    item.setObjectName(QStringLiteral("Pm7"));
    EXPECT_THROW(r->PrintMenuClick(&item), qdb::DbError);
    EXPECT_TRUE(disabledWhilePrinting);
    EXPECT_FALSE(r->dtsReport->controlsDisabled());
    TfrmRoot::setTemplatePrinter(nullptr);
    // nothing to print
    control<qui::DateEdit>(r, "dtBeginDate")->setValue(QDate(2020, 1, 1));
    control<qui::DateEdit>(r, "dtEndDate")->setValue(QDate(2020, 1, 31));
    r->suiBtQueryClick();
    messages.clear();
    EXPECT_FALSE(r->CanPrint());
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有可打印的数据！")});
}

// Printing through the module's templates: the rows, the condition in words
// and the operator printing.
TEST_F(ReportBaseTest, PrintsTheRowsWithTheConditionAndThePrinter)
{
    using namespace qreport;
    InstallPrinting();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    const bool preview = ProAndFunc::PrintPrivew;
    ProAndFunc::PrintPrivew = false;
    const auto text = [](const char *name, const QString &expr, double y, double w = 120) {
        ReportObject o;
        o.name = QLatin1String(name);
        o.text = expr;
        o.y = y;
        o.w = w;
        return o;
    };
    Template t;
    Band title, data, summary;
    title.kind = BandKind::ReportTitle;
    title.height = 14;
    title.objects = {text("Cond", QStringLiteral("条件：[查询条件]"), 0), text("Who", QStringLiteral("打印员：[打印员]"), 7)};
    data.kind = BandKind::MasterData;
    data.objects = {text("Name", QStringLiteral("[GoodsName] [Amount]"), 0)};
    summary.kind = BandKind::Summary;
    summary.objects = {text("Sum", QStringLiteral("合计：[SUM([Amount])]"), 0)};
    t.bands = {title, data, summary};
    const int no = scalar("insert into XTReport (ReportName, ModuleNo, Report) values ('销售汇总', 'frmQryTestSales', ?) "
                          "returning ReportNo",
                          {t.toBytes()})
                       .toInt();
    auto *r = open(QStringLiteral("frmQryTestSales"));
    QAction *item = nullptr;
    for (QAction *a : r->suiPrintMenu->actions())
        if (a->objectName() == QStringLiteral("Pm%1").arg(no))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    const QString printed = readers::pdfText(pdf);
    const auto has = [&](const QString &t) { return printed.contains(t); };
    EXPECT_TRUE(has(QStringLiteral("条件：【 时间段:本月 】"))) << printed.toStdString();
    EXPECT_TRUE(has(QStringLiteral("打印员：系统管理员")));
    EXPECT_TRUE(has(QStringLiteral("苏打饼")));
    EXPECT_TRUE(has(QStringLiteral("合计：38.65")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ShellPrint::SetPrinterSetup(nullptr);
    TfrmRoot::setTemplatePrinter(nullptr);
    ProAndFunc::PrintPrivew = preview;
    exec("delete from XTReport where ModuleNo='frmQryTestSales'");
}
