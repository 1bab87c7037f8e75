/*
 * Defines the purchase order and its form. Nearly everything in the definition comes from the
 * shared trade rules for the purchase side, with this bill's own tables and messages filled in;
 * the form adds its title, its header and the masking of buy prices.
 */
#include "documents/trade/BuyOrder.h"
#include "ui_TfrmBuyOrder.h"

#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// The messages are handed over by position, so their order matters: supplier, store, lines,
// prepaid amount, account. The finder's condition lets through orders whose StopFlag is 0 or null.
const DocDef kBuyOrder{
    .name = QStringLiteral("frmBuyOrder"),
    .caption = QStringLiteral("进货订单"),
    .master = {QStringLiteral("JHOrder"), QStringLiteral("SQLJHOrder")},
    .lines = {QStringLiteral("JHOrderDetail"), QStringLiteral("SQLJHOrderDetail")},
    .footer = trade::GoodsFooter(trade::purchaseSide()),
    .totals = trade::OrderTotals(trade::purchaseSide()),
    .rules = trade::OrderRules(trade::purchaseSide(), {QStringLiteral("供应商不能为空！"),
                                                        QStringLiteral("清货或货款结清时请选择仓库！"),
                                                        QStringLiteral("单据明细不能为空！"),
                                                        QStringLiteral("预付时,请先输入预付金额！"),
                                                        QStringLiteral("货款结清或预付时,请选择结算帐户！ ")}),
    .redCopy = trade::OrderRedCopy(trade::purchaseSide()),
    .finder = QStringLiteral("frmSelectBOrder"),
    .finderWhere = QStringLiteral(" ISNull(a.StopFlag,0)=0 "),
    .side = Side::Purchase,
    .maxBuyPrice = true,
};

TfrmBuyOrder::TfrmBuyOrder(QWidget *parent) : TfrmTradeOrder(kBuyOrder, trade::purchaseSide(), parent)
{
    Label11->setText(QStringLiteral("进  货  订  单"));
    setUpHeader<Ui::TfrmBuyOrder>();
}

// The mask comes after the base call, so it works on lines the base has finished setting up.
void TfrmBuyOrder::dtsDetailAfterOpen()
{
    TfrmTradeOrder::dtsDetailAfterOpen();
    MaskBuyPriceLines(*dtsDetail);
}

QUENDO_REGISTER_FORM(TfrmBuyOrder);
