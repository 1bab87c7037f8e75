/*
 * Gives six type trees their tables, columns and captions; the tree and editing logic comes from
 * TfrmTypeBase and TfrmTypeEdit. Each dialog hands its base class a form name and a tree source,
 * then creates the matching node editor and leaves it in frmTypeEdit for the base class to use.
 * The editor's name column and the dialog's name column are the same in each pair and have to stay
 * so. Two classes add something of their own: the account subject editor has a note, and the
 * department dialog handles one more key.
 */
#include "basedata/forms/TypeDialogs.h"
#include "ui_TfrmAccountObjEdit.h"

#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"

#include <QKeyEvent>

namespace {

// The parent column is fixed as ParentNo, so a table that links its nodes through another column
// cannot use this helper. The names pass through QLatin1String and must therefore be plain Latin-1
// text, unlike the Chinese captions.
TypeTreeSource source(const char *table, const char *key, const char *name)
{
    return {QLatin1String(table), QLatin1String(key), QLatin1String(name), QStringLiteral("ParentNo")};
}

} // namespace

// ---------------------------------------------------------------- node editors

TfrmSupplierTypeEdit::TfrmSupplierTypeEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmSupplierTypeEdit"), QStringLiteral("SupplierTypeCode"),
                   QStringLiteral("SupplierTypeName"), owner)
{
    setWindowTitle(QStringLiteral("供应商类别编辑"));
}

TfrmClientTypEdit::TfrmClientTypEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmClientTypEdit"), QStringLiteral("TypeCode"), QStringLiteral("TypeName"), owner)
{
    setWindowTitle(QStringLiteral("客户类别编辑"));
}

TfrmGoodsTypEdit::TfrmGoodsTypEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmGoodsTypEdit"), QStringLiteral("GoodsTypeCode"), QStringLiteral("GoodsTypeName"),
                   owner)
{
    setWindowTitle(QStringLiteral("商品类别编辑"));
}

TfrmDepartmentEdit::TfrmDepartmentEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmDepartmentEdit"), QStringLiteral("DepartmentCode"),
                   QStringLiteral("DepartmentName"), owner)
{
    setWindowTitle(QStringLiteral("部门编辑"));
}

TfrmExpenseTypeEdit::TfrmExpenseTypeEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmExpenseTypeEdit"), QStringLiteral("TypeCode"), QStringLiteral("TypeName"), owner)
{
    setWindowTitle(QStringLiteral("费用项目类别编辑"));
}

TfrmAccountObjEdit::TfrmAccountObjEdit(QWidget *owner)
    : TfrmTypeEdit(QStringLiteral("frmAccountObjEdit"), QStringLiteral("TypeCode"), QStringLiteral("TypeName"), owner)
{
    setWindowTitle(QStringLiteral("会计科目编辑"));
    lblCode->setText(QStringLiteral("科目编号"));
    lblName->setText(QStringLiteral("科目名称"));
    auto *page = new QWidget(pnlExtra);
    // The Ui object may go out of scope at the end of the constructor: it merely holds pointers,
    // and the widgets belong to page. The memo is the one pointer needed later, so it is kept in
    // suidbMemo.
    Ui::TfrmAccountObjEdit ui;
    ui.setupUi(page);
    // Relies on the base constructor having given pnlExtra a layout.
    pnlExtra->layout()->addWidget(page);
    suidbMemo = ui.suidbMemo;
    suidbMemo->bind(dtsDialog, QStringLiteral("Memo"));
}

// ---------------------------------------------------------------- type dialogs

TfrmSupplierType::TfrmSupplierType(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmSupplierType"), source("JBSupplierType", "SupplierTypeNo", "SupplierTypeName"),
                   QStringLiteral("供应商类别"), owner)
{
    setWindowTitle(QStringLiteral("供应商类别"));
    // Set in the constructor body, so the base constructor cannot use frmTypeEdit yet. The same
    // holds for the other dialogs.
    frmTypeEdit = new TfrmSupplierTypeEdit(this);
}

TfrmClientTpye::TfrmClientTpye(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmClientTpye"), source("JBClientType", "TypeNo", "TypeName"),
                   QStringLiteral("客户类别"), owner)
{
    setWindowTitle(QStringLiteral("客户类别"));
    frmTypeEdit = new TfrmClientTypEdit(this);
}

TfrmGoodsType::TfrmGoodsType(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmGoodsType"), source("JBGoodsType", "GoodsTypeNo", "GoodsTypeName"),
                   QStringLiteral("商品类别"), owner)
{
    setWindowTitle(QStringLiteral("商品类别"));
    frmTypeEdit = new TfrmGoodsTypEdit(this);
}

// The employee editor opens this dialog and takes the choice from ProAndFunc::ReturnTypeNo,
// whereas the goods editor reads strReturnTypeNo from its own dialog object.
TfrmDepartMent::TfrmDepartMent(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmDepartMent"), source("JBDepartMent", "DepartmentNo", "DepartmentName"),
                   QStringLiteral("部门资料"), owner)
{
    setWindowTitle(QStringLiteral("部门资料"));
    frmTypeEdit = new TfrmDepartmentEdit(this);
}

// F2 is reported as handled and does not reach the base class; other keys are passed on unchanged.
bool TfrmDepartMent::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2) {
        ToggleDesignMenu();
        return true;
    }
    return TfrmTypeBase::FormKeyDown(e);
}

TfrmExpenseType::TfrmExpenseType(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmExpenseType"), source("JBExpenseType", "TypeNo", "TypeName"),
                   QStringLiteral("费用/收入类别"), owner)
{
    setWindowTitle(QStringLiteral("费用/收入类别"));
    frmTypeEdit = new TfrmExpenseTypeEdit(this);
}

TfrmAccountObj::TfrmAccountObj(QWidget *owner)
    : TfrmTypeBase(QStringLiteral("frmAccountObj"), source("JBAccountObj", "TypeNo", "TypeName"),
                   QStringLiteral("会计科目"), owner)
{
    setWindowTitle(QStringLiteral("会计科目"));
    frmTypeEdit = new TfrmAccountObjEdit(this);
}

// The node editors are not registered here, since their dialogs create them directly.
QUENDO_REGISTER_FORM(TfrmSupplierType);
QUENDO_REGISTER_FORM(TfrmClientTpye);
QUENDO_REGISTER_FORM(TfrmGoodsType);
QUENDO_REGISTER_FORM(TfrmDepartMent);
QUENDO_REGISTER_FORM(TfrmExpenseType);
QUENDO_REGISTER_FORM(TfrmAccountObj);
