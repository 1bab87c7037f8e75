/*
 * Defines six record pickers as data over one shared base. Each constructor fills a PickerDef,
 * TBasePicker copies it into the fields that TfrmSelect works from, and the constructor body then
 * adds what the struct does not carry, such as the record editor. On showing, TfrmSelect's own
 * FormShow runs first and the type tree is filled after it; the expense picker goes one step
 * further and opens a starting branch. The closing lines register the classes with the form
 * registry.
 */
#include "basedata/forms/Pickers.h"

#include "basedata/forms/FinanceEdit.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/StaffEdit.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

// Describes a type tree whose parent column is ParentNo, which holds for each picker here that has
// a tree.
TypeTreeSource tree(const char *table, const char *key, const char *name)
{
    return {QLatin1String(table), QLatin1String(key), QLatin1String(name), QStringLiteral("ParentNo")};
}

} // namespace

TBasePicker::TBasePicker(const PickerDef &def, QWidget *owner) : TfrmSelect(def.name, owner), m_def(def)
{
    setWindowTitle(def.caption);
    strMDataSQL = def.dataSQL;
    AddEditSQL = def.addEditSQL;
    strRightModuleNo = def.rightModule;
    strTableKey = def.keyField;
    strCodeFieldName = def.codeField;
    strNameFieldName = def.nameField;
    strTypeTableName = def.tree.table;
    strBTypeNo = def.tree.keyField;
    strBTypeName = def.tree.nameField;
    strParentFieldName = def.tree.parentField;
    // An empty table name is the mark for "no tree". ReloadTree makes the same test before
    // loading, so the two must stay alike.
    Panel3->setVisible(!def.tree.table.isEmpty());
    if (def.pinyin)
        AddPinyinSearchKind();
}

void TBasePicker::ReloadTree()
{
    if (!m_def.tree.table.isEmpty())
        ReloadTypeTree(suiTreeSelect, m_def.rootCaption, m_def.treeByParent, typeTreeSource());
}

// The tree is loaded before this returns; TfrmSelectExpense::FormShow relies on that to pick a
// branch.
void TBasePicker::FormShow()
{
    TfrmSelect::FormShow();
    ReloadTree();
}

// The braces fill PickerDef by position, so a field inserted into the middle of that struct would
// shift the values in these constructors. The last two, false and true, are treeByParent and
// pinyin.
TfrmSelectClient::TfrmSelectClient(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectClient"), QStringLiteral("选择客户"), QStringLiteral("SQLSelectClient"),
                   QStringLiteral("SQLClient"), QStringLiteral("frmClientInfo"), QStringLiteral("ClientNo"),
                   QStringLiteral("ClientCode"), QStringLiteral("ClientName"),
                   tree("JBClientType", "TypeNo", "TypeName"), QStringLiteral("客户类别"), false, true},
                  owner)
{
    // PickerDef has no place for the type's code column, so the pickers with a tree set it here,
    // once the base constructor has run.
    strBTypeCode = QStringLiteral("TypeCode");
    frmSRootSet = new TfrmClientEdit(this);
    suibtEdit->setVisible(false);
}

TfrmSelectSupplier::TfrmSelectSupplier(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectSupplier"), QStringLiteral("选择供应商"),
                   QStringLiteral("SQLSelectSupplier"), QStringLiteral("SQLSupplier"),
                   QStringLiteral("frmSupplierInfo"), QStringLiteral("SupplierNo"), QStringLiteral("SupplierCode"),
                   QStringLiteral("SupplierName"), tree("JBSupplierType", "SupplierTypeNo", "SupplierTypeName"),
                   QStringLiteral("供应商类别"), false, true},
                  owner)
{
    strBTypeCode = QStringLiteral("SupplierTypeCode");
    frmSRootSet = new TfrmSupplierEdit(this);
}

// Departments take the place of record types in this tree. The empty fourth value leaves
// AddEditSQL empty.
TfrmSelectEmployee::TfrmSelectEmployee(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectEmployee"), QStringLiteral("选择员工"), QStringLiteral("SQLSelectEmployee"),
                   QString(), QStringLiteral("frmEmployeeInfo"), QStringLiteral("EmployeeNo"),
                   QStringLiteral("EmployeeCode"), QStringLiteral("EmployeeName"),
                   tree("JBDepartMent", "DepartmentNo", "DepartmentName"), QStringLiteral("部门类别"), true, false},
                  owner)
{
    strBTypeCode = QStringLiteral("DepartmentCode");
    frmSRootSet = new TfrmEmployeeEdit(this);
}

// The empty braces give a tree without a table, so the panel is hidden and ReloadTree does
// nothing; the root caption is therefore empty too.
TfrmSelectStore::TfrmSelectStore(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectStore"),
                   QStringLiteral("选择仓库"),
                   QStringLiteral("SQLSelectStore"),
                   QString(),
                   QStringLiteral("frmStoreInfo"),
                   QStringLiteral("StoreNo"),
                   QStringLiteral("StoreCode"),
                   QStringLiteral("StoreName"),
                   {},
                   QString(),
                   false,
                   false},
                  owner)
{
    frmSRootSet = new TfrmStoreEdit(this);
}

TfrmSelectRePay::TfrmSelectRePay(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectRePay"),
                   QStringLiteral("选择结算帐户"),
                   QStringLiteral("SQLSelectRePay"),
                   QString(),
                   QStringLiteral("frmRePayTypeInfo"),
                   QStringLiteral("AccSubjectNo"),
                   QStringLiteral("AccSubjectCode"),
                   QStringLiteral("AccSubjectName"),
                   {},
                   QString(),
                   false,
                   false},
                  owner)
{
    frmSRootSet = new TfrmRePayEdit(this);
}

TfrmSelectExpense::TfrmSelectExpense(QWidget *owner)
    : TBasePicker({QStringLiteral("frmSelectExpense"), QStringLiteral("选择费用/收入项目"),
                   QStringLiteral("SQLSelectExpense"), QString(), QStringLiteral("frmExpenseInfo"),
                   QStringLiteral("ExpenseNo"), QStringLiteral("ExpenseCode"), QStringLiteral("ExpenseName"),
                   tree("JBExpenseType", "TypeNo", "TypeName"), QStringLiteral("项目类别"), true, false},
                  owner)
{
    strBTypeCode = QStringLiteral("TypeCode");
    frmSRootSet = new TfrmExepenseEdit(this);
}

void TfrmSelectExpense::FormShow()
{
    TBasePicker::FormShow();
    // opened on a typed text: its rows, as in every picker
    if (openedOnText())
        return;
    // the top level holds the income types first, the expense types second
    QTreeWidgetItem *root = TreeRoot(suiTreeSelect);
    // Index among the root's children: the income document gets 0, the first branch, and other
    // uses get 1, the second.
    const int wanted = ProAndFunc::ExpenseForIncome ? 0 : 1;
    suiTreeSelect->setFocus();
    // With too few branches, for example a single one when 1 is wanted, no branch is opened and
    // the list stays as the base left it.
    if (wanted < root->childCount()) {
        QTreeWidgetItem *start = root->child(wanted);
        suiTreeSelect->setCurrentItem(start);
        // In Qt, making an item current does not count as a click, so the handler is called
        // directly to act on the branch.
        suiTreeSelectClick(start);
    }
}

QUENDO_REGISTER_FORM(TfrmSelectClient);
QUENDO_REGISTER_FORM(TfrmSelectSupplier);
QUENDO_REGISTER_FORM(TfrmSelectEmployee);
QUENDO_REGISTER_FORM(TfrmSelectStore);
QUENDO_REGISTER_FORM(TfrmSelectRePay);
QUENDO_REGISTER_FORM(TfrmSelectExpense);
