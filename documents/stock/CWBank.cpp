/*
 * Describes a bill whose lines move money between two accounts, and the form that edits it. The
 * form adds one thing to its base: fixAmount locks the header's total again after the toolbar
 * state changes and after the header opens, each time once the base has finished.
 */
#include "documents/stock/CWBank.h"
#include "ui_TfrmCWBank.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

#include <QLineEdit>

using namespace doc;
using namespace doc::step;
using posting::Sign;

// Red has the audit's sign because redCopy already negates the amounts: a line of 100 audited and
// its copy of -100, both with Sign::Add, cancel out in both accounts.
const DocDef kCWBank{
    .name = QStringLiteral("frmCWBank"),
    .caption = QStringLiteral("银行存取款"),
    .master = {QStringLiteral("CWBank"), QStringLiteral("SQLCWBank")},
    .lines = {QStringLiteral("CWBankDetail"), QStringLiteral("SQLCWBankDetail")},
    .used = {QStringLiteral("OutRePayType"), QStringLiteral("InRePayType")},
    .totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")}},
    .rules = stock::Rules({}),
    .redCopy = {.negate = {QStringLiteral("Amount")}, .lineNegate = {QStringLiteral("Amount")}},
    .postings = {{Action::Audit, {}, LineAccounts{Sign::Add}},
                 {Action::UnAudit, {}, LineAccounts{Sign::Subtract}},
                 {Action::Red, {}, LineAccounts{Sign::Add}}},
    .finder = QStringLiteral("frmSelectCWBank"),
    .finderWhere = QStringLiteral(" 1=1 "),
    .moneyLines = true,
};

TfrmCWBank::TfrmCWBank(QWidget *parent) : TfrmStockBill(kCWBank, QStringLiteral("银 行 存 取 款"), parent)
{
    setUpHeader<Ui::TfrmCWBank>();
}

void TfrmCWBank::SetsuiToolar(int intType)
{
    TfrmStockBill::SetsuiToolar(intType);
    fixAmount();
}

void TfrmCWBank::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    fixAmount();
}

// The total of the lines, never typed: its field and its box stay read-only
// whatever the state makes of the others.
void TfrmCWBank::fixAmount()
{
    // A closed dataset or a missing field is passed over, as SetsuiToolar can run before the
    // header is open.
    if (qdb::Field *f = dtsMain->active() ? dtsMain->findField(QStringLiteral("Amount")) : nullptr)
        f->readOnly = true;
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("suiDbAmount")))
        e->setReadOnly(true);
}

QUENDO_REGISTER_FORM(TfrmCWBank);
