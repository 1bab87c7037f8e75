/*
 * Drives bill entry: picking the header's party, store and account, filling goods lines with
 * prices, and checking a save against goods changed elsewhere. Field onChange handlers start the
 * work: a changed name or code runs a lookup, and the chosen row's columns are written back with
 * that field's own handler detached, since the write would otherwise open the lookup again. Goods
 * are read through OpenGoods, which keeps their facts in m_goodsFacts, and written by
 * FillGoodsLine. SaveChecks compares the lines with those facts and queues a server check,
 * recording the lines in m_factChecks for SaveRefused. The handlers are bound by dtsMainAfterOpen
 * and dtsDetailAfterOpen, so both must run once the sets are open.
 */
#include "documents/framework/RootOrderBill.h"
#include "documents/framework/DocHelpers.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/KeyboardRules.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Lookups.h"
#include "shell/forms/RootSelect.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>

using doc::conn;
using doc::setIf;

namespace {

// A column the set does not have reads as null instead of failing, so a caller cannot tell a
// missing column from an empty one. The price rules rely on this: isZero takes both as "no price"
// and the next rule is tried.
QVariant valueOf(const qdb::DataSet &ds, const QString &name)
{
    const qdb::Field *f = ds.findField(name);
    return f ? f->value() : QVariant();
}

// null, zero, or a text that spells no number
bool isZero(const QVariant &v) { return qdb::Decimal::fromVariant(v).value_or(qdb::Decimal()).isZero(); }

const QString kEmpty = QStringLiteral("");

// Copied one by one, and only where the looked-up row has the column. A column missing from the
// row leaves the header's value as it was, while a column present but null overwrites it with
// null.
const QStringList kContacts = {QStringLiteral("Address"), QStringLiteral("SendAddress"), QStringLiteral("TelePhone"),
                               QStringLiteral("LinkMan"), QStringLiteral("NeedRecive")};

} // namespace

// One header picker: what its lookup reads and what a choice writes.
struct TfrmRootOrderBill::HeaderPicker {
    // Matches the "Tag" property of the layout's buttons and edit boxes. It must be unique here,
    // since pickerOf returns the first match, and it must not be 0, which tagOf gives to widgets
    // without a Tag.
    int tag;
    LookupKind lookup;
    // Column handed to RunLookup together with the typed text. It belongs to the looked-up
    // records, not to the header: the pickers with tags 3, 7 and 8 all search StoreCode but write
    // to different header columns.
    const char *lookupField;
    const char *key;  // the header's key column (cleared to null without a choice)
    const char *name; // the header's name column
    // The left name is the header's, the right one the found row's. For tag 7, {"OutStoreNo",
    // "StoreNo"} reads StoreNo from the store found and writes it to OutStoreNo.
    std::vector<std::pair<const char *, const char *>> copy; // header column := row column
    bool contacts;    // Address, SendAddress, TelePhone, LinkMan, NeedRecive where the header has them
    bool emptyText;   // without a choice the name (and code) become empty texts, not null
    const char *code; // the header's code column, emptied without a choice
    const char *word; // the record's kind in the refusal of a text that names none
};

namespace {

// Built once on the first call and never altered afterwards. The name handlers keep pointers to
// its elements, so nothing may be added or removed at run time. Tags 6 and 60 write the same two
// employee columns and differ in the lookup they open and the word used in a refusal; m_salesman
// remembers which of the two is in charge.
const std::vector<TfrmRootOrderBill::HeaderPicker> &headerPickers()
{
    using P = TfrmRootOrderBill::HeaderPicker;
    static const std::vector<P> pickers = {
        {1, LookupKind::Supplier, "SupplierCode", "SupplierNo", "SupplierName",
         {{"SupplierNo", "SupplierNo"}, {"SupplierName", "SupplierName"}}, true, false, nullptr, "供应商"},
        {2, LookupKind::Client, "ClientCode", "ClientNo", "ClientName",
         {{"ClientNo", "ClientNo"}, {"ClientName", "ClientName"}}, true, false, nullptr, "客户"},
        {3, LookupKind::Store, "StoreCode", "StoreNo", "StoreName",
         {{"StoreNo", "StoreNo"}, {"StoreCode", "StoreCode"}, {"StoreName", "StoreName"}}, false, true, "StoreCode", "仓库"},
        {4, LookupKind::RePay, "AccSubjectCode", "RePayType", "RePayName",
         {{"RePayType", "AccSubjectNo"}, {"RePayName", "AccSubjectName"}}, false, true, nullptr, "结算帐户"},
        {5, LookupKind::Department, "DepartmentCode", "DepartmentNo", "DepartmentName",
         {{"DepartmentNo", "DepartmentNo"}, {"DepartmentName", "DepartmentName"}}, false, true, nullptr, "部门"},
        {6, LookupKind::Counterman, "EmployeeCode", "EmployeeNo", "EmployeeName",
         {{"EmployeeNo", "EmployeeNo"}, {"EmployeeName", "EmployeeName"}}, false, false, nullptr, "业务员"},
        {7, LookupKind::Store, "StoreCode", "OutStoreNo", "OutStoreName",
         {{"OutStoreNo", "StoreNo"}, {"OutStoreCode", "StoreCode"}, {"OutStoreName", "StoreName"}}, false, true,
         "OutStoreCode", "仓库"},
        {8, LookupKind::Store, "StoreCode", "InStoreNo", "InStoreName",
         {{"InStoreNo", "StoreNo"}, {"InStoreCode", "StoreCode"}, {"InStoreName", "StoreName"}}, false, true,
         "InStoreCode", "仓库"},
        {60, LookupKind::Employee, "EmployeeCode", "EmployeeNo", "EmployeeName",
         {{"EmployeeNo", "EmployeeNo"}, {"EmployeeName", "EmployeeName"}}, false, false, nullptr, "职员"},
    };
    return pickers;
}

// The code columns of the lines that take a typed code besides the goods':
// the record of that code, or the one picked among those the text narrows
// to, fills the line's key, code and name; nothing found or picked refuses
// the text (the line keeps the record it had).
struct LineCode {
    // Serves three purposes: the line column whose change starts the lookup, the column searched,
    // and the column copied back from the record found. LineCodeChange takes it from the changed
    // field's name, so the records' table must have a column of the same name.
    const char *code;
    LookupKind lookup;
    const char *table; // the records' table, keyed by the line's key column
    const char *key, *name;
    const char *word; // the record's kind in the refusal
};
// The handlers bound in dtsDetailAfterOpen hold references to these elements, so the table has to
// live as long as the program does.
const LineCode kLineCodes[] = {
    {"ExpenseCode", LookupKind::Expense, "JBExpense", "ExpenseNo", "ExpenseName", "费用/收入项目"},
    {"StoreCode", LookupKind::Store, "JBStore", "StoreNo", "StoreName", "仓库"},
};

// The header name columns whose change runs a picker, and its Tag.
const std::pair<const char *, int> kNameTags[] = {{"SupplierName", 1},   {"ClientName", 2},     {"RePayName", 4},
                                                  {"StoreName", 3},      {"OutStoreName", 7},   {"InStoreName", 8},
                                                  {"DepartmentName", 5}, {"EmployeeName", 60}};

// Gives 0 to an object without the property. No picker has tag 0, so untagged widgets fall out of
// the button and box wiring and of eventFilter without a check of their own.
int tagOf(const QObject *o)
{
    const QVariant t = o->property("Tag");
    return t.isValid() ? t.toInt() : 0;
}

} // namespace

// ================================================================ creation

TfrmRootOrderBill::TfrmRootOrderBill(const doc::DocDef &def, QWidget *parent) : TfrmRootOrder(def, parent)
{
    // lines are imported; a header alone has none
    btAA->setVisible(!def.lines.table.isEmpty());
    btAA->setText(QStringLiteral("导入"));
    N18 = suiOrderMenu->addAction(QStringLiteral("条形码"));
    N18->setObjectName(QStringLiteral("N18"));
    N18->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
    N18->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // money lines have no goods to scan, a header alone none at all
    N18->setVisible(!def.moneyLines && !def.lines.table.isEmpty());
    // N18's shortcut has the WidgetWithChildrenShortcut context, which Qt matches against the
    // widgets the action was added to. Adding it to the form makes Ctrl+Alt+B work while the focus
    // is anywhere inside the form; being in the menu alone would not do that.
    addAction(N18);
    NAllDiscount = suiDetailMenu->addAction(QStringLiteral("整单打折"));
    NAllDiscount->setObjectName(QStringLiteral("NAllDiscount"));
    // Stays hidden until the lines are open. dtsDetailAfterOpen shows it when they have a Discount
    // column, and shows NQGoods, hidden further down, when they have a GoodsCode column.
    NAllDiscount->setVisible(false);
    NQGoods = suiDetailMenu->addAction(QStringLiteral("查找商品"));
    NQGoods->setObjectName(QStringLiteral("NQGoods"));
    NQGoods->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    NQGoods->setVisible(false);

    // A new header starts with no settlement mode. 0 matches none of the three boxes, whose values
    // are 1, 2 and 3, so SettleTypeFlagChange leaves them unchecked.
    dtsMain->afterInsert = [](qdb::DataSet &ds) { setIf(ds, QStringLiteral("SettleTypeFlag"), 0); };
    // Each inserted line takes the next serial number. The counter is raised before it is written,
    // so it holds the last number given: with 7 as the highest number found at opening, the next
    // line gets 8.
    dtsDetail->afterInsert = [this](qdb::DataSet &ds) {
        if (qdb::Field *f = ds.findField(QStringLiteral("SerialNo")))
            f->setValue(++intSeria);
    };
    dbgDetail->setMultiSortMarking(true);
    dbgDetail->setEnterMovesLikeTab(true);
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, &TfrmRootOrderBill::dbgDetailDblClick);
    connect(dbgDetail, &qui::TDBGrid::editButtonClicked, this, &TfrmRootOrderBill::dbgDetailEditButtonClick);
    connect(btAA, &QToolButton::clicked, this, &TfrmRootOrderBill::btAAClick);
    connect(N18, &QAction::triggered, this, &TfrmRootOrderBill::N18Click);
    connect(NAllDiscount, &QAction::triggered, this, &TfrmRootOrderBill::NAllDiscountClick);
    connect(NQGoods, &QAction::triggered, this, &TfrmRootOrderBill::NQGoodsClick);
    connect(suiEdtBarcode, &QLineEdit::returnPressed, this, &TfrmRootOrderBill::suiEdtBarcodeKeyPress);
}

TfrmRootOrderBill::~TfrmRootOrderBill() = default;

void TfrmRootOrderBill::IniForm()
{
    // Comes before the base's IniForm and before the OpNoViewRight return, so the tagged buttons
    // and boxes are wired even when the rest of this method is left out.
    bindHeaderPickers();
    TfrmRootOrder::IniForm();
    if (OpNoViewRight)
        return;
    const std::pair<const char *, void (TfrmRootOrderBill::*)()> boxes[] = {
        {"chkSelectStore", &TfrmRootOrderBill::StoreCheckClick},
        {"chkSelectPay", &TfrmRootOrderBill::PayCheckClick},
        {"chkSelectPayNStore", &TfrmRootOrderBill::PayNStoreCheckClick}};
    // A layout may contain any subset of these boxes, and those it lacks are passed over.
    // Qt::UniqueConnection keeps a second IniForm from connecting the handler twice, which would
    // run one click's mode change two times.
    for (const auto &[name, handler] : boxes)
        if (auto *box = findChild<QCheckBox *>(QLatin1String(name)))
            connect(box, &QCheckBox::clicked, this, handler, Qt::UniqueConnection);
    // The settlement group, like chkCollateMoney below, is locked while a bill is merely shown.
    // bAddExecute enables both for a new bill, and bEditExecute does so once editing has begun.
    if (auto *g = findChild<QWidget *>(QStringLiteral("grbSelectType")))
        g->setEnabled(false);
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))) {
        c->setEnabled(false);
        connect(c, &QCheckBox::clicked, this, &TfrmRootOrderBill::CollateMoneyClick, Qt::UniqueConnection);
    }
}

// The buttons and edit boxes of the layout with a picker's Tag.
void TfrmRootOrderBill::bindHeaderPickers()
{
    // The buttons are connected to lambdas, which Qt cannot recognise as duplicates. Without this
    // flag a second call would add another connection to each button, and one click would open its
    // picker twice.
    if (m_tagsBound)
        return;
    m_tagsBound = true;
    for (QPushButton *b : findChildren<QPushButton *>())
        if (const int tag = tagOf(b); pickerOf(tag))
            connect(b, &QPushButton::clicked, this, [this, tag] { RunHeaderPicker(tag); });
    // Only boxes bound to a data field are wired; a tagged plain line edit is left alone. A box
    // has no click of its own: its picker opens on Enter in eventFilter, or when the written text
    // changes the name field and the handler from bindNameHandlers runs.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (pickerOf(tagOf(e)) && dynamic_cast<qui::DBControl *>(e)) {
            // Enter is the box's own (below), not the form's move to the next control
            qui::setOwnEnterAction(e);
            e->installEventFilter(this);
        }
}

// Returns null for a tag that belongs to no picker, which the wiring above uses as its test. The
// pointer goes into a static table, so it may be kept.
const TfrmRootOrderBill::HeaderPicker *TfrmRootOrderBill::pickerOf(int tag) const
{
    for (const HeaderPicker &p : headerPickers())
        if (p.tag == tag)
            return &p;
    return nullptr;
}

bool TfrmRootOrderBill::eventFilter(QObject *o, QEvent *e)
{

    // Enter in an empty picker box opens its picker
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            if (const HeaderPicker *p = pickerOf(tagOf(o)); p && dtsMain->active()) {
                const qdb::Field *key = dtsMain->findField(QLatin1String(p->key));
                const qdb::Field *name = dtsMain->findField(QLatin1String(p->name));
                auto *edit = qobject_cast<QLineEdit *>(o);
                // Key, name and box must all be empty for Enter to open the picker directly. If
                // the user clears the box while the header still holds a record, the branch below
                // is needed instead: it writes the empty name, and the name's handler then sees
                // that the key is still set and runs the picker.
                if (key && key->isNull() && (!name || name->asString().isEmpty()) && edit && edit->text().isEmpty()) {
                    RunHeaderPicker(p->tag);
                    return true;
                }
                // otherwise what was typed is written and on to the next control
                if (auto *control = dynamic_cast<qui::DBControl *>(o)) {
                    // Writing the box's text into its field is what looks the typed name up,
                    // through the field's onChange, and it has to happen before the focus moves
                    // on. Returning true afterwards keeps the key press from being handled a
                    // second time by the box.
                    control->link().updateData();
                    qui::focusNextControl(this, edit, true);
                    return true;
                }
            }
    }
    return TfrmRootOrder::eventFilter(o, e);
}

// ================================================================ header pickers

void TfrmRootOrderBill::RunHeaderPicker(int tag)
{
    // Reached from a tagged button, from Enter in an empty box and from a changed name field. It
    // takes the text of the box, runs the lookup with the name's handler detached, and then either
    // copies the chosen row into the header or clears the header's columns. Nothing happens for an
    // unknown tag or while the header is closed.
    const HeaderPicker *p = pickerOf(tag);
    if (!p || !dtsMain->active())
        return;
    // The client has its own routine, so the client button, Enter in the box and a changed
    // ClientName all end in SelectClient and never reach the code below.
    if (tag == 2) {
        SelectClient();
        return;
    }
    // the typed text: the box of that Tag (the last one when several carry it)
    QLineEdit *box = nullptr;
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (tagOf(e) == tag && dynamic_cast<qui::DBControl *>(e))
            box = e;
    // A read-only box blocks its button as well, so the record cannot be exchanged by a click
    // while the text is locked. A layout without such a box still gets the lookup, with an empty
    // text.
    if (box && box->isReadOnly())
        return;
    const QString typed = box ? box->text() : QString();
    qdb::Field *name = dtsMain->findField(QLatin1String(p->name));
    // its handler is bound again whatever the lookup does
    struct Rebind {
        TfrmRootOrderBill *f;
        ~Rebind() { f->bindNameHandlers(); }
    } rebind{this};
    // Detached because both outcomes below write the name, and the handler would take that write
    // for typing and start the lookup again. The detaching must come after Rebind is set up, so
    // that each way out of the method restores the handler.
    if (name)
        name->onChange = nullptr;
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool chosen = RunLookup(p->lookup, QLatin1String(p->lookupField), typed, QString(), found);
    // Needed with and without a choice, since both branches write to the header. A lookup that
    // reports a choice but returns no row is treated as no choice.
    dtsMain->edit();
    if (chosen && !found.isEmpty()) {
        for (const auto &[head, row] : p->copy)
            setIf(*dtsMain, QLatin1String(head), valueOf(found, QLatin1String(row)));
        if (p->contacts)
            for (const QString &c : kContacts)
                if (found.findField(c))
                    setIf(*dtsMain, c, valueOf(found, c));
        // Must be settled before Rebind's destructor runs, because bindNameHandlers reads it to
        // decide whether a later change of EmployeeName opens picker 6 or picker 60.
        if (tag == 6)
            m_salesman = true; // the employee name now belongs to the salesman picker
        else if (tag == 60)
            m_salesman = false;
    } else {
        // Leaving the lookup without a choice takes the old record out of the header rather than
        // keeping it. For tag 1, SupplierNo and SupplierName become null; for tag 3, StoreNo
        // becomes null while StoreName and StoreCode become empty texts. The contact columns keep
        // their values.
        setIf(*dtsMain, QLatin1String(p->key), QVariant());
        setIf(*dtsMain, QLatin1String(p->name), p->emptyText ? QVariant(kEmpty) : QVariant());
        if (p->code)
            setIf(*dtsMain, QLatin1String(p->code), kEmpty);
        // m_headerTyped is set only while a name field's handler runs the picker. Someone who
        // opened it with the button and closed it again gets no message, while a text written into
        // the box that names no record is refused.
        if (m_headerTyped && !typed.trimmed().isEmpty())
            RefuseTyped(QString::fromUtf8(p->word), typed.trimmed());
    }
}

// Follows the same course as RunHeaderPicker for tag 2, with one difference: the text is trimmed
// before the lookup, so a box holding only blanks searches with an empty text. The picker entry is
// used without a null check because tag 2 is in the static table.
void TfrmRootOrderBill::SelectClient()
{
    const HeaderPicker *p = pickerOf(2);
    QLineEdit *box = nullptr;
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (tagOf(e) == 2 && dynamic_cast<qui::DBControl *>(e))
            box = e;
    if (!dtsMain->active() || (box && box->isReadOnly()))
        return;
    struct Rebind {
        TfrmRootOrderBill *f;
        ~Rebind() { f->bindNameHandlers(); }
    } rebind{this};
    if (qdb::Field *name = dtsMain->findField(QStringLiteral("ClientName")))
        name->onChange = nullptr;
    const QString typed = box ? box->text().trimmed() : QString();
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool chosen = RunLookup(LookupKind::Client, QLatin1String(p->lookupField), typed, QString(), found);
    dtsMain->edit();
    if (chosen && !found.isEmpty()) {
        for (const auto &[head, row] : p->copy)
            setIf(*dtsMain, QLatin1String(head), valueOf(found, QLatin1String(row)));
        for (const QString &c : kContacts)
            if (found.findField(c))
                setIf(*dtsMain, c, valueOf(found, c));
    } else {
        setIf(*dtsMain, QStringLiteral("ClientNo"), QVariant());
        setIf(*dtsMain, QStringLiteral("ClientName"), QVariant());
        if (m_headerTyped && !typed.isEmpty())
            RefuseTyped(QString::fromUtf8(p->word), typed);
    }
}

// Gives each name column its handler. It runs after the header opens and again at the end of each
// header lookup, which detaches one of the handlers while it writes. Columns the header lacks are
// skipped, so one table serves all layouts.
void TfrmRootOrderBill::bindNameHandlers()
{
    if (!dtsMain->active())
        return;
    for (const auto &[column, tag] : kNameTags) {
        qdb::Field *name = dtsMain->findField(QLatin1String(column));
        if (!name)
            continue;
        // EmployeeName has a single entry in the table, with tag 60. Once picker 6 has filled the
        // column, a name typed over it must be searched by that same picker, so the tag is
        // exchanged here.
        const int t = (tag == 60 && m_salesman) ? 6 : tag;
        const HeaderPicker *p = pickerOf(t);
        name->onChange = [this, p](qdb::Field &f) {
            // The only change that is ignored is an empty name with no key set. With key 12 and
            // the name cleared, the lookup runs; with no key and a name typed, it runs too; with
            // neither, there is nothing to look up or take out, and clearing both columns in that
            // order opens no window.
            const qdb::Field *key = dtsMain->findField(QLatin1String(p->key));
            // a chosen record's name replaced, or a name typed
            if ((key && !key->isNull()) || (!(key && !key->isNull()) && !f.asString().isEmpty())) {
                // Puts the earlier value back on leaving the block, even if the lookup throws.
                // Were the flag to stay true, a button click later cancelled would be answered
                // with a refusal of the text.
                const QScopedValueRollback typing(m_headerTyped, true);
                RunHeaderPicker(p->tag);
            }
        };
    }
    for (const char *amount : {"PatchAmount", "ThisAdjAmount"})
        if (qdb::Field *f = dtsMain->findField(QLatin1String(amount)))
            f->onChange = [this](qdb::Field &field) { PayAmountChange(field); };
}

// ---------------------------------------------------------------- settle modes

void TfrmRootOrderBill::SettleTypeFlagChange(qdb::Field &field)
{
    // Shows the header's flag on the three boxes. It runs once when the header opens and again on
    // each change of SettleTypeFlag. A layout without the group has nothing to show.
    if (!findChild<QWidget *>(QStringLiteral("grbSelectType")))
        return;
    // At most one box ends up checked. Flag 2 checks chkSelectPay and clears the other two; 0, as
    // in a new bill, or any other value outside 1 to 3 clears all three.
    const int v = field.asInteger();
    const std::pair<const char *, int> boxes[] = {{"chkSelectPayNStore", 3}, {"chkSelectPay", 2}, {"chkSelectStore", 1}};
    for (const auto &[name, value] : boxes)
        if (auto *b = findChild<QCheckBox *>(QLatin1String(name))) {
            const QSignalBlocker quiet(b);
            b->setChecked(v == value);
        }
}

// Carries out a click on one of the three settlement boxes. The box has already changed its state
// when this runs, so isChecked() tells what the user wants. The method then clears the other
// boxes, opens or locks the prepayment and account controls, and writes the matching flag and
// cleared values to the header.
void TfrmRootOrderBill::settleBoxClicked(QCheckBox *box, const char *right, int flag)
{
    if (!box)
        return;
    // The right is tested after the click has flipped the box, so a refusal flips it back to where
    // it was. This happens before the header is put into edit, and a refused click therefore
    // leaves the bill unchanged.
    if (!HasModuleRight(ProAndFunc::UserNo, strModuleNo, QLatin1String(right))) {
        ShowInfo(QStringLiteral("对不起，你没有权限使用改功能!"));
        const QSignalBlocker quiet(box);
        box->setChecked(!box->isChecked());
        return;
    }
    const auto check = [this](const char *name, bool on) {
        if (auto *b = findChild<QCheckBox *>(QLatin1String(name))) {
            const QSignalBlocker quiet(b);
            b->setChecked(on);
        }
    };
    const auto enable = [this](std::initializer_list<const char *> names, bool on) {
        for (const char *n : names)
            if (auto *w = findChild<QWidget *>(QLatin1String(n)))
                w->setEnabled(on);
    };
    // A header without SettleTypeFlag gets no writes at all, neither the flag nor the prepayment
    // and account values. The boxes and controls still follow the click, and since no flag change
    // can then correct the boxes, the check calls below are what keeps them exclusive.
    const bool hasFlag = dtsMain->findField(QStringLiteral("SettleTypeFlag")) != nullptr;
    const auto write = [&](std::initializer_list<std::pair<const char *, QVariant>> values) {
        if (!hasFlag)
            return;
        dtsMain->edit();
        for (const auto &[f, v] : values)
            setIf(*dtsMain, QLatin1String(f), v);
    };
    const QVariant null;
    const bool on = box->isChecked();
    const auto prepay = {"lblPreAmount", "suidbPreAmount"};
    const auto account = {"lblRePayType", "suidbRePayType", "btSelectRePay"};
    // the prepayment box is emptied whenever it is switched
    const auto emptyPrepay = [&] {
        // Asks for the column first, so that a header without PreAmount is not put into edit for
        // nothing.
        if (hasFlag && dtsMain->findField(QStringLiteral("PreAmount")))
            write({{"PreAmount", null}});
    };
    // Mode 1 locks both the prepayment and the account and empties the account. Mode 2 opens both.
    // Mode 3 opens the account and locks the prepayment. Switching a mode off writes flag 0; for
    // modes 2 and 3 it also locks the account and empties it.
    switch (flag) {
    case 1:
        if (on) {
            check("chkSelectPayNStore", false);
            check("chkSelectPay", false);
            enable(prepay, false);
            enable(account, false);
            emptyPrepay();
            // RePayType has to be nulled before RePayName. The name's handler runs the account
            // picker as long as the key holds a value, but ignores an empty name with a null key.
            // In the other order, ticking this box would open the picker.
            write({{"RePayType", null}, {"RePayName", null}, {"SettleTypeFlag", 1}});
        } else {
            check("chkSelectPayNStore", false);
            write({{"SettleTypeFlag", 0}});
        }
        break;
    case 2:
        if (on) {
            check("chkSelectPayNStore", false);
            check("chkSelectStore", false);
            enable(prepay, true);
            enable(account, true);
            emptyPrepay();
            write({{"SettleTypeFlag", 2}});
        } else {
            check("chkSelectPayNStore", false);
            enable(prepay, false);
            enable(account, false);
            emptyPrepay();
            write({{"RePayType", null}, {"RePayName", null}, {"SettleTypeFlag", 0}});
        }
        break;
    default:
        if (on) {
            check("chkSelectPay", false);
            check("chkSelectStore", false);
            enable(prepay, false);
            enable(account, true);
            emptyPrepay();
            write({{"SettleTypeFlag", 3}});
        } else {
            check("chkSelectStore", false);
            enable(account, false);
            write({{"RePayType", null}, {"RePayName", null}, {"SettleTypeFlag", 0}});
        }
        break;
    }
}

// The three click handlers differ only in the box, the right asked for and the flag written: 1
// here, 2 for chkSelectPay and 3 for chkSelectPayNStore. settleBoxClicked returns at once when the
// layout lacks the box.
void TfrmRootOrderBill::StoreCheckClick()
{
    settleBoxClicked(findChild<QCheckBox *>(QStringLiteral("chkSelectStore")), "bGoods", 1);
}

void TfrmRootOrderBill::PayCheckClick()
{
    settleBoxClicked(findChild<QCheckBox *>(QStringLiteral("chkSelectPay")), "bMoney", 2);
}

void TfrmRootOrderBill::PayNStoreCheckClick()
{
    settleBoxClicked(findChild<QCheckBox *>(QStringLiteral("chkSelectPayNStore")), "bGoodsNMoney", 3);
}

// ================================================================ datasets

void TfrmRootOrderBill::dtsMainAfterOpen()
{
    TfrmRootOrder::dtsMainAfterOpen();
    // A freshly opened header leaves EmployeeName to picker 60 until picker 6 is used. This must
    // stand before bindNameHandlers, which chooses the picker by this flag.
    m_salesman = false;
    if (qdb::Field *d = dtsMain->findField(QStringLiteral("OrderDate")))
        d->displayFormat = QStringLiteral("yyyy-MM-dd hh:nn:ss");
    bindNameHandlers();
    if (qdb::Field *f = dtsMain->findField(QStringLiteral("SettleTypeFlag"))) {
        f->onChange = [this](qdb::Field &field) { SettleTypeFlagChange(field); };
        // Called once by hand because the handler runs on changes, while the flag just loaded has
        // to show on the boxes straight away.
        SettleTypeFlagChange(*f);
    }
}

// Prepares freshly opened lines: it binds the handlers that turn a typed or cleared column into a
// lookup, sets the serial number counter, pads the rows and shows the menu entries that suit the
// columns. Columns a document does not have are skipped by bind, which lets one list serve goods
// bills and money bills.
void TfrmRootOrderBill::dtsDetailAfterOpen()
{
    TfrmRootOrder::dtsDetailAfterOpen();
    const auto bind = [this](const char *name, std::function<void(qdb::Field &)> fn) {
        if (qdb::Field *f = dtsDetail->findField(QLatin1String(name)))
            f->onChange = std::move(fn);
    };
    bind("GoodsName", [this](qdb::Field &f) { GoodsFieldChange(f); });
    bind("GoodsCode", [this](qdb::Field &f) { GoodsFieldChange(f); });
    // These handlers search by a typed code and can refuse it. The name columns bound below have
    // handlers of their own, so a line can be filled from either its code or its name.
    for (const LineCode &c : kLineCodes)
        bind(c.code, [this, &c](qdb::Field &f) {
            LineCodeChange(f, c.lookup, QLatin1String(c.table), QLatin1String(c.key), QLatin1String(c.name),
                           QString::fromUtf8(c.word));
        });
    bind("StoreName", [this](qdb::Field &f) { LineStoreNameChange(f); });
    bind("ExpenseName", [this](qdb::Field &f) { ExpenseNameChange(f); });
    bind("OutRePayName", [this](qdb::Field &f) { LineRePayNameChange(f); });
    bind("InRePayName", [this](qdb::Field &f) { LineRePayNameChange(f); });
    bind("NowCollated", [this](qdb::Field &f) { CollateChanged(f); });
    bind("Adjust", [this](qdb::Field &f) { CollateChanged(f); });
    NQGoods->setVisible(dtsDetail->findField(QStringLiteral("GoodsCode")) != nullptr);
    // Read before PadDataSetRows, so that any line inserted there or later counts on from the
    // highest number already in the bill and does not repeat one. With lines numbered 1, 2 and 5
    // the next is 6; the gap is not filled.
    intSeria = MaxFieldInDataSet(*dtsDetail, QStringLiteral("SerialNo"));
    PadDataSetRows(*dtsDetail, 30);
    bind("Unit", [this](qdb::Field &f) { UnitChanged(f); });
    fltNAllDiscount = qdb::Decimal();
    NAllDiscount->setVisible(dtsDetail->findField(QStringLiteral("Discount")) != nullptr);
    BindCalcEvents();
}

// ================================================================ actions

void TfrmRootOrderBill::bAddExecute()
{
    // Restarts the line numbering before the base begins the new bill, so numbers do not run on
    // from the bill shown before.
    intSeria = 0;
    TfrmRootOrder::bAddExecute();
    if (!dtsMain->active())
        return;
    dtsMain->edit();
    const auto numberAndDate = [this] {
        // The number is taken here only when strJBBillName is set and GetBillType is not 2. The
        // date is written in either case. Both are wrapped in a lambda because they run either
        // directly or as the work done while ReadCostFactors is being answered.
        if (!strJBBillName.isEmpty() && ProAndFunc::GetBillType != 2) {
            const QString no = GetBillNo(strJBBillName, false);
            if (no.isEmpty())
                ShowError(QStringLiteral("取单号失败！"));
            setIf(*dtsMain, QStringLiteral("OrderNo"), no);
        }
        setIf(*dtsMain, QStringLiteral("OrderDate"), GetServerTime());
    };
    // a new bill priced by the cost price's factor takes the factor as the
    // registry holds it now (changed at another workstation since the
    // login), read while the set's server answers
    // (the options GetPurchasePrice and GetSalePrice leave to the factor)
    const auto byFactor = [](int type, std::initializer_list<int> others) {
        // True when the price type is not among those listed, which means the price rules fall to
        // their default branch. BuyPriceType 3 gives true; SGetPriceType 4 gives false, since
        // GetSalePrice answers it with the reference price. The lists used below must match the
        // case labels in GetPurchasePrice and GetSalePrice, or a bill would be priced with an
        // outdated factor.
        return std::find(others.begin(), others.end(), type) == others.end();
    };
    if ((def().side == doc::Side::Purchase && byFactor(ProAndFunc::BuyPriceType, {0, 1, 2})) ||
        (def().side == doc::Side::Sale && byFactor(ProAndFunc::SGetPriceType, {0, 1, 2, 4})))
        conn().whileAnswering(ReadCostFactors, numberAndDate);
    else
        numberAndDate();
    setIf(*dtsMain, QStringLiteral("Operator"), ProAndFunc::UserName);
    // Written after the number, the date and the operator, so a column named in the definition
    // takes the definition's value over those. The defaults for store and party come later still
    // and win over both.
    for (const auto &[column, value] : def().newBill)
        setIf(*dtsMain, column, value);
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(true);
    // The default store goes into StoreNo and OutStoreNo where the header has them; InStoreNo is
    // not preset here. Each default tests for its column first, which spares a lookup whose result
    // would have nowhere to go.
    if (!ProAndFunc::DefaultStoreNo.isEmpty()) {
        if (dtsMain->findField(QStringLiteral("StoreNo")))
            SetDefaultStore(ProAndFunc::DefaultStoreNo);
        if (dtsMain->findField(QStringLiteral("OutStoreNo")))
            SetDefaultOutStore(ProAndFunc::DefaultStoreNo);
    }
    if (!ProAndFunc::DefaultClientNo.isEmpty() && dtsMain->findField(QStringLiteral("ClientNo")))
        SetDefaultClient(ProAndFunc::DefaultClientNo);
    if (!ProAndFunc::DefaultSupplierNo.isEmpty() && dtsMain->findField(QStringLiteral("SupplierNo")))
        SetDefaultSupplier(ProAndFunc::DefaultSupplierNo);
    if (!ProAndFunc::DefaultRePayTypeNo.isEmpty() && dtsMain->findField(QStringLiteral("RePayType")))
        SetDefaultRePay(ProAndFunc::DefaultRePayTypeNo);
}

void TfrmRootOrderBill::bEditExecute()
{
    TfrmRootOrder::bEditExecute();
    // If the base did not bring the form to state 2, the settlement boxes stay locked as IniForm
    // left them.
    if (intEdit != 2)
        return;
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(true);
}

// ================================================================ the grid

void TfrmRootOrderBill::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    // Freezing is taken off before the base sets the grid up and is put back at the end, for the
    // line grid only and only with more than two columns. With exactly two, both would be frozen
    // and nothing would be left to scroll.
    grid->setFrozenCols(0);
    TfrmRootOrder::initDbGrid(grid, DataNo);
    if (grid != dbgDetail)
        return;
    // Gives the column's index, or -1 when the grid lacks the column or it is read-only. One test
    // of >= 0 then covers both cases.
    const auto editable = [grid](const char *field) {
        const int c = grid->columnByField(QLatin1String(field));
        return c >= 0 && !grid->column(c).readOnly ? c : -1;
    };
    const int goods = editable("GoodsCode");
    if (goods >= 0)
        grid->column(goods).editButton = true;
    if (const int unit = editable("Unit"); unit >= 0)
        grid->column(unit).editButton = true;
    // The store's button depends on GoodsCode being writable and not on StoreName itself. A store
    // column that is closed to typing can thus still be filled through its picker.
    // dbgDetailDblClick applies the same rule.
    if (const int store = grid->columnByField(QStringLiteral("StoreName")); store >= 0 && goods >= 0)
        grid->column(store).editButton = true;
    if (const int expense = editable("ExpenseName"); expense >= 0)
        grid->column(expense).editButton = true;
    if (grid->columnCount() > 2)
        grid->setFrozenCols(2);
}

// Routes a cell button to its picker by field name, ignoring case, since columns can be arranged
// differently from one grid to the next. The column is checked against the current count before it
// is used as an index.
void TfrmRootOrderBill::dbgDetailEditButtonClick(int column)
{
    if (column < 0 || column >= dbgDetail->columnCount())
        return;
    const QString field = dbgDetail->column(column).fieldName;
    if (field.compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0)
        GoodsButtonClick();
    else if (field.compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0)
        UnitButtonClick();
    else if (field.compare(QLatin1String("StoreName"), Qt::CaseInsensitive) == 0)
        LineStoreButtonClick();
    else if (field.compare(QLatin1String("ExpenseName"), Qt::CaseInsensitive) == 0)
        ExpenseButtonClick();
}

// Lets a double click open the picker of the cell under the mouse. It covers more columns than the
// cell buttons do: the outgoing and incoming accounts of a line are reached here too. Columns
// outside the table do nothing.
void TfrmRootOrderBill::dbgDetailDblClick(const QModelIndex &index)
{
    if (dbgDetail->isReadOnly() || !index.isValid())
        return;
    const QString field = dbgDetail->column(index.column()).fieldName;
    const auto columnWritable = [this](const char *name) {
        const int c = dbgDetail->columnByField(QLatin1String(name));
        return c >= 0 && !dbgDetail->column(c).readOnly;
    };
    // The first name is the column clicked, the second the one whose writability decides. They
    // differ only for StoreName, which follows GoodsCode.
    static const std::pair<const char *, const char *> pickers[] = {{"GoodsCode", "GoodsCode"},
                                                                    {"Unit", "Unit"},
                                                                    {"StoreName", "GoodsCode"},
                                                                    {"ExpenseName", "ExpenseName"},
                                                                    {"OutRePayName", "OutRePayName"},
                                                                    {"InRePayName", "InRePayName"}};
    for (const auto &[name, decides] : pickers)
        if (field == QLatin1String(name) && columnWritable(decides)) {
            // The pickers write into the current record, so the clicked row has to become current
            // first. Record numbers count from 0 as the grid's rows do, and no conversion is
            // needed.
            if (dtsDetail->recNo() != index.row())
                dtsDetail->setRecNo(index.row());
            if (field == QLatin1String("Unit"))
                UnitButtonClick();
            else
                openLinePicker(field);
            return;
        }
}

// ================================================================ goods entry

bool TfrmRootOrderBill::findGoods(const QString &text, qdb::DataSet &goods, QString &barCode)
{
    // Answers whether the text names goods that are not stopped. On success the set holds one row
    // and barCode receives the barcode belonging to the way it was found. On failure barCode is
    // left untouched and the caller goes on to the goods picker.
    goods.setConnection(&DMFM.PADOConnetion1);
    // in one statement, the first that finds goods: the exact code, then the
    // barcode, then the name (the lowest number within each); a pinyin code
    // that one goods item has (with pinyin codes on); an extra barcode
    OpenGoods(goods, [&text](doc::GoodsRead &read) {
        const QString t = read.bind(text);
        // Each part of the union carries a rank in FoundBy, and the outer order keeps the lowest.
        // Within this part the Case ranks code over barcode over name: if "100" is the code of
        // goods 8 and the barcode of goods 3, goods 8 is taken although its number is higher.
        QString found = QStringLiteral("(Select GoodsNo, BarCode::text As FoundBarCode, 0 As FoundBy From JBGoods "
                                       "Where IsNull(StopFlag,0)=0 And (GoodsCode=%1 Or BarCode=%1 Or GoodsName=%1) "
                                       "Order By Case When GoodsCode=%1 Then 0 When BarCode=%1 Then 1 Else 2 End, "
                                       "GoodsNo Limit 1)")
                            .arg(t);
        // The count makes an ambiguous pinyin code find nothing. If two goods share the code,
        // Having drops the row and the picker lets the user decide; with exactly one, Min simply
        // returns that one's number and barcode.
        if (ProAndFunc::PinyinFlag != 0)
            found += QStringLiteral(" Union All (Select Min(GoodsNo), Min(BarCode)::text, 1 From JBGoods "
                                    "Where IsNull(StopFlag,0)=0 And PinyinCode=%1 Having Count(*)=1)")
                         .arg(t);
        // Returns the typed text itself as the barcode, since it is not the one stored with the
        // goods. FillGoodsLine then writes the barcode that was entered to the line instead of the
        // goods' main barcode.
        found += QStringLiteral(" Union All (Select g.GoodsNo, %1::text, 2 From JBGoodsBarCode b Join JBGoods g "
                                "On g.GoodsNo=b.GoodsNo Where b.BarCode=%1 And IsNull(g.StopFlag,0)=0 "
                                "Order By g.GoodsNo Limit 1) Order By FoundBy Limit 1")
                     .arg(t);
        return read.of(found, {QStringLiteral("FoundBarCode")});
    });
    if (goods.isEmpty())
        return false;
    barCode = goods.fieldByName(QStringLiteral("FoundBarCode")).asString();
    return true;
}

// ---------------------------------------------------------------- what a line takes from its goods

namespace {

// The save refused because goods given a discount on a line may no longer be
// discounted (set so at another workstation since the line read them).
const QString kGoodsNotAsRead = QStringLiteral("QB002");

} // namespace

// True for documents with a line table whose definition uses GoodsNo and nothing else, money lines
// excepted. It decides both whether goods facts are read along with a bill and whether a save is
// checked against them.
bool TfrmRootOrderBill::goodsLines() const
{
    return !def().moneyLines && !def().lines.table.isEmpty() && def().used == QStringList{QStringLiteral("GoodsNo")};
}

// Later facts replace earlier ones for the same goods, so the cache holds what was read last.
// Goods missing from the result keep their old entry, which is why SaveRefused marks its goods as
// not found before calling this.
void TfrmRootOrderBill::keepFacts(const qdb::Result &facts)
{
    for (auto &[goods, f] : doc::FactsOf(facts))
        m_goodsFacts.insert(goods, f);
}

// Answers from the cache and goes to the server only for goods not yet known. The reference
// returned points into m_goodsFacts, so do not hold it across a call that may add to the cache. An
// empty number gets a shared entry with nothing in it.
const doc::GoodsFacts &TfrmRootOrderBill::GoodsFactsOf(const QString &goodsNo)
{
    static const doc::GoodsFacts none;
    if (goodsNo.isEmpty())
        return none;
    auto it = m_goodsFacts.constFind(goodsNo);
    if (it != m_goodsFacts.constEnd())
        return *it;
    // lines filled otherwise than from a goods read (copied from a source
    // bill, made from components): every line's goods not known yet, at once
    QStringList missing{goodsNo};
    // Collects the unknown goods of the whole bill, so that one query answers the questions of the
    // following lines too. If the lines hold A, B, A and C, with C already known, a question about
    // A asks the server for A and B.
    if (const int c = dtsDetail->fieldIndex(QStringLiteral("GoodsNo")); c >= 0)
        for (int r = 0; r < dtsDetail->recordCount(); ++r)
            if (const QString g = dtsDetail->valueAt(r, c).toString(); !g.isEmpty() && !m_goodsFacts.contains(g) &&
                                                                      !missing.contains(g))
                missing << g;
    const qdb::Connection::Statement st = doc::FactsStatement(missing);
    keepFacts(conn().query(st.sql, st.params));
    for (const QString &g : missing)
        if (!m_goodsFacts.contains(g))
            m_goodsFacts.insert(g, none); // (no such goods: not asked again)
    return *m_goodsFacts.constFind(goodsNo);
}

std::vector<qdb::Connection::Statement> TfrmRootOrderBill::BillReadsBeside(const QString &lineKey,
                                                                           const QString &no) const
{
    // The one statement returned here reads the facts of the goods on the bill's stored lines.
    // BillReadBeside takes the first result as that statement's answer, so a further statement
    // would have to be added behind it.
    if (!goodsLines())
        return {};
    return {doc::FactsStatementOf(QStringLiteral("Select GoodsNo From ") + doc::ident(def().lines.table) +
                                      QStringLiteral(" Where ") + doc::ident(lineKey) + QStringLiteral("=$1"),
                                  {no})};
}

void TfrmRootOrderBill::BillReadBeside(const std::vector<qdb::Result> &results)
{
    if (!results.empty())
        keepFacts(results[0]);
}

// Builds the list of lines to verify at this save and queues one statement for all of them. The
// list is emptied before any early return, so that SaveRefused cannot work on lines left from an
// earlier save.
void TfrmRootOrderBill::SaveChecks()
{
    // the lines that hold what their goods gave them as last read here; the
    // server refuses the save when one of them no longer holds for the goods
    // as they stand (the rate of a unit worked out as UnitRateOf does)
    m_factChecks.clear();
    const int goods = dtsDetail->fieldIndex(QStringLiteral("GoodsNo"));
    if (!goodsLines() || goods < 0)
        return;
    const int unit = dtsDetail->fieldIndex(QStringLiteral("Unit"));
    const int rate = dtsDetail->fieldIndex(QStringLiteral("UnitRate"));
    // Documents without a highest purchase price get column -1 here. number() turns a missing
    // column into "no value", which drops the price check for each line without a further test.
    const int price = def().maxBuyPrice ? dtsDetail->fieldIndex(QStringLiteral("Price")) : -1;
    const int discount = dtsDetail->fieldIndex(QStringLiteral("Discount"));
    const doc::calc::Options o = calcOptions();
    const auto number = [this](int row, int column) {
        return column < 0 ? std::nullopt : qdb::Decimal::fromVariant(dtsDetail->valueAt(row, column));
    };
    QJsonArray checked;
    for (int r = 0; r < dtsDetail->recordCount(); ++r) {
        const QString g = dtsDetail->valueAt(r, goods).toString();
        const auto kept = m_goodsFacts.constFind(g);
        // Skips empty lines and goods whose facts are unknown or not found: there is nothing read
        // earlier that the server could be asked to confirm.
        if (g.isEmpty() || kept == m_goodsFacts.constEnd() || !kept->found)
            continue;
        FactCheck c{r, g};
        QJsonObject line{{QStringLiteral("g"), g}};
        if (unit >= 0) {
            const QString u = dtsDetail->valueAt(r, unit).toString();
            const std::optional<qdb::Decimal> held = number(r, rate), given = doc::calc::UnitRateOf(kept->units, u, o);
            // A unit is sent only if the line's rate agrees with the facts held here. A line with
            // rate 120 whose goods give 120 is checked; one holding 100 already differs from what
            // was read, and a change made elsewhere is not the cause.
            if (held && given && *held == *given) {
                line.insert(QStringLiteral("u"), u);
                line.insert(QStringLiteral("r"), given->toPlainString());
                c.unit = true;
            }
        }
        // Works the same way for prices: only a price within the limit as it was read is sent, a
        // limit of 0 meaning none. A price already above the limit is left out, because no later
        // change of the goods put it there.
        if (const std::optional<qdb::Decimal> p = number(r, price);
            p && (kept->maxBuyPrice.isZero() || *p <= kept->maxBuyPrice)) {
            line.insert(QStringLiteral("p"), p->toPlainString());
            c.price = true;
        }
        // 100 stands for no discount, so such lines have nothing to lose if the goods become
        // non-discountable. Goods already barred from discounts when they were read are left out
        // too.
        if (const std::optional<qdb::Decimal> d = number(r, discount);
            d && *d != qdb::Decimal::fromInteger(100) && !kept->noDiscount) {
            line.insert(QStringLiteral("d"), true);
            c.discount = true;
        }
        if (c.unit || c.price || c.discount) {
            checked.append(line);
            m_factChecks.push_back(c);
        }
    }
    if (checked.isEmpty())
        return;
    // Yields one row when no line conflicts and none when at least one does. A big unit's rate is
    // the product of both quantities: 10 times 12 gives 120, and if the small quantity has become
    // 12, the result 144 differs from the 120 sent. A unit the goods no longer have makes the Case
    // null, which Is Distinct From counts as different where a plain <> would not. The rounding
    // must agree with UnitRateOf.
    qdb::Connection::Statement check{
        QStringLiteral(
            "Select 1 Where Not Exists (Select 1 From json_to_recordset($1::json) As l(g text, u text, r numeric, "
            "p numeric, d boolean) Join JBGoods j On j.GoodsNo=l.g Where "
            "(l.u Is Not Null And l.r Is Distinct From (Case When l.u=j.BaseUnit::text Then 1 "
            "When l.u=j.SmallUnit::text And j.SmallUnitQty>0 Then j.SmallUnitQty "
            "When l.u=j.BigUnit::text And j.SmallUnitQty>0 And j.BigUnitQty>0 "
            "Then Round(j.SmallUnitQty*j.BigUnitQty, $2::int) End)) "
            "Or (l.p Is Not Null And IsNull(j.MaxBPrice,0)<>0 And l.p>j.MaxBPrice) "
            "Or (l.d And IsNull(j.DiscountFlag,0)=1))"),
        {QString::fromUtf8(QJsonDocument(checked).toJson(QJsonDocument::Compact)), o.scales.rate}};
    check.noRow = QStringLiteral("有商品已在其他工作站修改！");
    // Marks this refusal with its own state, by which SaveRefused tells it from other database
    // errors. The message above is shown only if no single line can be named.
    check.noRowState = kGoodsNotAsRead;
    // The callback is empty because the row itself carries nothing; only its absence matters.
    conn().executeLater(check, [](const qdb::Result &) {});
}

// Deals with a save refused by the check queued in SaveChecks and leaves other errors to the base.
// It reads the goods again, goes through the lines recorded in m_factChecks, puts back what can be
// put back, and tells the user which lines changed. Nothing is saved again here: the user looks
// the lines over first.
bool TfrmRootOrderBill::SaveRefused(const qdb::DbError &e, QString &ErrText)
{
    if (e.sqlState() != kGoodsNotAsRead)
        return TfrmRootOrder::SaveRefused(e, ErrText);
    // the goods of the lines checked as they are now
    QStringList nos;
    for (const FactCheck &c : m_factChecks)
        if (!nos.contains(c.goods))
            nos << c.goods;
    try {
        const qdb::Connection::Statement st = doc::FactsStatement(nos);
        const qdb::Result facts = conn().query(st.sql, st.params);
        // Marked before the fresh facts are stored, so goods absent from the answer stay "not
        // found" and are skipped in the loop below. Otherwise their outdated facts would pass for
        // current ones.
        for (const QString &g : nos)
            m_goodsFacts[g].found = false; // (gone since: its lock tells it at the next save)
        keepFacts(facts);
    } catch (const qdb::DbError &) {
        // (the lines stay as they are; the refusal is told below)
    }
    const auto number = [this](const char *field) {
        return qdb::Decimal::fromVariant(valueOf(*dtsDetail, QLatin1String(field))).value_or(qdb::Decimal());
    };
    // only the lines whose goods changed so that they no longer hold are
    // named and put back
    const doc::calc::Options o = calcOptions();
    const int unitColumn = dtsDetail->fieldIndex(QStringLiteral("Unit"));
    QStringList told;
    int first = -1;
    dtsDetail->checkBrowseMode();
    for (const FactCheck &c : m_factChecks) {
        // A copy, not a reference: writing to the line below can start the recalculation, which
        // may add goods to the cache.
        const doc::GoodsFacts now = m_goodsFacts.value(c.goods);
        // Rows are remembered by position, so one beyond the present number of lines is passed
        // over.
        if (!now.found || c.row >= dtsDetail->recordCount())
            continue;
        dtsDetail->setRecNo(c.row);
        QStringList what;
        if (c.unit) {
            const QString unit = dtsDetail->valueAt(c.row, unitColumn).toString();
            const qdb::Decimal held = number("UnitRate");
            const std::optional<qdb::Decimal> rate = doc::calc::UnitRateOf(now.units, unit, o);
            // No rate means the goods have lost the unit; another rate means its conversion
            // changed, for example from 120 to 144. putUnitBack is called in both cases, and only
            // the message differs, the first one naming the base unit.
            if (!rate || *rate != held) {
                putUnitBack(now.units);
                what << (rate ? QStringLiteral("单位“%1”的换算率已由%2改为%3")
                                    .arg(unit, doc::calc::plainText(held), doc::calc::plainText(*rate))
                              : QStringLiteral("已没有单位“%1”，已改回“%2”").arg(unit, now.units.BaseUnit));
            }
        }
        if (c.price) {
            const qdb::Decimal price = number("Price");
            // The price is reported but not altered, unlike unit and discount. The user has to
            // enter one that keeps to the limit.
            if (!now.maxBuyPrice.isZero() && price > now.maxBuyPrice)
                what << QStringLiteral("价格大于最高进价,最高进价为：") + doc::calc::plainText(now.maxBuyPrice);
        }
        if (c.discount && now.noDiscount) {
            // the price follows as when the discount is typed
            dtsDetail->edit();
            dtsDetail->fieldByName(QStringLiteral("Discount")).setValue(100);
            dtsDetail->post();
            what << QStringLiteral("已设为非折扣商品，折扣已改回100");
        }
        dtsDetail->checkBrowseMode();
        if (what.isEmpty())
            continue;
        told << QStringLiteral("第%1行 [%2]%3：")
                        .arg(c.row + 1)
                        .arg(valueOf(*dtsDetail, QStringLiteral("GoodsCode")).toString(),
                             valueOf(*dtsDetail, QStringLiteral("GoodsName")).toString()) +
                    what.join(QStringLiteral("；"));
        if (first < 0)
            first = c.row;
    }
    // The repairs moved through the lines, so the cursor is set on the first one named in the
    // message.
    if (first >= 0)
        dtsDetail->setRecNo(first);
    // Without a named line, because the second read failed or the lines hold again by now, the
    // text of the server's refusal is used.
    ErrText = told.isEmpty() ? e.message()
                             : QStringLiteral("以下商品已在其他工作站修改，请核对后重新保存：\n") +
                                   told.join(QLatin1Char('\n'));
    ShowRefusal(ErrText);
    return true;
}

// Runs when GoodsCode or GoodsName changes. A text that findGoods recognises fills the line at
// once; an empty or unknown one opens the goods picker, whose choices arrive through WMSelectGoods
// while it is open. If nothing is picked for a typed text, the line's former code and name are
// shown again.
void TfrmRootOrderBill::GoodsFieldChange(qdb::Field &field)
{
    // Keeps a change made while the line is being handled from starting another search inside the
    // first. Done lowers the flag on each way out, exceptions included.
    if (m_inGoodsChange)
        return;
    m_inGoodsChange = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inGoodsChange};
    const QString text = field.asString().trimmed();
    if (!text.isEmpty()) {
        qdb::DataSet goods;
        QString barCode;
        if (findGoods(text, goods, barCode)) {
            FillGoodsLine(goods, barCode);
            return;
        }
    }
    // the goods picker, narrowed to the text; it fills the lines as goods are chosen
    std::unique_ptr<QWidget> w(FormRegistry::global().create(QStringLiteral("frmSelectGoods"), this));
    auto *picker = qobject_cast<TfrmSelect *>(w.get());
    if (!picker)
        return;
    picker->strCodeFieldValue = text;
    picker->strNameFieldValue = text;
    picker->strWhereSelect = QStringLiteral(" a.StopFlag=0");
    // Lowered before the window opens, since goods can be chosen and lines changed while it is
    // running. Left raised, the flag would make those changes go unanswered.
    m_inGoodsChange = false;
    // WMSelectGoods raises this counter for each choice. Comparing it afterwards shows whether
    // anything was picked, without relying on how the window was closed.
    const int picked = m_goodsPicked;
    // the line's goods before the text was typed
    const QVariant had = dtsDetail->findField(QStringLiteral("GoodsNo")) ? valueOf(*dtsDetail, QStringLiteral("GoodsNo"))
                                                                         : QVariant();
    const int line = dtsDetail->recNo();
    FormServices::RunModal(*picker);
    picker->strWhereSelect.clear();
    // The restore needs all three conditions: nothing picked, a text actually typed, and the
    // cursor still on the same line. An emptied field is no wrong entry and brings no refusal.
    if (m_goodsPicked == picked && !text.isEmpty() && line == dtsDetail->recNo()) {
        // nothing picked: the text is refused, the line shows its goods as before
        const qdb::FieldEventsOff quiet{dtsDetail->findField(QStringLiteral("GoodsCode")),
                                        dtsDetail->findField(QStringLiteral("GoodsName"))};
        dtsDetail->edit();
        // Typing changed only the code or the name, so GoodsNo still identifies the former goods
        // and both texts can be read back by it. A line that had no goods gets null in both. The
        // events are off because these writes would otherwise search for goods again.
        for (const char *n : {"GoodsCode", "GoodsName"})
            setIf(*dtsDetail, QLatin1String(n),
                  had.isNull() || had.toString().isEmpty()
                      ? QVariant()
                      : RecordValue(QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), had, QLatin1String(n)));
        RefuseTyped(QStringLiteral("商品"), text);
        return;
    }
    if (picker->property("intChangeTap").toInt() == 2) {
        // on to the next cell
        const QModelIndex cur = dbgDetail->currentIndex();
        // In the last column the cursor stays where it is.
        if (cur.isValid() && cur.column() + 1 < dbgDetail->model()->columnCount())
            dbgDetail->setCurrentIndex(cur.siblingAtColumn(cur.column() + 1));
    }
}

// Receives the goods picker's choices as a message, so the line is filled while the picker is
// still open. 1 reports the message as handled; any other message goes to the base.
qui::LRESULT TfrmRootOrderBill::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    if (msg == qui::WM_SELECTGOODS) {
        WMSelectGoods(wParam, lParam);
        return 1;
    }
    return TfrmRootOrder::WndMessage(msg, wParam, lParam);
}

// wParam is the number of the goods chosen, and lParam says how to go on after the line is filled:
// 1 moves to the next line, 2 stays, and any other value adds a spare line and returns. The goods
// are read afresh by number, with the price columns the line will need.
void TfrmRootOrderBill::WMSelectGoods(qui::WPARAM wParam, qui::LPARAM lParam)
{
    // Counted before the read, so a choice is a choice for GoodsFieldChange even if the goods
    // cannot be read any more.
    ++m_goodsPicked;
    qdb::DataSet goods(&DMFM.PADOConnetion1);
    OpenGoods(goods, [wParam](doc::GoodsRead &read) {
        return read.where(QStringLiteral("g.GoodsNo=") + read.bind(QString::number(qlonglong(wParam))));
    });
    if (!goods.isEmpty())
        FillGoodsLine(goods, QString());
    if (lParam == 1) {
        // further goods follow: the next line
        dtsDetail->checkBrowseMode();
        dtsDetail->next();
        if (dtsDetail->eof())
            dtsDetail->append();
    } else if (lParam == 2) {
        // the last one: a line is added only past the end
        if (dtsDetail->eof())
            dtsDetail->append();
    } else {
        dtsDetail->checkBrowseMode();
        // Adds an empty line behind and comes back to the one just filled. The bookmark is needed
        // because append moves the cursor, and the controls are switched off for the way back so
        // that the grid does not follow the jump.
        const qdb::DataSet::Bookmark at = dtsDetail->bookmark();
        dtsDetail->append();
        dtsDetail->post();
        dtsDetail->disableControls();
        if (dtsDetail->bookmarkValid(at))
            dtsDetail->gotoBookmark(at);
        dtsDetail->enableControls();
        dtsDetail->edit();
    }
}

// Writes one goods item into the current line: identity, units, price, discount, quantity 1 and
// the header's store. BarCode, when given, takes precedence over the goods' own. An empty Goods
// clears the goods columns and gives 0; otherwise the line's SerialNo is returned, or 0 when the
// lines have no such column.
int TfrmRootOrderBill::FillGoodsLine(qdb::DataSet &Goods, const QString &BarCode)
{
    qdb::DataSet &line = *dtsDetail;
    // the goods fields are written without starting their own handlers
    std::vector<qdb::Field *> quiet;
    for (const char *n : {"GoodsCode", "GoodsName", "Unit", "UnitQuantity", "OrigPrice", "Price", "UnitPrice"})
        if (qdb::Field *f = line.findField(QLatin1String(n)))
            quiet.push_back(f);
    // Gives the goods and unit handlers back on each way out, including the early return for empty
    // goods. They stay off for the whole filling, unlike the recalculation events, which
    // BindCalcEvents puts back halfway through.
    struct Rebind {
        TfrmRootOrderBill *form;
        ~Rebind()
        {
            qdb::DataSet &d = *form->dtsDetail;
            for (const char *n : {"GoodsCode", "GoodsName"})
                if (qdb::Field *f = d.findField(QLatin1String(n)))
                    f->onChange = [form = form](qdb::Field &x) { form->GoodsFieldChange(x); };
            if (qdb::Field *f = d.findField(QStringLiteral("Unit")))
                f->onChange = [form = form](qdb::Field &x) { form->UnitChanged(x); };
            form->BindCalcEvents();
        }
    } rebind{this};
    for (qdb::Field *f : quiet)
        f->onChange = nullptr;

    line.edit();
    if (Goods.isEmpty()) {
        setIf(line, QStringLiteral("GoodsNo"), QVariant());
        setIf(line, QStringLiteral("GoodsCode"), QVariant());
        for (const char *n : {"GoodsName", "Model", "BaseUnit"})
            setIf(line, QLatin1String(n), kEmpty);
        return 0;
    }
    // what the line's recalculation asks of the goods from now on, and the
    // row the prices and the document's columns are taken from meanwhile
    m_goodsFacts.insert(valueOf(Goods, QStringLiteral("GoodsNo")).toString(), doc::FactsOf(Goods));
    struct Filling {
        const qdb::DataSet *&row;
        // The initializer below assigns m_filling and binds row to that same member, so leaving
        // the method sets it to null. Goods belongs to the caller and may be gone soon after; a
        // pointer left behind would make FillingGoodsColumn read from a set that no longer exists.
        ~Filling() { row = nullptr; }
    } filling{m_filling = &Goods};
    for (const char *n : {"GoodsNo", "GoodsCode", "GoodsName"})
        setIf(line, QLatin1String(n), valueOf(Goods, QLatin1String(n)));
    setIf(line, QStringLiteral("BarCode"),
          BarCode.isEmpty() ? valueOf(Goods, QStringLiteral("BarCode")) : QVariant(BarCode));
    for (const char *n : {"Model", "BaseUnit", "SmallUnit", "SmallUnitQty", "BigUnit", "BigUnitQty", "ProduceArea",
                          "ProduceName"})
        setIf(line, QLatin1String(n), valueOf(Goods, QLatin1String(n)));
    setIf(line, QStringLiteral("CKPrice"), valueOf(Goods, QStringLiteral("CostPrice")));
    if (line.findField(QStringLiteral("Unit"))) {
        // A new line starts in the base unit with rate 1, whatever unit it had before. With base
        // unit "kg", MixUnit becomes "1kg", in step with the quantity 1 set further down.
        const QString base = valueOf(Goods, QStringLiteral("BaseUnit")).toString();
        setIf(line, QStringLiteral("Unit"), base);
        setIf(line, QStringLiteral("UnitRate"), 1);
        setIf(line, QStringLiteral("MixUnit"), QString(QStringLiteral("1") + base));
    }
    // the prices are set before the recalculation events are bound again
    BindCalcEvents();
    // Comes after the recalculation events are bound and before the price, so an earlier discount
    // of the line cannot enter into the new price.
    setIf(line, QStringLiteral("Discount"), 100);
    SetDefaultPrice(line, Goods);
    // With this price type the column of the client's level holds a discount and not a price. A
    // client of level 2 whose goods have 90 in SPriceLevel2 gets Discount 90; level 0 or an empty
    // column gives 0, and the 100 set above stays.
    if (def().levelDiscount && ProAndFunc::SGetPriceType == 4) {
        const QVariant d = GetClientLevelPrice(Goods, valueOf(*dtsMain, QStringLiteral("ClientNo")).toString());
        if (!isZero(d))
            setIf(line, QStringLiteral("Discount"), d);
    }
    setIf(line, QStringLiteral("UnitQuantity"), 1);
    setIf(line, QStringLiteral("Quantity"), 1);
    CopyHeaderStoreToLine(line);
    GoodsLineFilled();
    return line.findField(QStringLiteral("SerialNo")) ? line.fieldByName(QStringLiteral("SerialNo")).asInteger() : 0;
}

// Prices the line by the document's side: purchases and sales follow the configured price type,
// other documents take the sale reference price if they are transfers priced so, and the rest keep
// the Price they have. UnitPrice is copied from Price last, so it also picks up what the
// recalculation made of it.
void TfrmRootOrderBill::SetDefaultPrice(qdb::DataSet &Line, qdb::DataSet &Goods)
{
    const QString goodsNo = valueOf(Goods, QStringLiteral("GoodsNo")).toString();
    QVariant p;
    bool set = true;
    switch (def().side) {
    case doc::Side::Purchase:
        p = GetPurchasePrice(Goods, valueOf(*dtsMain, QStringLiteral("SupplierNo")).toString(), goodsNo);
        break;
    case doc::Side::Sale:
        p = GetSalePrice(Goods, valueOf(*dtsMain, QStringLiteral("ClientNo")).toString(), goodsNo);
        break;
    default:
        set = false;
        break;
    }
    if (set) {
        // A rule that finds no price leaves 0 in the line, not null.
        if (p.isNull())
            p = 0;
        setIf(Line, QStringLiteral("OrigPrice"), p);
        setIf(Line, QStringLiteral("Price"), p);
        setIf(Line, QStringLiteral("LastPrice"), 0);
    } else if (def().transferPrice) {
        setIf(Line, QStringLiteral("Price"), valueOf(Goods, QStringLiteral("SRefPrice")));
    }
    if (const qdb::Field *price = Line.findField(QStringLiteral("Price")))
        setIf(Line, QStringLiteral("UnitPrice"), price->value());
}

// Types 0 and 1 use one source without a fallback. Type 2 takes the first price that is not zero:
// the supplier's level price, then the reference price, then the last receipt. With supplier level
// 0 and BRefPrice 8.50 the result is 8.50. Other types use cost price times factor; bAddExecute's
// list of types 0, 1 and 2 depends on this division.
QVariant TfrmRootOrderBill::GetPurchasePrice(qdb::DataSet &Goods, const QString &SupplierNo, const QString &GoodsNo)
{
    switch (ProAndFunc::BuyPriceType) {
    case 0:
        return GetRefBuyPrice(Goods);
    case 1:
        return GetLastReceiptPrice(SupplierNo, GoodsNo);
    case 2: {
        QVariant p = GetSupplierLevelPrice(Goods, SupplierNo);
        if (isZero(p))
            p = GetRefBuyPrice(Goods);
        if (isZero(p))
            p = GetLastReceiptPrice(SupplierNo, GoodsNo);
        return p;
    }
    default:
        return GetCostBuyPrice(Goods);
    }
}

// Unlike purchases, type 1 falls back to the reference price when the client never bought the
// goods. Type 4 starts from the reference price because FillGoodsLine applies the client's level
// as a discount. If a case is added here, the list in bAddExecute and the conditions in
// AddGoodsColumns need the same change.
QVariant TfrmRootOrderBill::GetSalePrice(qdb::DataSet &Goods, const QString &ClientNo, const QString &GoodsNo)
{
    switch (ProAndFunc::SGetPriceType) {
    case 0:
    case 4:
        return GetRefSalePrice(Goods);
    case 1: {
        const QVariant p = GetLastDeliveryPrice(ClientNo, GoodsNo);
        return isZero(p) ? GetRefSalePrice(Goods) : p;
    }
    case 2: {
        QVariant p = GetClientLevelPrice(Goods, ClientNo);
        if (isZero(p))
            p = GetRefSalePrice(Goods);
        if (isZero(p))
            p = GetLastDeliveryPrice(ClientNo, GoodsNo);
        return p;
    }
    default:
        return GetCostSalePrice(Goods);
    }
}

QVariant TfrmRootOrderBill::GetRefBuyPrice(qdb::DataSet &Goods) { return valueOf(Goods, QStringLiteral("BRefPrice")); }

QVariant TfrmRootOrderBill::GetRefSalePrice(qdb::DataSet &Goods) { return valueOf(Goods, QStringLiteral("SRefPrice")); }

namespace {

// The party's last price of the goods and its price level, as the goods'
// read brings them (LinePartyPrice, LinePartyLevel), or asked alone when that
// read did not.
const QString kPartyPrice = QStringLiteral("LinePartyPrice");
const QString kPartyLevel = QStringLiteral("LinePartyLevel");

// The price of the goods on the party's bill of the latest date, the highest
// number winning on that date: the expression over the goods g and the party
// bound as party.
QString lastPriceOf(const char *bill, const char *partyColumn, const QString &party, const QString &goods)
{
    // party and goods are SQL expressions, not values: "$1" and "$2" when asked alone, a bound
    // parameter and g.GoodsNo inside the goods read. Desc alone would put bills without a date
    // first in PostgreSQL, so Nulls Last keeps them from passing for the latest.
    return QStringLiteral("Select a.Price From %1Detail a Join %1 b On a.OrderNo=b.OrderNo Where b.%2=%3 And "
                          "a.GoodsNo=%4 Order By b.OrderDate Desc Nulls Last, b.OrderNo Desc Limit 1")
        .arg(QLatin1String(bill), QLatin1String(partyColumn), party, goods);
}

QString levelOf(const char *table, const char *key, const QString &party)
{
    // A party without a level counts as level 0, which levelPrice answers with no price.
    return QStringLiteral("Select IsNull(PriceLevel,0) From %1 Where %2=%3")
        .arg(QLatin1String(table), QLatin1String(key), party);
}

// The bills and party tables of the price rules by side.
struct PartyPrices {
    // bill is the header table, and its line table is the same name with "Detail" added. party
    // names the number column in the bill as well as in the party's own table, so one entry serves
    // both lastPriceOf and levelOf.
    const char *bill, *party, *table;
};
const PartyPrices kPurchase{"CKJHCheck", "SupplierNo", "JBSupplier"};
const PartyPrices kSale{"CKXSCheck", "ClientNo", "JBClient"};

// No earlier bill gives 0, which the price rules read as "no price" and go on to their next source
// where they have one.
QVariant lastPrice(const PartyPrices &p, const QString &partyNo, const QString &goodsNo)
{
    const qdb::Result r = conn().query(lastPriceOf(p.bill, p.party, QStringLiteral("$1"), QStringLiteral("$2")),
                                       {partyNo, goodsNo});
    return r.rowCount() > 0 ? r.value(0, 0) : QVariant(0);
}

// The goods' price of a price level (BPriceLevelN / SPriceLevelN); 0 for
// level 0 or a level without its column.
QVariant levelPrice(qdb::DataSet &goods, int level, const char *prefix)
{
    // The level number completes the column name: level 3 with prefix "SPriceLevel" reads
    // SPriceLevel3.
    if (level == 0)
        return 0;
    const qdb::Field *f = goods.findField(QLatin1String(prefix) + QString::number(level));
    return f && !f->isNull() ? f->value() : QVariant(0);
}

// The goods' cost price times the account set's factor (CPriceX or CPriceY,
// read with its options; 1 when null), exactly.
QVariant costTimesFactor(qdb::DataSet &goods, const QVariant &factor)
{
    const QVariant cost = valueOf(goods, QStringLiteral("CostPrice"));
    if (cost.isNull())
        return 0;
    const std::optional<qdb::Decimal> c = qdb::Decimal::fromVariant(cost);
    const std::optional<qdb::Decimal> x = factor.isNull() ? std::nullopt : qdb::Decimal::fromVariant(factor);
    if (!c || !x)
        return cost;
    // The product keeps the decimals of both factors, so nothing is rounded unless the sum passes
    // the maximum: 12.50 times 1.15, with two decimals each, gives 14.3750. A null cost was
    // answered with 0 above, and a missing factor leaves the cost as it is.
    return QVariant::fromValue(qdb::Decimal::mul(*c, *x, std::min(c->scale() + x->scale(), qdb::Decimal::kMaxScale)));
}

} // namespace

// Adds the party's last price and level to the goods read as subqueries, so that filling a line
// needs no further question to the server. Only what the configured price type will ask for is
// added. Anything not added here is still found by GetLastReceiptPrice and its like, at the cost
// of a query each.
void TfrmRootOrderBill::AddGoodsColumns(doc::GoodsRead &read)
{
    const bool purchase = def().side == doc::Side::Purchase, sale = def().side == doc::Side::Sale;
    if (!purchase && !sale)
        return;
    const PartyPrices &p = purchase ? kPurchase : kSale;
    const int type = purchase ? ProAndFunc::BuyPriceType : ProAndFunc::SGetPriceType;
    const bool last = type == 1 || type == 2;
    // Type 4 needs the level only for sales documents with level discounts, where FillGoodsLine
    // turns it into the line's discount. For purchases type 4 means the cost rule, which needs
    // neither column.
    const bool level = type == 2 || (sale && def().levelDiscount && type == 4);
    if (!last && !level)
        return;
    const QString party = read.bind(valueOf(*dtsMain, QLatin1String(p.party)).toString());
    if (last)
        read.add(kPartyPrice, lastPriceOf(p.bill, p.party, party, QStringLiteral("g.GoodsNo")));
    if (level)
        read.add(kPartyLevel, levelOf(p.table, p.party, party));
}

// Keeps two kinds of nothing apart. No value at all means the current read did not bring the
// column, and the caller must ask the server; a value that is null means it was read and there is
// none, so asking again would be wasted.
std::optional<QVariant> TfrmRootOrderBill::FillingGoodsColumn(const QString &name) const
{
    const qdb::Field *f = m_filling ? m_filling->findField(name) : nullptr;
    return f ? std::optional<QVariant>(f->value()) : std::nullopt;
}

void TfrmRootOrderBill::OpenGoods(qdb::DataSet &goods,
                                  const std::function<qdb::Connection::Statement(doc::GoodsRead &)> &rows)
{
    doc::GoodsRead read;
    // The party's columns go in before the caller builds its selection, since rows turns the read
    // into the finished statement. Afterwards the facts of each row refresh the cache, and the set
    // is returned standing on its first row.
    AddGoodsColumns(read);
    const qdb::Connection::Statement st = rows(read);
    goods.open(st.sql, st.params);
    // the latest read of goods is what their lines act on
    for (goods.first(); !goods.eof(); goods.next())
        m_goodsFacts.insert(valueOf(goods, QStringLiteral("GoodsNo")).toString(), doc::FactsOf(goods));
    goods.first();
}

// While a line is being filled, the answer comes from the goods row and the two arguments are not
// used; that row was read for the header's supplier. Otherwise they go into a query of their own.
QVariant TfrmRootOrderBill::GetLastReceiptPrice(const QString &SupplierNo, const QString &GoodsNo)
{
    if (const std::optional<QVariant> read = FillingGoodsColumn(kPartyPrice))
        return read->isNull() ? QVariant(0) : *read;
    return lastPrice(kPurchase, SupplierNo, GoodsNo);
}

QVariant TfrmRootOrderBill::GetLastDeliveryPrice(const QString &ClientNo, const QString &GoodsNo)
{
    if (const std::optional<QVariant> read = FillingGoodsColumn(kPartyPrice))
        return read->isNull() ? QVariant(0) : *read;
    return lastPrice(kSale, ClientNo, GoodsNo);
}

// A null in the column read along, as for a header without a party, becomes 0 through toInt and so
// means no level.
int TfrmRootOrderBill::partyLevel(const char *table, const char *key, const QString &partyNo) const
{
    if (const std::optional<QVariant> read = FillingGoodsColumn(kPartyLevel))
        return read->toInt();
    return conn().scalar(levelOf(table, key, QStringLiteral("$1")), {partyNo}).toInt();
}

QVariant TfrmRootOrderBill::GetSupplierLevelPrice(qdb::DataSet &Goods, const QString &SupplierNo)
{
    return levelPrice(Goods, partyLevel(kPurchase.table, kPurchase.party, SupplierNo), "BPriceLevel");
}

QVariant TfrmRootOrderBill::GetClientLevelPrice(qdb::DataSet &Goods, const QString &ClientNo)
{
    return levelPrice(Goods, partyLevel(kSale.table, kSale.party, ClientNo), "SPriceLevel");
}

QVariant TfrmRootOrderBill::GetCostBuyPrice(qdb::DataSet &Goods) { return costTimesFactor(Goods, ProAndFunc::CPriceX); }

QVariant TfrmRootOrderBill::GetCostSalePrice(qdb::DataSet &Goods) { return costTimesFactor(Goods, ProAndFunc::CPriceY); }

void TfrmRootOrderBill::CopyHeaderStoreToLine(qdb::DataSet &Line)
{
    qdb::Field *name = Line.findField(QStringLiteral("StoreName"));
    if (!Line.findField(QStringLiteral("StoreNo")) || !name)
        return;
    // Switched off because the handler of StoreName opens the store picker, and filling a goods
    // line would then bring up a window.
    const qdb::FieldEventsOff off{name};
    setIf(Line, QStringLiteral("StoreNo"), valueOf(*dtsMain, QStringLiteral("StoreNo")));
    if (Line.findField(QStringLiteral("StoreCode")) && dtsMain->findField(QStringLiteral("StoreCode")))
        setIf(Line, QStringLiteral("StoreCode"), valueOf(*dtsMain, QStringLiteral("StoreCode")));
    setIf(Line, QStringLiteral("StoreName"), valueOf(*dtsMain, QStringLiteral("StoreName")));
}

// ================================================================ line pickers

namespace {

// Runs a line lookup with the changed field's handler detached (given back
// whatever happens) and writes the chosen record's columns into the line.
void lineLookup(qdb::DataSet &line, qdb::Field &field, const std::function<bool(qdb::DataSet &)> &lookup,
                const std::function<void(qdb::DataSet &found, bool chosen)> &write)
{
    const qdb::FieldEventsOff off{&field};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool chosen = lookup(found);
    line.edit();
    // write is called with or without a choice, and each caller decides what no choice means: the
    // store and expense names write nothing, LineCodeChange shows the former code again, and
    // LineRePayNameChange empties the account. A set left closed or empty counts as no choice.
    write(found, chosen && found.active() && !found.isEmpty());
}

} // namespace

// Searches with an empty text whatever was typed, so the lookup is not narrowed by it. A typed
// store code goes through LineCodeChange instead, which does use the text.
void TfrmRootOrderBill::LineStoreNameChange(qdb::Field &field)
{
    lineLookup(
        *dtsDetail, field,
        [](qdb::DataSet &ds) { return RunLookup(LookupKind::Store, QStringLiteral("StoreName"), QString(), QString(), ds); },
        [this](qdb::DataSet &found, bool chosen) {
            if (!chosen)
                return;
            for (const char *n : {"StoreNo", "StoreCode", "StoreName"})
                setIf(*dtsDetail, QLatin1String(n), valueOf(found, QLatin1String(n)));
        });
}

void TfrmRootOrderBill::LineStoreButtonClick()
{
    if (!dbgDetail->isReadOnly())
        openLinePicker(QStringLiteral("StoreName"));
}

void TfrmRootOrderBill::ExpenseNameChange(qdb::Field &field)
{
    // Set anew before each expense lookup, because it is shared by the whole program and may still
    // hold what another module's form needed.
    ProAndFunc::ExpenseForIncome = strModuleNo == QLatin1String("frmCWIncome");
    const QString typed = field.asString();
    lineLookup(
        *dtsDetail, field,
        [typed](qdb::DataSet &ds) { return RunLookup(LookupKind::Expense, QStringLiteral("ExpenseName"), typed, QString(), ds); },
        [this](qdb::DataSet &found, bool chosen) {
            if (!chosen)
                return;
            for (const char *n : {"ExpenseNo", "ExpenseCode", "ExpenseName"})
                setIf(*dtsDetail, QLatin1String(n), valueOf(found, QLatin1String(n)));
        });
}

void TfrmRootOrderBill::LineCodeChange(qdb::Field &field, LookupKind lookup, const QString &table, const QString &key,
                                       const QString &name, const QString &word)
{
    // Taken before the lookup, since the field is overwritten with either the found code or the
    // former one, and the refusal has to name what the user entered.
    const QString typed = field.asString().trimmed();
    lineLookup(
        *dtsDetail, field,
        [&](qdb::DataSet &ds) { return RunLookup(lookup, field.name(), typed, QString(), ds); },
        [&](qdb::DataSet &found, bool chosen) {
            if (chosen) {
                for (const QString &n : {key, field.name(), name})
                    setIf(*dtsDetail, n, valueOf(found, n));
                return;
            }
            // the line keeps the record it had, shown by its own code
            const QVariant had = valueOf(*dtsDetail, key);
            // Typing changed only the code; the key still points to the former record. If the line
            // had the store with code "S5" and "XX" is typed, "S5" is read back by the key and
            // "XX" is refused. lineLookup has detached the field's handler, so this write starts
            // no new lookup.
            field.setValue(had.isNull() ? QVariant() : RecordValue(table, key, had, field.name()));
            if (!typed.isEmpty())
                RefuseTyped(word, typed);
        });
}

QVariant TfrmRootOrderBill::RecordValue(const QString &table, const QString &key, const QVariant &keyValue,
                                        const QString &column)
{
    // Table and column names cannot be bound as parameters and are joined into the statement as
    // text, so each one is checked first. The key's value is bound.
    for (const QString &id : {table, key, column})
        CheckSqlIdentifier(id);
    return conn().scalar(QStringLiteral("Select ") + column + QStringLiteral(" From ") + table + QStringLiteral(" Where ") +
                             key + QStringLiteral("=?"),
                         {keyValue});
}

void TfrmRootOrderBill::RefuseTyped(const QString &word, const QString &typed)
{
    ShowInfo(QStringLiteral("%1“%2”不存在！").arg(word, typed));
}

void TfrmRootOrderBill::ExpenseButtonClick()
{
    if (!dbgDetail->isReadOnly())
        openLinePicker(QStringLiteral("ExpenseName"));
}

void TfrmRootOrderBill::GoodsButtonClick()
{
    if (!dbgDetail->isReadOnly())
        openLinePicker(QStringLiteral("GoodsCode"));
}

// Opens a line picker by emptying its field and letting the field's handler do the rest, so
// picking and typing share one path. The line is put into edit first because the handler writes to
// it.
void TfrmRootOrderBill::openLinePicker(const QString &field)
{
    qdb::Field *f = dtsDetail->findField(field);
    if (!f)
        return;
    dtsDetail->edit();
    // an empty field is emptied again: its handler opens the picker all the same
    if (f->isNull() && f->onChange)
        f->onChange(*f);
    else
        f->setValue(QVariant());
}

void TfrmRootOrderBill::LineRePayNameChange(qdb::Field &field)
{
    // The prefix of the changed field selects the columns to work on. OutRePayName writes
    // OutRePayType and is compared with InRePayName, InRePayName the reverse, and a plain
    // RePayName has no counterpart to compare with.
    const QString name = field.name();
    const QString key = name.startsWith(QLatin1String("Out"), Qt::CaseInsensitive)  ? QStringLiteral("OutRePayType")
                        : name.startsWith(QLatin1String("In"), Qt::CaseInsensitive) ? QStringLiteral("InRePayType")
                                                                                    : QStringLiteral("RePayType");
    const QString other = name.startsWith(QLatin1String("Out"), Qt::CaseInsensitive)  ? QStringLiteral("InRePayName")
                          : name.startsWith(QLatin1String("In"), Qt::CaseInsensitive) ? QStringLiteral("OutRePayName")
                                                                                      : QString();
    lineLookup(
        *dtsDetail, field,
        [](qdb::DataSet &ds) { return RunLookup(LookupKind::RePay, QStringLiteral("AccSubjectName"), QString(), QString(), ds); },
        [&](qdb::DataSet &found, bool chosen) {
            const QString chosenName = chosen ? valueOf(found, QStringLiteral("AccSubjectName")).toString() : QString();
            // A transfer must not lead back to the account it came from. The two sides are
            // compared by account name, and only if there is a counterpart and the chosen name is
            // not empty. A match is treated like no choice, with a message in addition.
            const bool same = chosen && !other.isEmpty() && !chosenName.isEmpty() &&
                              valueOf(*dtsDetail, other).toString() == chosenName;
            if (!chosen || same) {
                setIf(*dtsDetail, key, QVariant());
                field.setValue(kEmpty);
                if (same)
                    ShowInfo(QStringLiteral("转出帐户与转入帐户不能相同！"));
                return;
            }
            setIf(*dtsDetail, key, valueOf(found, QStringLiteral("AccSubjectNo")));
            field.setValue(chosenName);
        });
}

// ================================================================ header defaults

void TfrmRootOrderBill::SetDefaultStore(const QString &StoreNo)
{
    // If the default store cannot be found, the header stays as it is. SetDefaultOutStore and the
    // defaults for party and account clear their columns in that case. The name's events are off
    // so that writing the default does not start the picker.
    qdb::Field *name = dtsMain->findField(QStringLiteral("StoreName"));
    const qdb::FieldEventsOff off{name};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    if (!RunLookup(LookupKind::Store, QStringLiteral("StoreNo"), StoreNo, QString(), found) || found.isEmpty())
        return;
    dtsMain->edit();
    for (const char *n : {"StoreNo", "StoreCode", "StoreName"})
        setIf(*dtsMain, QLatin1String(n), valueOf(found, QLatin1String(n)));
}

void TfrmRootOrderBill::SetDefaultOutStore(const QString &StoreNo)
{
    qdb::Field *name = dtsMain->findField(QStringLiteral("OutStoreName"));
    const qdb::FieldEventsOff off{name};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    // The result is kept in a flag rather than ending the method, because the columns are written
    // either way: a store that is not found leaves OutStoreNo null and the code and name as empty
    // texts.
    const bool ok = RunLookup(LookupKind::Store, QStringLiteral("StoreNo"), StoreNo, QString(), found) && !found.isEmpty();
    dtsMain->edit();
    setIf(*dtsMain, QStringLiteral("OutStoreNo"), ok ? valueOf(found, QStringLiteral("StoreNo")) : QVariant());
    setIf(*dtsMain, QStringLiteral("OutStoreCode"), ok ? valueOf(found, QStringLiteral("StoreCode")) : QVariant(kEmpty));
    setIf(*dtsMain, QStringLiteral("OutStoreName"), ok ? valueOf(found, QStringLiteral("StoreName")) : QVariant(kEmpty));
}

namespace {
// A default party: the row's number, name and contact columns; nothing found
// leaves the pair empty.
void defaultParty(qdb::DataSet &head, LookupKind lookup, const char *key, const char *name, const QString &no)
{
    // Serves clients and suppliers alike. The search goes by the party's number, so the same
    // column is the lookup field, the source and the target. The contact columns are written only
    // when the party is found, as they would otherwise be overwritten without anything to replace
    // them.
    qdb::Field *nameField = head.findField(QLatin1String(name));
    const qdb::FieldEventsOff off{nameField};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool ok = RunLookup(lookup, QLatin1String(key), no, QString(), found) && !found.isEmpty();
    head.edit();
    setIf(head, QLatin1String(key), ok ? valueOf(found, QLatin1String(key)) : QVariant());
    setIf(head, QLatin1String(name), ok ? valueOf(found, QLatin1String(name)) : QVariant());
    if (ok)
        for (const QString &c : kContacts)
            if (found.findField(c))
                setIf(head, c, valueOf(found, c));
}
} // namespace

void TfrmRootOrderBill::SetDefaultClient(const QString &ClientNo)
{
    defaultParty(*dtsMain, LookupKind::Client, "ClientNo", "ClientName", ClientNo);
}

void TfrmRootOrderBill::SetDefaultSupplier(const QString &SupplierNo)
{
    defaultParty(*dtsMain, LookupKind::Supplier, "SupplierNo", "SupplierName", SupplierNo);
}

// The header's account columns are named differently from the record's: RePayType takes
// AccSubjectNo and RePayName takes AccSubjectName. An account not found leaves null and an empty
// text, the same result as leaving header picker 4 without a choice.
void TfrmRootOrderBill::SetDefaultRePay(const QString &AccSubjectNo)
{
    qdb::Field *name = dtsMain->findField(QStringLiteral("RePayName"));
    const qdb::FieldEventsOff off{name};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool ok = RunLookup(LookupKind::RePay, QStringLiteral("AccSubjectNo"), AccSubjectNo, QString(), found) && !found.isEmpty();
    dtsMain->edit();
    setIf(*dtsMain, QStringLiteral("RePayType"), ok ? valueOf(found, QStringLiteral("AccSubjectNo")) : QVariant());
    setIf(*dtsMain, QStringLiteral("RePayName"), ok ? valueOf(found, QStringLiteral("AccSubjectName")) : QVariant(kEmpty));
}

// ================================================================ printing

void TfrmRootOrderBill::frDBDataSet1Open(const QString &sortText)
{
    // Sorts the lines themselves for the printout, which changes their order on the form too until
    // frDBDataSet1Close puts it back.
    const QString sort = sortText.trimmed();
    if (!sort.isEmpty() && dtsDetail->active())
        dtsDetail->setSort(sort);
}

void TfrmRootOrderBill::frDBDataSet1Close()
{
    TfrmRootOrder::frDBDataSet1Close();
    // Returns the lines to their entry order after printing. Lines without a SerialNo keep the
    // order used for the printout.
    if (dtsDetail->active() && dtsDetail->findField(QStringLiteral("SerialNo")))
        dtsDetail->setSort(QStringLiteral("SerialNo"));
}

// ================================================================ generated bills and bill state

bool TfrmRootOrderBill::IsPrepaymentUnused(const QString &SourceOrderNo, const QString &OwnOrderNo)
{
    // The leading :: calls the free function of the same name; without it the method would call
    // itself without end. It only adds the form's header table.
    return ::IsPrepaymentUnused(strMTableName, SourceOrderNo, OwnOrderNo);
}

bool TfrmRootOrderBill::FindBelowCostLine(bool Check, const QString &OrderNo, QString &Text)
{
    // Hands over the line table where IsPrepaymentUnused hands over the header table, and again
    // needs the :: to reach the free function.
    return ::FindBelowCostLine(Check, strDTableName, OrderNo, Text);
}
