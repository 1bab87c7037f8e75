/*
 * Builds the production order bill: its definition with rules and postings, and a form that fills
 * the lines from the goods' components. Lines come from choosing goods or from taking a master
 * plan, and both ways end in fillFromBom, which reads the header quantity. The plan number kept in
 * MPlanOrderNo is what the audit and un-audit postings use to move the plan's drawn quantity.
 * Completion is a flag outside the postings: btAAClick sets it on an audited order, and the
 * un-audit clears it.
 */
#include "documents/production/SCManuOrder.h"
#include "ui_TfrmSCManuOrder.h"

#include "documents/framework/DocHelpers.h"
#include "documents/framework/RootSelectOrder.h"
#include "documents/stock/StockRules.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QToolButton>

using namespace doc;
using qdb::Decimal;

namespace {

// Moves the plan's drawn quantity by this order's quantity, up for a positive sign and down
// otherwise. With 40 drawn, auditing an order of 60 makes it 100, and the un-audit brings it back
// to 40. An order without a plan number changes nothing, and a null ManuQuantity counts as 0.
void planDrawn(ActionContext &ctx, int sign)
{
    const QString plan = ctx.header().fieldByName(QStringLiteral("MPlanOrderNo")).asString().trimmed();
    const Decimal q = ctx.header().fieldByName(QStringLiteral("Quantity")).asDecimal();
    if (!plan.isEmpty())
        ctx.conn.execute(QStringLiteral("update SCMPlan set ManuQuantity = coalesce(ManuQuantity, 0) + ? where OrderNo = ?"),
                         {QVariant::fromValue(sign > 0 ? q : -q), plan});
}

} // namespace

const DocDef kSCManuOrder{
    .name = QStringLiteral("frmSCManuOrder"),
    .caption = QStringLiteral("加工单"),
    .master = {QStringLiteral("SCManuOrder"), QStringLiteral("SQLSCManuOrder")},
    .lines = {QStringLiteral("SCManuOrderDetail"), QStringLiteral("SQLSCManuOrderDetail")},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")},
    .rules = [] {
        std::vector<Rule> rules = NumberAndDateRules();
        for (Rule r : {stock::Required(QStringLiteral("DepartmentNo"), QStringLiteral("组部门车间不能为空！ "),
                                       QStringLiteral("suidbDepartment")),
                       stock::Required(QStringLiteral("GoodsNo"), QStringLiteral("商品不能为空！ "),
                                       QStringLiteral("suidbGoodsName")),
                       Rule{QStringLiteral("Quantity=Null"), QStringLiteral("生产数量不能为空！ "),
                            QStringLiteral("suidbQuantity")},
                       Rule{QStringLiteral("BeginDate=Null"), QStringLiteral("开工日期不能为空！"),
                            QStringLiteral("dbBeginDate")},
                       Rule{QStringLiteral("EndDate=Null"), QStringLiteral("完工日期不能为空！"), QStringLiteral("dbEndDate")}})
            rules.push_back(r);
        return rules;
    }(),
    .red = false,
    .postings = {{Action::Audit, {}, step::Own{[](ActionContext &ctx) { planDrawn(ctx, 1); }}},
                 {Action::UnAudit, {}, step::Own{[](ActionContext &ctx) {
                      planDrawn(ctx, -1);
                      // Only an audited order can be completed, so the flag must not outlive the
                      // audit; otherwise a re-audited order would already count as completed and
                      // could not be issued against.
                      ctx.conn.execute(QStringLiteral("update SCManuOrder set InAllFlag = 0 where OrderNo = ?"),
                                       {ctx.orderNo});
                  }}}},
    .finder = QStringLiteral("frmSelectSCManu"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmSCManuOrder::TfrmSCManuOrder(QWidget *parent)
    : TfrmProductionBill(kSCManuOrder, QStringLiteral("加 工 单"),
                         {.headerGoods = true, .scaled = true, .orderLink = QStringLiteral("MPlanOrderNo")}, parent)
{
    setUpHeader<Ui::TfrmSCManuOrder>();
    // btAA completes the order instead of importing lines
    disconnect(btAA, &QToolButton::clicked, this, nullptr);
    btAA->setText(QStringLiteral("完工"));
    btAA->setVisible(true);
    btBB->setText(QStringLiteral("主生产计划"));
    btBB->setVisible(true);
    // Must come after the disconnect above, which drops every clicked connection from btAA to this
    // form and would take this one with it.
    connect(btAA, &QToolButton::clicked, this, &TfrmSCManuOrder::btAAClick);
    connect(btBB, &QToolButton::clicked, this, &TfrmSCManuOrder::btBBClick);
}

void TfrmSCManuOrder::bAddExecute()
{
    TfrmProductionBill::bAddExecute();
    if (!dtsMain->active() || dtsMain->isEmpty())
        return;
    // The day comes from the new bill's own OrderDate, not from the clock. Without a valid date
    // both fields stay as they are, and the rules ask for them if they are empty.
    const QDate today = dtsMain->fieldByName(QStringLiteral("OrderDate")).asDateTime().date();
    if (!today.isValid())
        return;
    dtsMain->edit();
    for (const char *column : {"BeginDate", "EndDate"})
        doc::setIf(*dtsMain, QLatin1String(column), QDateTime(today, QTime()));
}

void TfrmSCManuOrder::GoodsChosen(const QString &goods)
{
    // not found: the lines stay
    if (!goods.isEmpty())
        fillFromBom(goods);
}

// Replaces the lines with the goods' components, each at its quantity per unit times the header
// quantity: 2 per unit and a header of 50 give a line of 100. The header quantity must therefore
// be in place before the call.
void TfrmSCManuOrder::fillFromBom(const QString &goods)
{
    const Decimal q = dtsMain->fieldByName(QStringLiteral("Quantity")).asDecimal();
    qdb::DataSet components(&DMFM.PADOConnetion1);
    components.open(QStringLiteral("Select a.CGoodsNo, a.Quantity * ? As Quantity, b.GoodsCode, b.GoodsName, b.BaseUnit, "
                                   "b.Model, b.BarCode From JBGoodsCombine a Left Join JBGoods b On a.CGoodsNo=b.GoodsNo "
                                   "Where a.GoodsNo=? Order By b.GoodsCode, a.CGoodsNo"),
                    {QVariant::fromValue(q), goods});
    FillLinesFrom(components, QStringLiteral("CGoodsNo"), true);
    // Records the header quantity the new lines were computed for; the old value would no longer
    // match them.
    dblMasterOldQty = q;
}

void TfrmSCManuOrder::btBBClick()
{
    if (!bSave->isEnabled()) {
        ShowInfo(QStringLiteral("单据不在编辑状态，不能选主生产计划单!"));
        return;
    }
    // Values still being typed are posted before the chosen plan overwrites the header fields.
    postPendingEdits();
    // Offers only plans that are audited, not stopped and not yet fully drawn.
    const QString plan = SelectOrderNo(
        QStringLiteral("frmSelectSCMPlan"),
        QStringLiteral(" Quantity>ISNull(ManuQuantity,0)And CheckFlag=1 And IsNull(a.StopFlag,0)=0"), this);
    if (plan.isEmpty())
        return;
    // Takes the open part of the plan: 100 planned with 40 drawn gives a quantity of 60. The
    // plan's finish date becomes the order's end date, and its number goes into MPlanOrderNo,
    // where planDrawn finds it at the audit. If the header is not taken, the lines are left alone.
    if (!TakeHeaderFrom(QStringLiteral("Select a.GoodsNo, b.GoodsName, b.GoodsCode, b.Model, b.BaseUnit, a.FinishDate, "
                                       "a.OrderNo, IsNull(a.Quantity,0)-IsNull(a.ManuQuantity,0) As Quantity From SCMPlan a "
                                       "Left Join JBGoods b On a.GoodsNo=b.GoodsNo Where a.OrderNo=?"),
                        plan, {{QStringLiteral("EndDate"), QStringLiteral("FinishDate")},
                               {QStringLiteral("MPlanOrderNo"), QStringLiteral("OrderNo")}}))
        return;
    // Runs after the header is taken, because the component quantities are multiplied by the
    // quantity just set there.
    fillFromBom(dtsMain->fieldByName(QStringLiteral("GoodsNo")).asString());
}

void TfrmSCManuOrder::btAAClick()
{
    if (!dtsMain->active() || dtsMain->isEmpty() || dtsMain->fieldByName(QStringLiteral("OrderNo")).asString().isEmpty())
        return;
    const QString no = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    // Both flags are read from the table and not from the loaded record, since another user may
    // have audited, un-audited or completed the order after it was opened here. An order no longer
    // found is answered like one not audited.
    const qdb::Result state = fw::sharedConn().query(
        QStringLiteral("select coalesce(CheckFlag,0), coalesce(InAllFlag,0) from SCManuOrder where OrderNo=?"), {no});
    if (state.rowCount() == 0 || state.value(0, 0).toInt() != 1) {
        ShowInfo(QStringLiteral("该单未审核，不能完工！"));
        return;
    }
    if (state.value(0, 1).toInt() == 1) {
        ShowInfo(QStringLiteral("该单已完工，不需再完工！"));
        return;
    }
    if (!AskYesNo(QStringLiteral("确实要做完工处理吗？")))
        return;
    SetCompleteFlag(1);
}

// Writes the flag without any check of its own, so a caller must first test the audit state as
// btAAClick does. The bill is then reloaded to show the new state.
void TfrmSCManuOrder::SetCompleteFlag(int flag)
{
    const QString no = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    fw::sharedConn().execute(QStringLiteral("update SCManuOrder set InAllFlag = ? where OrderNo = ?"), {flag, no});
    RefreshOrder();
}

void TfrmSCManuOrder::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    TfrmProductionBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    // Compares days without their times, so an order may start and end on the same day. It is
    // reached only when the base checks left no error, so their message is not replaced.
    if (Header.fieldByName(QStringLiteral("BeginDate")).asDateTime().date() >
        Header.fieldByName(QStringLiteral("EndDate")).asDateTime().date()) {
        ErrText = QStringLiteral("开工日期不能大于完工日期！");
        ShowError(ErrText);
        if (auto *e = findChild<QWidget *>(QStringLiteral("dbEndDate")))
            e->setFocus();
    }
}

void TfrmSCManuOrder::SaveOrder(int Flag, QString &ErrText)
{
    postPendingEdits();
    if (dtsMain->active() && !dtsMain->isEmpty()) {
        dtsMain->edit();
        // CKAmount is stored as 0 on each save, whatever the record held. This has to happen
        // before the base class saves the header.
        dtsMain->fieldByName(QStringLiteral("CKAmount")).setValue(0);
    }
    TfrmProductionBill::SaveOrder(Flag, ErrText);
}

void TfrmSCManuOrder::CheckAction(ActionContext &ctx)
{
    TfrmProductionBill::CheckAction(ctx);
    if (ctx.action != Action::UnAudit)
        return;
    // Either movement blocks the un-audit by itself: a received quantity in the header, or an
    // issued quantity on at least one line. Material issued and then fully returned leaves
    // TakeQuantity at 0 and blocks nothing.
    if (!ctx.header().fieldByName(QStringLiteral("InStoreQty")).asDecimal().isZero())
        ActionContext::refuse(QStringLiteral("该单入库，不能反审核！"));
    // what was issued stays with its order: its issues' un-audit takes it back
    if (ctx.conn
            .query(QStringLiteral("select 1 from SCManuOrderDetail where OrderNo = ? and coalesce(TakeQuantity, 0) <> 0"),
                   {ctx.orderNo})
            .rowCount() > 0)
        ActionContext::refuse(QStringLiteral("该单已领料，不能反审核！"));
}

QUENDO_REGISTER_FORM(TfrmSCManuOrder);
