/*
 * Describes the sales expense bill as data and gives it a window. It mirrors the purchase expense
 * with the sales side passed to both the rules and the base form, so that the balance touched is
 * the client's. The constructor sets the heading and builds the header widgets.
 */
#include "documents/trade/SaleExpense.h"
#include "ui_TfrmXSExpense.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// The sales side must be the same here and in the constructor, since the rules and the window act
// on one bill. The messages go by position: client, expense type, lines, account. A red copy
// negates the line amounts along with the header's, so the total still matches its lines: lines of
// 30 and 20 become -30 and -20 under -50.
const DocDef kSaleExpense{
    .name = QStringLiteral("frmXSExpense"),
    .caption = QStringLiteral("销售费用单"),
    .master = {QStringLiteral("XSExpense"), QStringLiteral("SQLXSExpense")},
    .lines = {QStringLiteral("XSExpenseDetail"), QStringLiteral("SQLXSExpenseDetail")},
    .billName = QStringLiteral("XSExpens"),
    .used = {QStringLiteral("ExpenseNo")},
    .newBill = {{QStringLiteral("ExpenseType"), QStringLiteral("对方垫付")}, {QStringLiteral("CollateType"), 0}},
    .footer = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}},
    .rules = trade::ExpenseRules(trade::salesSide(), {QStringLiteral("客户不能为空！ "), QStringLiteral("费用类型不能为空！ "),
                                                       QStringLiteral("单据明细不能为空！ "),
                                                       QStringLiteral("结款时,请选择结算帐户！ ")}),
    .redCopy = {.negate = {QStringLiteral("Amount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")},
                .lineNegate = {QStringLiteral("Amount")}},
    .finder = QStringLiteral("frmSelectXSExpense"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .side = Side::Sale,
    .moneyLines = true,
};

TfrmXSExpense::TfrmXSExpense(QWidget *parent) : TfrmTradeExpense(kSaleExpense, trade::salesSide(), parent)
{
    Label11->setText(QStringLiteral("销 售 费 用 单"));
    setUpHeader<Ui::TfrmXSExpense>();
}

QUENDO_REGISTER_FORM(TfrmXSExpense);
