/*
 * Defines the retail master data lists and several of their editors. Each list hands the base
 * class its query, table and key, plus a factory for its editor; the bases run the common flow,
 * and the classes here hook into it. The top-ups carry the most logic: a stored top-up and the
 * balance of its card must move together, so saving, editing and deleting one all go through
 * AddCardBalance. For this BeforeSave locks and remembers the stored state, and AfterBaseSave
 * books the difference. The voucher list has a second mode, without adding or generating.
 */
#include "frontdesk/retail/RetailLists.h"
#include "ui_TfrmAddCardAmountEdit.h"
#include "ui_TfrmCardDiscountEdit.h"
#include "ui_TfrmShopTemEdit.h"
#include "ui_TfrmVoucherEdit.h"

#include "basedata/forms/SelectBaseNOrder.h"
#include "basedata/retail/RetailEdit.h"
#include "frontdesk/retail/Vouchers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/DrawnValues.h"
#include "shell/menu/FormRegistry.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The texts are read as UTF-8 because the captions are Chinese. What is not set here keeps the
// defaults of ListDef.
ListDef list(const char *name, const char *caption, const char *dataSQL, const char *table, const char *key)
{
    ListDef def;
    def.name = QString::fromUtf8(name);
    def.caption = QString::fromUtf8(caption);
    def.dataSQL = QString::fromUtf8(dataSQL);
    def.table = QString::fromUtf8(table);
    def.keyField = QString::fromUtf8(key);
    return def;
}

const QString kStoredValue = QStringLiteral("储值卡");

// A value that cannot be read as a decimal, such as an empty amount, counts as zero, so the sums
// below need no test of their own.
qdb::Decimal decimalOf(const QVariant &v) { return qdb::Decimal::fromVariant(v).value_or(qdb::Decimal()); }

} // namespace

// ================================================================ lists

TfrmShopInfo::TfrmShopInfo(QWidget *parent)
    : TBaseList(list("frmShopInfo", "零售店资料", "SQLShopInfo", "QTShop", "ShopNo"), parent)
{
    // The factory makes a new editor per call, with the list as its owner.
    setEditorFactory([this] { return new TfrmShopInfoEdit(this); });
}

TfrmShopTemInfo::TfrmShopTemInfo(QWidget *parent)
    : TBaseList(list("frmShopTemInfo", "柜组资料", "SQLShopTemInfo", "QTShopTem", "ShopTemNo"), parent)
{
    setEditorFactory([this] { return new TfrmShopTemEdit(this); });
}

TfrmCashierInfo::TfrmCashierInfo(QWidget *parent)
    : TBaseList(list("frmCashierInfo", "收银员资料", "SQLCashier", "QTCashier", "CashierNo"), parent)
{
    setEditorFactory([this] { return new TfrmCashierEdit(this); });
    // the cashier's rights go with the cashier, in the delete's statement
    // (db/account/990_delete_guards.sql)
}

TfrmCardsInfo::TfrmCardsInfo(QWidget *parent)
    : TBaseList(list("frmCardsInfo", "会员卡/储值卡资料", "SQLCards", "QTCards", "CardNo"), parent)
{
    setEditorFactory([this] { return new TfrmCardsInfoEdit(this); });
}

TfrmCardDiscount::TfrmCardDiscount(QWidget *parent)
    : TBaseList(list("frmCardDiscount", "累计积分折扣设置", "SQLCardDiscount", "QTCardDiscount", "IntegralNo"),
                parent)
{
    setEditorFactory([this] { return new TfrmCardDiscountEdit(this); });
}

TfrmAddCardAmount::TfrmAddCardAmount(QWidget *parent)
    : TBaseList(list("frmAddCardAmount", "储值卡冲值", "SQLQTAddCardAmount", "QTADDCardAmount", "AddCardNo"), parent)
{
    setEditorFactory([this] { return new TfrmAddCardAmountEdit(this); });
    // what the top-up put on its card comes off again, as stored when the
    // delete holds the row
    setDeleteStep([](const QVariant &key) {
        qdb::Connection &conn = DMFM.PADOConnetion1;
        // For Update makes a concurrent edit of this top-up finish first, so the amount taken off
        // is the one finally stored.
        const qdb::Result r = conn.query(
            QStringLiteral("Select CardsCode, Amount From QTADDCardAmount Where AddCardNo=? For Update"), {key});
        // Without a row or a card code there is no balance to correct, and the step ends quietly.
        if (r.rowCount() == 0 || r.value(0, 0).toString().isEmpty())
            return;
        // The negated total comes off: a top-up stored with Amount 120 lowers the card by 120. The
        // row count is ignored, so a card that no longer exists does not stop the delete.
        AddCardBalance(conn, r.value(0, 0).toString(), -decimalOf(r.value(0, 1)));
    });
}

void TfrmAddCardAmount::FormShow()
{
    TBaseList::FormShow();
    // Cleared after the base has shown the form, so that only the label and the three sums set
    // here remain.
    dbgBaseInfo->clearFooters();
    dbgBaseInfo->setFooter(QStringLiteral("CardsCode"), qui::FooterKind::Text, QStringLiteral("合计"));
    for (const char *f : {"InAmount", "GiveAmount", "Amount"})
        dbgBaseInfo->setFooter(QLatin1String(f), qui::FooterKind::Sum);
    dbgBaseInfo->setFooterVisible(true);
}

TfrmVoucherInfo::TfrmVoucherInfo(QWidget *parent)
    : TBaseList(list("frmVoucherInfo", "购物卷/礼卷资料", "SQLVoucherInfo", "QTVoucher", "VoucherNo"), parent)
{
    setEditorFactory([this] { return new TfrmVoucherEdit(this); });
    // the tool bar's spare button generates a batch
    bCancel->setText(QStringLiteral("批量生成礼劵"));
    suitbCancel->setVisible(true);
    connect(bCancel, &QAction::triggered, this, &TfrmVoucherInfo::suitbCancelClick);
}

void TfrmVoucherInfo::IniForm()
{
    // handed a condition (the menu's "微信优惠劵资料"): the vouchers WeChat
    // handed out, neither added nor generated here
    m_wechat = !FormCreationArgs(this).drillQuery.trimmed().isEmpty();
    // m_wechat is set before this call, so whatever the base triggers already finds the right
    // mode. The title and buttons follow after it, so that the base's settings do not replace
    // them.
    TBaseList::IniForm();
    setWindowTitle(m_wechat ? QStringLiteral("微信优惠卷资料") : QStringLiteral("购物卷/礼卷资料"));
    suitbAdd->setVisible(!m_wechat);
    suitbCancel->setVisible(!m_wechat);
    // Only takes the right to add away: if the base has disabled the action, it stays disabled in
    // both modes.
    bAdd->setEnabled(bAdd->isEnabled() && !m_wechat);
    bCancel->setEnabled(!m_wechat);
}

void TfrmVoucherInfo::bAddExecute()
{
    // Guards the action itself, since hiding the button does not stop other ways of calling it.
    if (!m_wechat)
        TBaseList::bAddExecute();
}

void TfrmVoucherInfo::suitbCancelClick()
{
    if (m_wechat)
        return;
    TfrmAllAddVoucher batch(this);
    FormServices::RunModal(batch);
    // Reads the list again however the batch dialog ended, so vouchers it stored appear at once.
    if (dtsBaseData->active())
        dtsBaseData->requery();
}

// ================================================================ counter groups

TfrmShopTemEdit::TfrmShopTemEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmShopTemEdit"), owner), m_ui(std::make_unique<Ui::TfrmShopTemEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLShopTemInfo"), QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"));
    codeEdit = m_ui->suidbShopTemCode;
    // Each rule pairs a text with a test that returns true when the entry is to be refused, and
    // names the control it belongs to.
    required = {
        Required(QStringLiteral("柜组代码不能为空"), [this] { return fieldEmpty(QStringLiteral("ShopTemCode")); },
                 m_ui->suidbShopTemCode),
        Required(QStringLiteral("柜组名称不能为空"), [this] { return fieldEmpty(QStringLiteral("ShopTemName")); },
                 m_ui->suidbShopTemNAme),
        Required(QStringLiteral("所属店不能为空"), [this] { return fieldEmpty(QStringLiteral("ShopNo")); },
                 m_ui->suidbShop)};
    dtsShop = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsShop->setObjectName(QStringLiteral("dtsShop"));
    // The row stores ShopNo while the user picks by ShopName.
    m_ui->suidbShop->setListSource(dtsShop, QStringLiteral("ShopNo"), QStringLiteral("ShopName"));
}

TfrmShopTemEdit::~TfrmShopTemEdit() = default;

void TfrmShopTemEdit::IniForm()
{
    dtsShop->close();
    // The shops are loaded before the base prepares the record, so the box can already show the
    // name for a stored ShopNo. Closing first makes each call read them anew.
    dtsShop->open(QStringLiteral("Select * From QTShop"));
    TBaseDataEdit::IniForm();
}

// ================================================================ points bands

TfrmCardDiscountEdit::TfrmCardDiscountEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmCardDiscountEdit"), owner), m_ui(std::make_unique<Ui::TfrmCardDiscountEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLCardDiscount"), QStringLiteral("QTCardDiscount"), QStringLiteral("IntegralNo"));
    // An empty Discount meets both of the last two rules, because decimalOf reads it as zero; the
    // separate rule gives it its own text. Zero and negative rates are refused, 0.01 passes.
    required = {
        Required(QStringLiteral("积分下限不能为空！"), [this] { return fieldEmpty(QStringLiteral("DownAmount")); },
                 m_ui->suidbDownAmount),
        Required(QStringLiteral("积分上限不能为空！"), [this] { return fieldEmpty(QStringLiteral("UpAmount")); },
                 m_ui->suidbUpAmount),
        Required(QStringLiteral("折扣不能为空！"), [this] { return fieldEmpty(QStringLiteral("Discount")); },
                 m_ui->suidbDiscount),
        Required(QStringLiteral("折扣率必须大于0！"),
                 [this] { return !(decimalOf(dtsBaseInfo->value(QStringLiteral("Discount"))) > qdb::Decimal()); },
                 m_ui->suidbDiscount)};
}

TfrmCardDiscountEdit::~TfrmCardDiscountEdit() = default;

void TfrmCardDiscountEdit::AfterSaveFailure(SaveFailure) { m_ui->suidbDownAmount->setFocus(); }

// ================================================================ top-ups

int AddCardBalance(qdb::Connection &conn, const QString &cardsCode, const qdb::Decimal &delta)
{
    // The update draws DownLogNo as the highest number plus one, 42 after 41, or 1 when none
    // exists. Without the hold on the table two workstations could read the same maximum and draw
    // the same number.
    fw::HoldTablesForDrawing(conn, {QStringLiteral("QTCards")});
    return conn.execute(QStringLiteral("Update QTCards Set DownLogNo=(Select Coalesce(Max(DownLogNo),0)+1 "
                                       "From QTCards), Amount=Coalesce(Amount,0)+? Where CardsCode=?"),
                        {QVariant::fromValue(delta), cardsCode});
}

TfrmAddCardAmountEdit::TfrmAddCardAmountEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmAddCardAmountEdit"), owner),
      m_ui(std::make_unique<Ui::TfrmAddCardAmountEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLQTAddCardAmount"), QStringLiteral("QTADDCardAmount"), QStringLiteral("AddCardNo"));
    markEditControl(m_ui->btSelectCard);
    savedText = QStringLiteral("冲值成功");
    codeEdit = m_ui->suidbCardNo;
    required = {Required(QStringLiteral("卡号不能为空"), [this] { return fieldEmpty(QStringLiteral("CardsCode")); },
                         m_ui->suidbCardNo),
                Required(QStringLiteral("冲值金额不能为空"), [this] { return fieldEmpty(QStringLiteral("InAmount")); },
                         m_ui->suidbAddAmount)};
    // GiveAmount starts at 0 so that a top-up without a gift needs no entry. Amount is not preset;
    // BeforeSave works it out.
    dtsBaseInfo->onNewRecord = [](qdb::DataSet &ds) {
        ds.setValue(QStringLiteral("AddDate"), QDate::currentDate());
        ds.setValue(QStringLiteral("Operator"), ProAndFunc::UserName);
        ds.setValue(QStringLiteral("GiveAmount"), 0);
    };
    connect(m_ui->btSelectCard, &QPushButton::clicked, this, &TfrmAddCardAmountEdit::btSelectCardClick);
    // Lets eventFilter see the card box lose the focus.
    m_ui->suidbCardNo->installEventFilter(this);
}

TfrmAddCardAmountEdit::~TfrmAddCardAmountEdit() = default;

void TfrmAddCardAmountEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    // Disabled after the base has set up the controls. The code fills these values itself: the
    // balance from the card lookup, date and operator when the record is created.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->suidbEndAmount), static_cast<QWidget *>(m_ui->suidbAddDate),
                       static_cast<QWidget *>(m_ui->suidbOperator)})
        w->setEnabled(false);
    // The total as loaded. The booking does not rely on it but on m_storedAmount, which BeforeSave
    // reads under the row lock.
    fltOldAmount = dtsBaseInfo->isEmpty() ? qdb::Decimal() : decimalOf(dtsBaseInfo->value(QStringLiteral("Amount")));
}

void TfrmAddCardAmountEdit::btSelectCardClick()
{
    // Mode 3 leaves the record alone, so no lookup may write to it.
    if (intEdit == 3)
        return;
    qdb::DataSet card(&DMFM.PADOConnetion1);
    // Only cards of type 储值卡 are accepted. The lookup counts as successful only if it also
    // delivered a row, as the code below reads from it.
    const bool found = LookupCard(QStringLiteral("CardsCode"), m_ui->suidbCardNo->text().trimmed(),
                                  QStringLiteral("CardType='储值卡'"), card) &&
                       card.active() && !card.isEmpty();
    editRow();
    if (found) {
        dtsBaseInfo->setValue(QStringLiteral("CardsCode"), card.value(QStringLiteral("CardsCode")));
        // EndAmount takes the balance the card has at the lookup, before this top-up is booked.
        dtsBaseInfo->setValue(QStringLiteral("EndAmount"), card.value(QStringLiteral("Amount")));
    } else {
        // A failed lookup clears the code, so a card chosen earlier cannot be charged by mistake;
        // the rule for an empty CardsCode then refuses the save.
        dtsBaseInfo->fieldByName(QStringLiteral("CardsCode")).clear();
        dtsBaseInfo->fieldByName(QStringLiteral("EndAmount")).clear();
    }
}

bool TfrmAddCardAmountEdit::FormKeyDown(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == m_ui->suidbCardNo) {
        // Enter in the card box means look up. Returning true ends the key here, so the base does
        // not act on it too.
        btSelectCardClick();
        return true;
    }
    return TBaseDataEdit::FormKeyDown(e);
}

bool TfrmAddCardAmountEdit::eventFilter(QObject *o, QEvent *e)
{
    // leaving the card box with a code typed that is not the row's looks it up
    if (o == m_ui->suidbCardNo && e->type() == QEvent::FocusOut && intEdit != 3 && isVisible()) {
        // After a successful lookup the box and the row hold the same code, so leaving the box
        // does not ask a second time.
        const QString typed = m_ui->suidbCardNo->text().trimmed();
        if (!typed.isEmpty() && typed != dtsBaseInfo->value(QStringLiteral("CardsCode")).toString())
            btSelectCardClick();
    }
    return TBaseDataEdit::eventFilter(o, e);
}

void TfrmAddCardAmountEdit::BeforeSave()
{
    editRow();
    const qdb::Decimal paid = decimalOf(dtsBaseInfo->value(QStringLiteral("InAmount")));
    const qdb::Decimal given = decimalOf(dtsBaseInfo->value(QStringLiteral("GiveAmount")));
    // The card gains the paid and the given amount together: 100 paid and 20 given make 120.
    dtsBaseInfo->setValue(QStringLiteral("Amount"), QVariant::fromValue(paid + given));
    // a stored top-up as it is stored now, held until the save commits: what
    // it put on which card (another workstation's edit waits and then reads ours)
    m_storedCard = QVariant();
    // Both remembered values are reset on every attempt, so a retry after a failed save does not
    // work with older ones. For a new top-up they stay empty and zero, and AfterBaseSave then
    // books the whole amount.
    m_storedAmount = qdb::Decimal();
    if (intEdit != 1 && !strKeyValue.isEmpty()) {
        const qdb::Result r =
            DMFM.PADOConnetion1.query(QStringLiteral("Select CardsCode, Amount From QTADDCardAmount "
                                                     "Where AddCardNo=? For Update"),
                                      {strKeyValue});
        if (r.rowCount() > 0) {
            m_storedCard = r.value(0, 0);
            m_storedAmount = decimalOf(r.value(0, 1));
        }
    }
}

void TfrmAddCardAmountEdit::AfterBaseSave()
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    const QString card = dtsBaseInfo->value(QStringLiteral("CardsCode")).toString();
    const qdb::Decimal amount = decimalOf(dtsBaseInfo->value(QStringLiteral("Amount")));
    const QString stored = m_storedCard.toString();
    // On the same card only the change is booked: a top-up corrected from 120 to 150 adds 30. For
    // a new one the stored amount is zero, so all 150 go on.
    qdb::Decimal onCard = amount - m_storedAmount;
    // Codes that differ only in case count as the same card. For a move from card A with 120 to
    // card B with 150, A loses 120 and B gains 150.
    if (!stored.isEmpty() && stored.compare(card, Qt::CaseInsensitive) != 0) {
        // moved to another card: off the old one whole (unless it is gone),
        // onto the new one whole
        AddCardBalance(conn, stored, -m_storedAmount);
        onCard = amount;
    }
    // No row changed means that the card does not exist. The exception keeps the top-up from being
    // stored without its balance; P0001 is the code PostgreSQL gives to errors raised by its own
    // procedures.
    if (AddCardBalance(conn, card, onCard) == 0)
        throw qdb::DbError(QStringLiteral("卡号“%1”不存在").arg(card), QStringLiteral("P0001"));
    // Reached only when the balance was booked, so a failed save keeps the former value.
    fltOldAmount = amount;
}

void TfrmAddCardAmountEdit::AfterSaveFailure(SaveFailure) { m_ui->suidbCardNo->setFocus(); }

SaveErrorReport TfrmAddCardAmountEdit::SaveErrorTexts()
{
    SaveErrorReport how = TBaseDataEdit::SaveErrorTexts();
    how.codeColumns.clear(); // a card's code is no code of this record
    how.refusedPrefix = QStringLiteral("冲值失败!\n");
    return how;
}

// ================================================================ vouchers

TfrmVoucherEdit::TfrmVoucherEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmVoucherEdit"), owner), m_ui(std::make_unique<Ui::TfrmVoucherEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLVoucherInfo"), QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"));
    codeEdit = m_ui->suidbCode;
    // A missing field, a null and an invalid date all count as bad. The rule below copies this
    // lambda, because its test runs after the constructor has returned and a reference to the
    // local would dangle.
    auto badDate = [this](const char *field) {
        const qdb::Field *f = dtsBaseInfo->findField(QLatin1String(field));
        return !f || f->isNull() || !f->asDate().isValid();
    };
    required = {
        Required(QStringLiteral("编号不能为空"), [this] { return fieldEmpty(QStringLiteral("VoucherCode")); },
                 m_ui->suidbCode),
        Required(QStringLiteral("面值不能为空"), [this] { return fieldEmpty(QStringLiteral("Amount")); },
                 m_ui->suiDBAmount),
        Required(QStringLiteral("开始日期和有效日期不能为空"),
                 [badDate] { return badDate("BeginDate") || badDate("EndDate"); }, m_ui->suiDBBeginDate),
        Required(
            [this] {
                // This rule has no fixed text: VoucherDatesRefusal supplies the wording for the
                // two dates.
                return VoucherDatesRefusal(dtsBaseInfo->fieldByName(QStringLiteral("BeginDate")).asDate(),
                                           dtsBaseInfo->fieldByName(QStringLiteral("EndDate")).asDate());
            },
            m_ui->suiDBEndDate)};
    // A new voucher starts with both flags at 0 instead of null.
    dtsBaseInfo->onNewRecord = [](qdb::DataSet &ds) {
        ds.setValue(QStringLiteral("IsBack"), 0);
        ds.setValue(QStringLiteral("IsWXTake"), 0);
    };
}

TfrmVoucherEdit::~TfrmVoucherEdit() = default;

void TfrmVoucherEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    // Only mode 1 gets a proposed begin date; in other modes the stored date must not be
    // overwritten.
    if (intEdit != 1)
        return;
    editRow();
    // Takes the server's date, so a wrong workstation clock does not matter. The end date is left
    // to the user, and the rules above demand it.
    dtsBaseInfo->setValue(QStringLiteral("BeginDate"), GetServerTime().date());
}

// The lists are registered along with the editors defined here.
QUENDO_REGISTER_FORM(TfrmShopInfo);
QUENDO_REGISTER_FORM(TfrmShopTemInfo);
QUENDO_REGISTER_FORM(TfrmCashierInfo);
QUENDO_REGISTER_FORM(TfrmCardsInfo);
QUENDO_REGISTER_FORM(TfrmCardDiscount);
QUENDO_REGISTER_FORM(TfrmAddCardAmount);
QUENDO_REGISTER_FORM(TfrmVoucherInfo);
QUENDO_REGISTER_FORM(TfrmShopTemEdit);
QUENDO_REGISTER_FORM(TfrmCardDiscountEdit);
QUENDO_REGISTER_FORM(TfrmAddCardAmountEdit);
QUENDO_REGISTER_FORM(TfrmVoucherEdit);
