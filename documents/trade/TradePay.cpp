/*
 * Settles open bills by a payment or collection, from choosing the bills to posting the balances.
 * btBBClick runs the chooser and passes its rows to AddOpenBills, AutoPayClick spreads the header
 * amount over the lines, and ValidateOrder compares the two totals. The payment type steers nearly
 * every step: types 1 and 3 settle bills on lines, while 2, 4 and 5 carry none. The form has to
 * call setUpPay for the type box to exist; without it PayType() is 0, which PostAction refuses.
 */
#include "documents/trade/TradePay.h"

#include "documents/trade/TradeBooks.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/SqlHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

using doc::Action;
using doc::ActionContext;
using posting::Balance;
using posting::Sign;
using qdb::Decimal;

// ================================================================ the open-bill chooser

TfrmSelectOpenBills::TfrmSelectOpenBills(const trade::TradeSide &side, const QString &caption, QWidget *owner)
    : TfrmRootSelectOrder(side.chooser, owner)
{
    setWindowTitle(caption);
    strMDataSQL = side.payKey;
    // oldest first, as "自动付款" settles them; bills of one moment by number
    strOrderBy = QStringLiteral("OrderDate, PDOrderNo, TableType");
    // The choice is made on whole bills, so the lower grid has no query and is hidden.
    strDDataSQL.clear();
    dbgDetail->hide();
    dbgMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The handlers the base form connected would otherwise run beside choose on the same click, so
    // they are removed before the new connections are made.
    disconnect(btSelect, nullptr, this, nullptr);
    disconnect(dbgMain, &QAbstractItemView::doubleClicked, this, nullptr);
    // Fills chosen and closes the form. The list is emptied first, and it stays empty when the
    // data set is not open or holds no rows.
    const auto choose = [this] {
        chosen.clear();
        if (dtsMain->active()) {
            std::vector<int> rows;
            for (const QModelIndex &ix : dbgMain->selectionModel()->selectedRows())
                rows.push_back(ix.row());
            // With no row marked, the current one counts as the choice, so a plain click on the
            // button still takes a bill.
            if (rows.empty() && !dtsMain->isEmpty())
                rows.push_back(dtsMain->recNo());
            // The selection model does not promise rows in grid order. Sorting restores it: rows
            // marked 5, 2, 3 come out as 2, 3, 5 and so keep the oldest bill first.
            std::sort(rows.begin(), rows.end());
            for (int r : rows) {
                // Each row is copied out by field name, so the caller can use chosen without the
                // data set of the chooser.
                QVariantMap row;
                for (int c = 0; c < dtsMain->fieldCount(); ++c)
                    row.insert(dtsMain->field(c).name(), dtsMain->valueAt(r, c));
                chosen.push_back(row);
            }
        }
        Close();
    };
    connect(btSelect, &QPushButton::clicked, this, choose);
    connect(dbgMain, &QAbstractItemView::doubleClicked, this, choose);
}

// ================================================================ the payment

TfrmTradePay::TfrmTradePay(const doc::DocDef &def, const trade::TradeSide &side, const PayTexts &texts, QWidget *parent)
    : TfrmRootOrderBill(def, parent), m_side(side), m_texts(texts)
{
    btBB->setText(QStringLiteral("选  单"));
    btBB->show();
    connect(btBB, &QAbstractButton::clicked, this, [this] { btBBClick(); });
}

// The entries of payTypes must stand in the order of the type numbers, as the index plus 1 is
// stored. The activated signal comes from a choice by the user and not from setCurrentIndex, so
// loading a bill does not run PayTypeChanged. autoPay may be null or something other than a
// button; it is then left unconnected.
void TfrmTradePay::setUpPay(QComboBox *payType, QWidget *autoPay)
{
    m_type = payType;
    m_type->clear();
    m_type->addItems(m_side.payTypes);
    m_type->setEnabled(false);
    connect(m_type, &QComboBox::activated, this, [this](int index) { PayTypeChanged(index); });
    if (auto *b = qobject_cast<QAbstractButton *>(autoPay))
        connect(b, &QAbstractButton::clicked, this, [this] { AutoPayClick(); });
}

// An enabled save button stands for edit mode; handlers that change the bill test this first.
bool TfrmTradePay::editing() const { return dtsMain->active() && bSave->isEnabled(); }

// A box with nothing selected has index -1 and gives 0, the same as no box at all; SaveOrder
// stores that as null.
int TfrmTradePay::PayType() const { return m_type ? m_type->currentIndex() + 1 : 0; }

void TfrmTradePay::SetsuiToolar(int intType)
{
    TfrmRootOrderBill::SetsuiToolar(intType);
    // The type can be changed in states 1 and 2 only; otherwise the box just shows it.
    if (m_type)
        m_type->setEnabled(intType == 1 || intType == 2);
}

void TfrmTradePay::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    if (!m_type)
        return;
    const QSignalBlocker quiet(m_type);
    const qdb::Field *t = dtsMain->findField(QStringLiteral("PayType"));
    // A stored type 3 selects index 2; a null or absent type shows the first entry, which is type
    // 1.
    m_type->setCurrentIndex(t && !t->isNull() ? t->asInteger() - 1 : 0);
}

// AddOpenBills and AutoPayClick write NowCollated and leave the line's Amount to this handler.
// ValidateOrder adds up that Amount, so without the binding the totals would not follow. Fields
// the layout lacks are skipped.
void TfrmTradePay::BindCalcEvents()
{
    for (const char *n : {"NowCollated", "Adjust"})
        if (qdb::Field *f = dtsDetail->findField(QLatin1String(n)))
            f->onChange = [this](qdb::Field &field) { CollateChanged(field); };
}

void TfrmTradePay::PayTypeChanged(int index)
{
    if (!editing())
        return;
    const int type = index + 1;
    // Types 3 and 4 move only balances and no account, as PostAction shows, so the account choice
    // is switched off for them and what was chosen before is emptied below.
    const bool account = type != 3 && type != 4;
    for (const char *n : {"suidbRePayType", "btSelectRePay", "lblRePayType"})
        if (auto *w = findChild<QWidget *>(QLatin1String(n)))
            w->setEnabled(account);
    dtsMain->edit();
    dtsMain->fieldByName(QStringLiteral("PayType")).setValue(type);
    if (!account) {
        for (const char *n : {"RePayType", "RePayName", "BankNo"})
            if (qdb::Field *f = dtsMain->findField(QLatin1String(n)))
                f->setValue(QVariant());
        // Type 3 pays out of the party's prepayment, so the amount starts as what the party has
        // there. The sales side asks GetClientCredit, the other side reads the supplier row, and a
        // missing row gives 0.
        if (type == 3) {
            const QString party = dtsMain->fieldByName(m_side.bills().party).asString();
            if (party.isEmpty()) {
                ShowInfo(m_texts.noParty);
                return;
            }
            const Decimal advance = m_side.side == doc::Side::Sale
                                        ? GetClientCredit(party, 3)
                                        : Decimal::fromVariant(fw::sharedConn().scalar(
                                                                   QStringLiteral("Select IsNull(AdvanceAmount,0) From "
                                                                                  "JBSupplier Where SupplierNo=?"),
                                                                   {party}))
                                              .value_or(Decimal());
            dtsMain->fieldByName(QStringLiteral("Amount")).setValue(QVariant::fromValue(advance));
        }
    }
    // These types settle no bills, so lines chosen under another type are removed and the grid is
    // filled up with 30 empty rows. A change between 1 and 3 keeps the lines.
    if (type == 2 || type == 4 || type == 5) {
        ClearDataSet(*dtsDetail);
        PadDataSetRows(*dtsDetail, 30);
    }
}

void TfrmTradePay::btBBClick()
{
    // Type 2 leaves without a message, even outside edit mode; types 4 and 5 are told that they
    // take no open bills.
    const int type = PayType();
    if (type == 2)
        return;
    if (!editing()) {
        ShowError(m_texts.notEditing);
        return;
    }
    if (type != 1 && type != 3) {
        ShowInfo(m_texts.notOpenBills);
        return;
    }
    const QString party = dtsMain->fieldByName(m_side.bills().party).asString();
    if (party.isEmpty()) {
        ShowInfo(m_texts.noParty);
        return;
    }
    TfrmSelectOpenBills chooser(m_side, m_texts.chooserCaption, this);
    // A bill is open while the size of what is due exceeds the size of what was paid and adjusted.
    // Due 100 with 60 paid and 40 adjusted is left out; due -50 with -20 paid is offered, as the
    // absolute values are 50 and 20.
    chooser.strWhere = QStringLiteral(" CheckFlag=1  And isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 And "
                                      "Abs(IsNull(NeedPayAmount,0))>Abs(IsNull(PayAmount,0)+IsNull(AdjustAmount,0)) "
                                      "And ") +
                       m_side.bills().party + QStringLiteral("=") + qdb::quoteLiteral(party);
    FormServices::RunModal(chooser);
    // Closing the chooser without a choice leaves chosen empty; the call then adds no bill and
    // only tidies and refills the empty rows.
    AddOpenBills(chooser.chosen);
}

// Appends one line for each chosen bill that is not on the payment yet. The controls stay off from
// the first line to the last, so an early return added in between would have to enable them again.
void TfrmTradePay::AddOpenBills(const std::vector<QVariantMap> &rows)
{
    dtsDetail->disableControls();
    // the settled bill's store is shown, not chosen
    if (qdb::Field *store = dtsDetail->findField(QStringLiteral("StoreName")))
        store->onChange = nullptr;
    // The filler rows go first, so the new bills follow directly on the filled lines; the grid is
    // padded again at the end.
    DeleteEmptyRows(*dtsDetail, QStringLiteral("PayOrderNo"));
    const int serial = dtsDetail->fieldIndex(QStringLiteral("SerialNo"));
    for (int r = 0; r < dtsDetail->recordCount(); ++r)
        intSeria = std::max(intSeria, dtsDetail->valueAt(r, serial).toInt());
    const QStringList taken = [&] {
        QStringList out;
        const int c = dtsDetail->fieldIndex(QStringLiteral("PayOrderNo"));
        for (int r = 0; r < dtsDetail->recordCount(); ++r)
            out << dtsDetail->valueAt(r, c).toString();
        return out;
    }();
    // Pairs of line field and chooser column, in that order. A field the lines do not have is
    // passed over.
    const std::pair<const char *, const char *> copied[] = {
        {"PayOrderNo", "PDOrderNo"},      {"PDOrderDate", "OrderDate"},   {"PDRelateOrderNo", "BillOrderNo"},
        {"CollateType", "CollateType"},   {"StoreName", "StoreName"},     {"PDOperator", "Operator"},
        {"PDCheckMan", "CheckMan"},       {"PDCheckDate", "CheckDate"},   {"PDDptNAme", "DepartmentName"},
        {"PDEployName", "EmployeeName"},  {"TableType", "TableType"},     {"NeedPayAmount", "NeedPayAmount"},
        {"RealPayAmount", "RealPayAmount"}};
    // Keys of a QVariantMap are case-sensitive while column names may differ in case, so the map
    // is searched instead of indexed. An unknown key gives an invalid value, which the amounts
    // below turn into 0.
    const auto value = [](const QVariantMap &row, const char *key) {
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    for (const QVariantMap &row : rows) {
        const QString no = value(row, "PDOrderNo").toString();
        if (taken.contains(no)) {
            ShowInfo(QStringLiteral("单据《") + no + QStringLiteral("》已选过！"));
            continue;
        }
        dtsDetail->append();
        for (const auto &[to, from] : copied)
            if (qdb::Field *f = dtsDetail->findField(QLatin1String(to)))
                f->setValue(value(row, from));
        // A bill of 100 with 30 settled so far enters with NowCollated 70. Adjust gets its 0
        // before that, so the handler run for NowCollated finds both values set.
        const Decimal need = Decimal::fromVariant(value(row, "NeedPayAmount")).value_or(Decimal());
        const Decimal real = Decimal::fromVariant(value(row, "RealPayAmount")).value_or(Decimal());
        dtsDetail->fieldByName(QStringLiteral("SerialNo")).setValue(++intSeria);
        dtsDetail->fieldByName(QStringLiteral("Adjust")).setValue(QVariant::fromValue(Decimal()));
        // its open balance (through the handler: Amount follows)
        dtsDetail->fieldByName(QStringLiteral("NowCollated")).setValue(QVariant::fromValue(need - real));
        dtsDetail->post();
    }
    PadDataSetRows(*dtsDetail, 20);
    dtsDetail->enableControls();
}

void TfrmTradePay::AutoPayClick()
{
    if (PayType() == 2 || !editing())
        return;
    dbgDetail->setFocus();
    // What is still to be spread; an amount of 0 ends here and moves the focus to the amount
    // field.
    Decimal rest = dtsMain->fieldByName(QStringLiteral("Amount")).asDecimal();
    if (rest.isZero()) {
        ShowError(m_texts.noAmount);
        if (auto *w = findChild<QWidget *>(QStringLiteral("suidbPayAmount")))
            w->setFocus();
        return;
    }
    // the amount is spread over the bills on the lines, chosen first
    bool bills = false;
    // Filler rows have no bill number, so having rows is not enough: at least one must name a
    // bill.
    const int bill = dtsDetail->fieldIndex(QStringLiteral("PayOrderNo"));
    for (int r = 0; !bills && r < dtsDetail->recordCount(); ++r)
        bills = !dtsDetail->valueAt(r, bill).toString().isEmpty();
    if (!bills) {
        ShowInfo(m_texts.noBills);
        return;
    }
    // Goes through the bills in line order and overwrites earlier values. An amount of 100 over
    // open balances of 60, 70 and 20 gives 60, 40 and 0.
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        if (dtsDetail->fieldByName(QStringLiteral("PayOrderNo")).asString().isEmpty())
            continue;
        const Decimal open = dtsDetail->fieldByName(QStringLiteral("NeedPayAmount")).asDecimal() -
                             dtsDetail->fieldByName(QStringLiteral("RealPayAmount")).asDecimal();
        Decimal now;
        if (!rest.isZero()) {
            // Sizes are compared, so that negative balances work as well: with 100 left, an open
            // -30 is taken whole and raises the rest to 130 for the following bills. What remains
            // after the last line is not placed anywhere, and the comparison in ValidateOrder then
            // shows the difference.
            now = open.abs() > rest.abs() ? rest : open;
            rest = rest - now;
        }
        dtsDetail->edit();
        dtsDetail->fieldByName(QStringLiteral("NowCollated")).setValue(QVariant::fromValue(now));
        dtsDetail->post();
    }
    dtsDetail->first();
}

void TfrmTradePay::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // The base rules come first, and their error text ends the check before any message from here
    // appears.
    TfrmRootOrderBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    const int type = Header.fieldByName(QStringLiteral("PayType")).asInteger();
    const auto fail = [&](const QString &text, const char *focus) {
        ErrText = text;
        ShowError(text);
        if (focus)
            if (auto *w = findChild<QWidget *>(QLatin1String(focus)))
                w->setFocus();
    };
    const Decimal amount = Header.fieldByName(QStringLiteral("Amount")).asDecimal();
    // For the types against bills the header amount must equal the sum of the line amounts. Rows
    // without a bill number are skipped, and used tells a payment with no bills from one whose
    // lines add up to 0.
    if (type == 1 || type == 3) {
        Decimal sum;
        int used = 0;
        for (int r = 0; Lines.active() && r < Lines.recordCount(); ++r) {
            if (Lines.valueAt(r, Lines.fieldIndex(QStringLiteral("PayOrderNo"))).toString().isEmpty())
                continue;
            ++used;
            sum += Decimal::fromVariant(Lines.valueAt(r, Lines.fieldIndex(QStringLiteral("Amount"))))
                       .value_or(Decimal());
        }
        if (!used)
            return fail(m_texts.noLines, nullptr);
        // both at four decimals
        if (amount.rounded(4) != sum.rounded(4))
            return fail(m_texts.unequal, "suidbPayAmount");
    }
    if (type == 3) {
        const QString party = Header.fieldByName(m_side.bills().party).asString();
        const Decimal advance = m_side.side == doc::Side::Sale ? GetClientCredit(party, 3) : Decimal();
        // Going over the advance is a question and not a refusal: yes lets the payment through, no
        // sets the error text. Only the sales side asks; on the other side the advance stays 0 and
        // is not used.
        if (m_side.side == doc::Side::Sale && amount > advance && !AskYesNo(m_texts.overAdvance))
            ErrText = m_texts.overAdvanceNo;
    }
}

void TfrmTradePay::SaveOrder(int Flag, QString &ErrText)
{
    if (editing()) {
        // The type is written from the box just before the base saves, so the stored row agrees
        // with what is shown; no selection is stored as null.
        dtsMain->edit();
        const int type = PayType();
        dtsMain->fieldByName(QStringLiteral("PayType")).setValue(type ? QVariant(type) : QVariant());
        // only the types against bills keep lines
        if (type != 1 && type != 3)
            ClearDataSet(*dtsDetail);
    }
    TfrmRootOrderBill::SaveOrder(Flag, ErrText);
}

// ================================================================ audit, un-audit, red reversal

std::vector<posting::BillRef> TfrmTradePay::RelatedBills(Action action, qdb::DataSet &header, qdb::DataSet &lines)
{
    std::vector<posting::BillRef> out = TfrmRootOrderBill::RelatedBills(action, header, lines);
    // the bills the lines settle
    const doc::SideDef &s = m_side.bills();
    for (int r = 0; lines.active() && r < lines.recordCount(); ++r) {
        const QString no = lines.valueAt(r, lines.fieldIndex(QStringLiteral("PayOrderNo"))).toString();
        // TableType 2 means an expense bill and everything else, a null included, a goods bill.
        // The query in CheckAction divides the lines the same way, and the two have to stay in
        // step.
        if (!no.isEmpty())
            out.push_back({lines.valueAt(r, lines.fieldIndex(QStringLiteral("TableType"))).toInt() == 2 ? s.expenseBill
                                                                                                        : s.goodsBill,
                           no});
    }
    return out;
}

void TfrmTradePay::CheckAction(ActionContext &ctx)
{
    const doc::SideDef &s = m_side.bills();
    qdb::DataSet &h = ctx.original();
    const int type = h.fieldByName(QStringLiteral("PayType")).asInteger();
    if (ctx.action == Action::UnAudit) {
        // A payment generated by another document is undone through that document. The first test
        // looks for a goods bill that names this payment, the loop below for an order, return
        // order or expense.
        if (IsGeneratedByCollatedBill(strMTableName, s.goodsBill, s.payLink, ctx.orderNo))
            ActionContext::refuse(m_side.generatedByBill);
        const QString source = h.fieldByName(QStringLiteral("BillOrderNo")).asString();
        for (const QString &table : {m_side.order, m_side.returnOrder, m_side.expense}) {
            QString link;
            // Having a source number is not enough: the source must link back to this very
            // payment, so a number that merely occurs in one of the tables does not block the
            // un-audit.
            if (!source.isEmpty() && GetOrderFieldText(table, s.payLink, link, source) == ctx.orderNo)
                ActionContext::refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
        }
    }
    if (ctx.action != Action::Audit || (type != 1 && type != 3))
        return;
    // every settled bill still audited and neither red nor reversed (what it
    // may still be settled by is the settlement's own rule, under the bill's lock)
    const QString lines = m_side.lines(strMTableName);
    CheckSqlIdentifier(lines);
    // Both joins are left joins, so a line whose bill no longer exists gives a null CheckFlag,
    // which counts as 0 and is reported like an unaudited one. The line with the lowest serial is
    // the one named in the refusal.
    const qdb::Result bad = ctx.conn.query(
        QStringLiteral("Select d.PayOrderNo From ") + lines + QStringLiteral(" d Left Join ") + s.goodsBill +
            QStringLiteral(" k On IsNull(d.TableType,1)<>2 And k.OrderNo=d.PayOrderNo Left Join ") + s.expenseBill +
            QStringLiteral(" x On d.TableType=2 And x.OrderNo=d.PayOrderNo Where d.OrderNo=? And IsNull(d.PayOrderNo,'')<>'' "
                           "And (IsNull(coalesce(k.CheckFlag,x.CheckFlag),0)<>1 Or IsNull(coalesce(k.RedFlag,x.RedFlag),0)=1 "
                           "Or IsNull(coalesce(k.HasRed,x.HasRed),0)=1) Order By d.SerialNo Limit 1"),
        {ctx.orderNo});
    if (bad.rowCount() > 0)
        ActionContext::refuse(QStringLiteral("单据《") + bad.value(0, 0).toString() +
                              QStringLiteral("》未审核或已冲红，不能再") + m_side.payWord + QStringLiteral("！"));
}

void TfrmTradePay::PostAction(ActionContext &ctx)
{
    trade::TradeBooks b(ctx, m_side);
    qdb::DataSet &h = ctx.header();
    const int type = h.fieldByName(QStringLiteral("PayType")).asInteger();
    const Decimal amount = h.fieldByName(QStringLiteral("Amount")).asDecimal();
    const Decimal adjusted = h.fieldByName(QStringLiteral("TAdjustAmount")).asDecimal();
    // the un-audit posts every row the other way; the red copy's negative
    // amounts reverse the audit's rows as they stand
    const bool back = ctx.action == Action::UnAudit;
    const auto sign = [&](Sign s) { return back ? trade::flip(s) : s; };
    const int d = back ? -1 : 1;
    // Only the audit settles anew; the un-audit and the red reversal both take a settlement back,
    // although only the un-audit flips the signs.
    const posting::Settling how = ctx.action == Action::Audit ? posting::Settling::New : posting::Settling::TakenBack;
    switch (type) {
    case 1:
        // The adjusted part clears the balance without money: an amount of 100 with 5 adjusted
        // takes 100 off the payable while 95 goes through the account.
        b.writeOff(ctx.lines(), sign(Sign::Add), how);
        b.partner(Balance::Payable, amount, sign(Sign::Subtract));
        b.account(d, amount - adjusted);
        break;
    case 2:
        b.partner(Balance::Prepay, amount, sign(Sign::Add));
        b.account(d, amount);
        break;
    case 3:
        // The prepayment pays the bills, so both balances go down by the amount and no account is
        // touched.
        b.writeOff(ctx.lines(), sign(Sign::Add), how);
        b.partner(Balance::Payable, amount, sign(Sign::Subtract));
        b.partner(Balance::Prepay, amount, sign(Sign::Subtract));
        break;
    case 4:
        // Both balances go up together, the opposite of type 3 but with no bills involved.
        b.partner(Balance::Payable, amount, sign(Sign::Add));
        b.partner(Balance::Prepay, amount, sign(Sign::Add));
        break;
    case 5:
        // As type 1 without bills: the balance and the account move by the full amount and no
        // adjustment is taken off.
        b.partner(Balance::Payable, amount, sign(Sign::Subtract));
        b.account(d, amount);
        break;
    default:
        // Reached by a type of 0 or any other number outside 1 to 5; the action is refused instead
        // of passing with nothing posted.
        ActionContext::refuse(m_side.payWord + QStringLiteral("类型不能为空！ "));
    }
}
