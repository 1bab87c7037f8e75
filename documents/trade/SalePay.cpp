/*
 * Describes the client collection as data and gives it a window on the sales side of the shared
 * payment form. The definition covers storing, checking and reversing the collection. The
 * constructor supplies the texts shown while bills are chosen and amounts compared, then hands the
 * type box and the automatic payment button to the base.
 */
#include "documents/trade/SalePay.h"
#include "ui_TfrmXSPay.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// A new collection starts with PayType 1 and may be stored without lines. The four messages go by
// position: client, collection type, account, amount. A red copy negates the header's
// TAdjustAmount together with the lines' Adjust it totals: lines of 2 and 3 under 5 become -2 and
// -3 under -5.
const DocDef kSalePay{
    .name = QStringLiteral("frmXSPay"),
    .caption = QStringLiteral("销售收款单"),
    .master = {QStringLiteral("XSReceive"), QStringLiteral("SQLXSPay")},
    .lines = {QStringLiteral("XSReceiveDetail"), QStringLiteral("SQLXSPayDetail")},
    .used = {QStringLiteral("PayOrderNo")},
    .newBill = {{QStringLiteral("PayType"), 1}},
    .footer = {QStringLiteral("PayOrderNo"), QStringLiteral("NeedPayAmount"), QStringLiteral("Amount"),
               QStringLiteral("RealPayAmount"), QStringLiteral("NowCollated"), QStringLiteral("Adjust")},
    .totals = {{QStringLiteral("TAdjustAmount"), QStringLiteral("Adjust")}},
    .rules = trade::PayRules(trade::salesSide(), {QStringLiteral("客户不能为空！ "), QStringLiteral("收款类型不能为空！ "),
                                                   QStringLiteral("结算帐户不能为空！ "),
                                                   QStringLiteral("未输入收款款金额！ ")}),
    .redCopy = {.negate = {QStringLiteral("Amount"), QStringLiteral("TAdjustAmount")},
                .lineNegate = {QStringLiteral("NowCollated"), QStringLiteral("Adjust"), QStringLiteral("Amount")}},
    .finder = QStringLiteral("frmSelectXSPay"),
    .side = Side::Sale,
    .moneyLines = true,
    .linesOptional = true,
};

// Unlike the supplier payment this one fills in overAdvance, a question about saving more than the
// client's prepayment, and overAdvanceNo, the plain statement of the same case.
TfrmXSPay::TfrmXSPay(QWidget *parent)
    : TfrmTradePay(kSalePay, trade::salesSide(),
                   {.chooserCaption = QStringLiteral("收款选择销售单"),
                    .noAmount = QStringLiteral("请输入收款金额"),
                    .overAdvance = QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"),
                    .overAdvanceNo = QStringLiteral("收收款金额大于客户的预收金额！ "),
                    .notEditing = QStringLiteral("单据不是在编辑状态，不能选择单！"),
                    .notOpenBills = QStringLiteral("非应收款不能选单！"),
                    .noParty = QStringLiteral("请选择客户！"),
                    .noLines = QStringLiteral("单据明细不能为空！ "),
                    .noBills = QStringLiteral("请先用“选单”选择要收款的单据！"),
                    .unequal = QStringLiteral("收款金额必须与收款明细的总金额相等！ ")},
                   parent)
{
    Label11->setText(QStringLiteral("销 售 收 款 单"));
    // The returned ui is kept because its type box and button exist only once the header is built.
    auto *ui = setUpHeader<Ui::TfrmXSPay>();
    setUpPay(ui->suicmbPayType, ui->spbtAutoPay);
}

QUENDO_REGISTER_FORM(TfrmXSPay);
