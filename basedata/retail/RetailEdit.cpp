/*
 * Builds the edit dialogs for cards, shops and cashiers, and the three pickers that choose among
 * such records. Each edit dialog's constructor hands TBaseDataEdit its table, key, code field and
 * list of checks, and the overridden hooks add what is special to the kind. The record lives in
 * dtsBaseInfo, and intEdit holds the mode, where 3 keeps the handlers here from changing anything.
 * A cashier's rights are not part of that record: they are read in IniForm and written in
 * AfterBaseSave, with the check boxes holding them in between.
 */
#include "basedata/retail/RetailEdit.h"
#include "ui_TfrmCardsInfoEdit.h"
#include "ui_TfrmCashierEdit.h"
#include "ui_TfrmShopInfoEdit.h"

#include "basedata/forms/StaffEdit.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

// These texts are compared with what SalesType and CardType hold in stored cards, so changing one
// would stop existing cards from being recognised.
const QString kFixedDiscount = QStringLiteral("固定折扣");
const QString kStoredValue = QStringLiteral("储值卡");

} // namespace

// ================================================================ cards

TfrmCardsInfoEdit::TfrmCardsInfoEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmCardsInfoEdit"), owner), m_ui(std::make_unique<Ui::TfrmCardsInfoEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLCards"), QStringLiteral("QTCards"), QStringLiteral("CardNo"));
    codeEdit = m_ui->suidbCardsCode;
    codeField = QStringLiteral("CardsCode");
    auto text = [this](const char *field) { return dtsBaseInfo->value(QLatin1String(field)).toString().trimmed(); };
    // The helper is captured by copy because the checks keep it after the constructor has
    // returned, when a reference to the local would dangle.
    auto fixed = [text] { return text("SalesType") == kFixedDiscount; };
    // Each condition describes the bad case: when it returns true, the message applies to the
    // record. The widget, where given, is the box the message belongs to.
    required = {
        Required(QStringLiteral("卡编号不能为空"), [this] { return fieldEmpty(QStringLiteral("CardsCode")); },
                 m_ui->suidbCardsCode),
        Required(QStringLiteral("卡类型不能为空"), [this] { return fieldEmpty(QStringLiteral("CardType")); },
                 m_ui->suidbCardType),
        Required(QStringLiteral("优惠方式不能为空"), [this] { return fieldEmpty(QStringLiteral("SalesType")); },
                 m_ui->suidbSalesType),
        Required(QStringLiteral("有效日期不能小于发卡日期！"),
                 [this] {
                     // BeginDate holds the end of validity and SendDate the day of issue. The end
                     // must be later than the issue: a card issued on 5 May and valid until 5 May
                     // is refused, one valid until 6 May passes. If either date is missing, the
                     // check passes.
                     const qdb::Field &until = dtsBaseInfo->fieldByName(QStringLiteral("BeginDate"));
                     const qdb::Field &issued = dtsBaseInfo->fieldByName(QStringLiteral("SendDate"));
                     return !until.isNull() && !issued.isNull() && issued.asDate() >= until.asDate();
                 },
                 m_ui->suidbBeginDate),
        Required(QStringLiteral("折扣率不能为空！"),
                 [this, fixed] { return fixed() && fieldEmpty(QStringLiteral("Discount")); }),
        Required(QStringLiteral("折扣率必须大于0！"),
                 [this, fixed] {
                     // Zero and negative rates are refused, but just for the fixed discount; in
                     // the other modes salesTypeChanged has cleared the field.
                     return fixed() && !(dtsBaseInfo->fieldByName(QStringLiteral("Discount")).asDecimal() > qdb::Decimal());
                 },
                 m_ui->suidbSalesType)};
    // a new card: issued today by the operator, nothing on it, no password
    dtsBaseInfo->onNewRecord = [](qdb::DataSet &ds) {
        ds.setValue(QStringLiteral("SendDate"), QDate::currentDate());
        ds.setValue(QStringLiteral("Amount"), 0);
        ds.setValue(QStringLiteral("SendOperator"), ProAndFunc::UserName);
        ds.setValue(QStringLiteral("Password"), QString());
    };
    // the mode and the kind decide which boxes apply, whoever sets them
    dtsBaseInfo->afterOpen = [this](qdb::DataSet &ds) {
        // findField gives null for a field the query does not bring, and then no handler is set.
        // The handlers live on the fields, so a change made by code shows or hides the boxes just
        // as one made by the operator does.
        if (qdb::Field *f = ds.findField(QStringLiteral("SalesType")))
            f->onChange = [this](qdb::Field &) { salesTypeChanged(); };
        if (qdb::Field *f = ds.findField(QStringLiteral("CardType")))
            f->onChange = [this](qdb::Field &) { cardTypeChanged(); };
    };
}

// Defined here, where the generated Ui class is complete, because the unique_ptr needs the full
// type to delete it.
TfrmCardsInfoEdit::~TfrmCardsInfoEdit() = default;

// Runs the base part first, since the visibility below depends on the record. It is set directly
// and not through salesTypeChanged, so that showing a card cannot clear its Discount.
void TfrmCardsInfoEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->suidbSendOperator),
                       static_cast<QWidget *>(m_ui->suidbTotalSaleCount),
                       static_cast<QWidget *>(m_ui->suidbTotalSaleAmount)})
        w->setEnabled(false);
    const qdb::DataSet &ds = *dtsBaseInfo;
    // Without a record both the discount and the amount stay hidden.
    const bool row = !ds.isEmpty();
    const bool fixed = row && ds.value(QStringLiteral("SalesType")).toString() == kFixedDiscount;
    m_ui->lblsuidbDiscount->setVisible(fixed);
    m_ui->suidbDiscount->setVisible(fixed);
    const bool stored = row && ds.value(QStringLiteral("CardType")).toString() == kStoredValue;
    m_ui->lblsuidbAmount->setVisible(stored);
    m_ui->suidbAmount->setVisible(stored);
}

// Leaving the fixed discount also empties Discount, so that a rate no longer visible is not saved
// with the card. The field is written just while the record is being edited or inserted. Clearing
// it does not come back here, as the handler hangs on SalesType.
void TfrmCardsInfoEdit::salesTypeChanged()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    const bool fixed = ds.value(QStringLiteral("SalesType")).toString() == kFixedDiscount;
    m_ui->lblsuidbDiscount->setVisible(fixed);
    m_ui->suidbDiscount->setVisible(fixed);
    if (!fixed && (ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert))
        ds.fieldByName(QStringLiteral("Discount")).clear();
}

// Shows Amount for stored-value cards. Unlike the discount, the amount keeps its value when its
// box is hidden.
void TfrmCardsInfoEdit::cardTypeChanged()
{
    if (intEdit == 3)
        return;
    const bool stored = dtsBaseInfo->value(QStringLiteral("CardType")).toString() == kStoredValue;
    m_ui->lblsuidbAmount->setVisible(stored);
    m_ui->suidbAmount->setVisible(stored);
}

// ================================================================ shops

TfrmShopInfoEdit::TfrmShopInfoEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmShopInfoEdit"), owner), m_ui(std::make_unique<Ui::TfrmShopInfoEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLShopInfo"), QStringLiteral("QTShop"), QStringLiteral("ShopNo"));
    codeEdit = m_ui->suidbShopCode;
    codeField = QStringLiteral("ShopCode");
    markEditControl(m_ui->btAddStore);
    // Counts without surrounding blanks. Two checks below use it: 9 or more characters meet the
    // first message and exactly 8 the last, so a code that passes both has at most 7.
    auto codeLength = [this] { return dtsBaseInfo->value(QStringLiteral("ShopCode")).toString().trimmed().size(); };
    required = {
        Required(QStringLiteral("店代码不能为空"), [this] { return fieldEmpty(QStringLiteral("ShopCode")); },
                 m_ui->suidbShopCode),
        Required(QStringLiteral("店代码长度不能大于8"), [codeLength] { return codeLength() > 8; }, m_ui->suidbShopCode),
        Required(QStringLiteral("店名称不能为空"), [this] { return fieldEmpty(QStringLiteral("ShopName")); },
                 m_ui->suidbShopNAme),
        Required(QStringLiteral("店仓库不能为空"), [this] { return fieldEmpty(QStringLiteral("StoreNo")); },
                 m_ui->suidbStoreNo),
        Required(QStringLiteral("店编号长度不能超过7位！"), [codeLength] { return codeLength() == 8; },
                 m_ui->suidbShopCode)};
    // The dialog is the parent of the data set, so Qt deletes the two together.
    dtsStore = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsStore->setObjectName(QStringLiteral("dtsStore"));
    m_ui->suidbStoreNo->setListSource(dtsStore, QStringLiteral("StoreNo"), QStringLiteral("StoreName"));
    connect(m_ui->btAddStore, &QPushButton::clicked, this, &TfrmShopInfoEdit::btAddStoreClick);
}

TfrmShopInfoEdit::~TfrmShopInfoEdit() = default;

// The store list is opened before the base part runs, so that the store box has its entries when
// the record is shown. Reading it again each time brings in stores added since the last showing.
void TfrmShopInfoEdit::IniForm()
{
    dtsStore->close();
    dtsStore->open(QStringLiteral("Select * From JBStore Order By StoreCode"));
    TBaseDataEdit::IniForm();
}

// The store dialog lives on the stack and is gone when this returns, so nothing may keep a pointer
// to it. addRelated also gets the list data set and the field of this record that refers to the
// store.
void TfrmShopInfoEdit::btAddStoreClick()
{
    TfrmStoreEdit store(this);
    addRelated(store, QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("SQLStore"), *dtsStore,
               QStringLiteral("StoreNo"));
}

// Repeats the select that IniForm opened, so it relies on IniForm having run.
void TfrmShopInfoEdit::AfterAddData() { dtsStore->requery(); }

// ================================================================ cashiers

TfrmCashierEdit::TfrmCashierEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmCashierEdit"), owner), m_ui(std::make_unique<Ui::TfrmCashierEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLCashier"), QStringLiteral("QTCashier"), QStringLiteral("CashierNo"));
    codeEdit = m_ui->suidbCashierCode;
    codeField = QStringLiteral("CashierCode");
    // The position in this list decides the stored RightID, which is the index plus 1:
    // suichkCurrClass is 1, suichkDiscount is 8 and siuchkQryStore is 18. Moving or removing a box
    // would give the saved rights of every cashier another meaning; a new right belongs at the
    // end.
    rightBoxes = {m_ui->suichkCurrClass,    m_ui->suichkChangeClass, m_ui->suichkSale,         m_ui->siuchkQrySale,
                  m_ui->suiChkChangePWd,    m_ui->suichkSysSet,      m_ui->suichkQryGoods,     m_ui->suichkDiscount,
                  m_ui->suichkChangePrice,  m_ui->suichkReturn,      m_ui->suichkGive,         m_ui->suichkAdd,
                  m_ui->suichkOpenBox,      m_ui->suichkQryVIPCards, m_ui->suichkAdjustAmount, m_ui->suiChkADDAmount,
                  m_ui->suiChkChangeCardPsw, m_ui->siuchkQryStore};
    for (QWidget *w : {static_cast<QWidget *>(m_ui->btAddShop), static_cast<QWidget *>(m_ui->btSelectAll),
                       static_cast<QWidget *>(m_ui->btClearAll), static_cast<QWidget *>(m_ui->rbPremium0),
                       static_cast<QWidget *>(m_ui->rbPremium1)})
        markEditControl(w);
    required = {
        Required(QStringLiteral("收银员代码不能为空!"), [this] { return fieldEmpty(QStringLiteral("CashierCode")); },
                 m_ui->suidbCashierCode),
        Required(QStringLiteral("收银员名称不能为空!"), [this] { return fieldEmpty(QStringLiteral("CashierName")); },
                 m_ui->suidbCashierName),
        Required(QStringLiteral("密码不能为空!"), [this] { return fieldEmpty(QStringLiteral("Password")); },
                 m_ui->suidbPassword),
        Required(QStringLiteral("零售店不能为空!"), [this] { return fieldEmpty(QStringLiteral("ShopNo")); },
                 m_ui->suidbShopNo)};
    dtsShop = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsShop->setObjectName(QStringLiteral("dtsShop"));
    m_ui->suidbShopNo->setListSource(dtsShop, QStringLiteral("ShopNo"), QStringLiteral("ShopName"));
    connect(m_ui->btAddShop, &QPushButton::clicked, this, &TfrmCashierEdit::btAddShopClick);
    connect(m_ui->btSelectAll, &QPushButton::clicked, this, [this] { SetAllRights(true); });
    connect(m_ui->btClearAll, &QPushButton::clicked, this, [this] { SetAllRights(false); });
    // toggled reports switching on as well as off, so this one connection covers both choices. It
    // also fires when IniForm sets the button, which the test below catches: a record holding 1
    // with net true compares equal and is not put into editing.
    connect(m_ui->rbPremium1, &QRadioButton::toggled, this, [this](bool net) {
        if (!dtsBaseInfo->active() || intEdit == 3 ||
            (!dtsBaseInfo->isEmpty() && dtsBaseInfo->value(QStringLiteral("PremiumType")).toInt() == int(net)))
            return;
        // The record has to be in editing before the field can be given its value.
        editRow();
        dtsBaseInfo->setValue(QStringLiteral("PremiumType"), net ? 1 : 0);
    });
    // a new cashier's bonus follows the gross sales
    dtsBaseInfo->onNewRecord = [](qdb::DataSet &ds) { ds.setValue(QStringLiteral("PremiumType"), 0); };
}

TfrmCashierEdit::~TfrmCashierEdit() = default;

// Loads the shop list before the base part for the same reason as the store list of a shop. The
// radio buttons and right boxes follow afterwards, because they are set from the record and key.
void TfrmCashierEdit::IniForm()
{
    dtsShop->close();
    dtsShop->open(QStringLiteral("Select * From QTShop Order By ShopCode"));
    TBaseDataEdit::IniForm();
    // Any value other than 1, null included, selects rbPremium0, as does an empty data set.
    const qdb::DataSet &ds = *dtsBaseInfo;
    (!ds.isEmpty() && ds.value(QStringLiteral("PremiumType")).toInt() == 1 ? m_ui->rbPremium1 : m_ui->rbPremium0)
        ->setChecked(true);
    // The boxes are filled by hand, so the ticks of the cashier shown before must be removed
    // first.
    for (QCheckBox *box : std::as_const(rightBoxes))
        box->setChecked(false);
    // Mode 1 reads no rights and leaves all boxes clear; so does a missing key.
    if (intEdit != 1 && !strKeyValue.isEmpty()) {
        const qdb::Result r = DMFM.PADOConnetion1.query(
            QStringLiteral("Select RightID From QTCashierRight Where CashierNo=?"), {strKeyValue});
        // An id outside 1 to 18 has no box and is skipped, as it would index beyond the list.
        for (int i = 0; i < r.rowCount(); ++i)
            if (const int id = r.value(i, 0).toInt(); id >= 1 && id <= rightBoxes.size())
                rightBoxes[id - 1]->setChecked(true);
    }
}

// Serves both the select-all and the clear-all button. It changes just the boxes; the rights table
// follows in AfterBaseSave.
void TfrmCashierEdit::SetAllRights(bool on)
{
    if (intEdit == 3)
        return;
    for (QCheckBox *box : std::as_const(rightBoxes))
        box->setChecked(on);
}

// Works like adding a store from a shop. The shop dialog opened here has its own button for a new
// store, so the dialogs can be nested.
void TfrmCashierEdit::btAddShopClick()
{
    TfrmShopInfoEdit shop(this);
    addRelated(shop, QStringLiteral("QTShop"), QStringLiteral("ShopNo"), QStringLiteral("SQLShopInfo"), *dtsShop,
               QStringLiteral("ShopNo"));
}

// Catches what the toggled handler leaves alone. If PremiumType is null and rbPremium0 is
// selected, the handler sees 0 equal to 0 and writes nothing; here the null is replaced by 0. A
// field that already agrees is not touched, so the record is not put into editing needlessly.
void TfrmCashierEdit::BeforeSave()
{
    const int premium = m_ui->rbPremium1->isChecked() ? 1 : 0;
    qdb::Field &f = dtsBaseInfo->fieldByName(QStringLiteral("PremiumType"));
    if (f.isNull() || f.asInteger() != premium) {
        editRow();
        f.setValue(premium);
    }
}

// Replaces the rights as a whole, so there is no need to work out which boxes changed. The key
// comes from the saved record and not from strKeyValue.
void TfrmCashierEdit::AfterBaseSave()
{
    const QVariant cashier = dtsBaseInfo->value(QStringLiteral("CashierNo"));
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // Removes every right of the cashier, including ids that have no box, so what remains
    // afterwards is exactly what is ticked.
    conn.execute(QStringLiteral("Delete From QTCashierRight Where CashierNo=?"), {cashier});
    // The index plus 1 is the RightID, the reverse of the lookup in IniForm: ticks on the first
    // and eighth box store the rows 1 and 8.
    for (int i = 0; i < rightBoxes.size(); ++i)
        if (rightBoxes[i]->isChecked())
            conn.execute(QStringLiteral("Insert Into QTCashierRight (CashierNo, RightID) Values (?, ?)"),
                         {cashier, i + 1});
}

// The boxes are not tied to the data set, so the rights of the cashier just added would otherwise
// carry over to the next one.
void TfrmCashierEdit::AfterAddData()
{
    for (QCheckBox *box : std::as_const(rightBoxes))
        box->setChecked(false);
    dtsShop->requery();
}

// ================================================================ pickers

TfrmSelectCards::TfrmSelectCards(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectCards"),
                   QStringLiteral("选择会员卡/储值卡"),
                   QStringLiteral("SQLSelectCards"),
                   QStringLiteral("SQLCards"),
                   QStringLiteral("frmCardsInfo"),
                   QStringLiteral("CardNo"),
                   QStringLiteral("CardsCode"),
                   QStringLiteral("HolderNAme"),
                   {},
                   QString(),
                   false,
                   false},
                  owner)
{
    // The picker is passed as owner of the dialog. SQLCards and CardNo above are the names this
    // dialog gives to setHome, so a change to one must be made in both.
    frmSRootSet = new TfrmCardsInfoEdit(this);
}

TfrmSelectQTShop::TfrmSelectQTShop(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectQTShop"),
                   QStringLiteral("选择零售店"),
                   QStringLiteral("SQLSelectQTShop"),
                   QStringLiteral("SQLShopInfo"),
                   QStringLiteral("frmShopInfo"),
                   QStringLiteral("ShopNo"),
                   QStringLiteral("ShopCode"),
                   QStringLiteral("ShopNAme"),
                   {},
                   QString(),
                   false,
                   false},
                  owner)
{
    // SQLShopInfo and ShopNo must likewise agree with the setHome call of the shop dialog.
    frmSRootSet = new TfrmShopInfoEdit(this);
}

TfrmSelectCashier::TfrmSelectCashier(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectCashier"),
                   QStringLiteral("选择收银员"),
                   QStringLiteral("SQLSelectCashier"),
                   QStringLiteral("SQLCashier"),
                   QStringLiteral("frmCashierInfo"),
                   QStringLiteral("CashierNo"),
                   QStringLiteral("CashierCode"),
                   QStringLiteral("CashierName"),
                   {},
                   QString(),
                   false,
                   false},
                  owner)
{
    // The same holds for SQLCashier and CashierNo.
    frmSRootSet = new TfrmCashierEdit(this);
}

QUENDO_REGISTER_FORM(TfrmCardsInfoEdit);
QUENDO_REGISTER_FORM(TfrmShopInfoEdit);
QUENDO_REGISTER_FORM(TfrmCashierEdit);
QUENDO_REGISTER_FORM(TfrmSelectCards);
QUENDO_REGISTER_FORM(TfrmSelectQTShop);
QUENDO_REGISTER_FORM(TfrmSelectCashier);
