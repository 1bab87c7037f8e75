/*
 * Describes the sales order as data and gives it a window. Totals, rules and red copy come from
 * the order builders shared with the return order, called with the sales side. The constructor
 * sets the heading and builds the header widgets.
 */
#include "documents/trade/SaleOrder.h"
#include "ui_TfrmSaleOrder.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// No newBill defaults are given here. The finder's condition reads a null StopFlag as 0, so an
// order is left out only when the flag holds another value; the "a." ties it to the alias used in
// the finder's query.
const DocDef kSaleOrder{
    .name = QStringLiteral("frmSaleOrder"),
    .caption = QStringLiteral("销售订单"),
    .master = {QStringLiteral("XSOrder"), QStringLiteral("SQLXSOrder")},
    .lines = {QStringLiteral("XSOrderDetail"), QStringLiteral("SQLXSOderDetail")},
    .footer = trade::GoodsFooter(trade::salesSide()),
    .totals = trade::OrderTotals(trade::salesSide()),
    .rules = trade::OrderRules(trade::salesSide(), {QStringLiteral("客户不能为空！"),
                                                     QStringLiteral("清货或或货款结清时请选择仓库！"),
                                                     QStringLiteral("单据明细不能为空！"),
                                                     QStringLiteral("预付时,请选输入预收额！"),
                                                     QStringLiteral("货款结清或预收时,请选择结算帐户！ ")}),
    .redCopy = trade::OrderRedCopy(trade::salesSide()),
    .finder = QStringLiteral("frmSelectSOrder"),
    .finderWhere = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
    .side = Side::Sale,
    .levelDiscount = true,
};

TfrmSaleOrder::TfrmSaleOrder(QWidget *parent) : TfrmTradeOrder(kSaleOrder, trade::salesSide(), parent)
{
    Label11->setText(QStringLiteral("销   售  订 单  "));
    setUpHeader<Ui::TfrmSaleOrder>();
}

QUENDO_REGISTER_FORM(TfrmSaleOrder);
