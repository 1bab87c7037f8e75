/*
 * Turns the component goods on the lines into the assembled goods of the header. The audit prices
 * the lines, then receives the header goods and issues the lines; the un-audit makes the two stock
 * moves in reverse and has no cost step of its own. The form adds only its texts to
 * TfrmCombineBill, which holds the behaviour.
 */
#include "documents/stock/CKCombine.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;

// The red rows keep the audit's directions because the red copy's quantities are negative: In with
// -2 takes two assembled goods out, Out with -6 puts six components back.
const DocDef kCKCombine{
    .name = QStringLiteral("frmCKCombine"),
    .caption = QStringLiteral("组装单"),
    .master = {QStringLiteral("CKCombine"), QStringLiteral("SQLCKCombine")},
    .lines = {QStringLiteral("CKCombineDetail"), QStringLiteral("SQLCKCombineDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = CombineRules(QStringLiteral("组装仓库不能为空！ "), QStringLiteral("组装商品不能为空！ "),
                          QStringLiteral("组装数量不能为空！ "), QStringLiteral("组装数量不能小于0！ ")),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("Quantity"), QStringLiteral("CKAmount")}),
    // the components at their current cost, the assembled goods at theirs;
    // the assembled goods first (its cost, then its stock), then the components
    .postings = {{Action::Audit, {}, CurrentCost{posting::HeaderCost::Lines}},
                 {Action::Audit, {}, HeaderGoods{InOut::In, true}},
                 {Action::Audit, {}, LinesStock{InOut::Out, false}},
                 {Action::UnAudit, {}, HeaderGoods{InOut::Out, true}},
                 {Action::UnAudit, {}, LinesStock{InOut::In, false}},
                 {Action::Red, {}, HeaderGoods{InOut::In, true}},
                 {Action::Red, {}, LinesStock{InOut::Out, false}}},
    .finder = QStringLiteral("frmSelectCKCombine"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKCombine::TfrmCKCombine(QWidget *parent)
    : TfrmCombineBill(kCKCombine,
                      {QStringLiteral("组  装  单"), QStringLiteral("组装仓库"), QStringLiteral("组装数量"),
                       QStringLiteral("请先选择组装仓库！")},
                      parent)
{
}

QUENDO_REGISTER_FORM(TfrmCKCombine);
