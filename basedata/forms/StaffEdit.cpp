/*
 * Connects four record editors to their generated layouts and leaves loading, saving and code
 * handling to TBaseDataEdit. Each constructor builds the layout first, then fills the inherited
 * settings that the base class works from: the code box, the required checks and, for employees
 * and stores, the code's table and column. IniForm lets the base class read the row into
 * dtsBaseInfo and then sets texts and visibility from it. The pick handlers put the chosen key
 * into dtsBaseInfo and the matching name into a display box, so the two have to be changed
 * together.
 */
#include "basedata/forms/StaffEdit.h"
#include "ui_TfrmBrandEdit.h"
#include "ui_TfrmClientLevelEdit.h"
#include "ui_TfrmEmployeeEdit.h"
#include "ui_TfrmStoreEdit.h"

#include "basedata/forms/SelectBaseNOrder.h"
#include "basedata/forms/TypeDialogs.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"

#include <QToolButton>

// ================================================================ employees

TfrmEmployeeEdit::TfrmEmployeeEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmEmployeeEdit"), owner), m_ui(std::make_unique<Ui::TfrmEmployeeEdit>())
{
    // Nothing in m_ui can be used before this call, because the layout's widget pointers are
    // filled in when the body is built.
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbEmployeeCode;
    codeTable = QStringLiteral("JBEmployee");
    codeField = QStringLiteral("EmployeeCode");
    codeLength = 3;
    relatedTexts = {m_ui->suiDepartment};
    markEditControl(m_ui->btDepartment);
    // the boxes whose names are not their columns' (the others the layout names)
    const std::pair<const char *, const char *> fields[] = {{"suidbCounterman", "CountermanFlag"},
                                                            {"suidbQTEmployee", "QTEmployeeFlag"},
                                                            {"suidbShop", "ShopNo"},
                                                            {"suidbShopTem", "ShopTemNo"}};
    for (const auto &[control, field] : fields)
        bindField(QLatin1String(control), QLatin1String(field));
    // Each predicate returns true when its rule is broken; the message and the control belong to
    // that case.
    required = {Required(
                    QStringLiteral("员工姓名不能为空"), [this] { return fieldEmpty(QStringLiteral("EmployeeName")); },
                    m_ui->suidbEmployeeName),
                Required(
                    QStringLiteral("员工编号不能为空"), [this] { return fieldEmpty(QStringLiteral("EmployeeCode")); },
                    m_ui->suidbEmployeeCode),
                Required(
                    QStringLiteral("导购员所属店不能为空"),
                    [this] {
                        // The shop is demanded just for a flag of 1: flag 1 with currentIndex -1
                        // is refused, while a flag of 0 or an empty one passes whatever the shop
                        // box holds. The field pointer and the empty value are ruled out before
                        // asInteger is read.
                        const qdb::Field *f = dtsBaseInfo->findField(QStringLiteral("QTEmployeeFlag"));
                        return f && !fieldEmpty(QStringLiteral("QTEmployeeFlag")) && f->asInteger() == 1 &&
                               m_ui->suidbShop->currentIndex() < 0;
                    },
                    m_ui->suidbShop)};

    // Both lists are created closed, with the form as parent; openShopLists fills them.
    dtsShop = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsShopTem = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    m_ui->suidbShop->setListSource(dtsShop, QStringLiteral("ShopNo"), QStringLiteral("ShopName"));
    m_ui->suidbShopTem->setListSource(dtsShopTem, QStringLiteral("ShopTemNo"), QStringLiteral("ShopTemName"));
    // activated fires on the operator's choice and not when code sets the index, so loading a row
    // does not narrow the counters. After a choice the list holds the counters of that shop alone.
    connect(m_ui->suidbShop, &QComboBox::activated, this, [this] {
        dtsShopTem->close();
        dtsShopTem->open(QStringLiteral("Select * From QTShopTem Where ShopNo=?"), {m_ui->suidbShop->keyValue()});
    });
    connect(m_ui->suidbQTEmployee, &QCheckBox::clicked, this, &TfrmEmployeeEdit::shopAssistantToggled);
    connect(m_ui->btDepartment, &QToolButton::clicked, this, &TfrmEmployeeEdit::btDepartmentClick);
    enterClicks = {{m_ui->suiDepartment, m_ui->btDepartment}};
    // a new employee starts in the department chosen in the list's tree, as a salesman
    dtsBaseInfo->onNewRecord = [this](qdb::DataSet &ds) {
        if (!strTypeNOValue.isEmpty())
            ds.setValue(QStringLiteral("DepartmentNo"), strTypeNOValue);
        ds.setValue(QStringLiteral("CountermanFlag"), 1);
    };
}

// Defined here, where the generated Ui class is complete; the header merely declares it, and
// unique_ptr needs the full type to delete it.
TfrmEmployeeEdit::~TfrmEmployeeEdit() = default;

// The counters are read without a shop filter, so a saved counter can be shown whichever shop it
// belongs to. Choosing a shop narrows the list until the next call.
void TfrmEmployeeEdit::openShopLists()
{
    dtsShop->close();
    dtsShop->open(QStringLiteral("Select * From QTShop"));
    dtsShopTem->close();
    dtsShopTem->open(QStringLiteral("Select * From QTShopTem"));
}

// The list sources are opened ahead of the base IniForm, and dtsBaseInfo is read after it, once
// the row has been loaded.
void TfrmEmployeeEdit::IniForm()
{
    openShopLists();
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    // A new employee (intEdit 1) shows the name of the tree node whose key onNewRecord writes as
    // DepartmentNo. Otherwise the name comes from the row, or is blank if no row was found.
    m_ui->suiDepartment->setText(intEdit == 1   ? strTypeNameValue
                                 : ds.isEmpty() ? QString()
                                                : ds.value(QStringLiteral("DepartmentName")).toString());
    m_ui->suidbQTEmployee->setVisible(false);
    // The box is hidden but its column still decides: the shop and its label appear for a stored
    // flag of 1, and an empty data set counts as no assistant.
    const bool assistant = !ds.isEmpty() && ds.value(QStringLiteral("QTEmployeeFlag")).toInt() == 1;
    for (QWidget *w : {static_cast<QWidget *>(m_ui->suidbShop), static_cast<QWidget *>(m_ui->lblShop)})
        w->setVisible(assistant);
}

// Unticking empties both shop columns, so a shop that is no longer visible is not saved with the
// employee. Ticking just shows the box, and the required check then asks for a shop.
void TfrmEmployeeEdit::shopAssistantToggled(bool on)
{
    if (!on && dtsBaseInfo->active()) {
        editRow();
        dtsBaseInfo->fieldByName(QStringLiteral("ShopNo")).clear();
        dtsBaseInfo->fieldByName(QStringLiteral("ShopTemNo")).clear();
    }
    m_ui->suidbShop->setVisible(on);
    m_ui->lblShop->setVisible(on);
}

void TfrmEmployeeEdit::btDepartmentClick()
{
    if (intEdit == 3)
        return;
    // The choice comes back through the shared ProAndFunc::ReturnTypeNo and ReturnTypeName, not
    // through the dialog object. An empty number means nothing was chosen and leaves the row
    // alone.
    TfrmDepartMent tree(this);
    FormServices::RunModal(tree);
    if (!ProAndFunc::ReturnTypeNo.isEmpty()) {
        editRow();
        dtsBaseInfo->setValue(QStringLiteral("DepartmentNo"), ProAndFunc::ReturnTypeNo);
        m_ui->suiDepartment->setText(ProAndFunc::ReturnTypeName);
        // Emptied once taken, so that a later pick closed without a choice does not apply this
        // department again.
        ProAndFunc::ReturnTypeNo.clear();
        ProAndFunc::ReturnTypeName.clear();
    }
}

void TfrmEmployeeEdit::BeforeSave()
{
    emptyToNull(QStringLiteral("DepartmentNo"));
    nullFlagToZero(QStringLiteral("StopFlag"));
}

// The last record's shop choice may have narrowed the counter list, so the full lists are loaded
// again for the next employee.
void TfrmEmployeeEdit::AfterAddData() { openShopLists(); }

// ================================================================ stores

TfrmStoreEdit::TfrmStoreEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmStoreEdit"), owner), m_ui(std::make_unique<Ui::TfrmStoreEdit>())
{
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbStoreCode;
    codeTable = QStringLiteral("JBstore");
    codeField = QStringLiteral("StoreCode");
    codeLength = 3;
    markEditControl(m_ui->btEmpolyee);
    required = {Required(
                    QStringLiteral("仓库编号不能为空"), [this] { return fieldEmpty(QStringLiteral("StoreCode")); },
                    m_ui->suidbStoreCode),
                Required(
                    QStringLiteral("仓库名称不能为空"), [this] { return fieldEmpty(QStringLiteral("StoreName")); },
                    m_ui->suidbStoreName)};
    connect(m_ui->btEmpolyee, &QToolButton::clicked, this, &TfrmStoreEdit::btEmpolyeeClick);
    enterClicks = {{m_ui->suiEmployee, m_ui->btEmpolyee}};
}

TfrmStoreEdit::~TfrmStoreEdit() = default;

void TfrmStoreEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    // The row stores the keeper as EmployeeNo, so the name has to be put into its box by hand here
    // and after a pick.
    m_ui->suiEmployee->setText(ds.isEmpty() ? QString() : ds.value(QStringLiteral("EmployeeName")).toString());
    m_ui->suidbMrpFlag->setVisible(false);
}

void TfrmStoreEdit::btEmpolyeeClick()
{
    if (intEdit == 3)
        return;
    qdb::DataSet found;
    // A lookup that was given up or found no row ends here, before found is read and before the
    // row is put into edit state.
    if (!LookupEmployee(QStringLiteral("EmployeeName"), QString(), QString(), found) || found.isEmpty())
        return;
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("EmployeeNo"), found.value(QStringLiteral("EmployeeNo")));
    m_ui->suiEmployee->setText(found.value(QStringLiteral("EmployeeName")).toString());
}

void TfrmStoreEdit::BeforeSave() { nullFlagToZero(QStringLiteral("StopFlag")); }

// ================================================================ brands and client levels

TfrmBrandEdit::TfrmBrandEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmBrandEdit"), owner), m_ui(std::make_unique<Ui::TfrmBrandEdit>())
{
    // Just the code box is named for brands; codeTable, codeField and codeLength keep the values
    // the base class gave them. Client levels below do the same.
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbBrandCode;
    required = {Required(
                    QStringLiteral("品牌编号不能为空"), [this] { return fieldEmpty(QStringLiteral("BrandCode")); },
                    m_ui->suidbBrandCode),
                Required(
                    QStringLiteral("品牌名称不能为空"), [this] { return fieldEmpty(QStringLiteral("BrandName")); },
                    m_ui->suidbBrandName)};
}

TfrmBrandEdit::~TfrmBrandEdit() = default;

TfrmClientLevelEdit::TfrmClientLevelEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmClientLevelEdit"), owner), m_ui(std::make_unique<Ui::TfrmClientLevelEdit>())
{
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbLevelCode;
    required = {Required(
                    QStringLiteral("级别编号不能为空"), [this] { return fieldEmpty(QStringLiteral("LevelCode")); },
                    m_ui->suidbLevelCode),
                Required(
                    QStringLiteral("级别名称不能为空"), [this] { return fieldEmpty(QStringLiteral("LevelName")); },
                    m_ui->suidbLevelName)};
}

TfrmClientLevelEdit::~TfrmClientLevelEdit() = default;
