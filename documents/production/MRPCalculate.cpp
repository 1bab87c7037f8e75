/*
 * Runs a material requirements calculation for the ticked master plans and stores it as one
 * numbered run. The form gathers the ticked rows into plans and calls runMrp inside a transaction
 * on the shared connection. That function loads the bills of materials, goods, stock and events,
 * hands them to planning::RunMrp and writes the header and its rows. Bad data is thrown as a
 * database error, so it takes the same way out as a failed statement: the transaction is left and
 * the operator sees the reason. After success a summary names the run, the plans left out and the
 * stopped materials.
 */
#include "documents/production/MRPCalculate.h"
#include "ui_TfrmMRPCalculate.h"

#include "documents/production/Planning.h"
#include "documents/production/PlanningForms.h"
#include "platform/db/DataSet.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using planning::Decimal;

namespace {

// A text array for a bound parameter: the values one per line.
QString lines(const QStringList &values) { return values.join(QLatin1Char('\n')); }
// chr(10) is the line feed that lines() joins with, so A and B travel as one parameter and arrive
// as two elements. A value must not contain a line feed itself: it would split in two and, in the
// detail insert, shift its column against the others.
const QString kArray = QStringLiteral("string_to_array(?, chr(10))::text[]");
const QString kTexts = QStringLiteral("string_to_array(?, chr(10))");

// A null cell and one that does not convert to a decimal both count as 0.
Decimal number(const qdb::Result &r, int row, int col)
{
    return r.isNull(row, col) ? Decimal() : Decimal::fromVariant(r.value(row, col)).value_or(Decimal());
}

// Kept by goods number in runMrp, to show operators the code and name and to find stopped goods.
struct Goods {
    QString code, name;
    bool stopped = false;
};

// What a run stores and tells.
struct Outcome {
    QString no;
    // Finished message lines, not goods numbers.
    QStringList stopped;
};

// Must be called inside a transaction, since the drawn number, the header and the rows belong
// together. The data checks and the calculation come before the number is drawn, so a refused run
// does not get that far.
Outcome runMrp(qdb::Connection &conn, const std::vector<planning::Plan> &plans, bool useSafety, bool useLoss)
{
    QStringList roots, planNos;
    for (const planning::Plan &p : plans) {
        // Two plans for the same goods give one root but two plan numbers: the graph is walked by
        // goods, the events are asked for by plan.
        if (!roots.contains(p.goods))
            roots << p.goods;
        planNos << p.no;
    }
    // 1. the graph below the ticked goods, with the goods it names (the start
    // taken from the table, so that both halves of the walk carry the goods
    // numbers' collation)
    const qdb::Result edges = conn.query(
        QStringLiteral("with recursive r(g) as (select GoodsNo from JBGoodsCombine where GoodsNo = any(") + kArray +
            QStringLiteral(") union select c.CGoodsNo from JBGoodsCombine c join r on c.GoodsNo = r.g) "
                           "select c.GoodsNo, c.CGoodsNo, coalesce(c.Quantity, 0), coalesce(c.LoseRate, 0), "
                           "j.GoodsNo is not null from JBGoodsCombine c join r on c.GoodsNo = r.g "
                           "left join JBGoods j on j.GoodsNo = c.CGoodsNo order by c.GoodsNo, c.CGoodsNo"),
        {lines(roots)});
    std::vector<planning::Edge> list;
    for (int i = 0; i < edges.rowCount(); ++i) {
        // Column 4 tells whether the component has a row in JBGoods. The left join keeps those
        // without one, so that they can be named here instead of silently dropping out of the
        // calculation.
        if (!edges.value(i, 4).toBool())
            throw qdb::DbError(QStringLiteral("物料清单中的物料《") + edges.value(i, 1).toString() +
                               QStringLiteral("》不存在！"));
        list.push_back({edges.value(i, 0).toString(), edges.value(i, 1).toString(), number(edges, i, 2),
                        number(edges, i, 3)});
    }
    planning::MrpInput in;
    in.bom = planning::Bom(list);
    const QStringList goods = in.bom.reachable(roots);
    std::map<QString, Goods> known;
    const qdb::Result g = conn.query(
        QStringLiteral("select GoodsNo, GoodsCode, GoodsName, coalesce(StopFlag, 0), coalesce(MinStorage, 0) from JBGoods "
                       "where GoodsNo = any(") + kArray + QLatin1Char(')'),
        {lines(goods)});
    for (int i = 0; i < g.rowCount(); ++i) {
        const QString key = g.value(i, 0).toString();
        known[key] = {g.value(i, 1).toString(), g.value(i, 2).toString(), g.value(i, 3).toInt() == 1};
        in.codes[key] = g.value(i, 1).toString();
        // The minimum stock is loaded whether or not safety stock is wanted; useSafety goes to
        // RunMrp beside it.
        in.safety[key] = number(g, i, 4);
    }
    // Falls back to the goods number when the goods is not known or has a blank code, so a message
    // always has something to show. It uses find because known[key] would add an empty entry.
    const auto code = [&](const QString &key) {
        const auto it = known.find(key);
        return it == known.end() || it->second.code.isEmpty() ? key : it->second.code;
    };
    // A cycle does get this far: the recursive query uses union, which drops goods already found,
    // so with A needing B and B needing A the walk stops after both. The check has to stand before
    // RunMrp, and after the goods are loaded so that the message can show codes.
    if (const QStringList cycle = in.bom.cycleFrom(roots); !cycle.isEmpty()) {
        QStringList shown;
        for (const QString &c : cycle)
            shown << QStringLiteral("《") + code(c) + QStringLiteral("》");
        throw qdb::DbError(QStringLiteral("物料清单存在循环：") + shown.join(QStringLiteral("→")) +
                           QStringLiteral("，请先修改物料清单！"));
    }
    // 2. stock and events of every goods, once each
    const qdb::Result stock =
        conn.query(QStringLiteral("select GoodsNo, Quantity from P_MrpStock(") + kArray + QLatin1Char(')'), {lines(goods)});
    for (int i = 0; i < stock.rowCount(); ++i)
        in.stock[stock.value(i, 0).toString()] = number(stock, i, 1);
    const qdb::Result events = conn.query(
        QStringLiteral("select GoodsNo, WorkDate, OrderName, OrderNo, InOutFlag, Quantity from P_MrpEvents(") + kArray +
            QStringLiteral(", ") + kArray + QStringLiteral(", false)"),
        {lines(goods), lines(planNos)});
    // Events are grouped by goods and keep the order of the query within each. Those without a
    // date are added too, but the check below throws before RunMrp could see them.
    for (int i = 0; i < events.rowCount(); ++i)
        in.events[events.value(i, 0).toString()].push_back({events.value(i, 1).toDateTime(), events.value(i, 2).toString(),
                                                            events.value(i, 3).toString(), events.value(i, 4).toInt(),
                                                            number(events, i, 5), QString()});
    // an open document without the date it is planned by cannot be placed
    // in time: named, before a number is drawn
    QStringList undated;
    // Collects one text per document: an order with three undated lines is named once. The key is
    // the event's name as the database function returns it; a name not in the table gets the
    // general wording.
    const auto lacks = [&](const QString &name, const QString &no) {
        static const std::map<QString, QString> dates = {
            {QStringLiteral("销售订单"), QStringLiteral("销售订单《%1》没有送货日期")},
            {QStringLiteral("进货订单"), QStringLiteral("进货订单《%1》没有交货日期")},
            {QStringLiteral("加工单领料"), QStringLiteral("加工单《%1》没有开工日期")},
            {QStringLiteral("加工单"), QStringLiteral("加工单《%1》没有完工日期")},
            {QStringLiteral("主生产计划单"), QStringLiteral("主生产计划单《%1》没有计划完工日期")}};
        const auto it = dates.find(name);
        const QString line = (it == dates.end() ? name + QStringLiteral("《%1》没有日期") : it->second).arg(no);
        if (!undated.contains(line))
            undated << line;
    };
    // A null date in the list became an invalid QDateTime when the plan was built, and this is
    // where it is caught.
    for (const planning::Plan &p : plans)
        if (!p.finish.isValid())
            lacks(QStringLiteral("主生产计划单"), p.no);
    for (int i = 0; i < events.rowCount(); ++i)
        if (events.isNull(i, 1))
            lacks(events.value(i, 2).toString(), events.value(i, 3).toString());
    // Thrown only after plans and events have both been checked, so one message names every
    // document to be completed.
    if (!undated.isEmpty())
        throw qdb::DbError(undated.join(QStringLiteral("，")) + QStringLiteral("，不能运算，请先补上日期！"));
    in.plans = plans;
    in.useSafety = useSafety;
    in.useLoss = useLoss;
    // One database time serves both the calculation and the OrderDate of the stored run, so the
    // two agree whatever the workstation clock says.
    in.now = conn.scalar(QStringLiteral("select date_trunc('second', getdate())")).toDateTime();
    const std::vector<planning::MrpRow> rows = planning::RunMrp(in);

    // 3. the number, the run and its rows
    Outcome out;
    out.no = planning::DrawNumber(conn, QStringLiteral("MrpCal"));
    conn.execute(QStringLiteral("insert into SCMrp (OrderNo, OrderDate, Operator, SafeFlag, LoseFlag) values (?, ?, ?, ?, ?)"),
                 {out.no, in.now, ProAndFunc::UserName, useSafety ? 1 : 0, useLoss ? 1 : 0});
    // Seven parallel columns, each with one entry per result row. Their order in the parameters
    // must follow the alias list g, q, o, b, d, f, l of the insert. The ordinality n becomes
    // SerialNo, so the first row gets 1, the second 2.
    QStringList goodsCol, qty, names, bills, dates, flags, levels;
    for (const planning::MrpRow &r : rows) {
        goodsCol << r.goods;
        qty << r.row.quantity.toPlainString();
        names << r.row.name;
        // BillOrderNo has two meanings: for a material row it is the plan that causes the need,
        // for another row the document's own number. A blank one is stored as null by the nullif
        // in the insert.
        bills << (r.row.name == planning::kMaterial ? r.row.plan : r.row.no);
        // The text is cast to a timestamp by the server. An invalid date would give an empty text,
        // which that cast rejects, and the whole run would fail.
        dates << r.row.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        flags << QString::number(r.row.inOut);
        levels << QString::number(r.level);
    }
    // All rows go in with one statement. A calculation without rows still leaves its header, so
    // its number exists.
    if (!rows.empty())
        conn.execute(QStringLiteral("insert into SCMrpDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrderName, BillOrderNo, "
                                    "WorkDate, InOutFlag, LevelNo) select ?, n, g, q::numeric, o, nullif(b, ''), "
                                    "d::timestamp, f::smallint, l::integer from unnest(") +
                         QStringList(7, kTexts).join(QStringLiteral(", ")) +
                         QStringLiteral(") with ordinality as u(g, q, o, b, d, f, l, n)"),
                     {out.no, lines(goodsCol), lines(qty), lines(names), lines(bills), lines(dates), lines(flags),
                      lines(levels)});
    // stopped components still in the bills of materials
    for (const planning::Edge &e : list)
        if (known[e.child].stopped) {
            // Stopped goods do not halt the run; they are only reported. A stopped component used
            // under two parents gives two lines, because each parent's bill has to be changed.
            const QString line = QStringLiteral("《") + code(e.child) + QStringLiteral("》") + known[e.child].name +
                                 QStringLiteral("（上级《") + code(e.parent) + QStringLiteral("》）");
            if (!out.stopped.contains(line))
                out.stopped << line;
        }
    return out;
}

} // namespace

// Returns an empty text when no plan is waiting, which both callers test for. A plan counts only
// while something is left to make: 50 planned with 50 made is left out.
QString TfrmMRPCalculate::UnauditedPlans()
{
    // the plans the list never shows: those still to be audited
    const qdb::Result waiting = fw::sharedConn().query(
        QStringLiteral("select OrderNo from SCMPlan where coalesce(CheckFlag, 0) <> 1 and coalesce(StopFlag, 0) = 0 "
                       "and coalesce(Quantity, 0) - coalesce(ManuQuantity, 0) > 0 order by OrderNo"));
    const int n = waiting.rowCount();
    if (n == 0)
        return QString();
    QStringList nos;
    // The message gives the full count but at most ten numbers: with 12 waiting it says 12, lists
    // the first ten and adds "等".
    for (int i = 0; i < std::min(n, 10); ++i)
        nos << waiting.value(i, 0).toString();
    // The numbers and the suffix are filled in by one call, so a "%3" inside a bill number would
    // not be taken for the placeholder.
    return QStringLiteral("%1张主生产计划单未审核（%2%3），在“主生产计划”中审核后才能运算。")
        .arg(n)
        .arg(nos.join(QStringLiteral("、")), n > 10 ? QStringLiteral("等") : QString());
}

// The waiting plans are queried afresh here, so the text shows their state after the run and not
// at the time the list was opened.
QString TfrmMRPCalculate::RunSummary(const QString &no, int plans, const QStringList &stopped)
{
    QStringList text{QStringLiteral("MRP运算完毕，运算单号：%1。").arg(no),
                     QStringLiteral("参加运算的主生产计划单：%1张。").arg(plans)};
    if (const QString waiting = UnauditedPlans(); !waiting.isEmpty())
        text << QStringLiteral("未参加运算：") + waiting;
    if (!stopped.isEmpty())
        text << QStringLiteral("以下物料已停用，仍在物料清单中：\n") + stopped.join(QLatin1Char('\n'));
    text << QStringLiteral("运算结果：请在“物料需求分析”中按单据编号 %1 查询。").arg(no);
    return text.join(QLatin1Char('\n'));
}

TfrmMRPCalculate::TfrmMRPCalculate(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmMRPCalculate"), owner), m_ui(std::make_unique<Ui::TfrmMRPCalculate>())
{
    m_ui->setupUi(this);
    dbgMrpCalculate = m_ui->dbgMrpCalculate;
    edtMrpOrder = m_ui->edtMrpOrder;
    suiCheckBox1 = m_ui->suiCheckBox1;
    suiCheckBox2 = m_ui->suiCheckBox2;
    spbtSelectAll = m_ui->spbtSelectAll;
    spbtClear = m_ui->spbtClear;
    suiButton1 = m_ui->suiButton1;
    suiButton2 = m_ui->suiButton2;
    dtsMrpCalculate = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMrpCalculate->setObjectName(QStringLiteral("dtsMrpCalculate"));
    dbgMrpCalculate->setDataSet(dtsMrpCalculate);
    // GoodsNo has no column, but P_MrpPlanORder must return it: suiButton1Click takes the goods of
    // each plan from it.
    dbgMrpCalculate->setColumns(planning::Columns(
        {QStringLiteral("btSelect|选择|40"), QStringLiteral("PlanDate|计划日期|110"), QStringLiteral("FinishDate|需求日期|110"),
         QStringLiteral("OrderNo|单据编号|130"), QStringLiteral("GoodsCode|商品编号|90"), QStringLiteral("GoodsName|商品名称|160"),
         QStringLiteral("Model|规格|80"), QStringLiteral("BaseUnit|单位|50"), QStringLiteral("Quantity|数量|80")}));
    // Both buttons change the ticks in the dataset, which suiButton1Click later reads through
    // planning::Ticked.
    connect(spbtSelectAll, &QPushButton::clicked, this, [this] { planning::TickAll(*dtsMrpCalculate, true); });
    connect(spbtClear, &QPushButton::clicked, this, [this] { planning::TickAll(*dtsMrpCalculate, false); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmMRPCalculate::~TfrmMRPCalculate() = default;

void TfrmMRPCalculate::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsMrpCalculate->close();
    dtsMrpCalculate->open(QStringLiteral("select * from P_MrpPlanORder()"));
    planning::ShowDays(*dtsMrpCalculate);
    // This number is for display. runMrp does not read the box but draws its own number, which
    // then replaces the text.
    edtMrpOrder->setText(GetBillNo(QStringLiteral("MrpCal"), false));
}

// Returns the number of the stored run, or an empty text when there was nothing to run or the run
// failed.
QString TfrmMRPCalculate::suiButton1Click()
{
    if (!dtsMrpCalculate->active() || dtsMrpCalculate->isEmpty()) {
        // nothing to run: why, and what to do
        const QString waiting = UnauditedPlans();
        ShowInfo(QStringLiteral("没有可运算的主生产计划单：") +
                 (waiting.isEmpty() ? QStringLiteral("请先在“主生产计划”中录入并审核主生产计划单。") : waiting));
        return QString();
    }
    std::vector<planning::Plan> plans;
    for (const int r : planning::Ticked(*dtsMrpCalculate)) {
        const auto v = [&](const char *n) { return dtsMrpCalculate->valueAt(r, dtsMrpCalculate->fieldIndex(QLatin1String(n))); };
        // A quantity that is null or does not convert becomes 0, while a missing finish date is
        // passed on as invalid for runMrp to refuse.
        plans.push_back({v("OrderNo").toString(), v("GoodsNo").toString(),
                         Decimal::fromVariant(v("Quantity")).value_or(Decimal()), v("FinishDate").toDateTime()});
    }
    Outcome out;
    try {
        // The outcome is declared outside so that it outlives the transaction, and the summary is
        // shown only once that has ended without an error. runMrp must get the same connection the
        // transaction was opened on, or its writes would not be part of it.
        qdb::inTransaction(fw::sharedConn(), [&] {
            out = runMrp(fw::sharedConn(), plans, suiCheckBox1->isChecked(), suiCheckBox2->isChecked());
        });
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("MRP运算失败！原因：") + e.message(), MsgIcon::Error});
        return QString();
    }
    edtMrpOrder->setText(out.no);
    ShowInfo(RunSummary(out.no, int(plans.size()), out.stopped));
    return out.no;
}

QUENDO_REGISTER_FORM(TfrmMRPCalculate);
