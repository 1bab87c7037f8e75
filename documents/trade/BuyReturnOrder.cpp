/*
 * Defines the purchase return order and its form on the same trade rules as the purchase order.
 * What sets it apart in the definition is the returnOrder mark and the sources, which the purchase
 * order does not have; the form adds a button that starts the shared handling of a source order.
 */
#include "documents/trade/BuyReturnOrder.h"
#include "ui_TfrmBuyReturnOrder.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

#include <QPushButton>

using namespace doc;

// It keeps the purchase side although the goods go back, so the direction comes from returnOrder
// and not from side.
const DocDef kBuyReturnOrder{
    .name = QStringLiteral("frmBuyReturnOrder"),
    .caption = QStringLiteral("进货退回单"),
    .master = {QStringLiteral("JHReOrder"), QStringLiteral("SQLJHReOrder")},
    .lines = {QStringLiteral("JHReOrderDetail"), QStringLiteral("SQLJHReORderDetail")},
    .footer = trade::GoodsFooter(trade::purchaseSide()),
    .totals = trade::OrderTotals(trade::purchaseSide()),
    .rules = trade::OrderRules(trade::purchaseSide(), {QStringLiteral("供应商不能为空！"),
                                                        QStringLiteral("清货或或货款结清时请选择仓库！"),
                                                        QStringLiteral("单据明细不能为空！"),
                                                        QStringLiteral("预付时,请选输入预付金额！ "),
                                                        QStringLiteral("货款结清或预付时,请选择结算帐户！ ")}),
    .redCopy = trade::OrderRedCopy(trade::purchaseSide()),
    .sources = trade::ReturnOrderSources(trade::purchaseSide()),
    .finder = QStringLiteral("frmSelectReBOrder"),
    .finderWhere = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
    .side = Side::Purchase,
    .returnOrder = true,
};

TfrmBuyReturnOrder::TfrmBuyReturnOrder(QWidget *parent) : TfrmTradeOrder(kBuyReturnOrder, trade::purchaseSide(), parent)
{
    Label11->setText(QStringLiteral("进 货 退 回 单"));
    auto *ui = setUpHeader<Ui::TfrmBuyReturnOrder>();
    // The button belongs to the header that setUpHeader returns, so it can only be connected after
    // that call. The click goes straight to the base form's btClick.
    connect(ui->bt, &QPushButton::clicked, this, &TfrmTradeOrder::btClick);
}

QUENDO_REGISTER_FORM(TfrmBuyReturnOrder);
