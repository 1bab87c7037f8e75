/*
 * Writes goods off from one store and keeps the loss totals in step with the stock. Each action
 * pairs a stock move with a LossTotals step, so a change to one of the pair needs its match in the
 * other. The form itself only loads its header.
 */
#include "documents/stock/CKLose.h"
#include "ui_TfrmCKLose.h"

#include "documents/stock/StockRules.h"
#include "shell/menu/FormRegistry.h"

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;
using posting::Sign;

namespace {
// number, store (its message with an ASCII mark), date, lines
std::vector<Rule> loseRules()
{
    // The shared rules are taken apart to put the store between number and date; this relies on
    // the number coming first and the date second.
    const std::vector<Rule> numberAndDate = NumberAndDateRules();
    return {numberAndDate[0],
            stock::Required(QStringLiteral("StoreNo"), QStringLiteral("仓库不能为空!"), QStringLiteral("suidbStoreName")),
            numberAndDate[1], stock::NoLines()};
}
} // namespace

// A loss of 3 takes 3 out and adds 3 to the totals. The red copy carries -3 through the same
// directions: out by -3 puts 3 back, and adding -3 lowers the totals by 3.
const DocDef kCKLose{
    .name = QStringLiteral("frmCKLose"),
    .caption = QStringLiteral("报损单"),
    .master = {QStringLiteral("CKLose"), QStringLiteral("SQLCKLose")},
    .lines = {QStringLiteral("CKLoseDetail"), QStringLiteral("SQLCKLoseDetail")},
    .footer = stock::CostFooter(),
    .totals = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}},
    .rules = loseRules(),
    .redCopy = stock::GoodsRedCopy({QStringLiteral("CKAmount")}),
    .postings = {{Action::Audit, {}, BillStock{InOut::Out, false, JX::Stock, Marks::Audit}},
                 {Action::Audit, {}, LossTotals{Sign::Add}},
                 {Action::UnAudit, {}, BillStock{InOut::In, false, JX::Stock, Marks::UnAudit}},
                 {Action::UnAudit, {}, LossTotals{Sign::Subtract}},
                 // the red bill's negative lines: back into the store, off the totals
                 {Action::Red, {}, LinesStock{InOut::Out, false}},
                 {Action::Red, {}, LossTotals{Sign::Add}}},
    .finder = QStringLiteral("frmSelectCKLose"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKLose::TfrmCKLose(QWidget *parent) : TfrmStockBill(kCKLose, QStringLiteral("报 损 单"), parent)
{
    setUpHeader<Ui::TfrmCKLose>();
}

QUENDO_REGISTER_FORM(TfrmCKLose);
