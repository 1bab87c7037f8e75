/*
 * Moves goods from one store to another with two postings for each action, one per store. The
 * audit takes the lines out of the sending store and then puts them into the receiving one; the
 * un-audit gives them back, taking the stores in the same order. The red copy goes through redLeg
 * instead, which finds its store by a header column and rewords a shortfall. The form adds only
 * its header.
 */
#include "documents/stock/CKMove.h"
#include "ui_TfrmCKMove.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;

namespace {

// One leg of the red copy: its (negative) lines posted into the store of the
// header column at the cost they carry, a shortfall refused in the transfer's
// words.
Step redLeg(const char *storeColumn, InOut way)
{
    // The lambda keeps the bare pointer storeColumn and runs after this function has returned, so
    // it has to be a string literal or other text that lives as long as the program.
    return Own{[storeColumn, way](ActionContext &ctx) {
        try {
            ctx.post.PostLinesStock(ctx.lines(), ctx.header().fieldByName(QLatin1String(storeColumn)).asString(), way,
                                    posting::LineCost::Carried);
        } catch (const posting::NegativeStock &e) {
            // A new exception of the same type replaces the caught one: handlers of NegativeStock
            // still match and find the goods, stock and store, and only the text differs.
            throw posting::NegativeStock(QStringLiteral("商品\"") + e.goodsName() +
                                             QStringLiteral("\" 的出库数量可能使库存变为负数！，该商品当前库存为") +
                                             e.stock().toPlainString() +
                                             QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。"),
                                         e.goodsName(), e.stock(), e.storeNo());
        }
    }};
}

} // namespace

// A transfer of 5 has a red copy of -5: in by -5 takes 5 from the receiving store, and out by -5
// gives 5 back to the sending one. The receiving leg stands first, so a shortfall there shows
// before the other store is touched.
const DocDef kCKMove{
    .name = QStringLiteral("frmCKMove"),
    .caption = QStringLiteral("仓库调拨单"),
    .master = {QStringLiteral("CKMove"), QStringLiteral("SQLCKMove")},
    .lines = {QStringLiteral("CKMoveDetail"), QStringLiteral("SQLCKMoveDetail")},
    .footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = stock::Rules({stock::Required(QStringLiteral("OutStoreNo"), QStringLiteral("调出仓库不能为空！ "),
                                           QStringLiteral("suidbOutStoreName")),
                           stock::Required(QStringLiteral("InStoreNo"), QStringLiteral("调入仓库不能为空！ "),
                                           QStringLiteral("suidbInStoreName")),
                           {QStringLiteral("InStoreNo=OutStoreNo"), QStringLiteral("调入仓库与调出仓库不能相同！ "),
                            QStringLiteral("suidbInStoreName")}}),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("Amount"), QStringLiteral("CKAmount")}, {QStringLiteral("Amount")}),
    .postings = {{Action::Audit, {}, BillStock{InOut::Out, false, JX::MoveOut, Marks::Audit}},
                 {Action::Audit, {}, BillStock{InOut::In, false, JX::MoveIn, Marks::Audit}},
                 {Action::UnAudit, {}, BillStock{InOut::In, false, JX::MoveOut, Marks::UnAudit}},
                 {Action::UnAudit, {}, BillStock{InOut::Out, false, JX::MoveIn, Marks::UnAudit}},
                 {Action::Red, {}, redLeg("InStoreNo", InOut::In)},
                 {Action::Red, {}, redLeg("OutStoreNo", InOut::Out)}},
    .finder = QStringLiteral("frmSelectCKMove"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .transferPrice = true,
};

TfrmCKMove::TfrmCKMove(QWidget *parent) : TfrmStockBill(kCKMove, QStringLiteral("仓  库 调 拨 单"), parent)
{
    setUpHeader<Ui::TfrmCKMove>();
}

QUENDO_REGISTER_FORM(TfrmCKMove);
