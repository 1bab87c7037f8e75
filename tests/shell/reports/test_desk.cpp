// The column settings dialog, the document summary list, the simple desktop
// and the default selections dialog.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/ui/DataControls.h"
#include "shell/desk/MainDock.h"
#include "shell/desk/QryAllOrderMsg.h"
#include "shell/desk/SelectSET.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/SetColumns.h"
#include "ui_TfrmMainDock.h"
#include "ui_TfrmSelectSET.h"
#include "ui_TfrmSetColumns.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineSeries>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>

namespace {

QStringList lines(QTreeWidget *list, int column = -1)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        out << (column >= 0 ? item->text(column)
                            : item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2));
    }
    return out;
}

} // namespace

class DeskTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        for (const char *table : {"FZMemory", "FZAffiche", "QTCards"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        // unaudited bills of the last week: two purchase orders, a purchase return issue
        exec("insert into JHOrder (OrderNo, OrderDate, CheckFlag, StoreNo) values"
             " ('J1','2026-03-03',0,'S01'), ('J2','2026-03-01',0,'S02')");
        exec("insert into CKJHCheck (OrderNo, OrderDate, CheckFlag, InOutTypeNo, StoreNo) values"
             " ('P1','2026-03-02',0,2,'S01')");
        m_alarm = ProAndFunc::AlarmBeforeDay;
    }
    void TearDown() override
    {
        ProAndFunc::AlarmBeforeDay = m_alarm;
        ReportTest::TearDown();
    }
    TfrmMainDock *openDesk()
    {
        auto *d = new TfrmMainDock(host.get());
        d->Show();
        return d;
    }
    int m_alarm = 0;
};

// ---------------------------------------------------------------- column settings

TEST_F(DeskTest, ColumnSettingsOfAGridsModuleSaveAndClose)
{
    exec("update XTSqlField set CClientName='' where DataNo='SQLQryTestSales' and SerialNo=4");
    // another module: a width of the operator's own, and one never set
    exec("update XTSqlField set ClientWidth=333 where DataNo='SQLQryTestSalesDetail' and SerialNo=2");
    exec("update XTSqlField set ClientWidth=null, ClientVisibleFlag=null where DataNo='SQLQryTestSalesDetail' and "
         "SerialNo=3");
    dialogs[QStringLiteral("frmSetColumns")] = [&](TfrmRoot &f) {
        auto &d = static_cast<TfrmSetColumns &>(f);
        EXPECT_EQ(d.currentDataNo(), QStringLiteral("SQLQryTestSales"));
        // the fixed column never shows; an empty custom caption took the default
        EXPECT_EQ(column(*d.dtsColumns, QStringLiteral("SqFieldName")),
                  (QStringList{"GoodsCode", "GoodsName", "Quantity", "Amount"}));
        EXPECT_EQ(column(*d.dtsColumns, QStringLiteral("CClientName"))[2], QStringLiteral("数量"));
        EXPECT_TRUE(d.dtsColumns->locate(QStringLiteral("SqFieldName"), QStringLiteral("GoodsName")));
        d.dtsColumns->edit();
        d.dtsColumns->setValue(QStringLiteral("CClientName"), QStringLiteral("品名"));
        d.dtsColumns->setValue(QStringLiteral("ClientWidth"), 200);
        d.dtsColumns->post();
        EXPECT_TRUE(d.spbtSaveClick());
        EXPECT_FALSE(d.isVisible()) << "a preset module closes after its save";
        return 1;
    };
    auto *r = open(QStringLiteral("frmQryTestSales"));
    r->NEdtColumn->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！")});
    EXPECT_EQ(scalar("select CClientName||'/'||ClientWidth from XTSqlField where DataNo='SQLQryTestSales' and SerialNo=3")
                  .toString(),
              QStringLiteral("品名/200"));
    EXPECT_EQ(scalar("select ClientWidth from XTSqlField where DataNo='SQLQryTestSalesDetail' and SerialNo=2").toInt(),
              333);
    EXPECT_EQ(scalar("select ClientWidth||'/'||ClientVisibleFlag from XTSqlField where "
                     "DataNo='SQLQryTestSalesDetail' and SerialNo=3")
                  .toString(),
              QStringLiteral("90/1"));
    // an operator who is not an administrator is refused
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    messages.clear();
    r->NEdtColumn->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("对不起，只有系统管理才有该权限！")});
    EXPECT_EQ(shown[QStringLiteral("frmSetColumns")], 1);
}

TEST_F(DeskTest, ColumnSettingsAskBeforeLeavingAChangedModuleAndRestoreDefaults)
{
    TfrmSetColumns d;
    dialogs[QStringLiteral("frmSetColumns")] = [&](TfrmRoot &) {
        // the tree: the texts offered, grouped by their kind
        QTreeWidget *tree = d.ui()->suiTreeModule;
        QStringList groups;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            groups << tree->topLevelItem(0)->child(i)->text(0);
        EXPECT_TRUE(groups.contains(QStringLiteral("测试报表")));
        EXPECT_TRUE(groups.contains(QStringLiteral("报表查询")));
        // typing part of a name and Enter chooses the module
        d.ui()->suiEdtModlueName->setText(QStringLiteral("测试商品销售汇总"));
        QMetaObject::invokeMethod(d.ui()->suiEdtModlueName, "returnPressed");
        EXPECT_EQ(d.currentDataNo(), QStringLiteral("SQLQryTestSales"));
        auto leaf = [&](const QString &dataNo) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toString() == dataNo)
                    return *it;
            return static_cast<QTreeWidgetItem *>(nullptr);
        };
        auto change = [&](const QString &caption) {
            d.dtsColumns->first();
            d.dtsColumns->edit();
            d.dtsColumns->setValue(QStringLiteral("CClientName"), caption);
            d.dtsColumns->post();
        };
        // No: the edit is dropped
        change(QStringLiteral("不要"));
        answer = MsgResult::No;
        messages.clear();
        d.suiTreeModuleClick(leaf(QStringLiteral("SQLQryTestSalesDetail")));
        EXPECT_EQ(messages, QStringList{QStringLiteral("列设置已改变！要保存设置吗？")});
        EXPECT_EQ(d.currentDataNo(), QStringLiteral("SQLQryTestSalesDetail"));
        // Yes: saved before the next module opens; the dialog stays open
        change(QStringLiteral("要"));
        answer = MsgResult::Yes;
        d.suiTreeModuleClick(leaf(QStringLiteral("SQLQryTestSales")));
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.blnSave);
        // the defaults again, shown at once
        d.ui()->suiTreeModule->setCurrentItem(leaf(QStringLiteral("SQLQryTestSales")));
        change(QStringLiteral("临时"));
        d.spbtDefaultClick();
        EXPECT_EQ(column(*d.dtsColumns, QStringLiteral("CClientName")),
                  column(*d.dtsColumns, QStringLiteral("SqCFieldName")));
        return 0;
    };
    FormServices::RunModal(d);
    EXPECT_EQ(scalar("select CClientName from XTSqlField where DataNo='SQLQryTestSalesDetail' and SerialNo=1").toString(),
              QStringLiteral("要"));
    EXPECT_EQ(scalar("select count(*) from XTSqlField where CClientName in ('不要','临时')").toInt(), 0);
}

// ---------------------------------------------------------------- the document summary

TEST_F(DeskTest, TheDocumentSummaryListsEveryBillOfTheMonth)
{
    auto *s = open<TfrmQryAllOrderMsg>(QStringLiteral("frmQryAllOrderMsg"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("单据汇总信息"));
    EXPECT_EQ(s->dtBeginDate->value(), QDate(2026, 3, 1));
    EXPECT_EQ(s->dtEndDate->value(), QDate(2026, 3, 31));
    EXPECT_EQ(s->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    EXPECT_EQ(s->suicmbOrderType->count(), 29);
    EXPECT_TRUE(s->tbC->isVisibleTo(s));
    QStringList bills = column(*s->dtsReport, QStringLiteral("OrderNo"));
    bills.sort();
    EXPECT_EQ(bills, (QStringList{"J1", "J2", "P1", "R1", "X1", "X2", "X3"}));
    // a part of a type name finds every type containing it
    s->suicmbOrderType->setCurrentText(QStringLiteral("出库单"));
    s->suiBtQueryClick();
    bills = column(*s->dtsReport, QStringLiteral("OrderNo"));
    bills.sort();
    EXPECT_EQ(bills, (QStringList{"P1", "X1", "X2", "X3"}));
    // a purchase return issue opens the purchase receipt form on its bill
    ASSERT_TRUE(s->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("P1")));
    EXPECT_EQ(s->dtsReport->value(QStringLiteral("OrderType")).toString(), QStringLiteral("采购退货出库单"));
    s->dbgReportDblClick();
    ASSERT_EQ(windows(QStringLiteral("frmCKJHOrder")).size(), 1);
    EXPECT_EQ(static_cast<testrep::TfrmTestDoc *>(windows(QStringLiteral("frmCKJHOrder")).first())->bill,
              QStringLiteral("P1"));
}

TEST_F(DeskTest, TheSummaryOfOneStoresUnauditedBills)
{
    auto *s = qobject_cast<TfrmQryAllOrderMsg *>(TfrmQryAllOrderMsg::OpenUnauditedOfStore(host.get(), QStringLiteral("S01")));
    ASSERT_NE(s, nullptr);
    QStringList bills = column(*s->dtsReport, QStringLiteral("OrderNo"));
    bills.sort();
    // every date, unaudited only, of that store
    EXPECT_EQ(bills, (QStringList{"J1", "P1", "R1", "X2"}));
}

// ---------------------------------------------------------------- the simple desktop

TEST_F(DeskTest, TheDesktopShowsTheLastSevenDays)
{
    exec("insert into FZMemory (FZMemoryNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag, Operator) values"
         " ('M1','2026-03-01','2026-03-05','盘点','0','系统管理员'),"
         " ('M2','2026-03-02','2026-03-05','已办','1','系统管理员'),"
         " ('M3','2026-03-02','2026-03-05','别人的','0','张三'),"
         " ('M4','2026-02-20','2026-03-05','太早','0','系统管理员')");
    exec("insert into FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheSubject) values"
         " ('A1','2026-03-04 18:00','经理 ','开会'), ('A2','2026-02-25','经理','旧的')");
    exec("update JBGoods set MinStorage=10 where GoodsNo='G1'");
    exec("update JBGoods set MaxStorage=5 where GoodsNo='G2'");
    exec("update JBGoods set MaxStorage=1 where GoodsNo='G3'");
    // G2 over its maximum in both stores counts once
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity) values ('S01','G1',3), ('S01','G2',6), ('S02','G2',7),"
         " ('S01','G3',2)");
    auto *d = openDesk();
    auto *ui = d->ui();
    EXPECT_EQ(ui->dtBeginDate->value(), QDate(2026, 2, 26));
    EXPECT_EQ(ui->dtEndDate->value(), QDate(2026, 3, 4));
    EXPECT_EQ(ui->dtSBeginDate->value(), QDate(2026, 2, 26));
    EXPECT_EQ(ui->dtSEndDate->value(), QDate(2026, 3, 4));
    EXPECT_EQ(lines(ui->cxListView9), (QStringList{"进货订单|(2)张|", "采购退货出库单|(1)张|"}));
    EXPECT_EQ(lines(ui->cxListView3), (QStringList{"2026-03-05|盘点|M1"}));
    EXPECT_EQ(lines(ui->cxListView2), (QStringList{"短缺商品|(1)个|lack", "积压商品|(2)个|Over", "经理|开会|A1"}));
    // the administrator sees the figures and the chart of the week's days
    EXPECT_EQ(ui->cxListView5->topLevelItemCount(), 13);
    EXPECT_EQ(lines(ui->cxListView5, 0).value(10), QStringLiteral("销售总金额为："));
    EXPECT_EQ(lines(ui->cxListView5, 1).value(10), QStringLiteral("35.35"));
    EXPECT_EQ(lines(ui->cxListView5, 1).value(8), QStringLiteral("7件"));
    EXPECT_TRUE(ui->dxLayoutGroup2->isVisibleTo(d));
    EXPECT_EQ(d->LineSeries1->count(), 7);
    // an invalid range reloads nothing
    ui->dtBeginDate->clearValue();
    messages.clear();
    EXPECT_FALSE(d->cxButton2Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择开始日期和结束日期！")});
    ui->dtSEndDate->clearValue();
    EXPECT_FALSE(d->cxButton1Click());
    // a group's header button removes it until the desktop opens again
    ui->btClose3->click();
    EXPECT_FALSE(ui->dxLayoutGroup3->isVisibleTo(d));
    d->Close();
    settle();
    auto *again = openDesk();
    EXPECT_TRUE(again->ui()->dxLayoutGroup3->isVisibleTo(again));
}

// The chart of the days and the figure "销售总金额为：" are one sum: audited
// bills only, returns negative, a red copy netting its bill. On 3 March a
// delivery of 210.00 and a return of 25.00 (185.00), a delivery not audited,
// and a return of 40.00 with its red copy; the week's figure adds the 35.35
// of the other days.
TEST_F(DeskTest, TheChartCountsTheDaysAsTheFiguresDo)
{
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag, RedFlag, Amount) values"
         " ('D1','2026-03-03 09:00','甲',1,'S01',1,0,210), ('D2','2026-03-03 10:00','甲',2,'S01',1,0,25),"
         " ('D3','2026-03-03 11:00','甲',1,'S01',0,0,71), ('D4','2026-03-03 12:00','甲',2,'S01',1,0,40),"
         " ('D4R','2026-03-03 13:00','甲',2,'S01',1,1,-40)");
    exec("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) values"
         " ('D1',1,'G1',10,210), ('D2',1,'G1',1,25), ('D3',1,'G1',3,71), ('D4',1,'G2',2,40), ('D4R',1,'G2',-2,-40)");
    auto *d = openDesk();
    auto *ui = d->ui();
    QStringList points;
    double sum = 0;
    for (int i = 0; i < d->LineSeries1->count(); ++i) {
        points << QString::number(d->LineSeries1->at(i).y(), 'f', 2);
        sum += d->LineSeries1->at(i).y();
    }
    EXPECT_EQ(points, (QStringList{"0.00", "20.20", "0.00", "0.00", "15.15", "185.00", "0.00"}));
    EXPECT_EQ(lines(ui->cxListView5, 1).value(10), QStringLiteral("220.35"));
    EXPECT_EQ(QString::number(sum, 'f', 2), QStringLiteral("220.35"));
    // returned pieces: the return of one, the other taken back
    EXPECT_EQ(lines(ui->cxListView5, 1).value(9), QStringLiteral("1件"));
}

// The chart as the window draws it: each day of the range "label=value" as
// the day axis names it and the line holds it; and whether every point with
// its value mark lies inside the plot.
struct Drawn {
    QStringList days;
    bool inside = true;
};

Drawn drawn(TfrmMainDock *d)
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    Drawn out;
    QChart *chart = d->dbChartLine->chart();
    auto *axis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    if (!axis) {
        ADD_FAILURE() << "no day axis";
        return out;
    }
    const QStringList labels = axis->categoriesLabels();
    const int n = d->LineSeries1->count();
    EXPECT_EQ(labels.size(), n);
    const QRectF plot = chart->plotArea();
    const qreal mark = QFontMetricsF(d->LineSeries1->pointLabelsFont()).height();
    for (int i = 0; i < n; ++i) {
        const QPointF at = d->LineSeries1->at(i);
        // a day's label stands on its point
        EXPECT_EQ(axis->endValue(labels.value(i)), at.x());
        out.days << labels.value(i) + QLatin1Char('=') + QString::number(at.y(), 'f', 2);
        const QPointF pos = chart->mapToPosition(at, d->LineSeries1);
        if (!plot.adjusted(-1, -1, 1, 1).contains(pos) || pos.y() - mark < plot.top())
            out.inside = false;
    }
    return out;
}

// Every day of the range is drawn, a day without sales at 0, and a day
// changed between two queries is drawn as it now stands.
TEST_F(DeskTest, TheTurnoverChartDrawsEveryDayAsItStands)
{
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag, RedFlag, Amount) values"
         " ('T1','2026-04-12 09:00','甲',1,'S01',1,0,50), ('T2','2026-04-14 09:00','甲',1,'S01',1,0,195),"
         " ('T3','2026-04-14 10:00','甲',1,'S01',1,0,5), ('T4','2026-04-20 09:00','甲',1,'S01',1,0,100)");
    auto *d = openDesk();
    d->dbChartLine->resize(600, 180);
    auto *ui = d->ui();
    struct Case {
        const char *name, *begin, *end;
        QStringList days;
    };
    const Case cases[] = {
        {"one day", "2026-04-20", "2026-04-20", {"2026-04-20=100.00"}},
        {"a gap", "2026-04-12", "2026-04-14", {"2026-04-12=50.00", "2026-04-13=0.00", "2026-04-14=200.00"}},
        {"no sales", "2026-04-16", "2026-04-17", {"2026-04-16=0.00", "2026-04-17=0.00"}},
        {"the first day alone", "2026-04-12", "2026-04-12", {"2026-04-12=50.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui->dtSBeginDate->setValue(QDate::fromString(QLatin1String(c.begin), Qt::ISODate));
        ui->dtSEndDate->setValue(QDate::fromString(QLatin1String(c.end), Qt::ISODate));
        ASSERT_TRUE(d->cxButton1Click());
        const Drawn now = drawn(d);
        EXPECT_EQ(now.days, c.days);
        EXPECT_TRUE(now.inside);
        // QUENDO_SHOTS names a folder to keep a picture of each chart in
        if (const QString dir = qEnvironmentVariable("QUENDO_SHOTS"); !dir.isEmpty())
            d->dbChartLine->grab().save(dir + QStringLiteral("/desk_chart_%1.png").arg(&c - cases));
    }
    // no sales: the value axis still has a height
    const auto *values = qobject_cast<QValueAxis *>(d->dbChartLine->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    ui->dtSBeginDate->setValue(QDate(2026, 4, 16));
    ui->dtSEndDate->setValue(QDate(2026, 4, 16));
    ASSERT_TRUE(d->cxButton1Click());
    EXPECT_GT(values->max(), values->min());
    // a delivery of the 14th un-audited elsewhere: the next query draws 195
    ui->dtSBeginDate->setValue(QDate(2026, 4, 14));
    ui->dtSEndDate->setValue(QDate(2026, 4, 14));
    ASSERT_TRUE(d->cxButton1Click());
    EXPECT_EQ(drawn(d).days, QStringList{"2026-04-14=200.00"});
    exec("update CKXSCheck set CheckFlag=0 where OrderNo='T3'");
    ASSERT_TRUE(d->cxButton1Click());
    const Drawn after = drawn(d);
    EXPECT_EQ(after.days, QStringList{"2026-04-14=195.00"});
    EXPECT_TRUE(after.inside);
}

// What the screen holds of a widget (wholly inside its window): its part of
// the window's last frame, painted by the updates since.
QImage asShown(QWidget *w)
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QWidget *top = w->window();
    const QPoint at = w->mapTo(top, QPoint());
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh, whole.
QImage fresh(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// What the turnover chart shows on the screen after each query is what a
// fresh rendering of the same figures shows, pixel for pixel: nothing of an
// earlier query's marks, points or labels stays. One audited delivery of
// 200.00 on the 14th: the day before alone, the 14th alone, the week around
// it (days at 0 on either side); then, in the fortnight, a return of 15.00 on
// the 14th un-audited and audited again between queries.
TEST_F(DeskTest, TheTurnoverChartOnTheScreenIsAFreshViewOfTheSameFigures)
{
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag, RedFlag, Amount) values"
         " ('V1','2026-12-14 09:00','甲',1,'S01',1,0,200), ('V2','2026-12-14 15:00','甲',2,'S01',1,0,15),"
         " ('V3','2026-12-03 10:00','甲',1,'S01',1,0,350)");
    host->resize(1200, 1000);
    auto *d = openDesk();
    d->parentWidget()->resize(host->size());
    settle();
    auto *ui = d->ui();
    QChartView *view = d->dbChartLine;
    // the chart stands whole in the window, nothing over it
    ASSERT_TRUE(view->window()->rect().contains(QRect(view->mapTo(view->window(), QPoint()), view->size())));
    ASSERT_EQ(view->viewport()->visibleRegion(), QRegion(view->viewport()->rect()));
    const QString shots = qEnvironmentVariable("QUENDO_SHOTS");
    struct Case {
        const char *name, *begin, *end, *change;
        QStringList marks;
    };
    const Case cases[] = {
        {"the day before", "2026-12-13", "2026-12-13", "update CKXSCheck set CheckFlag=0 where OrderNo='V2'", {"0.00"}},
        {"its day", "2026-12-14", "2026-12-14", nullptr, {"200.00"}},
        {"the week", "2026-12-09", "2026-12-15", nullptr, {"0.00", "0.00", "0.00", "0.00", "0.00", "200.00", "0.00"}},
        {"the fortnight", "2026-12-02", "2026-12-15", "update CKXSCheck set CheckFlag=1 where OrderNo='V2'", {}},
        {"its return audited", "2026-12-02", "2026-12-15", "update CKXSCheck set CheckFlag=0 where OrderNo='V2'", {}},
        {"its return un-audited", "2026-12-02", "2026-12-15", nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui->dtSBeginDate->setValue(QDate::fromString(QLatin1String(c.begin), Qt::ISODate));
        ui->dtSEndDate->setValue(QDate::fromString(QLatin1String(c.end), Qt::ISODate));
        ASSERT_TRUE(d->cxButton1Click());
        if (!c.marks.isEmpty()) {
            EXPECT_EQ(rptchart::charts().marks(d->LineSeries1), c.marks);
        }
        const QImage onScreen = asShown(view), afresh = fresh(view);
        ASSERT_EQ(onScreen.size(), afresh.size());
        int differ = 0;
        for (int y = 0; y < onScreen.height(); ++y)
            for (int x = 0; x < onScreen.width(); ++x)
                differ += onScreen.pixel(x, y) != afresh.pixel(x, y);
        EXPECT_EQ(differ, 0);
        if (!shots.isEmpty() || differ > 0) {
            const QString dir = shots.isEmpty() ? QDir::tempPath() : shots;
            const int n = int(&c - cases);
            onScreen.save(dir + QStringLiteral("/desk_shown_%1.png").arg(n));
            afresh.save(dir + QStringLiteral("/desk_fresh_%1.png").arg(n));
        }
        if (c.change)
            exec(c.change);
    }
    // the fortnight as it stands at the end: the 3rd, and the 14th without its return
    QStringList marks(14, QStringLiteral("0.00"));
    marks[1] = QStringLiteral("350.00");
    marks[12] = QStringLiteral("200.00");
    EXPECT_EQ(rptchart::charts().marks(d->LineSeries1), marks);
    // QUENDO_SHOTS_HOLD=<seconds> keeps the desk on the display that long
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < qEnvironmentVariableIntValue("QUENDO_SHOTS_HOLD") * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Each point is marked with its day's turnover as "经营情况" writes money (two
// decimals, never six digits or an exponent); the value axis runs from 0 to
// above the highest day in round steps (1, 2 or 5 times a power of ten, as
// many as the chart's height shows) labelled without decimals.
TEST_F(DeskTest, TheTurnoverChartMarksMoneyAsTheFiguresDo)
{
    exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag, RedFlag, Amount) values"
         " ('W1','2026-05-04 09:00','甲',1,'S01',1,0,12345.67), ('W2','2026-05-06 09:00','甲',1,'S01',1,0,1234567.89)");
    auto *d = openDesk();
    auto *ui = d->ui();
    const auto *values = qobject_cast<QValueAxis *>(d->dbChartLine->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    struct Case {
        const char *end;
        QStringList marks;
        double highest;
    };
    const Case cases[] = {
        {"2026-05-04", {"12345.67"}, 12345.67},
        {"2026-05-06", {"12345.67", "0.00", "1234567.89"}, 1234567.89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end);
        ui->dtSBeginDate->setValue(QDate(2026, 5, 4));
        ui->dtSEndDate->setValue(QDate::fromString(QLatin1String(c.end), Qt::ISODate));
        ASSERT_TRUE(d->cxButton1Click());
        settle();
        EXPECT_EQ(rptchart::charts().marks(d->LineSeries1), c.marks);
        EXPECT_EQ(values->min(), 0);
        EXPECT_GT(values->max(), c.highest);
        EXPECT_LT(values->max(), 2 * c.highest);
        ASSERT_GE(values->tickCount(), 2);
        const double step = (values->max() - values->min()) / (values->tickCount() - 1);
        const double digit = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::abs(digit - 1) < 1e-9 || std::abs(digit - 2) < 1e-9 || std::abs(digit - 5) < 1e-9) << step;
        EXPECT_EQ(values->labelFormat(), QStringLiteral("%.0f"));
    }
}

TEST_F(DeskTest, RightsHideTheChartAndTheFigures)
{
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    exec("insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values"
         " (202003, 2020, 'SeeShopMoney', '查看零售店金额', 0), (202004, 2020, 'SeeMonthMoney', '查看月销售金额', 0)"
         " on conflict do nothing");
    exec("delete from XTOPRight where UserNo='002'");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    auto *d = openDesk();
    EXPECT_FALSE(d->ui()->dxLayoutGroup2->isVisibleTo(d));
    EXPECT_EQ(d->ui()->cxListView5->topLevelItemCount(), 0);
    d->Close();
    settle();
    exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) values ('002', 202004, 1)");
    d = openDesk();
    EXPECT_TRUE(d->ui()->dxLayoutGroup2->isVisibleTo(d));
    EXPECT_EQ(d->ui()->cxListView5->topLevelItemCount(), 0);
    exec("delete from XTOPRight where UserNo='002'");
}

TEST_F(DeskTest, BirthdaysComeAcrossTheYearsEndAndOn28February)
{
    exec("insert into QTCards (CardNo, CardsCode, HolderNAme, BirhtDate, SendOperator) values"
         " ('C1','K01','今天','1990-03-04','微信'), ('C2','K02','昨天','1990-03-03',''),"
         " ('C3','K03','闰日','2000-02-29',''), ('C4','K04','新年','1985-01-03','')");
    auto *d = openDesk();
    const std::vector<std::tuple<const char *, int, QStringList>> cases = {
        {"2026-03-04 08:00", 0, {"微信会员生日:今天|90年03月04日|BH:K01"}},
        {"2027-02-28 08:00", 0, {"普通会员生日:闰日|00年02月29日|BH:K03"}},
        {"2028-02-28 08:00", 0, {}}, // a leap year: the 29th is the day
        {"2026-12-30 08:00", 5, {"普通会员生日:新年|85年01月03日|BH:K04"}},
        {"2026-12-30 08:00", 3, {}},
    };
    for (const auto &[today, before, expected] : cases) {
        SCOPED_TRACE(std::string(today) + " +" + std::to_string(before));
        SetServerDate(QString::fromUtf8(today));
        ProAndFunc::AlarmBeforeDay = before;
        d->LoadNotices();
        EXPECT_EQ(lines(d->ui()->cxListView2), expected);
    }
}

TEST_F(DeskTest, ClickingAPendingLineReplacesTheOpenSummary)
{
    auto *d = openDesk();
    auto *summary = open<TfrmQryAllOrderMsg>(QStringLiteral("frmQryAllOrderMsg"));
    QPointer<QWidget> old(summary);
    QTreeWidget *pending = d->ui()->cxListView9;
    ASSERT_EQ(pending->topLevelItem(0)->text(0), QStringLiteral("进货订单"));
    d->cxListView9Click(pending->topLevelItem(0));
    settle();
    EXPECT_FALSE(old);
    ASSERT_EQ(windows(QStringLiteral("frmQryAllOrderMsg")).size(), 1);
    auto *fresh = static_cast<TfrmQryAllOrderMsg *>(windows(QStringLiteral("frmQryAllOrderMsg")).first());
    QStringList bills = column(*fresh->dtsReport, QStringLiteral("OrderNo"));
    bills.sort();
    EXPECT_EQ(bills, (QStringList{"J1", "J2"}));
    EXPECT_EQ(fresh->suicmbOrderType->currentText(), QStringLiteral("进货订单"));
    EXPECT_EQ(windows(QStringLiteral("frmMainDock")).size(), 1);
    // owned by the desktop: it closes with it
    d->Close();
    settle();
    EXPECT_TRUE(windows(QStringLiteral("frmQryAllOrderMsg")).isEmpty());
}

TEST_F(DeskTest, TheInputMethodChosenIsTheOneFormsApply)
{
    const QString saved = ProAndFunc::ImeName;
    auto *d = openDesk();
    QComboBox *box = d->ui()->suiComboBox1;
    box->addItem(QStringLiteral("fcitx5"));
    box->setCurrentText(QStringLiteral("fcitx5"));
    d->suiComboBox1Change();
    EXPECT_EQ(ProAndFunc::ImeName, QStringLiteral("fcitx5"));
    ProAndFunc::ImeName = saved;
}

// ---------------------------------------------------------------- default selections

TEST_F(DeskTest, DefaultSelectionsReadAndWriteTheWorkstationsPresets)
{
    QTemporaryDir dir;
    const QString savedIni = ProAndFunc::ConfigIniFile;
    ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("ConfigServer.ini"));
    exec("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values ('S03','03','停用仓',1)");
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) values ('SP1','01','甲供应商',0)");
    const auto preset = [&](const QString &store) {
        WriteIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QStringLiteral("StoreNo"), store);
        WriteIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QStringLiteral("SupplierNo"),
                       QStringLiteral("SP1"));
        WriteIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QStringLiteral("RePayTypeNo"), QString());
        ProAndFunc::DefaultStoreNo = store;
        ProAndFunc::DefaultSupplierNo = QStringLiteral("SP1");
        ProAndFunc::DefaultRePayTypeNo.clear();
    };
    const auto runSelectSET = [&] {
        TfrmSelectSET dialog(host.get());
        FormServices::RunModal(dialog);
    };
    const auto ini = [&](const char *key) {
        return ReadIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QLatin1String(key));
    };

    // choosing only the account changes the account and nothing else
    preset(QStringLiteral("S01"));
    dialogs[QStringLiteral("frmSelectSET")] = [](TfrmRoot &f) {
        auto &d = static_cast<TfrmSelectSET &>(f);
        EXPECT_EQ(d.ui()->dbcmbStore->itemText(0), QString());
        EXPECT_EQ(d.ui()->dbcmbStore->currentText(), QStringLiteral("一号仓"));
        EXPECT_EQ(d.ui()->dbcmbSupplier->currentText(), QStringLiteral("甲供应商"));
        EXPECT_EQ(d.ui()->dbcmbRePayType->currentIndex(), 0);
        EXPECT_EQ(d.ui()->dbcmbStore->findText(QStringLiteral("停用仓")), -1);
        d.ui()->dbcmbRePayType->setCurrentText(QStringLiteral("工商银行"));
        d.btOKClick();
        return 1;
    };
    runSelectSET();
    EXPECT_EQ(ProAndFunc::DefaultRePayTypeNo, QStringLiteral("002"));
    EXPECT_EQ(ini("RePayTypeNo"), QStringLiteral("002"));
    EXPECT_EQ(ProAndFunc::DefaultStoreNo, QStringLiteral("S01"));
    EXPECT_EQ(ini("StoreNo"), QStringLiteral("S01"));
    EXPECT_EQ(ini("SupplierNo"), QStringLiteral("SP1"));

    // a stopped store shows as no preset and is cleared by "确定"; "取消" writes nothing
    preset(QStringLiteral("S03"));
    dialogs[QStringLiteral("frmSelectSET")] = [](TfrmRoot &f) {
        auto &d = static_cast<TfrmSelectSET &>(f);
        EXPECT_EQ(d.ui()->dbcmbStore->currentIndex(), 0);
        d.ui()->btCancel->click();
        return 2;
    };
    runSelectSET();
    EXPECT_EQ(ini("StoreNo"), QStringLiteral("S03"));
    dialogs[QStringLiteral("frmSelectSET")] = [](TfrmRoot &f) {
        static_cast<TfrmSelectSET &>(f).btOKClick();
        return 1;
    };
    runSelectSET();
    EXPECT_TRUE(ini("StoreNo").isEmpty());
    EXPECT_TRUE(ProAndFunc::DefaultStoreNo.isEmpty());
    ProAndFunc::ConfigIniFile = savedIni;
}
