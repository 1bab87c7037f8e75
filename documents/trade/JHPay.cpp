/*
 * Describes the supplier payment as data and gives it a window on the purchase side of the shared
 * payment form. The definition holds the queries, defaults and save messages; the constructor adds
 * the texts for choosing bills and then hands the payment type box and the automatic payment
 * button to the base.
 */
#include "documents/trade/JHPay.h"
#include "ui_TfrmJHPay.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// A new payment starts with PayType 1, and linesOptional lets it stand without lines, as a
// prepayment has none. The header's TAdjustAmount is the total of the lines' Adjust, so a red copy
// negates both and the two still agree.
const DocDef kJHPay{
    .name = QStringLiteral("frmJHPay"),
    .caption = QStringLiteral("进货付款单"),
    .master = {QStringLiteral("JHPay"), QStringLiteral("SQLJHPay")},
    .lines = {QStringLiteral("JHPayDetail"), QStringLiteral("SQLJHPayDetail")},
    .used = {QStringLiteral("PayOrderNo")},
    .newBill = {{QStringLiteral("PayType"), 1}},
    .footer = {QStringLiteral("PayOrderNo"), QStringLiteral("NeedPayAmount"), QStringLiteral("Amount"),
               QStringLiteral("RealPayAmount"), QStringLiteral("NowCollated"), QStringLiteral("Adjust")},
    .totals = {{QStringLiteral("TAdjustAmount"), QStringLiteral("Adjust")}},
    .rules = trade::PayRules(trade::purchaseSide(), {QStringLiteral("供应商不能为空！ "), QStringLiteral("付款类型不能为空！ "),
                                                      QStringLiteral("结算帐户不能为空！ "),
                                                      QStringLiteral("未输入付款金额！ ")}),
    .redCopy = {.negate = {QStringLiteral("Amount"), QStringLiteral("TAdjustAmount")},
                .lineNegate = {QStringLiteral("NowCollated"), QStringLiteral("Adjust"), QStringLiteral("Amount")}},
    .finder = QStringLiteral("frmSelectJHPay"),
    .side = Side::Purchase,
    .moneyLines = true,
    .linesOptional = true,
};

// The texts are set by name and the ones left out keep their defaults; here the two overAdvance
// texts that the client collection fills in are absent.
TfrmJHPay::TfrmJHPay(QWidget *parent)
    : TfrmTradePay(kJHPay, trade::purchaseSide(),
                   {.chooserCaption = QStringLiteral("付款选择进货单"),
                    .noAmount = QStringLiteral("请输入付款金额"),
                    .notEditing = QStringLiteral("单据不是在编辑状态，不能选择单！"),
                    .notOpenBills = QStringLiteral("非应付款不能选单！"),
                    .noParty = QStringLiteral("请选择供应商！"),
                    .noLines = QStringLiteral("单据明细不能为空！ "),
                    .noBills = QStringLiteral("请先用“选单”选择要付款的单据！"),
                    .unequal = QStringLiteral("付款金额必须与付款明细的总金额相等！ ")},
                   parent)
{
    Label11->setText(QStringLiteral("进货付款单"));
    // The header comes first: setUpPay needs the type box and the button that it creates.
    auto *ui = setUpHeader<Ui::TfrmJHPay>();
    setUpPay(ui->suicmbPayType, ui->spbtAutoPay);
}

QUENDO_REGISTER_FORM(TfrmJHPay);
