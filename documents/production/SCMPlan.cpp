/*
 * Defines the plan bill as a header with required fields and no lines table, and a form that adds
 * one refusal to the checks of the base bill. The definition reaches the base class through the
 * constructor, and the last line registers the form with the shell.
 */
#include "documents/production/SCMPlan.h"
#include "ui_TfrmSCMPlan.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

const DocDef kSCMPlan{
    .name = QStringLiteral("frmSCMPlan"),
    .caption = QStringLiteral("主生产计划单"),
    .master = {QStringLiteral("SCMPlan"), QStringLiteral("SQLSCMPlan")},
    .rules = [] {
        std::vector<Rule> rules = NumberAndDateRules();
        rules.push_back(stock::Required(QStringLiteral("GoodsNo"), QStringLiteral("商品不能为空！ "),
                                        QStringLiteral("suidbGoodsName")));
        rules.push_back({QStringLiteral("FinishDate=Null"), QStringLiteral("计划完工日期不能为空！ "),
                         QStringLiteral("dtDBFinshDate")});
        rules.push_back(
            {QStringLiteral("Quantity=Null"), QStringLiteral("计划数量不能为空！ "), QStringLiteral("suidbQuantity")});
        return rules;
    }(),
    .red = false,
    .finder = QStringLiteral("frmSelectSCMPlan"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmSCMPlan::TfrmSCMPlan(QWidget *parent)
    : TfrmProductionBill(kSCMPlan, QStringLiteral("主 生 产 计 划 单"), {.headerGoods = true}, parent)
{
    setUpHeader<Ui::TfrmSCMPlan>();
}

void TfrmSCMPlan::CheckAction(ActionContext &ctx)
{
    // The base checks run first. A plan of 100 with 40 drawn by audited orders has ManuQuantity 40
    // and is refused; once those orders are un-audited it is back at 0 and passes.
    TfrmProductionBill::CheckAction(ctx);
    if (ctx.action == Action::UnAudit && !ctx.header().fieldByName(QStringLiteral("ManuQuantity")).asDecimal().isZero())
        ActionContext::refuse(QStringLiteral("该单已加工，不能反审核！"));
}

QUENDO_REGISTER_FORM(TfrmSCMPlan);
