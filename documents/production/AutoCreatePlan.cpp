/*
 * Lists sales-order lines through a database function and turns the ticked ones into master plans.
 * Showing the form sets the delivery period and runs the query at once. The conversion walks the
 * ticked rows with one transaction each, so a row that fails is noted and the rest still go
 * through. At the end it reports the failures and runs the query again.
 */
#include "documents/production/AutoCreatePlan.h"
#include "ui_TfrmAutoCreatePlan.h"

#include "documents/production/PlanningForms.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QLineEdit>
#include <QPushButton>

TfrmAutoCreatePlan::TfrmAutoCreatePlan(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmAutoCreatePlan"), owner), m_ui(std::make_unique<Ui::TfrmAutoCreatePlan>())
{
    m_ui->setupUi(this);
    dbgAutoPlan = m_ui->dbgAutoPlan;
    bgtBeginDate = m_ui->bgtBeginDate;
    dbtEndDate = m_ui->dbtEndDate;
    suiEdtOrder = m_ui->suiEdtOrder;
    suiEdtGoodsCode = m_ui->suiEdtGoodsCode;
    suiButton1 = m_ui->suiButton1;
    suiButton2 = m_ui->suiButton2;
    suiButton3 = m_ui->suiButton3;
    dtsAutoPlan = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsAutoPlan->setObjectName(QStringLiteral("dtsAutoPlan"));
    dbgAutoPlan->setDataSet(dtsAutoPlan);
    // SerialNo and GoodsNo have no column here, but P_AutoCreatePlan must return them all the
    // same: suiButton2Click reads both from the dataset.
    dbgAutoPlan->setColumns(planning::Columns(
        {QStringLiteral("btSelect|选择|40"), QStringLiteral("OrderDate|开单日期|90"), QStringLiteral("DeliveryDate|送货日期|90"),
         QStringLiteral("OrderNo|单据编号|120"), QStringLiteral("GoodsCode|商品编号|90"), QStringLiteral("GoodsName|商品名称|140"),
         QStringLiteral("Model|规格|70"), QStringLiteral("BaseUnit|单位|45"), QStringLiteral("Quantity|订货量|70"),
         QStringLiteral("PQuantity|计划生产数|80|e"), QStringLiteral("FinishDate|完工日期|90|e")}));
    connect(suiButton1, &QPushButton::clicked, this, &TfrmAutoCreatePlan::suiButton1Click);
    // The click drops the returned list; the operator has already seen its lines in the message.
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
    connect(suiButton3, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmAutoCreatePlan::~TfrmAutoCreatePlan() = default;

void TfrmAutoCreatePlan::FormShow()
{
    TfrmRootDialog::FormShow();
    // The day comes from the database, so a wrong workstation clock does not shift the period.
    // From 1 January of a 365-day year it runs to 27 December. Both dates must be set before
    // suiButton1Click, which refuses an empty one.
    const QDate today = fw::sharedConn().scalar(QStringLiteral("select current_date")).toDate();
    bgtBeginDate->setValue(today);
    dbtEndDate->setValue(today.addDays(360));
    suiButton1Click();
}

void TfrmAutoCreatePlan::suiButton1Click()
{
    if (bgtBeginDate->isEmpty() || dbtEndDate->isEmpty()) {
        ShowInfo(QStringLiteral("请选择送货日期！"));
        return;
    }
    dtsAutoPlan->close();
    dtsAutoPlan->open(QStringLiteral("select * from P_AutoCreatePlan(?::timestamp, ?::timestamp, ?, ?)"),
                      {bgtBeginDate->value(), dbtEndDate->value(), suiEdtOrder->text().trimmed(),
                       suiEdtGoodsCode->text().trimmed()});
    planning::ShowDays(*dtsAutoPlan);
}

QStringList TfrmAutoCreatePlan::suiButton2Click()
{
    QStringList failed;
    // The empty list returned here looks the same as a run without failures, but no message is
    // shown.
    if (!dtsAutoPlan->active() || dtsAutoPlan->isEmpty())
        return failed;
    qdb::Connection &conn = fw::sharedConn();
    for (const int r : planning::Ticked(*dtsAutoPlan)) {
        // Reads by row number instead of through the current record, so the loop does not depend
        // on where the grid's cursor stands.
        const auto v = [&](const char *n) { return dtsAutoPlan->valueAt(r, dtsAutoPlan->fieldIndex(QLatin1String(n))); };
        const QString order = v("OrderNo").toString();
        try {
            // The update claims the line and must come first. A line already flagged matches no
            // row, so the count is 0 and the throw leaves the transaction before a number is
            // drawn. Flag, number and plan belong to one transaction, so a failed insert does not
            // leave the line marked as planned.
            qdb::inTransaction(conn, [&] {
                // the line is planned once, whichever workstation comes first
                if (conn.execute(QStringLiteral("update XSOrderDetail set PlanFlag = 1 where OrderNo = ? and SerialNo = ? "
                                                "and coalesce(PlanFlag, 0) = 0"),
                                 {order, v("SerialNo")}) != 1)
                    throw qdb::DbError(QStringLiteral("该销售订单行已转主生产计划单！"));
                const QString no = planning::DrawNumber(conn, QStringLiteral("SCMPlan"));
                // SOQuantity keeps what was ordered and Quantity what is to be produced: 100
                // ordered and 120 entered store 100 and 120. The three zeros are CheckFlag,
                // ManuQuantity and StopFlag, so the plan starts unaudited, with nothing made and
                // not stopped.
                conn.execute(QStringLiteral("insert into SCMPlan (OrderNo, OrderDate, SaleORder, SOQuantity, Operator, GoodsNo, "
                                            "Quantity, FinishDate, Memo, CheckFlag, ManuQuantity, StopFlag) values "
                                            "(?, date_trunc('second', getdate()), ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                             {no, order, v("Quantity"), ProAndFunc::UserName, v("GoodsNo"), v("PQuantity"),
                              v("FinishDate"), QStringLiteral("由销售订单转主生产计划单生成")});
            });
        } catch (const qdb::DbError &e) {
            // Caught inside the loop, so the remaining ticked rows are still tried.
            failed << QStringLiteral("《") + order + QStringLiteral("》第") + v("SerialNo").toString() +
                          QStringLiteral("行：") + e.message();
        }
    }
    ShowInfo(failed.isEmpty() ? QStringLiteral("转主计划单完毕！")
                              : QStringLiteral("转主计划单完毕！以下销售订单行未转：\n") + failed.join(QLatin1Char('\n')));
    suiButton1Click();
    return failed;
}

QUENDO_REGISTER_FORM(TfrmAutoCreatePlan);
