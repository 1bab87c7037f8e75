/*
 * Turns chosen sales order lines into suggested production and, once confirmed, into master
 * production plans. FormShow loads the open lines; suiBtNextClick computes stock and demand for
 * their goods and stores the result under a run number. suiButton1Click then confirms exactly that
 * run: it writes the plans, marks the sales lines as planned and flags the run's rows as
 * confirmed. The two steps are separate transactions that share m_run, m_goods and m_lines, so the
 * confirmation first checks that no other run has replaced the rows in between.
 */
#include "documents/production/SCSOmrpBala.h"
#include "ui_TfrmSCSOmrpBala.h"

#include "documents/production/Planning.h"
#include "documents/production/PlanningForms.h"
#include "documents/production/QrySCRequery.h"
#include "platform/db/DataSet.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using planning::Decimal;

namespace {

// Lists travel as one text parameter with an item per line, which the server splits into an array.
// This form has the cast that comparisons with any() and unnest use; kTexts is the plain one.
const QString kArray = QStringLiteral("string_to_array(?, chr(10))::text[]");
const QString kTexts = QStringLiteral("string_to_array(?, chr(10))");
const QString kStale = QStringLiteral("这些商品已被其他用户重新整合，请重新运算！");

// The consolidation's one lock: a run and a confirmation at a time.
void lockConsolidation(qdb::Connection &conn)
{
    // The lock belongs to the transaction and is released at its commit or rollback, so this must
    // be called inside inTransaction. A second caller waits here until the first has finished.
    conn.execute(QStringLiteral("select pg_advisory_xact_lock(hashtext('SCMrpPlanBala'))"));
}

// Reads a null, or a value that is no number, as a default Decimal, so callers need no null
// checks.
Decimal number(const qdb::Result &r, int row, int col)
{
    return r.isNull(row, col) ? Decimal() : Decimal::fromVariant(r.value(row, col)).value_or(Decimal());
}

} // namespace

TfrmSCSOmrpBala::TfrmSCSOmrpBala(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSCSOmrpBala"), owner), m_ui(std::make_unique<Ui::TfrmSCSOmrpBala>())
{
    m_ui->setupUi(this);
    PageCntrol1 = m_ui->PageCntrol1;
    dbgAutoPlan = m_ui->dbgAutoPlan;
    DBGridEh1 = m_ui->DBGridEh1;
    suiChkIsSave = m_ui->suiChkIsSave;
    suiBtNext = m_ui->suiBtNext;
    suiButton1 = m_ui->suiButton1;
    suiButton4 = m_ui->suiButton4;
    dtsAutoPlan = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsAutoPlan->setObjectName(QStringLiteral("dtsAutoPlan"));
    dtsSCSuggest = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSCSuggest->setObjectName(QStringLiteral("dtsSCSuggest"));
    dbgAutoPlan->setDataSet(dtsAutoPlan);
    // Each column is given as field, title and width, separated by bars.
    dbgAutoPlan->setColumns(planning::Columns(
        {QStringLiteral("btSelect|选择|40"), QStringLiteral("OrderDate|开单日期|110"), QStringLiteral("DeliveryDate|送货日期|110"),
         QStringLiteral("OrderNo|单据编号|130"), QStringLiteral("GoodsCode|商品编号|90"), QStringLiteral("GoodsName|商品名称|160"),
         QStringLiteral("Model|规格|70"), QStringLiteral("BaseUnit|单位|50"), QStringLiteral("Quantity|订货量|70")}));
    DBGridEh1->setDataSet(dtsSCSuggest);
    DBGridEh1->setColumns(planning::Columns(
        {QStringLiteral("WorkDate|需求日期|110"), QStringLiteral("GoodsCode|商品编号|90"), QStringLiteral("GoodsName|商品名称|160"),
         QStringLiteral("Model|规格|70"), QStringLiteral("BaseUnit|单位|50"), QStringLiteral("Quantity|数量|80")}));
    connect(m_ui->spbtSelectAll, &QPushButton::clicked, this, [this] { planning::TickAll(*dtsAutoPlan, true); });
    connect(m_ui->spbtClear, &QPushButton::clicked, this, [this] { planning::TickAll(*dtsAutoPlan, false); });
    connect(suiBtNext, &QPushButton::clicked, this, [this] { suiBtNextClick(); });
    // Going back or forward with these buttons only changes the page; the stored run stays as it
    // is until suiBtNextClick computes a new one.
    connect(m_ui->suibtPre, &QPushButton::clicked, this, [this] { PageCntrol1->setCurrentIndex(0); });
    connect(m_ui->suiBtMrpNext, &QPushButton::clicked, this, [this] { PageCntrol1->setCurrentIndex(2); });
    connect(m_ui->suiButton3, &QPushButton::clicked, this, [this] { PageCntrol1->setCurrentIndex(1); });
    for (QPushButton *b : {m_ui->suiBtCancel, m_ui->suibtMrpCancel, m_ui->suiButton2})
        connect(b, &QPushButton::clicked, this, [this] { Close(); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(suiButton4, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiButton4Click);
}

TfrmSCSOmrpBala::~TfrmSCSOmrpBala() = default;

void TfrmSCSOmrpBala::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsAutoPlan->close();
    // The range runs from a very early date to about ten years ahead, so in practice the dates
    // leave no order line out. The list is read afresh each time the dialog is shown.
    dtsAutoPlan->open(QStringLiteral("select * from P_AutoCreatePlan('1899-01-01', getdate() + interval '3650 days', '', '')"));
    planning::ShowDays(*dtsAutoPlan);
    PageCntrol1->setCurrentIndex(0);
}

// Computes a new run for the ticked lines and shows its suggestions. Everything is written in one
// transaction, so a database error leaves the earlier rows in place, returns to the first page and
// gives false.
bool TfrmSCSOmrpBala::suiBtNextClick()
{
    // the chosen lines' goods, each once; the lines not chosen
    QStringList goods, chosen, leftOrders, leftSerials;
    const std::vector<int> ticked = planning::Ticked(*dtsAutoPlan);
    const int cOrder = dtsAutoPlan->fieldIndex(QStringLiteral("OrderNo")),
              cSerial = dtsAutoPlan->fieldIndex(QStringLiteral("SerialNo")),
              cGoods = dtsAutoPlan->fieldIndex(QStringLiteral("GoodsNo"));
    for (int r = 0; r < dtsAutoPlan->recordCount(); ++r) {
        const QString order = dtsAutoPlan->valueAt(r, cOrder).toString(), serial = dtsAutoPlan->valueAt(r, cSerial).toString();
        if (std::find(ticked.begin(), ticked.end(), r) != ticked.end()) {
            const QString g = dtsAutoPlan->valueAt(r, cGoods).toString();
            if (!goods.contains(g))
                goods << g;
            // Order and serial number are joined by a line break, and suiButton1Click splits them
            // at the same character.
            chosen << order + QLatin1Char('\n') + serial;
        } else {
            // The two lists grow together, because unnest later pairs the order numbers and
            // serials by position.
            leftOrders << order;
            leftSerials << serial;
        }
    }
    // Goods are handled in sorted order, so the stored rows do not depend on the order of the
    // lines in the grid.
    goods.sort();
    const bool safety = suiChkIsSave->isChecked();
    qdb::Connection &conn = fw::sharedConn();
    qint64 run = 0;
    try {
        qdb::inTransaction(conn, [&] {
            lockConsolidation(conn);
            conn.execute(QStringLiteral("select P_MrpExclusions()"));
            // The table holds the lines not chosen. It is emptied first, so that a line left out
            // of an earlier run is not still listed when it is chosen now.
            conn.execute(QStringLiteral("delete from SCMrpOrder_Temp"));
            if (!leftOrders.isEmpty())
                conn.execute(QStringLiteral("insert into SCMrpOrder_Temp (OrderNo, SerialNo) select o, s::integer from unnest(") +
                                 kArray + QStringLiteral(", ") + kTexts + QStringLiteral(") u(o, s)"),
                             {leftOrders.join(QLatin1Char('\n')), leftSerials.join(QLatin1Char('\n'))});
            // A sequence value is not given back on rollback, so a failed run leaves a gap in the
            // numbers but its number is not used again.
            run = conn.scalar(QStringLiteral("select nextval('SCMrpRun_seq')")).toLongLong();
            // One server time, cut to whole seconds, serves all goods of the run, so their rows
            // start from the same moment whatever the client's clock says.
            const QDateTime now = conn.scalar(QStringLiteral("select date_trunc('second', getdate())")).toDateTime();
            // the goods' stock, safety stock and events, read once
            std::map<QString, Decimal> stock, safe;
            std::map<QString, std::vector<planning::Event>> events;
            const QString list = goods.join(QLatin1Char('\n'));
            const qdb::Result s = conn.query(QStringLiteral("select GoodsNo, Quantity from P_MrpStock(") + kArray + QLatin1Char(')'), {list});
            for (int i = 0; i < s.rowCount(); ++i)
                stock[s.value(i, 0).toString()] = number(s, i, 1);
            const qdb::Result m = conn.query(
                QStringLiteral("select GoodsNo, coalesce(MinStorage, 0) from JBGoods where GoodsNo = any(") + kArray + QLatin1Char(')'),
                {list});
            for (int i = 0; i < m.rowCount(); ++i)
                safe[m.value(i, 0).toString()] = number(m, i, 1);
            const qdb::Result e = conn.query(
                QStringLiteral("select GoodsNo, WorkDate, OrderName, OrderNo, InOutFlag, Quantity from P_MrpEvents(") + kArray +
                    QStringLiteral(")"),
                {list});
            for (int i = 0; i < e.rowCount(); ++i)
                events[e.value(i, 0).toString()].push_back({e.value(i, 1).toDateTime(), e.value(i, 2).toString(),
                                                            e.value(i, 3).toString(), e.value(i, 4).toInt(), number(e, i, 5),
                                                            QString()});
            // each goods' rows replace its latest run's
            QStringList g, d, n, o, f, q;
            for (const QString &key : goods) {
                // Goods for which a query returned no row get a default quantity or an empty event
                // list through the map's operator[]. With the box unticked, the default Decimal is
                // passed instead of the goods' minimum storage.
                const std::vector<planning::Event> rows =
                    planning::Walk(now, stock[key], safety ? safe[key] : Decimal(), events[key]);
                for (const planning::Event &r : rows) {
                    g << key;
                    d << r.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    n << r.name;
                    o << r.no;
                    f << QString::number(r.inOut);
                    q << r.quantity.toPlainString();
                }
            }
            // Removes the unconfirmed rows of these goods from whatever run made them, which is
            // how an earlier run that is still open becomes stale. Confirmed rows stay until the
            // next confirmation.
            conn.execute(QStringLiteral("delete from SCMrpPlanBala where IsZhengHe = 0 and GoodsNo = any(") + kArray + QLatin1Char(')'),
                         {list});
            // Six parallel lists become rows, matched by position. The ordinality column keeps
            // them in the order they were computed, which the later reads sorted by ID rely on.
            // The safety flag and the run number are the same for all rows.
            if (!g.isEmpty())
                conn.execute(QStringLiteral("insert into SCMrpPlanBala (GoodsNo, WorkDate, OrderName, OrderNo, IsZhengHe, InOutFlag, "
                                            "Quantity, IsSafe, RunID) select g, d::timestamp, n, o, 0, f::smallint, q::numeric, ?, ? "
                                            "from unnest(") +
                                 QStringList(6, kTexts).join(QStringLiteral(", ")) +
                                 QStringLiteral(") with ordinality u(g, d, n, o, f, q, i) order by i"),
                             {safety ? 1 : 0, run, g.join(QLatin1Char('\n')), d.join(QLatin1Char('\n')),
                              n.join(QLatin1Char('\n')), o.join(QLatin1Char('\n')), f.join(QLatin1Char('\n')),
                              q.join(QLatin1Char('\n'))});
        });
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("销售订单整合出错！原因：") + e.message(), MsgIcon::Error});
        PageCntrol1->setCurrentIndex(0);
        return false;
    }
    // Set only after the commit, so after a failed run these members still describe the last run
    // that was stored.
    m_run = run;
    m_goods = goods;
    m_lines = chosen;
    dtsSCSuggest->close();
    // The run also stores rows with other names; only those named as suggested production are
    // listed here, for this run alone.
    dtsSCSuggest->open(QStringLiteral("select a.*, b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model from SCMrpPlanBala a "
                                      "left join JBGoods b on a.GoodsNo = b.GoodsNo where a.OrderName = '建议生产' "
                                      "and a.IsZhengHe = 0 and a.RunID = ? order by a.ID"),
                       {run});
    planning::ShowDays(*dtsSCSuggest);
    PageCntrol1->setCurrentIndex(1);
    return true;
}

// Confirms the stored run in one transaction: checks, plans, sales line flags and row flags take
// effect together or not at all. The result is false if it was refused or failed.
bool TfrmSCSOmrpBala::suiButton1Click()
{
    qdb::Connection &conn = fw::sharedConn();
    const QString list = m_goods.join(QLatin1Char('\n'));
    try {
        qdb::inTransaction(conn, [&] {
            // The lock comes before the checks, so no other run can replace rows between them and
            // the writes. Say run 12 covered three goods and run 13 then redid one. The first
            // count finds rows of run 13, a null RunID counting as foreign too; the second finds
            // only two goods left under run 12. Either one refuses, and the second also catches
            // goods whose rows are gone altogether.
            lockConsolidation(conn);
            // every goods still holds this run's rows and no other's
            if (conn.scalar(QStringLiteral("select count(*) from SCMrpPlanBala where IsZhengHe = 0 and GoodsNo = any(") + kArray +
                                QStringLiteral(") and RunID is distinct from ?"),
                            {list, m_run})
                        .toInt() > 0 ||
                conn.scalar(QStringLiteral("select count(distinct GoodsNo) from SCMrpPlanBala where IsZhengHe = 0 and RunID = ?"),
                            {m_run})
                        .toInt() != m_goods.size())
                throw qdb::DbError(kStale);
            // the suggestions become plans
            const qdb::Result s = conn.query(QStringLiteral("select GoodsNo, Quantity, WorkDate from SCMrpPlanBala where "
                                                            "IsZhengHe = 0 and RunID = ? and OrderName = '建议生产' order by ID"),
                                             {m_run});
            // Each suggestion becomes a plan with its own number, not audited and with nothing
            // drawn. Its required date becomes the finish date. Production orders can take it only
            // after its audit.
            for (int i = 0; i < s.rowCount(); ++i)
                conn.execute(QStringLiteral("insert into SCMPlan (OrderNo, OrderDate, Operator, GoodsNo, Quantity, FinishDate, Memo, "
                                            "CheckFlag, ManuQuantity, StopFlag) values (?, date_trunc('second', getdate()), ?, ?, "
                                            "?, ?, ?, 0, 0, 0)"),
                             {planning::DrawNumber(conn, QStringLiteral("SCMPlan")), ProAndFunc::UserName, s.value(i, 0),
                              s.value(i, 1), s.value(i, 2), QStringLiteral("由销售订单需求整合生成")});
            // the chosen lines, each once: one planned meanwhile refuses
            QStringList orders, serials;
            for (const QString &l : m_lines) {
                orders << l.section(QLatin1Char('\n'), 0, 0);
                serials << l.section(QLatin1Char('\n'), 1, 1);
            }
            // Only lines not yet planned are updated, so the number of updated rows shows whether
            // all were still free. If five were chosen and one was planned meanwhile, four are
            // updated and the exception rolls back the plans inserted above as well.
            if (!m_lines.isEmpty() &&
                conn.execute(QStringLiteral("update XSOrderDetail d set PlanFlag = 1 from unnest(") + kArray + QStringLiteral(", ") +
                                 kTexts + QStringLiteral(") u(o, s) where d.OrderNo = u.o and d.SerialNo = u.s::integer "
                                                         "and coalesce(d.PlanFlag, 0) = 0"),
                             {orders.join(QLatin1Char('\n')), serials.join(QLatin1Char('\n'))}) != m_lines.size())
                throw qdb::DbError(kStale);
            // The goods' older confirmed rows must go before this run's rows are flagged; in the
            // other order the delete would remove the rows just confirmed.
            conn.execute(QStringLiteral("delete from SCMrpPlanBala where IsZhengHe = 1 and GoodsNo = any(") + kArray + QLatin1Char(')'),
                         {list});
            conn.execute(QStringLiteral("update SCMrpPlanBala set IsZhengHe = 1 where IsZhengHe = 0 and RunID = ?"), {m_run});
        });
    } catch (const qdb::DbError &e) {
        // The stale message arrives here too, thrown as a DbError to roll the transaction back.
        // The dialog stays open on the confirmation page, and the run's members are unchanged.
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("整合失败！原因：") + e.message(), MsgIcon::Error});
        PageCntrol1->setCurrentIndex(2);
        return false;
    }
    ShowInfo(QStringLiteral("整合成功！"));
    Close();
    return true;
}

// Opens the requery dialog for the goods of the current suggestion, and does nothing when there is
// none.
void TfrmSCSOmrpBala::suiButton4Click()
{
    if (!dtsSCSuggest->active() || dtsSCSuggest->isEmpty())
        return;
    TfrmQrySCRequery projection(this);
    // The fields are set before ShowModal so that the dialog opens with them. The 0 is the value
    // that unconfirmed rows carry in IsZhengHe, as the rows of this run still do.
    projection.intIsZhenghe = 0;
    projection.suiEdtGoodsCode->setText(dtsSCSuggest->fieldByName(QStringLiteral("GoodsCode")).asString());
    projection.blnClick = true;
    projection.ShowModal();
}

QUENDO_REGISTER_FORM(TfrmSCSOmrpBala);
