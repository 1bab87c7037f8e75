/*
 * Defines the base-data list windows, such as clients, suppliers, stores and expenses, mostly as
 * data. Each constructor hands a ListDef to TBaseList, which copies it into the fields the base
 * form works with and creates a type tree when a type table is named. FormShow later fills that
 * tree and builds the report menu from the same definition, kept in m_def. The derived classes add
 * what the definition does not hold: the editor to open and, for lists with a tree, the column of
 * the type's code.
 */
#include "basedata/forms/BaseLists.h"
#include "ui_TfrmClientInfo.h"
#include "ui_TfrmSupplierInfo.h"

#include "basedata/forms/FinanceEdit.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/forms/StaffEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/KeyboardRules.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"

#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The type tables used here share the parent column ParentNo, so only the table, key and name
// differ between lists.
TypeTreeSource tree(const char *table, const char *key, const char *name)
{
    return {QLatin1String(table), QLatin1String(key), QLatin1String(name), QStringLiteral("ParentNo")};
}

// A list without type tree and reports.
ListDef plainList(const QString &name, const QString &caption, const QString &dataSQL, const QString &table,
                  const QString &keyField)
{
    // Tree and reports keep their defaults: without a tree table the constructor creates no tree,
    // and without report names FormShow adds no menu items.
    ListDef def;
    def.name = name;
    def.caption = caption;
    def.dataSQL = dataSQL;
    def.table = table;
    def.keyField = keyField;
    return def;
}

// The names are keys that FormShow looks up in the main menu, so they must match its item names;
// "-" stands for a separator. Latin-1 conversion is enough for plain ASCII names.
QStringList items(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QLatin1String(n);
    return out;
}

} // namespace

TBaseList::TBaseList(const ListDef &def, QWidget *parent) : TfrmRootBaseInfo(def.name, parent), m_def(def)
{
    setWindowTitle(def.caption);
    // A definition without a query, as TfrmBalanceType passes, leaves strMDataSQL as the base form
    // has set it.
    if (!def.dataSQL.isEmpty())
        strMDataSQL = def.dataSQL;
    // A condition that is true for each row, so the list starts without a restriction of its own.
    strWhere = QStringLiteral("1=1");
    strMTableName = def.table;
    strBTableKey = def.keyField;
    strTypeTableName = def.tree.table;
    strBTypeNo = def.tree.keyField;
    strBTypeName = def.tree.nameField;
    strParentFieldName = def.tree.parentField;
    if (!def.tree.table.isEmpty())
        CreateTypeTree(def.treeName, def.rootCaption);
}

void TBaseList::ReloadTree()
{
    // The test lets FormShow call this for lists that have no type tree as well.
    if (treeType)
        ReloadTypeTree(treeType, m_def.rootCaption, m_def.treeByParent, typeTreeSource());
}

void TBaseList::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    ReloadTree();
    // the reports about these records, as the main menu opens them
    const MainMenu *menu = MainMenu::instance();
    // A name for which the main menu has no item is skipped, and without a main menu only
    // separators could be added.
    for (const QString &name : std::as_const(m_def.reports)) {
        if (name == QLatin1String("-"))
            AddReportSeparator(suipopReport);
        else if (QAction *item = menu ? menu->item(name) : nullptr)
            AddReportMenuItem(suipopReport, item);
    }
    // Skipped items can leave a separator at the end. Example: if N214 and N215 are missing from
    // the main menu, the store list would end with the "-" before them. The test for an empty menu
    // comes first because constLast needs at least one action.
    if (!suipopReport->isEmpty() && suipopReport->actions().constLast()->isSeparator())
        suipopReport->removeAction(suipopReport->actions().constLast());
}

void TBaseList::wireQuickSearch()
{
    btBB->setVisible(true);
    // Both query buttons are renamed to set the full query apart from the quick search, which has
    // its own panel and button.
    suitbQuery->setText(QStringLiteral("高级查询"));
    bQuery->setText(QStringLiteral("高级查询"));
    connect(btBB, &QToolButton::clicked, this, [this] { pnlQuik->setVisible(!pnlQuik->isVisible()); });
    connect(btQuik, &QPushButton::clicked, this, &TBaseList::QuickSearch);
    // Enter in a quick-search box searches
    for (QLineEdit *box : {edtQuikCode, edtQuikName}) {
        // Marks the box as handling Enter itself, so that the key leads to returnPressed and the
        // search, not to the general keyboard rules.
        qui::setOwnEnterAction(box);
        connect(box, &QLineEdit::returnPressed, this, &TBaseList::QuickSearch);
    }
}

// Joins the tests of the code and name boxes with And, so a record has to meet both. A box that
// yields no test is left out: with only a code typed the condition is " 1=1 " plus " And " and the
// code test, and with neither it stays " 1=1 ".
void TBaseList::QuickSearch()
{
    QString condition = QStringLiteral(" 1=1 ");
    QVariantList params;
    // The code comes before the name in both the text and params, so the values stay in the order
    // of their tests.
    for (const auto &[column, box] : {std::pair{m_quickCode, edtQuikCode}, std::pair{m_quickName, edtQuikName}})
        if (const QString c = FormServices::SearchCondition({column}, box->text(), params); !c.isEmpty())
            condition += QStringLiteral(" And ") + c;
    // The cursor is moved only when the query was opened and found rows.
    if (OpenBaseData(condition, params) && !dtsBaseData->isEmpty())
        dtsBaseData->first();
}

// ---------------------------------------------------------------- the lists

TfrmClientInfo::TfrmClientInfo(QWidget *parent)
    : TBaseList({QStringLiteral("frmClientInfo"), QStringLiteral("客户资料"), QStringLiteral("SQLClient"),
                 QStringLiteral("JBClient"), QStringLiteral("ClientNo"), tree("JBClientType", "TypeNo", "TypeName"),
                 QStringLiteral("suitreeClientType"), QStringLiteral("客户类别"), false,
                 items({"N97", "N98", "N100", "N101", "-", "N119", "N120", "-", "N184", "N185", "N211", "-", "N208",
                        "N209", "N252"})},
                parent)
{
    // The type's code column is no part of the tree definition, so it is set here after the base
    // constructor has run.
    strBTypeCode = QStringLiteral("TypeCode");
    Ui::TfrmClientInfo layout;
    // The two columns named here are the ones QuickSearch tests against the code box and the name
    // box.
    setUpQuickSearch(layout, QStringLiteral("ClientCode"), QStringLiteral("ClientName"));
    // The lambda creates an editor only when it is called, with this list as its owner, so opening
    // the list builds no editor.
    setEditorFactory([this] { return new TfrmClientEdit(this); });
}

TfrmSupplierInfo::TfrmSupplierInfo(QWidget *parent)
    : TBaseList(
          {QStringLiteral("frmSupplierInfo"), QStringLiteral("供应商资料"), QStringLiteral("SQLSupplier"),
           QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"),
           tree("JBSupplierType", "SupplierTypeNo", "SupplierTypeName"), QStringLiteral("treSupplierType"),
           QStringLiteral("供应商类别"), false,
           items({"N90", "N91", "N93", "N94", "-", "N116", "N117", "-", "N172", "N173", "-", "N206", "N207", "N253"})},
          parent)
{
    // The supplier type table has its own column names, unlike the client and expense types with
    // their plain TypeNo, TypeName and TypeCode.
    strBTypeCode = QStringLiteral("SupplierTypeCode");
    Ui::TfrmSupplierInfo layout;
    setUpQuickSearch(layout, QStringLiteral("SupplierCode"), QStringLiteral("SupplierName"));
    setEditorFactory([this] { return new TfrmSupplierEdit(this); });
}

TfrmEmployeeInfo::TfrmEmployeeInfo(QWidget *parent)
    : TBaseList({QStringLiteral("frmEmployeeInfo"), QStringLiteral("员工资料"), QStringLiteral("SQLEmployee"),
                 QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"),
                 tree("JBDepartMent", "DepartmentNo", "DepartmentName"), QStringLiteral("suitreeDepartment"),
                 QStringLiteral("部门"), true, items({"N178", "N179", "N190", "N191"})},
                parent)
{
    // Departments take the place of types here: the tree shows JBDepartMent, and its code column
    // is set to match.
    strBTypeCode = QStringLiteral("DepartmentCode");
    setEditorFactory([this] { return new TfrmEmployeeEdit(this); });
}

// The empty braces stand for the tree definition; with no tree table the base constructor creates
// no tree, while the reports are still given.
TfrmStoreInfo::TfrmStoreInfo(QWidget *parent)
    : TBaseList({QStringLiteral("frmStoreInfo"),
                 QStringLiteral("仓库资料"),
                 QStringLiteral("SQLStore"),
                 QStringLiteral("JBStore"),
                 QStringLiteral("StoreNo"),
                 {},
                 QString(),
                 QString(),
                 false,
                 items({"N183", "N195", "-", "N199", "N202", "-", "N214", "N215"})},
                parent)
{
    setEditorFactory([this] { return new TfrmStoreEdit(this); });
}

TfrmBrandInfo::TfrmBrandInfo(QWidget *parent)
    : TBaseList(plainList(QStringLiteral("frmBrandInfo"), QStringLiteral("品牌资料"), QStringLiteral("SQLBrand"),
                          QStringLiteral("JBBrand"), QStringLiteral("BrandNo")),
                parent)
{
    setEditorFactory([this] { return new TfrmBrandEdit(this); });
}

TfrmClientLevelInfo::TfrmClientLevelInfo(QWidget *parent)
    : TBaseList(plainList(QStringLiteral("frmClientLevelInfo"), QStringLiteral("客户级别资料"),
                          QStringLiteral("SQLClientLevel"), QStringLiteral("JBClientLevel"),
                          QStringLiteral("ClientLevelNo")),
                parent)
{
    setEditorFactory([this] { return new TfrmClientLevelEdit(this); });
}

// Works on the same table and key as TfrmBalanceType, JBAccountDetail with AccSubjectNo; the two
// lists differ in query, reports and editor.
TfrmRePayTypeInfo::TfrmRePayTypeInfo(QWidget *parent)
    : TBaseList({QStringLiteral("frmRePayTypeInfo"),
                 QStringLiteral("结算帐户"),
                 QStringLiteral("SQLRePayTypeInfo"),
                 QStringLiteral("JBAccountDetail"),
                 QStringLiteral("AccSubjectNo"),
                 {},
                 QString(),
                 QString(),
                 false,
                 items({"N106", "N107", "-", "N112", "N113", "-", "NReportBankTotal", "NReportBankDetail"})},
                parent)
{
    setEditorFactory([this] { return new TfrmRePayEdit(this); });
}

// Passes an empty query on purpose of the constructor's test, so the base form's own strMDataSQL
// stays in force.
TfrmBalanceType::TfrmBalanceType(QWidget *parent)
    : TBaseList(plainList(QStringLiteral("frmBalanceType"), QStringLiteral("结算方式"), QString(),
                          QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo")),
                parent)
{
    setEditorFactory([this] { return new TfrmBalanceTypeEdit(this); });
}

TfrmExpenseInfo::TfrmExpenseInfo(QWidget *parent)
    : TBaseList({QStringLiteral("frmExpenseInfo"), QStringLiteral("费用/收入项目资料"), QStringLiteral("SQLExpense"),
                 QStringLiteral("JBExpense"), QStringLiteral("ExpenseNo"), tree("JBExpenseType", "TypeNo", "TypeName"),
                 QStringLiteral("suitreeExpenseType"), QStringLiteral("费用/收入类别"), true,
                 items({"N103", "N104", "-", "N109", "N110", "-", "N142", "N143", "-", "N4", "N5", "-", "N7", "N8"})},
                parent)
{
    // Has to name a column of JBExpenseType, the type table given above.
    strBTypeCode = QStringLiteral("TypeCode");
    setEditorFactory([this] { return new TfrmExepenseEdit(this); });
}

TfrmInOutTypeInFo::TfrmInOutTypeInFo(QWidget *parent)
    : TBaseList(plainList(QStringLiteral("frmInOutTypeInFo"), QStringLiteral("其他收发货类型"),
                          QStringLiteral("SQLSTInOutType"), QStringLiteral("JBSTInOutType"),
                          QStringLiteral("STInOutTypeNo")),
                parent)
{
    setEditorFactory([this] { return new TfrmInOutTypeEdit(this); });
}

// Enters each list class in the form registry; a further list class needs its own line here.
QUENDO_REGISTER_FORM(TfrmClientInfo);
QUENDO_REGISTER_FORM(TfrmSupplierInfo);
QUENDO_REGISTER_FORM(TfrmEmployeeInfo);
QUENDO_REGISTER_FORM(TfrmStoreInfo);
QUENDO_REGISTER_FORM(TfrmBrandInfo);
QUENDO_REGISTER_FORM(TfrmClientLevelInfo);
QUENDO_REGISTER_FORM(TfrmRePayTypeInfo);
QUENDO_REGISTER_FORM(TfrmBalanceType);
QUENDO_REGISTER_FORM(TfrmExpenseInfo);
QUENDO_REGISTER_FORM(TfrmInOutTypeInFo);
