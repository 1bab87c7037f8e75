/*
 * Defines the purchase receipt and its form. Unlike the purchase orders, this bill has postings in
 * its definition, taken with its checks, sources and red copy from the shared trade bill rules for
 * the purchase side. The form adds the title, the type box and the masking of buy prices.
 */
#include "documents/trade/CKJHOrder.h"
#include "ui_TfrmCKJHOrder.h"

#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// A new bill starts with InOutTypeNo 1, the value that the cost recalculation counts as a receipt;
// with another value, an audited bill's quantity and BuyAmount are subtracted there. Amount and
// CKAmount are totalled separately.
const DocDef kCKJHOrder{
    .name = QStringLiteral("frmCKJHOrder"),
    .caption = QStringLiteral("采购入库单"),
    .master = {QStringLiteral("CKJHCheck"), QStringLiteral("SQLCKJHCheck")},
    .lines = {QStringLiteral("CKJHCheckDetail"), QStringLiteral("SQLCKJHCheckeDetail")},
    .newBill = {{QStringLiteral("InOutTypeNo"), 1}, {QStringLiteral("CollateType"), 0}},
    .footer = trade::GoodsFooter(trade::purchaseSide()),
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = trade::BillRules(trade::purchaseSide(), {QStringLiteral("供应商不能为空！ "), QStringLiteral("仓库不能为空！"),
                                                       QStringLiteral("单据明细不能为空！ "),
                                                       QStringLiteral("结款时,请选择结算帐户！ ")}),
    .redCopy = trade::BillRedCopy(trade::purchaseSide()),
    .postings = trade::BillPostings(trade::purchaseSide()),
    .sources = trade::BillSources(trade::purchaseSide()),
    .finder = QStringLiteral("frmSelectCKJHOrder"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .side = Side::Purchase,
};

TfrmCKJHOrder::TfrmCKJHOrder(QWidget *parent) : TfrmTradeBill(kCKJHOrder, trade::purchaseSide(), parent)
{
    Label11->setText(QStringLiteral("采 购 入库单"));
    auto *ui = setUpHeader<Ui::TfrmCKJHOrder>();
    // The type box sits in the header's own layout, so it is handed to the base form once
    // setUpHeader has built it.
    setUpTypeBox(ui->suiCmbInStoreType);
}

void TfrmCKJHOrder::dtsDetailAfterOpen()
{
    TfrmTradeBill::dtsDetailAfterOpen();
    MaskBuyPriceLines(*dtsDetail);
}

QUENDO_REGISTER_FORM(TfrmCKJHOrder);
