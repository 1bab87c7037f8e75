/*
 * Describes the purchase expense bill as data and gives it a window. The definition names the
 * queries, defaults, messages and red-copy fields, while the purchase side passed to both the
 * rules and the base form settles whose balance is meant. The constructor then only sets the
 * heading and builds the header widgets.
 */
#include "documents/trade/JHExpense.h"
#include "ui_TfrmJHExpense.h"

#include "documents/trade/TradeRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;

// The four messages are matched to the expense rules by position: supplier, expense type, lines,
// account. A new bill starts as "对方垫付" and unsettled. The finder's " 1=1 " is true for every row,
// so it filters nothing out.
const DocDef kJHExpense{
    .name = QStringLiteral("frmJHExpense"),
    .caption = QStringLiteral("进货费用单"),
    .master = {QStringLiteral("JHExpense"), QStringLiteral("SQLJHExpense")},
    .lines = {QStringLiteral("JHExpenseDetail"), QStringLiteral("SQLJHExpenseDetail")},
    .used = {QStringLiteral("ExpenseNo")},
    .newBill = {{QStringLiteral("ExpenseType"), QStringLiteral("对方垫付")}, {QStringLiteral("CollateType"), 0}},
    .footer = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}},
    .rules = trade::ExpenseRules(trade::purchaseSide(), {QStringLiteral("供应商不能为空！ "),
                                                          QStringLiteral("费用类型不能为空！ "),
                                                          QStringLiteral("单据明细不能为空！ "),
                                                          QStringLiteral("结款时,请选择结算帐户！ ")}),
    .redCopy = {.negate = {QStringLiteral("Amount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")},
                .lineNegate = {QStringLiteral("Amount")}},
    .finder = QStringLiteral("frmSelectJHExpense"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .side = Side::Purchase,
    .moneyLines = true,
};

TfrmJHExpense::TfrmJHExpense(QWidget *parent) : TfrmTradeExpense(kJHExpense, trade::purchaseSide(), parent)
{
    Label11->setText(QStringLiteral("进 货 费 用 单"));
    setUpHeader<Ui::TfrmJHExpense>();
}

QUENDO_REGISTER_FORM(TfrmJHExpense);
