#pragma once
// A document as data. The document bases (TfrmRootOrder, TfrmRootOrderBill)
// carry every behaviour that documents share: the header and line datasets,
// numbering, the edit and browse states, navigation, saving, deleting,
// auditing, un-auditing, red reversal with their locks and user-log lines,
// printing, line entry and recalculation. A document declares what is its own
// in one DocDef: its tables and SQL keys, the column that marks a used line,
// its footer and header totals, its validation rules, the columns its red copy
// negates and resets, its postings as rows of the call tables of
// docs/posting.md, its finder, its side of trade, its captions. Code in a
// document class is only what no other document does (the hooks of the bases).
#include "documents/framework/DocSide.h"
#include "documents/framework/Postings.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

namespace doc {

class ActionContext;

enum class Action { Audit, UnAudit, Red };

// How an action the operator started ended: done, refused or failed (told and
// logged), or declined by the operator before anything was done (a question
// of the document answered with 取消): nothing posted, told or logged.
enum class ActionOutcome { Done, Failed, Declined };

// One validation rule: the save is refused with message when condition (the
// system's filter syntax) holds for the header. focus is the header control to
// put the cursor in. Rules are checked in their order, so that the first
// problem of the document's list is the one shown.
struct Rule {
    QString condition{};
    QString message{};
    QString focus{};
    // Refused when the bill has no used line left (the condition is not read).
    bool noLines = false;
};

// The columns of a red copy besides the fixed ones (new number, RedFlag 1,
// RedMan, RedDate, Memo "冲红单据[n]"; audit columns kept): negated and set to 0.
struct RedCopy {
    QStringList negate{}, reset{};
    QStringList lineNegate{}, lineReset{};
};

// The steps of a posting, as docs/posting.md tables them. The bill is the
// stored one read under the action's lock; in a red reversal it is the red
// copy (negated), which posts the reversal.
namespace step {
// P_UpdateCKStock on the bill.
struct BillStock {
    posting::InOut inOut{};
    bool cost{};
    posting::JX jx{};
    posting::Marks marks = posting::Marks::Keep;
};
// P_UpdateJHPay / P_UpdateXSPay (by the side) on the bill; with collate the
// IsQingKuan flag is the bill's own CollateType (1 when not 0).
struct BillPay {
    posting::PayFlags flags{};
    bool collate = false;
};
// The lines posted one by one into the header's store column. With cost, at
// their own prices folded into the cost (the purchase side, the opening
// stock); without, at the goods' cost: an audit moves them at the current cost
// (which a CurrentCost step has given the lines), an un-audit and a red
// reversal at the cost the lines carry, folded back in.
struct LinesStock {
    posting::InOut inOut{};
    bool cost{};
    QString store = QStringLiteral("StoreNo");
};
// Order progress of the lines.
struct Progress {
    int addFlag{};
    posting::JX jx{};
    posting::OrderLine line{};
};
// Production-order progress of the lines.
struct ManuProgress {
    int addFlag{};
};
// Returned quantities of the order lines (viaReturn: reached through the
// return-order lines the lines came from).
struct ReturnQty {
    int kind{};
    bool add{};
    bool viaReturn = false;
};
// The party's payable / receivable or prepayment by a header amount.
struct PartnerBalance {
    posting::Balance balance{};
    QString amount{};
    posting::Sign sign{};
};
// The settlement account (header column) by a header amount.
struct AccountBalance {
    QString amount{};
    posting::Sign sign{};
    QString account = QStringLiteral("RePayType");
};
// The last purchase price and date of the bill's goods given back to the
// latest audited receipt that stands, the bill acted on not counting (its red
// reversal).
struct LastBuyPrice {};
// The header's goods (GoodsNo, Quantity at CKPrice, into or out of StoreNo):
// with cost, or when an un-audit or a red reversal takes it back at the cost
// it carries, folded into its cost price first (P_UpdateCostPrice), then the
// stock (P_InOutCurrStock). refusal empty: negative stock allowed whatever the
// account set says; otherwise refused unless the account set allows negative
// stock, with this text ("%1" the goods' name, "%2" the store's stock).
struct HeaderGoods {
    posting::InOut inOut{};
    bool cost = false;
    QString refusal{};
};
// The store's loss totals (CKCurrStore.LoseQty) by the bill's lines
// (P_UpdateCKLose on the bill posted: its quantities added or taken off).
struct LossTotals {
    posting::Sign sign{};
};
// Each line's Amount out of its OutRePayType and into its InRePayType (Add), or
// back (Subtract); every account of the lines locked first, in one go.
struct LineAccounts {
    posting::Sign sign{};
};
// The lines (and, as header says, the header's goods) take the goods' current
// cost under the goods' locks, before anything moves: an audit of a bill that
// moves its goods at their cost (TakeCurrentCost). The steps after it see the
// bill as it now stands.
struct CurrentCost {
    posting::HeaderCost header = posting::HeaderCost::None;
};
// What only this document posts.
struct Own {
    std::function<void(ActionContext &)> run;
};
} // namespace step

using Step = std::variant<step::BillStock, step::BillPay, step::LinesStock, step::Progress, step::ManuProgress,
                          step::ReturnQty, step::PartnerBalance, step::AccountBalance, step::LastBuyPrice,
                          step::HeaderGoods, step::LossTotals, step::LineAccounts, step::CurrentCost, step::Own>;

// A row of a document's posting table: in which action, only when the stored
// header meets the condition (filter syntax; empty: always), which step.
struct PostRow {
    Action action{};
    QString when{};
    Step step{};
};

struct DocTable {
    QString table{}; // strMTableName / strDTableName
    QString sql{};   // the XTSqlData key (strMDataSQL / strDDataSQL)
};

// A source: a bill the document was filled from and relies on when it is
// audited (an order a receipt was made from, the order a return order returns
// against). The base locks the sources with the bill in every action, and an
// audit reads them under that lock and refuses, naming the source and its
// state, before anything posts: unless the source still exists, is audited,
// is neither red nor reversed and, where the definition gives the texts, is
// neither finished nor stopped; and, where it names the source lines, unless
// every line stays within what is still open on its source line. An un-audit
// and a red reversal, which take the lines back from their source lines, read
// those lines under the same lock where the definition says what a take-back
// may leave behind (held).
struct Source {
    // The column naming the source: a header column (BillOrderNo), or a line
    // column (RelatedOrderNo) when onLines (each line's source, all checked).
    QString link{};
    bool onLines = false;
    QString table{};    // the source's table
    QString when{};     // only when the header meets this (filter syntax; empty: always)
    QString word{};     // its name in the refusals: "进货订单"
    QString finished{}; // the refusal of a source whose FinishFlag is 1 (empty: allowed)
    QString stopped{};  // ... whose StopFlag is 1
    // The quantities still open: the line columns naming each line's source
    // line (in table + "Detail"), and the expression over that source line's
    // columns of what is still open on it (empty: not checked). A line's
    // Quantity, summed over the lines of one source line, may not exceed it:
    // the quantity by its absolute value, the open one as it is (an open
    // quantity below zero, a source line with more taken than it had, refuses
    // every line).
    QString lineOrder{}, lineSerial{}, open{};
    // How the refusal of a quantity beyond the open one words what is open
    // ("未入库", "可退回").
    QString openWord{};
    // What an un-audit or red reversal may take back from a source line: the
    // expression over its columns (empty: not checked), compared as open is
    // ("已入库未退货": what was received and has not gone back since), and its
    // word in the refusal.
    QString held{}, heldWord{};
};

struct DocDef {
    QString name{};    // the form's Name: module number, rights, templates, log
    QString caption{}; // window title and the module's caption in log texts
    DocTable master{};
    DocTable lines{};   // empty: a document without lines
    QString billName{}; // the JBBill row that numbers the bills; empty: the master table
    // The line columns that mark a used line (GoodsNo, ExpenseNo, PayOrderNo;
    // both accounts of a transfer between accounts): a line without them is
    // not stored, read, posted or copied into a red copy. A line needs every
    // one of them, or with usedAny one of them (the SMS bill's recipient: a
    // code picked or a number typed).
    QStringList used = {QStringLiteral("GoodsNo")};
    bool usedAny = false;
    // Header columns a new bill starts with (besides number, date, operator
    // and the workstation's defaults).
    std::vector<std::pair<QString, QVariant>> newBill{};
    // The footer: the first column shows "合计", the others their sums.
    QStringList footer{};
    // Header columns that take the sum of a line column when the bill is saved.
    std::vector<std::pair<QString, QString>> totals{};
    std::vector<Rule> rules{};
    // A goods line may have quantity 0 (stock-taking counts).
    bool zeroQuantity = false;
    // Stock-taking: a line's counted quantity is RealQuantity, which the unit
    // quantity and the Excel import fill, and Quantity = RealQuantity -
    // AccountQuantity.
    bool stockTaking = false;
    // Red reversal is offered (else the order menu has no "冲红"); the red
    // copy's own columns.
    bool red = true;
    RedCopy redCopy{};
    std::vector<PostRow> postings{};
    // The bills it was filled from (checked by the base at audit).
    std::vector<Source> sources{};
    // The query button's finder (a Name of FinderDefs) and its condition.
    QString finder{};
    QString finderWhere{};
    Side side = Side::None;
    // A return order: the bills it generates are returns (InOutTypeNo 2) at
    // the goods' cost price.
    bool returnOrder = false;
    // Money lines: no quantity and price recalculation, no barcode entry.
    bool moneyLines = false;
    // A bill without lines may be audited (payments of the types without bills).
    bool linesOptional = false;
    // A transfer: a new line's price is the goods' sale reference price; its
    // amounts are the quantity times the price and the cost, never solved
    // back (no discount, no tax).
    bool transferPrice = false;
    // The client's price level counts as a discount (SGetPriceType 4).
    bool levelDiscount = false;
    // A typed price above the goods' highest purchase price (MaxBPrice, when
    // not 0) is pointed out; the price stays as typed.
    bool maxBuyPrice = false;

    const QString &numbering() const { return billName.isEmpty() ? master.table : billName; }
};

// The refusal of a HeaderGoods step that would take the stock below zero
// ("%1" the goods' name, "%2" the store's stock).
inline QString HeaderGoodsShortText()
{
    return QStringLiteral("商品\"%1\" 的出库数量可能使库存变为负数！，该商品当前库存为%2"
                          "\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

// The number and the date: the first two checks of every document.
inline std::vector<Rule> NumberAndDateRules()
{
    return {{QStringLiteral("OrderNo=Null Or OrderNo=''"), QStringLiteral("单据编号不能为空！"), QStringLiteral("dbOrderNo")},
            {QStringLiteral("OrderDate=Null"), QStringLiteral("开单日期不能为空！"), QStringLiteral("dbOrderDate")}};
}

} // namespace doc
