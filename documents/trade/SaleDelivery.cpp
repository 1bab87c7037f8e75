/*
 * Describes the sales delivery as data and opens it in the goods bill window. Footer, rules,
 * postings, sources and red copy all come from shared builders called with the sales side, so the
 * same description of the side drives entry, audit and reversal. The constructor builds the header
 * and passes its type box on to the base.
 */
#include "documents/trade/SaleDelivery.h"
#include "ui_TfrmCKXSOrder.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// A new bill starts with InOutTypeNo 1, a delivery, and CollateType 0, not settled at once; both
// are also what the window's own controls are set to on a new bill.
const DocDef kSaleDelivery{
    .name = QStringLiteral("frmCKXSOrder"),
    .caption = QStringLiteral("销售出库单"),
    .master = {QStringLiteral("CKXSCheck"), QStringLiteral("SQLCKXSCheck")},
    .lines = {QStringLiteral("CKXSCheckDetail"), QStringLiteral("SQLCKXSCheckeDetail")},
    .newBill = {{QStringLiteral("InOutTypeNo"), 1}, {QStringLiteral("CollateType"), 0}},
    .footer = trade::GoodsFooter(trade::salesSide()),
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = trade::BillRules(trade::salesSide(), {QStringLiteral("客户不能为空！ "), QStringLiteral("仓库不能为空！"),
                                                    QStringLiteral("单据明细不能为空！ "),
                                                    QStringLiteral("结款时,请选择结算帐户！ ")}),
    .redCopy = trade::BillRedCopy(trade::salesSide()),
    .postings = trade::BillPostings(trade::salesSide()),
    .sources = trade::BillSources(trade::salesSide()),
    .finder = QStringLiteral("frmSelectCKXSOrder"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .side = Side::Sale,
    .levelDiscount = true,
};

TfrmCKXSOrder::TfrmCKXSOrder(QWidget *parent) : TfrmTradeBill(kSaleDelivery, trade::salesSide(), parent)
{
    Label11->setText(QStringLiteral("销 售 出 库 单"));
    // The inner call runs first, so the widgets exist when setUpTypeBox looks for the order button
    // by name.
    setUpTypeBox(setUpHeader<Ui::TfrmCKXSOrder>()->suiCmbInStoreType);
}

QUENDO_REGISTER_FORM(TfrmCKXSOrder);
