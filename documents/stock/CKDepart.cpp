/*
 * Splits the combination goods of the header into the components on the lines. The audit fixes the
 * costs, issues the header goods and then receives the lines; the un-audit turns both moves round
 * without a cost step. The form only supplies its texts to TfrmCombineBill.
 */
#include "documents/stock/CKDepart.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;

namespace {
// Has to stay above kCKDepart: objects at namespace scope are initialised in their order within
// the source, and the definition copies this text.
const QString kShort = HeaderGoodsShortText();
} // namespace

// kShort goes with the header goods only where they are posted Out; the un-audit posts them In and
// passes no shortfall text.
const DocDef kCKDepart{
    .name = QStringLiteral("frmCKDepart"),
    .caption = QStringLiteral("拆卸单"),
    .master = {QStringLiteral("CKDepart"), QStringLiteral("SQLCKDepart")},
    .lines = {QStringLiteral("CKDepartDetail"), QStringLiteral("SQLCKDepartDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = CombineRules(QStringLiteral("拆卸仓库不能为空！ "), QStringLiteral("拆卸商品不能为空！ "),
                          QStringLiteral("拆卸数量不能为空！ "), QStringLiteral("拆卸数量不能小于0！ ")),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("Quantity"), QStringLiteral("CKAmount")}),
    // the goods dismantled and the components, each at its current cost
    .postings = {{Action::Audit, {}, CurrentCost{posting::HeaderCost::Goods}},
                 {Action::Audit, {}, HeaderGoods{InOut::Out, false, kShort}},
                 {Action::Audit, {}, LinesStock{InOut::In, false}},
                 {Action::UnAudit, {}, HeaderGoods{InOut::In, false}},
                 {Action::UnAudit, {}, LinesStock{InOut::Out, false}},
                 {Action::Red, {}, HeaderGoods{InOut::Out, false, kShort}},
                 {Action::Red, {}, LinesStock{InOut::In, false}}},
    .finder = QStringLiteral("frmSelectCKDepart"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKDepart::TfrmCKDepart(QWidget *parent)
    : TfrmCombineBill(kCKDepart,
                      {QStringLiteral("拆 卸 单"), QStringLiteral("拆卸仓库"), QStringLiteral("拆卸数量"),
                       QStringLiteral("请先选择拆卸仓库！")},
                      parent)
{
}

QUENDO_REGISTER_FORM(TfrmCKDepart);
