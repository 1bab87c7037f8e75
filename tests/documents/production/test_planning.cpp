// Planning from sales demand and the bills of materials through their
// dialogs: the balance walk of a goods as a table of cases, the demand
// consolidation run and confirmed (lines chosen and not of one order, a run
// made again, two confirmations, another run between a run and its
// confirmation), the projected stock by periods, plans made from sales-order
// lines (the sales order saved again keeps its marks, the finish date
// proposed), the rights of these windows, the tree of the bills of materials,
// its printout and its editor (as a new operator meets it), two workstations
// saving components at once.
#include "documents/production/AutoCreatePlan.h"
#include "documents/production/MRPCalculate.h"
#include "documents/production/Planning.h"
#include "documents/production/PlanningForms.h"
#include "documents/production/QrySCRequery.h"
#include "documents/production/SCBom.h"
#include "documents/production/SCSOmrpBala.h"
#include "documents/trade/SaleOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootSelect.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/menu/FormRegistry.h"
#include "shell/print/TemplatePrint.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/production/ProductionFixture.h"
#include "tests/support/Readers.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <atomic>
#include <thread>

namespace {

using planning::Decimal;

QDateTime at(int month, int day) { return QDateTime(QDate(2026, month, day), QTime()); }

QString walked(const std::vector<planning::Event> &rows)
{
    QStringList out;
    for (const planning::Event &e : rows)
        out << e.name + QLatin1Char(' ') + e.date.toString(QStringLiteral("M/d")) + QLatin1Char(' ') +
                   e.quantity.toPlainString();
    return out.join(QStringLiteral(", "));
}

// The walk of one goods: suggestions of exactly what is missing, a day before
// the event that misses it.
TEST(PlanningWalk, SuggestsWhatIsMissingTheDayBefore)
{
    const auto issue = [](int d, int q) { return planning::Event{at(5, d), "销售订单", "S", 1, Decimal::fromInteger(q), {}}; };
    const auto receipt = [](int d, int q) { return planning::Event{at(5, d), "进货订单", "J", 0, Decimal::fromInteger(q), {}}; };
    const struct {
        const char *what;
        int stock, safety;
        std::vector<planning::Event> events;
        const char *rows;
    } cases[] = {
        {"10, −4, −9, +5, −2", 10, 0, {issue(10, 4), issue(12, 9), receipt(13, 5), issue(14, 2)},
         "期初库存 5/1 10, 销售订单 5/10 4, 建议生产 5/11 3, 销售订单 5/12 9, 进货订单 5/13 5, 销售订单 5/14 2"},
        {"a balance of exactly 0", 4, 0, {issue(10, 4)}, "期初库存 5/1 4, 销售订单 5/10 4"},
        {"safety 8 over stock 5", 5, 8, {receipt(10, 2)}, "期初库存 5/1 5, 建议生产 5/9 1, 进货订单 5/10 2"},
        {"below 0 from the start, no event", 5, 8, {}, "期初库存 5/1 5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(walked(planning::Walk(at(5, 1), Decimal::fromInteger(c.stock), Decimal::fromInteger(c.safety), c.events)),
                  QString::fromUtf8(c.rows))
            << c.what;
}

// The projection's periods from an opening: its overdue and opening rows, then
// by day, by week (Sunday to Saturday) or by month to the horizon.
TEST(PlanningPeriods, RunToTheFirstDayOfTheThirdMonth)
{
    const auto labels = [](const QDateTime &open, int unit) {
        QStringList out;
        for (const auto &p : TfrmQrySCRequery::Periods(open, unit))
            out << p.label + QLatin1Char('[') + p.begin.toString(QStringLiteral("M/d")) + QLatin1Char('-') +
                       p.end.toString(QStringLiteral("M/d")) + QLatin1Char(']');
        return out;
    };
    // a Wednesday: Thursday to Sunday, then Monday to Sunday
    const QStringList week = labels(QDateTime(QDate(2026, 1, 21), QTime(10, 0)), 1);
    EXPECT_EQ(week.mid(0, 4), (QStringList{"已经超期[10/10-1/20]", "2026-01-21[1/21-1/21]", "2026-01-25[1/22-1/25]",
                                           "2026-02-01[1/26-2/1]"}));
    const QStringList month = labels(QDateTime(QDate(2026, 1, 20), QTime(10, 0)), 2);
    EXPECT_EQ(month.mid(2), (QStringList{"2026-02-01[1/21-2/1]", "2026-03-01[2/2-3/1]", "2026-04-01[3/2-4/1]"}));
    const QStringList days = labels(QDateTime(QDate(2026, 1, 20), QTime(10, 0)), 0);
    EXPECT_EQ(days.size(), 2 + 70); // 21 January to 31 March
    EXPECT_EQ(days.last(), QStringLiteral("2026-03-31[3/31-3/31]"));
}

class PlanningTest : public ProductionTest {
protected:
    void SetUp() override
    {
        ProductionTest::SetUp();
        exec("delete from SCMrpPlanBala; delete from XSOrderDetail; delete from XSOrder; delete from JHOrderDetail; "
             "delete from JHOrder; delete from JBGoodsCombine");
        // this connection's own list of lines left out, as a wizard run left it
        exec("select P_MrpExclusions(); delete from SCMrpOrder_Temp");
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, StopFlag, CombineFlag, MinStorage) values"
             " ('PC','C','零件C','个',0,0,1,0)");
        exec("update JBStore set MrpFlag=1");
        db().execute(QStringLiteral("insert into XSOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag, ClientNo) values "
                                    "('XO1', now(), now() + interval '5 days', 1, 'C1')"));
        exec("insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty, PlanFlag) values"
             " ('XO1',1,'PC',3,0,0), ('XO1',2,'PC',5,0,0)");
    }
    // A wizard run with the lines of these serials of XO1 chosen.
    TfrmSCSOmrpBala *run(std::initializer_list<int> serials, bool safety = false)
    {
        auto *w = new TfrmSCSOmrpBala(host.get());
        w->Show();
        for (w->dtsAutoPlan->first(); !w->dtsAutoPlan->eof(); w->dtsAutoPlan->next()) {
            const int s = w->dtsAutoPlan->fieldByName(QStringLiteral("SerialNo")).asInteger();
            w->dtsAutoPlan->edit();
            w->dtsAutoPlan->fieldByName(QStringLiteral("btSelect")).setValue(std::count(serials.begin(), serials.end(), s) ? 1 : 0);
            w->dtsAutoPlan->post();
        }
        w->suiChkIsSave->setChecked(safety);
        EXPECT_TRUE(w->suiBtNextClick()) << joined(messages).toStdString();
        return w;
    }
    static QString balances(int state)
    {
        return text("select string_agg(OrderName || ' ' || Quantity::numeric(18,0), ', ' order by ID) from SCMrpPlanBala "
                    "where IsZhengHe=$1",
                    {state});
    }
};

// A line of the order chosen and another not: the demand is the chosen line's
// alone, and only it is marked planned.
TEST_F(PlanningTest, TheConsolidationPlansTheChosenLinesOnly)
{
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) values ('S1','PC',1,0,0,0),"
         " ('S2','PC',50,0,0,0)");
    exec("update JBStore set MrpFlag=0 where StoreNo='S2'");
    auto *w = run({1});
    EXPECT_EQ(w->PageCntrol1->currentIndex(), 1);
    EXPECT_EQ(balances(0), QStringLiteral("期初库存 1, 建议生产 2, 销售订单 3"));
    EXPECT_EQ(w->dtsSCSuggest->recordCount(), 1);
    picture(w, "consolidation_page2");
    EXPECT_TRUE(w->suiButton1Click());
    EXPECT_EQ(messages.last(), QStringLiteral("整合成功！"));
    EXPECT_EQ(text("select string_agg(SerialNo || '=' || PlanFlag, ' ' order by SerialNo) from XSOrderDetail"),
              QStringLiteral("1=1 2=0"));
    EXPECT_EQ(text("select GoodsNo || ' ' || Quantity::numeric(18,0) || ' ' || Memo || ' ' || CheckFlag from SCMPlan"),
              QStringLiteral("PC 2 由销售订单需求整合生成 0"));
    EXPECT_EQ(balances(1), QStringLiteral("期初库存 1, 建议生产 2, 销售订单 3"));
    delete w;
}

// A second run of the same goods before the first is confirmed replaces its
// rows: the first confirmation is refused and changes nothing; the second
// confirms, replacing what an earlier confirmation left.
TEST_F(PlanningTest, AConfirmationOfARunMadeAgainElsewhereIsRefused)
{
    auto *first = run({1, 2});
    auto *second = run({1, 2});
    EXPECT_EQ(balances(0), QStringLiteral("期初库存 0, 建议生产 3, 销售订单 3, 建议生产 5, 销售订单 5"));
    messages.clear();
    EXPECT_FALSE(first->suiButton1Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("整合失败！原因：这些商品已被其他用户重新整合，请重新运算！")});
    EXPECT_EQ(text("select count(*) from SCMPlan"), QStringLiteral("0"));
    EXPECT_EQ(text("select count(*) from XSOrderDetail where PlanFlag=1"), QStringLiteral("0"));
    EXPECT_TRUE(second->suiButton1Click());
    EXPECT_EQ(text("select count(*) from SCMPlan"), QStringLiteral("2"));
    EXPECT_EQ(balances(0), QString());
    delete first;
    delete second;
}

// The lines a run leaves out are its workstation's: another connection's own
// list leaves this one's demand as it is.
TEST_F(PlanningTest, EachWorkstationLeavesOutItsOwnLines)
{
    fixture::Workstation other([](qdb::Connection &c) {
        c.execute(QStringLiteral("select P_MrpExclusions()"));
        c.execute(QStringLiteral("insert into SCMrpOrder_Temp (OrderNo, SerialNo) values ('XO1', 1)"));
        if (c.scalar(QStringLiteral("select count(*) from P_MrpCalSCPlan('PC')")).toInt() != 1)
            throw qdb::DbError(QStringLiteral("its own list does not count"));
    });
    other.join();
    EXPECT_EQ(other.error, QString());
    EXPECT_EQ(text("select count(*) from P_MrpCalSCPlan('PC')"), QStringLiteral("2"));
}

// The projection of a confirmed run: its periods' sums and the balance carried;
// a goods without one is said to have none.
TEST_F(PlanningTest, TheProjectionCarriesTheBalanceOverThePeriods)
{
    exec("insert into SCMrpPlanBala (GoodsNo, WorkDate, OrderName, OrderNo, IsZhengHe, InOutFlag, Quantity, IsSafe) values"
         " ('PC','2026-01-21 10:00','期初库存','',1,0,10,0), ('PC','2026-01-10','销售订单','X0',1,1,2,0),"
         " ('PC','2026-01-23','销售订单','X1',1,1,4,0), ('PC','2026-01-23','进货订单','J1',1,0,1,0),"
         " ('PC','2026-01-27','加工单领料','M1',1,1,9,0), ('PC','2026-01-26','建议生产','',1,0,2,0)");
    TfrmQrySCRequery q(host.get());
    q.suiEdtGoodsCode->setText(QStringLiteral("C"));
    q.suiComboBox1->setCurrentIndex(1); // 周
    EXPECT_EQ(q.lblBeginSTQty->text(), QStringLiteral("10.0000"));
    QStringList rows;
    for (int r = 0; r < 4; ++r) {
        QStringList v;
        for (const char *f : {"WorkDate", "OrderNeedQty", "OtherNeedQty", "PlanReciveQty", "SCQty", "TuiSuanQty"})
            v << q.dtsTSSTQty->valueAt(r, q.dtsTSSTQty->fieldIndex(QLatin1String(f))).toString();
        rows << v.join(QLatin1Char(' '));
    }
    EXPECT_EQ(rows, (QStringList{"已经超期 2.000 0.000 0.000 0.000 8.000", "2026-01-21 0.000 0.000 0.000 0.000 8.000",
                                 "2026-01-25 4.000 0.000 1.000 0.000 5.000", "2026-02-01 0.000 9.000 0.000 2.000 -2.000"}));
    EXPECT_EQ(q.dtsDetailData->recordCount(), 5);
    q.resize(900, 520);
    q.findChild<QTabWidget *>(QStringLiteral("pgData"))->setCurrentIndex(0);
    picture(&q, "projection_by_week");
    messages.clear();
    q.suiEdtGoodsCode->setText(QStringLiteral("ZH01"));
    q.suiComboBox1Change();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该商品没有整合数据！")});
    EXPECT_TRUE(q.lblBeginSTQty->text().isEmpty());
    // a goods picked by name replaces the code left in its box: the query finds it
    q.suiGoodsName->setText(QStringLiteral("零件C"));
    q.suiButton2Click();
    EXPECT_EQ(q.suiEdtGoodsCode->text() + QLatin1Char('/') + q.suiGoodsName->text(), QStringLiteral("C/零件C"));
    messages.clear();
    q.suiComboBox1Change();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(q.lblBeginSTQty->text(), QStringLiteral("10.0000"));
}

// Two ticked lines give two plans, a quantity of 0 included; a line another
// workstation planned meanwhile is named, not planned twice.
TEST_F(PlanningTest, PlansAreMadeFromSalesOrderLinesOnce)
{
    auto *d = new TfrmAutoCreatePlan(host.get());
    d->Show();
    ASSERT_EQ(d->dtsAutoPlan->recordCount(), 2);
    picture(d, "plans_from_sales_orders");
    planning::TickAll(*d->dtsAutoPlan, true);
    d->dtsAutoPlan->first();
    d->dtsAutoPlan->edit();
    d->dtsAutoPlan->fieldByName(QStringLiteral("PQuantity")).setValue(0);
    d->dtsAutoPlan->post();
    exec("update XSOrderDetail set PlanFlag=1 where SerialNo=2"); // planned elsewhere meanwhile
    messages.clear();
    EXPECT_EQ(d->suiButton2Click(), QStringList{QStringLiteral("《XO1》第2行：该销售订单行已转主生产计划单！")});
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("转主计划单完毕！")));
    EXPECT_EQ(text("select string_agg(SaleORder || ' ' || Quantity::numeric(18,0) || ' ' || Memo, ',') from SCMPlan"),
              QStringLiteral("XO1 0 由销售订单转主生产计划单生成"));
    EXPECT_EQ(d->dtsAutoPlan->recordCount(), 0);
    delete d;

    // the sales order, un-audited, edited and saved again, keeps its lines' marks
    exec("update XSOrder set CheckFlag=0");
    auto *o = open<TfrmSaleOrder>(QStringLiteral("XO1"));
    o->bEdit->trigger();
    setCell(o, 1, "Quantity", 6);
    messages.clear();
    o->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select string_agg(SerialNo || ':' || Quantity::numeric(18,0) || ':' || PlanFlag, ' ' order by SerialNo) "
                   "from XSOrderDetail"),
              QStringLiteral("1:3:1 2:6:1"));
}

// A plan from a sales order is proposed to be finished for its delivery: on
// the order's delivery date, or today when the order has none or it has passed.
TEST_F(PlanningTest, APlanFromASalesOrderIsDueForItsDelivery)
{
    const QDate today = scalar(QStringLiteral("select getdate()::date")).toDate();
    const struct {
        const char *what, *delivery; // (an SQL expression)
        QDate due;
    } cases[] = {
        {"a delivery in five days", "now() + interval '5 days'", today.addDays(5)},
        {"a delivery today", "now()", today},
        {"no delivery date", "null", today},
        {"a delivery passed", "now() - interval '3 days'", today},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update XSOrder set OrderDate = now() - interval '10 days', DeliveryDate = %1")
                 .arg(QLatin1String(c.delivery)));
        auto *d = new TfrmAutoCreatePlan(host.get());
        d->Show();
        d->bgtBeginDate->setValue(today.addDays(-30));
        d->suiButton1Click();
        ASSERT_EQ(d->dtsAutoPlan->recordCount(), 2);
        EXPECT_EQ(d->dtsAutoPlan->fieldByName(QStringLiteral("FinishDate")).asDateTime(), QDateTime(c.due, QTime()));
        delete d;
    }
}

// The windows of the bills of materials and of planning are modules: an
// operator without their open right is told and they close; with it they open.
TEST_F(PlanningTest, TheBillsOfMaterialsAndPlanningNeedTheirRights)
{
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    exec("delete from XTOPRight where UserNo='002'");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    for (const char *name : {"frmSCBom", "frmSetBom", "frmSCCBOM", "frmQryMaterialAny", "frmAutoCreatePlan",
                             "frmSCSOmrpBala", "frmQrySCRequery", "frmMRPCalculate"}) {
        SCOPED_TRACE(name);
        for (const bool granted : {false, true}) {
            if (granted)
                db().execute(QStringLiteral("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '002', m.ModuleId, "
                                            "r.RightTypeNo from XTModule m, XTSysRight r where m.ModuleNo=$1 and r.SysFlag=1"),
                             {QLatin1String(name)});
            // (the editor is opened by the tree, not by the menu)
            QPointer<TfrmRoot> f(QByteArray(name) == "frmSetBom"
                                     ? new TfrmSetBom(host.get())
                                     : qobject_cast<TfrmRoot *>(FormRegistry::global().create(QLatin1String(name), host.get())));
            ASSERT_FALSE(f.isNull());
            messages.clear();
            f->Show();
            QApplication::processEvents();
            EXPECT_EQ(messages.contains(QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!")), !granted);
            EXPECT_EQ(!f.isNull() && f->isVisible(), granted);
            delete f.data();
        }
    }
}

// The components editor as a new operator meets it: the tree's refusal and
// the empty picker name the flag that makes a goods a component; the picker
// never offers the goods itself and hands over every goods chosen; the editor
// shows all its columns; Esc asks before typed components are lost.
TEST_F(PlanningTest, TheComponentsEditorAsAnOperatorMeetsIt)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个',0,1), ('PB','B','乙','个',0,1), ('9104','D','丁','个',0,1), ('9105','E','戊','个',0,1),"
         " ('PN','N','己','个',0,0), ('PS','S','庚','个',1,1)");
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PA','PB',2,0)");
    auto *t = new TfrmSCBom(host.get());
    t->Show();
    QTreeWidgetItem *a = nullptr;
    for (int i = 0; i < t->suitreeBase->topLevelItemCount(); ++i)
        if (t->suitreeBase->topLevelItem(i)->text(0).startsWith(QStringLiteral("甲")))
            a = t->suitreeBase->topLevelItem(i);
    ASSERT_NE(a, nullptr);
    // a component without components of its own: where they are entered
    t->suitreeBase->setCurrentItem(a->child(0));
    messages.clear();
    t->suiButton1->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("该商品不包含物料，不能进行物料清单维护。")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("“可拆分/组装”"))) << messages[0].toStdString();

    QStringList offered;
    QString emptyNote;
    handlers[QStringLiteral("frmSelectGoods")] = [&](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        emptyNote = p.dtsSelect->isEmpty() ? p.dbgSelect->emptyText() : QString();
        if (p.dtsSelect->isEmpty()) {
            p.suibtQuit->click();
            return;
        }
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            offered << p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(QStringLiteral("GoodsNo"))).toString();
        offered.sort();
        p.dbgSelect->selectionModel()->clearSelection();
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            if (QStringList{"9104", "9105"}.contains(p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(QStringLiteral("GoodsNo"))).toString()))
                p.dbgSelect->selectionModel()->select(p.dbgSelect->model()->index(r, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        p.suibtSelect->click();
    };
    int shown = 0;
    handlers[QStringLiteral("frmSetBom")] = [&](TfrmRoot &form) {
        ++shown;
        auto &e = dynamic_cast<TfrmSetBom &>(form);
        qui::TDBGrid *g = e.dbgGoodsCombine;
        QApplication::processEvents();
        // every column in sight, 数量 and 损耗率 included
        int columns = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            columns += g->isColumnHidden(c) ? 0 : g->columnWidth(c);
        EXPECT_GE(g->viewport()->width(), columns);
        picture(&e, "bom_editor_sized");
        // a goods that cannot be a component is refused with the reason, no
        // picker; a text that names no goods: the empty picker says why, then
        // it is refused; the text goes either way
        const auto cell = [&](int row, const char *field) { return g->model()->index(row, g->columnByField(QLatin1String(field))); };
        g->setCurrentIndex(cell(1, "GoodsCode"));
        if (e.dtsGoodsCombine->recordCount() < 2)
            e.dtsGoodsCombine->append();
        const std::pair<QString, QString> refused[] = {
            {QStringLiteral("N"), QStringLiteral("商品“N”没有勾选“可拆分/组装”，不能作为物料！")},
            {QStringLiteral("S"), QStringLiteral("商品“S”已停用，不能作为物料！")},
            {QStringLiteral("A"), QStringLiteral("商品不能作为它自己的物料！")},
            {QStringLiteral("QQ"), QStringLiteral("商品“QQ”不存在！")}};
        for (const auto &[typed, why] : refused) {
            messages.clear();
            emptyNote.clear();
            g->model()->setData(cell(1, "GoodsCode"), typed);
            EXPECT_EQ(messages, QStringList{why});
            EXPECT_EQ(emptyNote.isEmpty(), typed != QLatin1String("QQ")) << emptyNote.toStdString();
            EXPECT_TRUE(e.dtsGoodsCombine->valueAt(1, e.dtsGoodsCombine->fieldIndex(QStringLiteral("GoodsCode"))).isNull());
        }
        EXPECT_TRUE(emptyNote.contains(QStringLiteral("“可拆分/组装”"))) << emptyNote.toStdString();
        // the "……" button: the components it may have, never itself; both chosen come in
        emit g->editButtonClicked(0);
        EXPECT_EQ(offered, (QStringList{"9104", "9105", "G5", "PB", "PC"})); // (G5, PC: the firm's)
        QStringList lines;
        for (int r = 0; r < e.dtsGoodsCombine->recordCount(); ++r)
            lines << e.dtsGoodsCombine->valueAt(r, e.dtsGoodsCombine->fieldIndex(QStringLiteral("CGoodsNo"))).toString();
        lines.removeAll(QString());
        EXPECT_EQ(lines, (QStringList{"PB", "9104", "9105"}));
        // the goods itself, typed, is not taken
        messages.clear();
        e.AddComponent(QStringLiteral("PA"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("商品不能作为它自己的物料！")});
        // Esc: asked first; No keeps the editor and its lines
        answer = MsgResult::No;
        messages.clear();
        e.activateWindow();
        g->setFocus();
        QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : g;
        ASSERT_TRUE(at == g || g->isAncestorOf(at));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(at, &esc);
        EXPECT_EQ(messages, QStringList{QStringLiteral("物料清单没有保存，确实要退出吗？")});
        EXPECT_TRUE(e.isVisible());
        answer = MsgResult::Yes;
        if (shown == 1) {
            // Yes gives them up
            QApplication::sendEvent(at, &esc);
            EXPECT_FALSE(e.isVisible());
        } else {
            e.suiButton1Click();
        }
    };
    t->suitreeBase->setCurrentItem(a);
    t->suiButton1->click();
    EXPECT_EQ(text("select string_agg(CGoodsNo, ',' order by CGoodsNo) from JBGoodsCombine where GoodsNo='PA'"),
              QStringLiteral("PB"));
    offered.clear();
    t->suitreeBase->setCurrentItem(t->suitreeBase->topLevelItem(0));
    for (int i = 0; i < t->suitreeBase->topLevelItemCount(); ++i)
        if (t->suitreeBase->topLevelItem(i)->text(0).startsWith(QStringLiteral("甲")))
            t->suitreeBase->setCurrentItem(t->suitreeBase->topLevelItem(i));
    t->suiButton1->click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(text("select string_agg(CGoodsNo, ',' order by CGoodsNo) from JBGoodsCombine where GoodsNo='PA'"),
              QStringLiteral("9104,9105,PB"));
    delete t;
}

// The tree of three levels with a goods under two parents and a cycle marked,
// built in memory (the year-end's scratch list AA untouched); the editor
// refuses a duplicate, a cycle and keeps the old bill when a save fails.
TEST_F(PlanningTest, TheBillOfMaterialsTreeAndEditor)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, Model, StopFlag, CombineFlag) values"
         " ('PA','A%_''1','甲','个','M1',0,1), ('PB','B','乙','个','',0,1), ('PD','D','丁','个','',0,1),"
         " ('PE','E','戊','个','',0,1)");
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PA','PB',2,0), ('PB','PD',3,0),"
         " ('PE','PB',1,0), ('PD','PE',1,0)");
    exec("delete from AA; insert into AA (GoodsNo) values ('QC0001')");
    auto *t = new TfrmSCBom(host.get());
    t->Show();
    QStringList tops;
    for (int i = 0; i < t->suitreeBase->topLevelItemCount(); ++i)
        tops << t->suitreeBase->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"甲  M1", "乙  ", "丁  ", "戊  "}));
    QTreeWidgetItem *a = t->suitreeBase->topLevelItem(0);
    EXPECT_EQ(a->child(0)->text(0), QStringLiteral("乙   2 个"));
    EXPECT_EQ(a->child(0)->child(0)->text(0), QStringLiteral("丁   3 个"));
    EXPECT_EQ(a->child(0)->child(0)->child(0)->child(0)->text(0), QStringLiteral("乙   1 个（循环）"));
    EXPECT_EQ(a->child(0)->child(0)->child(0)->child(0)->childCount(), 0);
    EXPECT_EQ(text("select string_agg(GoodsNo, ',') from AA"), QStringLiteral("QC0001"));
    t->suitreeBase->setCurrentItem(a->child(0));
    picture(t, "bom_tree");
    // typed criteria match as typed
    t->suiEdtOrderNo->setText(QStringLiteral("%_'"));
    t->QueryTree();
    EXPECT_EQ(t->suitreeBase->topLevelItemCount(), 1);
    t->suiEdtOrderNo->setText(QStringLiteral("_"));
    t->suiEditGoodsName->setText(QStringLiteral("乙"));
    t->QueryTree();
    EXPECT_EQ(t->suitreeBase->topLevelItemCount(), 0);
    // where used ends on the cycle too
    EXPECT_GT(text("select count(*) from (" + GetModuleSQL(QStringLiteral("SQLQryCSCBOM")) + ") x"), QStringLiteral("0"));

    exec("delete from JBGoodsCombine where GoodsNo='PD'");
    TfrmSetBom e(host.get());
    e.strGoodsNo = QStringLiteral("PA");
    e.Show();
    ASSERT_EQ(e.dtsGoodsCombine->recordCount(), 1);
    picture(&e, "bom_editor");
    e.dtsGoodsCombine->append();
    messages.clear();
    e.AddComponent(QStringLiteral("PB"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品乙 已存在！")});
    EXPECT_EQ(e.dtsGoodsCombine->recordCount(), 1);
    // E contains B, B would contain A... A containing E is fine; E containing A closes a cycle
    TfrmSetBom cyc(host.get());
    cyc.strGoodsNo = QStringLiteral("PD");
    cyc.Show();
    cyc.dtsGoodsCombine->append();
    cyc.AddComponent(QStringLiteral("PA"));
    messages.clear();
    EXPECT_FALSE(cyc.suiButton1Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品《甲》已直接或间接包含《丁》，不能作为它的物料！")});
    EXPECT_EQ(text("select count(*) from JBGoodsCombine where GoodsNo='PD'"), QStringLiteral("0"));
    // a failed save leaves the stored bill and the editor's lines
    exec("create or replace function pg_temp.refuse() returns trigger language plpgsql as $$ begin "
         "if new.CGoodsNo = 'PE' then raise exception '写入失败'; end if; return new; end $$");
    exec("create trigger refuse_pe before insert on JBGoodsCombine for each row execute function pg_temp.refuse()");
    e.dtsGoodsCombine->append();
    e.AddComponent(QStringLiteral("PE"));
    messages.clear();
    EXPECT_FALSE(e.suiButton1Click());
    exec("drop trigger refuse_pe on JBGoodsCombine");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(text("select string_agg(CGoodsNo, ',') from JBGoodsCombine where GoodsNo='PA'"), QStringLiteral("PB"));
    EXPECT_EQ(e.dtsGoodsCombine->recordCount(), 2);
    delete t;
}

// The tree prints its explosion from the print menu: a line per node in tree
// order, the name indented by its level, the cycle marked, as another program
// reads the PDF.
TEST_F(PlanningTest, TheTreePrintsItsExplosion)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, Model, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个','M1',0,1), ('PB','B','乙','个','',0,1), ('PD','D','丁','件','',0,1)");
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PA','PB',2,5), ('PB','PD',3,0),"
         " ('PD','PB',1,0)");
    InstallPrinting();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tree.pdf"));
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    const bool preview = ProAndFunc::PrintPrivew;
    ProAndFunc::PrintPrivew = false;
    auto *t = new TfrmSCBom(host.get());
    t->suiEdtOrderNo->setText(QStringLiteral("A"));
    t->Show();
    const QString reportNo = text("select ReportNo from XTReport where ModuleNo='frmSCBom' and IsDefault=1");
    QAction *item = nullptr;
    for (QAction *a : t->suiPrintMenu->actions())
        if (a->objectName() == QStringLiteral("Pm") + reportNo)
            item = a;
    ASSERT_NE(item, nullptr);
    messages.clear();
    item->trigger();
    ShellPrint::SetPrinterSetup(nullptr);
    ProAndFunc::PrintPrivew = preview;
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    if (const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdf, dir + QStringLiteral("/bom_tree_print.pdf"));
    QStringList rows;
    for (const QString &line : readers::pdfText(pdf).split(QLatin1Char('\n')))
        if (const QString l = line.simplified(); l.contains(QRegularExpression(QStringLiteral("^[0-9] "))))
            rows << l;
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0 甲 A M1 个 1"), QStringLiteral("1 乙 B 个 2 5 2"),
                                 QStringLiteral("2 丁 D 件 3 0 6"), QStringLiteral("3 乙（循环） B 个 1 0 6")}))
        << rows.join(QLatin1Char('|')).toStdString();
    delete t;
}

// Two workstations save components at once: the other one makes B of A and
// holds the lock while this one makes A of B. This one waits, then sees B of
// A and refuses: no cycle is stored between them.
TEST_F(PlanningTest, TwoWorkstationsSavingComponentsCloseNoCycleTogether)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个',0,1), ('PB','B','乙','个',0,1)");
    TfrmSetBom e(host.get());
    e.strGoodsNo = QStringLiteral("PA");
    e.Show();
    e.dtsGoodsCombine->append();
    e.AddComponent(QStringLiteral("PB"));
    std::atomic<bool> holds{false};
    fixture::Workstation other([&](qdb::Connection &c) {
        qdb::inTransaction(c, [&] {
            c.execute(QStringLiteral("select P_LockBom()"));
            c.execute(QStringLiteral("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PB','PA',1,0)"));
            c.execute(QStringLiteral("select P_CheckBomCycle('PB')"));
            holds = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    messages.clear();
    EXPECT_FALSE(e.suiButton1Click());
    other.join();
    EXPECT_EQ(other.error, QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品《乙》已直接或间接包含《甲》，不能作为它的物料！")});
    EXPECT_EQ(text("select string_agg(GoodsNo || '>' || CGoodsNo, ' ') from JBGoodsCombine"), QStringLiteral("PB>PA"));
}

// Without a numbering row nothing is stored under an empty number: the plans
// from sales orders name the failure, the consolidation's confirmation and
// the MRP run are refused, and nothing changes.
TEST_F(PlanningTest, WithoutANumberingRowNothingIsStored)
{
    exec("delete from JBBill where BillName in ('SCMPlan', 'MrpCal')");
    exec("insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, ManuQuantity, StopFlag) values"
         " ('PL1', now(), 'PC', 5, now() + interval '3 days', 1, 0, 0)");
    auto *d = new TfrmAutoCreatePlan(host.get());
    d->Show();
    planning::TickAll(*d->dtsAutoPlan, true);
    EXPECT_EQ(d->suiButton2Click(), (QStringList{QStringLiteral("《XO1》第1行：存取单号时失败！"),
                                                 QStringLiteral("《XO1》第2行：存取单号时失败！")}));
    delete d;
    auto *w = run({1, 2});
    messages.clear();
    EXPECT_FALSE(w->suiButton1Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("整合失败！原因：存取单号时失败！")});
    delete w;
    auto *m = new TfrmMRPCalculate(host.get());
    m->Show();
    planning::TickAll(*m->dtsMrpCalculate, true);
    messages.clear();
    EXPECT_EQ(m->suiButton1Click(), QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("MRP运算失败！原因：存取单号时失败！")});
    delete m;
    EXPECT_EQ(text("select (select count(*) from SCMPlan) || '/' || (select count(*) from SCMrp) || '/' || "
                   "(select count(*) from XSOrderDetail where PlanFlag = 1) || '/' || "
                   "(select count(*) from SCMrpPlanBala where IsZhengHe = 1)"),
              QStringLiteral("1/0/0/0"));
    exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('SCMPlan','JH',0,0,0),"
         " ('MrpCal','MR',0,0,0) on conflict (BillName) do nothing");
}

} // namespace
