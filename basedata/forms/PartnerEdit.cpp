/*
 * Edits clients and suppliers with one shared body. The differences lie in a PartnerColumns table
 * of column names and messages, which TPartnerEdit uses to bind controls, check input and save,
 * while each subclass supplies its layout and its type tree. The subclass constructor must build
 * the layout before it calls wireControls, which looks the controls up by name. Later IniForm
 * fills the controls that are not bound and BeforeSave carries the two level boxes back into the
 * record. The client editor adds its lookup lists and the sharing of a new client.
 */
#include "basedata/forms/PartnerEdit.h"
#include "ui_TfrmClientEdit.h"
#include "ui_TfrmSupplierEdit.h"

#include "basedata/forms/SelectBaseNOrder.h"
#include "basedata/forms/TypeDialogs.h"
#include "basedata/pinyin/IMCode.h"
#include "platform/ui/DataControls.h"
#include "shell/calc/Calc.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

// ================================================================ the twins' common part

TPartnerEdit::TPartnerEdit(const QString &name, const PartnerColumns &cols, QWidget *owner)
    : TBaseDataEdit(name, owner), m_cols(cols)
{
    // These three feed the base editor's handling of the code: the table and column it belongs to,
    // and a length of 4.
    codeTable = cols.table;
    codeField = cols.codeField;
    codeLength = 4;
    // a new record starts in the type chosen in the opener's tree
    dtsBaseInfo->onNewRecord = [this](qdb::DataSet &ds) {
        // The column differs between the twins, TypeNo for clients and SupplierTypeNo for
        // suppliers, so it is taken from m_cols. With no type chosen it is left unset.
        if (!strTypeNOValue.isEmpty())
            ds.setValue(m_cols.typeField, strTypeNOValue);
    };
}

// Finds the controls by object name and binds them. With kind "Client" the code box is
// suidbClientCode and the type button btClientType. The pointers are used without a test for null,
// so a control renamed in either layout must be renamed here too.
void TPartnerEdit::wireControls(const QString &kind)
{
    suidbCode = findChild<qui::DBEdit *>(QStringLiteral("suidb") + kind + QStringLiteral("Code"));
    suidbName = findChild<qui::DBEdit *>(QStringLiteral("suidb") + kind + QStringLiteral("Name"));
    suiType = findChild<QLineEdit *>(QStringLiteral("sui") + kind + QStringLiteral("Type"));
    btType = findChild<QToolButton *>(QStringLiteral("bt") + kind + QStringLiteral("Type"));
    suiEmployee = findChild<QLineEdit *>(QStringLiteral("suiEmployee"));
    btEmpolyee = findChild<QToolButton *>(QStringLiteral("btEmpolyee"));
    suidbPinyinCode = findChild<qui::DBEdit *>(QStringLiteral("suidbPinyinCode"));
    lblPinyinCode = findChild<QLabel *>(QStringLiteral("lblPinyinCode"));
    lblPriceLevel = findChild<QLabel *>(QStringLiteral("lblPriceLevel"));
    suicmbPriceLevel = findChild<QComboBox *>(QStringLiteral("suicmbPriceLevel"));
    suidbCType = findChild<QComboBox *>(QStringLiteral("suidbCType"));
    suiPageControl1 = findChild<QTabWidget *>(QStringLiteral("suiPageControl1"));
    codeEdit = suidbCode;
    // Type and employee are shown as plain text; the record itself holds their numbers, which are
    // written by the two button handlers.
    relatedTexts = {suiType, suiEmployee};
    for (QWidget *w : {static_cast<QWidget *>(btType), static_cast<QWidget *>(btEmpolyee),
                       static_cast<QWidget *>(suicmbPriceLevel), static_cast<QWidget *>(suidbCType)})
        markEditControl(w);

    bindField(suidbCode->objectName(), m_cols.codeField);
    bindField(suidbName->objectName(), m_cols.nameField);
    // the columns that differ between the twins (the others the layout names)
    const std::pair<const char *, QString> common[] = {{"suidbDayMax", m_cols.dayMaxField},
                                                       {"suidbAmountMax", m_cols.amountMaxField},
                                                       {"suidbTradeAmount", m_cols.tradeAmountField},
                                                       {"suidbTradeCount", m_cols.tradeCountField}};
    for (const auto &[control, field] : common)
        bindField(QLatin1String(control), field);

    // The order is the order of the checks: the name first, then the code, each with the box it
    // concerns.
    required = {{m_cols.nameMessage, [this] { return fieldEmpty(m_cols.nameField); }, suidbName},
                {m_cols.codeMessage, [this] { return fieldEmpty(m_cols.codeField); }, suidbCode}};
    // textEdited is raised by typing only, not by setText, so loading a record does not overwrite
    // a stored pinyin code.
    connect(suidbName, &QLineEdit::textEdited, this, &TPartnerEdit::nameEdited);
    connect(btType, &QToolButton::clicked, this, &TPartnerEdit::btTypeClick);
    connect(btEmpolyee, &QToolButton::clicked, this, &TPartnerEdit::btEmpolyeeClick);
}

void TPartnerEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    qdb::DataSet &ds = *dtsBaseInfo;
    const bool row = !ds.isEmpty();
    // Both helpers accept a missing row or a column that the SQL text does not deliver, and give
    // blank or zero instead.
    auto text = [&](const QString &field) {
        return row && ds.findField(field) ? ds.value(field).toString() : QString();
    };
    auto number = [&](const QString &field) {
        return row && ds.findField(field) ? ds.fieldByName(field).asDecimal() : qdb::Decimal();
    };
    // A new record shows the type name handed over by the opener, in step with the number set in
    // onNewRecord, and no employee.
    suiType->setText(intEdit == 1 ? strTypeNameValue : text(m_cols.typeNameField));
    suiEmployee->setText(intEdit == 1 ? QString() : text(QStringLiteral("EmployeeName")));
    // The stored number is the position in the box, forced into its range: with five entries a
    // stored 7 selects the last one, 4, and a negative number selects 0.
    suicmbPriceLevel->setCurrentIndex(
        std::clamp(int(number(QStringLiteral("PriceLevel")).roundedToInteger()), 0, suicmbPriceLevel->count() - 1));
    suidbCType->setCurrentIndex(std::clamp(int(number(QStringLiteral("AccounType")).roundedToInteger()), 0, suidbCType->count() - 1));
    // The opening amount and the balance as they stood when the record was loaded.
    fltOldFirstAmount = number(QStringLiteral("PreAmount"));
    fltOldBalance = number(m_cols.balanceField);
    // With the pinyin option off, label and box are hidden, and nameEdited makes no codes either.
    const bool pinyin = ProAndFunc::PinyinFlag != 0;
    lblPinyinCode->setVisible(pinyin);
    suidbPinyinCode->setVisible(pinyin);
    suiPageControl1->setCurrentIndex(0);
}

void TPartnerEdit::nameEdited(const QString &text)
{
    // Codes are made only while adding (1) or changing (2) an open record, and only with the
    // pinyin option on.
    if ((intEdit != 1 && intEdit != 2) || !dtsBaseInfo->active() || ProAndFunc::PinyinFlag == 0)
        return;
    editRow();
    // The code is made anew from the whole name at each keystroke, so a code typed by hand is
    // replaced when the name is edited afterwards.
    dtsBaseInfo->setValue(QStringLiteral("PinyinCode"), MakePinyinCode(text, ProAndFunc::PinyinFlag));
}

void TPartnerEdit::btTypeClick()
{
    if (intEdit == 3)
        return;
    // The subclass creates the dialog and this pointer owns it, so it is destroyed when the
    // handler ends and does not stay with its parent widget.
    std::unique_ptr<TfrmTypeBase> dialog(makeTypeDialog());
    FormServices::RunModal(*dialog);
    // No number means no choice: the record is neither put into edit nor changed.
    if (dialog->strReturnTypeNo.isEmpty())
        return;
    editRow();
    dtsBaseInfo->setValue(m_cols.typeField, dialog->strReturnTypeNo);
    suiType->setText(dialog->strReturnTypeName);
}

void TPartnerEdit::btEmpolyeeClick()
{
    if (intEdit == 3)
        return;
    qdb::DataSet found;
    // The condition limits the choice to employees with CountermanFlag 1. A cancelled or empty
    // lookup leaves the present employee in place.
    if (!LookupEmployee(QStringLiteral("EmployeeName"), QString(), QStringLiteral("CountermanFlag=1"), found) ||
        found.isEmpty())
        return;
    editRow();
    // The number goes into the record and the name into the text box, which is not bound and would
    // otherwise show the former employee.
    dtsBaseInfo->setValue(QStringLiteral("EmployeeNo"), found.value(QStringLiteral("EmployeeNo")));
    suiEmployee->setText(found.value(QStringLiteral("EmployeeName")).toString());
}

void TPartnerEdit::BeforeSave()
{
    // A blank type is stored as null and a missing StopFlag as 0.
    emptyToNull(m_cols.typeField);
    nullFlagToZero(QStringLiteral("StopFlag"));
    qdb::DataSet &ds = *dtsBaseInfo;
    // Neither box is bound to its column, so their positions are brought into the record here, the
    // reverse of what IniForm does.
    const std::pair<const char *, int> indexes[] = {{"PriceLevel", suicmbPriceLevel->currentIndex()},
                                                    {"AccounType", suidbCType->currentIndex()}};
    for (const auto &[field, index] : indexes) {
        const qdb::Field &f = ds.fieldByName(QLatin1String(field));
        // The record is touched only for a real difference. A box without a selection has index -1
        // and is stored as 0; a null column is filled even when the index is 0.
        if (f.isNull() || f.asInteger() != std::max(index, 0)) {
            editRow();
            ds.setValue(QLatin1String(field), std::max(index, 0));
        }
    }
    // The balance column is NeedRecive for a client and NeedPay for a supplier, while the opening
    // amount is PreAmount for both.
    ApplyOpeningChange(QStringLiteral("PreAmount"), m_cols.balanceField);
}

// ================================================================ clients

namespace {

// The values must match the columns of the client SQL text: IniForm shows a missing column as
// blank or zero without any message.
PartnerColumns clientColumns()
{
    PartnerColumns c;
    c.client = true;
    c.table = QStringLiteral("JBClient");
    c.keyField = QStringLiteral("ClientNo");
    c.codeField = QStringLiteral("ClientCode");
    c.nameField = QStringLiteral("ClientName");
    c.typeField = QStringLiteral("TypeNo");
    c.typeNameField = QStringLiteral("TypeName");
    c.balanceField = QStringLiteral("NeedRecive");
    c.dayMaxField = QStringLiteral("SDayMax");
    c.amountMaxField = QStringLiteral("SAmountMax");
    c.tradeAmountField = QStringLiteral("SaleAmount");
    c.tradeCountField = QStringLiteral("SaleCount");
    c.nameMessage = QStringLiteral("客户名称不能为空");
    c.codeMessage = QStringLiteral("客户编号不能为空");
    return c;
}

// The supplier twin must fill the same members as clientColumns, since the shared code reads them
// without asking which kind it serves.
PartnerColumns supplierColumns()
{
    PartnerColumns c;
    c.client = false;
    c.table = QStringLiteral("JBSupplier");
    c.keyField = QStringLiteral("SupplierNo");
    c.codeField = QStringLiteral("SupplierCode");
    c.nameField = QStringLiteral("SupplierName");
    c.typeField = QStringLiteral("SupplierTypeNo");
    c.typeNameField = QStringLiteral("SupplierTypeName");
    c.balanceField = QStringLiteral("NeedPay");
    c.dayMaxField = QStringLiteral("PDayMax");
    c.amountMaxField = QStringLiteral("PAmountMax");
    c.tradeAmountField = QStringLiteral("BuyAmount");
    c.tradeCountField = QStringLiteral("BuyCount");
    c.nameMessage = QStringLiteral("供应商名称不能为空");
    c.codeMessage = QStringLiteral("供应商编号不能为空");
    return c;
}

} // namespace

TfrmClientEdit::TfrmClientEdit(QWidget *owner)
    : TPartnerEdit(QStringLiteral("frmClientEdit"), clientColumns(), owner),
      m_ui(std::make_unique<Ui::TfrmClientEdit>())
{
    // The layout comes first, because wireControls searches the children that it creates.
    setUpBody(*m_ui);
    wireControls(QStringLiteral("Client"));
    // the level and the client-relations lists: (list, its key, its name) -> box, column
    struct LookupBox {
        qui::DBLookupComboBox *box;
        const char *field, *table, *listKey, *listName;
    };
    const LookupBox boxes[] = {
        {m_ui->suidbClientLevel, "ClientLevelNo", "JBClientLevel", "ClientLevelNo", "LevelName"},
        {m_ui->suidbKHSourece, "KHSoureceNo", "KHBSourece", "KHSoureceNo", "KHSoureceName"},
        {m_ui->suidbKHStatus, "KHStatusNo", "KHBStatus", "KHStatusNo", "KHStatusNAme"},
        {m_ui->suidbCredit, "CreditNo", "KHBCreditLevel", "CreditNo", "CreaditNAme"},
        {m_ui->suidbClientKind, "ClientKindNo", "KHBClientKind", "ClientKindNo", "ClientKindName"},
        {m_ui->suidbIndustry, "IndustryNo", "KHBIndustry", "IndustryNo", "IndustryName"}};
    for (const LookupBox &b : boxes) {
        // Each box gets a data set of its own, owned by this editor. Only the SQL text is noted
        // here; IniForm opens the lists.
        auto *list = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        b.box->setListSource(list, QLatin1String(b.listKey), QLatin1String(b.listName));
        bindField(b.box->objectName(), QLatin1String(b.field));
        m_lists.push_back({list, QStringLiteral("Select * From ") + QLatin1String(b.table)});
    }
    // the client-level discount rule renames the price levels
    if (ProAndFunc::SGetPriceType == 4) {
        lblPriceLevel->setText(QStringLiteral("折扣级别"));
        suicmbPriceLevel->clear();
        suicmbPriceLevel->addItems({QStringLiteral(" "), QStringLiteral("折扣级别一"), QStringLiteral("折扣级别二"),
                                    QStringLiteral("折扣级别三"), QStringLiteral("折扣级别四")});
    }
}

TfrmClientEdit::~TfrmClientEdit() = default;

void TfrmClientEdit::IniForm()
{
    // The lists are read again at each set-up, so entries added since then appear, and before the
    // base part, so the boxes have their rows when the record is set up.
    for (const auto &[list, sql] : std::as_const(m_lists)) {
        list->close();
        list->open(sql);
    }
    TPartnerEdit::IniForm();
}

void TfrmClientEdit::BeforeSave()
{
    // The shared part runs first; the lines after it concern new clients only, so a later change
    // keeps the entry date and the sharing.
    TPartnerEdit::BeforeSave();
    if (intEdit == 1) {
        editRow();
        dtsBaseInfo->setValue(QStringLiteral("InDate"), GetServerTime());
        // shared with its author alone (below), whatever the record it was copied from
        dtsBaseInfo->fieldByName(QStringLiteral("OperatorRight")).clear();
    }
}

// Runs once the row is stored, as the sharing is set by the client's key. Only a new client is
// shared with the current user here; a change leaves the sharing alone.
void TfrmClientEdit::AfterBaseSave()
{
    if (intEdit == 1)
        ProAndFunc::SetClientShare(dtsBaseInfo->value(QStringLiteral("ClientNo")).toString(), ProAndFunc::UserNo,
                                   false);
}

// The caller, btTypeClick, takes ownership of the dialog.
TfrmTypeBase *TfrmClientEdit::makeTypeDialog() { return new TfrmClientTpye(this); }

// ================================================================ suppliers

TfrmSupplierEdit::TfrmSupplierEdit(QWidget *owner)
    : TPartnerEdit(QStringLiteral("frmSupplierEdit"), supplierColumns(), owner),
      m_ui(std::make_unique<Ui::TfrmSupplierEdit>())
{
    // As with clients, the layout must exist before wireControls looks for its controls, and
    // enterClicks needs the pointers found there.
    setUpBody(*m_ui);
    wireControls(QStringLiteral("Supplier"));
    enterClicks = {{suiEmployee, btEmpolyee}};
}

TfrmSupplierEdit::~TfrmSupplierEdit() = default;

// Gives the shared btTypeClick the supplier tree; the number chosen there goes into
// SupplierTypeNo.
TfrmTypeBase *TfrmSupplierEdit::makeTypeDialog() { return new TfrmSupplierType(this); }
