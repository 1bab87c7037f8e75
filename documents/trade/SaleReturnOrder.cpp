/*
 * Describes the sales return order as data and gives it a window. It shares the builders of the
 * sales order, adds the sources a return order can be filled from and is marked as a return order.
 * The constructor builds the header and ties its button to the base's filling from an order.
 */
#include "documents/trade/SaleReturnOrder.h"
#include "ui_TfrmSaleReturnOrder.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

#include <QPushButton>

using namespace doc;

// Unlike the sales order it sets returnOrder and leaves levelDiscount at its default. A null
// StopFlag counts as 0 in the finder's condition, so such orders are still listed.
const DocDef kSaleReturnOrder{
    .name = QStringLiteral("frmSaleReturnOrder"),
    .caption = QStringLiteral("销售退回单"),
    .master = {QStringLiteral("XSReOrder"), QStringLiteral("SQLXSReOrder")},
    .lines = {QStringLiteral("XSReOrderDetail"), QStringLiteral("SQLXSReOrderDetail")},
    .footer = trade::GoodsFooter(trade::salesSide()),
    .totals = trade::OrderTotals(trade::salesSide()),
    .rules = trade::OrderRules(trade::salesSide(), {QStringLiteral("客户不能为空！ "),
                                                     QStringLiteral("清货或或货款结清时请选择仓库！"),
                                                     QStringLiteral("单据明细不能为空！ "),
                                                     QStringLiteral("预收时,请选输入预付金额！ "),
                                                     QStringLiteral("货款结清或预收时,请选择结算帐户！ ")}),
    .redCopy = trade::OrderRedCopy(trade::salesSide()),
    .sources = trade::ReturnOrderSources(trade::salesSide()),
    .finder = QStringLiteral("frmSelectReSOrder"),
    .finderWhere = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
    .side = Side::Sale,
    .returnOrder = true,
};

TfrmSaleReturnOrder::TfrmSaleReturnOrder(QWidget *parent) : TfrmTradeOrder(kSaleReturnOrder, trade::salesSide(), parent)
{
    Label11->setText(QStringLiteral("销售退回单"));
    auto *ui = setUpHeader<Ui::TfrmSaleReturnOrder>();
    // Connected after setUpHeader, which creates the button; with this as the context object the
    // connection ends with the window.
    connect(ui->bt, &QPushButton::clicked, this, [this] { btClick(); });
}

QUENDO_REGISTER_FORM(TfrmSaleReturnOrder);
