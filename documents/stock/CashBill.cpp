/*
 * Builds the definitions of two money bills from one function and gives them a common form. The
 * bills differ in their names and in the sign with which the audit moves the header's account; the
 * rules, the totals and the red copy are the same. TfrmCashBill sets up the one layout, and the
 * two subclasses only hand it their definition and title.
 */
#include "documents/stock/CashBill.h"
#include "ui_TfrmCashBill.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::Sign;

namespace {

// An expense pays out of the account (Subtract), an income takes into it (Add);
// the un-audit the other way; the red copy's negative amount as the audit.
DocDef cashBill(const char *name, const char *caption, const char *table, const char *sql, const char *finder,
                Sign audit)
{
    // Un-audit must be the exact opposite of the audit: an expense of 50 takes 50 off the account,
    // and its un-audit adds 50 again.
    const Sign back = audit == Sign::Add ? Sign::Subtract : Sign::Add;
    // The line table and its SQL key are the header's with "Detail" added: CWExpense gives
    // CWExpenseDetail. A new bill built here has to follow that naming.
    const QString master = QLatin1String(table), key = QLatin1String(sql);
    // The caption holds Chinese text and is decoded as UTF-8; the other arguments go through
    // QLatin1String and must stay plain ASCII.
    return {
        .name = QLatin1String(name),
        .caption = QString::fromUtf8(caption),
        .master = {master, key},
        .lines = {master + QStringLiteral("Detail"), key + QStringLiteral("Detail")},
        .used = {QStringLiteral("ExpenseNo")},
        .footer = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")},
        .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}},
        .rules = stock::Rules({stock::Required(QStringLiteral("RePayType"), QStringLiteral("结算帐户不能为空！ "),
                                               QStringLiteral("suidbRePayType"))}),
        .redCopy = {.negate = {QStringLiteral("Amount")}, .lineNegate = {QStringLiteral("Amount")}},
        .postings = {{Action::Audit, {}, AccountBalance{QStringLiteral("Amount"), audit}},
                     {Action::UnAudit, {}, AccountBalance{QStringLiteral("Amount"), back}},
                     {Action::Red, {}, AccountBalance{QStringLiteral("Amount"), audit}}},
        .finder = QLatin1String(finder),
        .finderWhere = QStringLiteral(" 1=1 "),
        .moneyLines = true,
    };
}

} // namespace

const DocDef kCWExpense = cashBill("frmCWExpense", "其他费用单", "CWExpense", "SQLCWExpense", "frmSelectCWExpense",
                                   Sign::Subtract);
const DocDef kCWIncome = cashBill("frmCWIncome", "其他收入单", "CWInCome", "SQLCWIncome", "frmSelectCWInCome", Sign::Add);

TfrmCashBill::TfrmCashBill(const DocDef &def, const QString &title, QWidget *parent) : TfrmStockBill(def, title, parent)
{
    setUpHeader<Ui::TfrmCashBill>();
}

TfrmCWExpense::TfrmCWExpense(QWidget *parent) : TfrmCashBill(kCWExpense, QStringLiteral("其 他 费 用 单"), parent) {}

TfrmCWIncome::TfrmCWIncome(QWidget *parent) : TfrmCashBill(kCWIncome, QStringLiteral("其 他 收 入 单"), parent) {}

QUENDO_REGISTER_FORM(TfrmCWExpense);
QUENDO_REGISTER_FORM(TfrmCWIncome);
