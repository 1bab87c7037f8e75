/*
 * Edits the records of the finance lists: settlement accounts, settlement methods, expense items
 * and in/out types. Each constructor builds the layout, lists the required checks and wires the
 * buttons; IniForm then runs for the record at hand and fills the controls that are not bound to a
 * column. Choices made by button go through editRow before they are written to dtsBaseInfo, and
 * BeforeSave adds what the user does not type.
 */
#include "basedata/forms/FinanceEdit.h"
#include "ui_TfrmExepenseEdit.h"
#include "ui_TfrmInOutTypeEdit.h"
#include "ui_TfrmRePayEdit.h"

#include "basedata/forms/TypeDialogs.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"

#include <QRadioButton>
#include <QToolButton>

// ================================================================ settlement accounts

TfrmRePayEdit::TfrmRePayEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmRePayEdit"), owner), m_ui(std::make_unique<Ui::TfrmRePayEdit>())
{
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbAccSubjectCode;
    dtsSubject = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSubject->setObjectName(QStringLiteral("dtsSubject"));
    m_ui->suidbSubject->setListSource(dtsSubject, QStringLiteral("TypeNo"), QStringLiteral("TypeName"));
    bindField(QStringLiteral("suidbSubject"), QStringLiteral("TypeNo"));
    // The first two checks read the record, the third reads the box: an index below 0 means that
    // no subject is selected.
    required = {
        Required(QStringLiteral("帐户编号不能为空"), [this] { return fieldEmpty(QStringLiteral("AccSubjectCode")); }),
        Required(QStringLiteral("帐户名称不能为空"), [this] { return fieldEmpty(QStringLiteral("AccSubjectName")); }),
        Required(QStringLiteral("会计科目不能为空"), [this] { return m_ui->suidbSubject->currentIndex() < 0; })};
}

TfrmRePayEdit::~TfrmRePayEdit() = default;

void TfrmRePayEdit::IniForm()
{
    // The subject list is closed and read afresh at each set-up, before the base class sets up the
    // record, so the box has its rows by then. The query takes only the direct children of the
    // subject named 货币资金, not deeper levels.
    dtsSubject->close();
    dtsSubject->open(QStringLiteral("Select * From JBAccountObj Where ParentNo In( Select TypeNo From JBAccountObj "
                                    "Where TypeName='货币资金') Order By AutoCode"));
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    // Without a row there is no field to read, so both amounts start at zero.
    fltOldFirstAmount = ds.isEmpty() ? qdb::Decimal() : ds.fieldByName(QStringLiteral("BeginAmount")).asDecimal();
    fltOldAmount = ds.isEmpty() ? qdb::Decimal() : ds.fieldByName(QStringLiteral("Amount")).asDecimal();
}

void TfrmRePayEdit::BeforeSave() { ApplyOpeningChange(QStringLiteral("BeginAmount"), QStringLiteral("Amount")); }

TfrmBalanceTypeEdit::TfrmBalanceTypeEdit(QWidget *owner) : TfrmRootSet(QStringLiteral("frmBalanceTypeEdit"), owner)
{
    setWindowTitle(QStringLiteral("结算方式编辑"));
}

// ================================================================ expense and income items

TfrmExepenseEdit::TfrmExepenseEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmExepenseEdit"), owner), m_ui(std::make_unique<Ui::TfrmExepenseEdit>())
{
    setUpBody(*m_ui);
    codeEdit = m_ui->suidbExpenseCode;
    relatedTexts = {m_ui->suiExpenseType};
    markEditControl(m_ui->btGoodsType);
    // The type is checked by the text shown, which is not bound here; IniForm and btGoodsTypeClick
    // must therefore keep it in step with TypeNo.
    required = {
        Required(QStringLiteral("费用编号不能为空"), [this] { return fieldEmpty(QStringLiteral("ExpenseCode")); }),
        Required(QStringLiteral("费用名称不能为空"), [this] { return fieldEmpty(QStringLiteral("ExpenseName")); }),
        Required(QStringLiteral("费用项目类别不能为空"), [this] { return m_ui->suiExpenseType->text().isEmpty(); })};
    connect(m_ui->btGoodsType, &QToolButton::clicked, this, &TfrmExepenseEdit::btGoodsTypeClick);
    enterClicks = {{m_ui->suiExpenseType, m_ui->btGoodsType}};
    // A new item starts in the type chosen by the opener. With no type given the column is left
    // alone, and the required check on the type text asks for one.
    dtsBaseInfo->onNewRecord = [this](qdb::DataSet &ds) {
        if (!strTypeNOValue.isEmpty())
            ds.setValue(QStringLiteral("TypeNo"), strTypeNOValue);
    };
}

TfrmExepenseEdit::~TfrmExepenseEdit() = default;

void TfrmExepenseEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    // In add mode the name comes from the opener, matching the number that onNewRecord writes;
    // otherwise it comes from the record, or is blank when there is none.
    m_ui->suiExpenseType->setText(intEdit == 1   ? strTypeNameValue
                                  : ds.isEmpty() ? QString()
                                                 : ds.value(QStringLiteral("TypeName")).toString());
}

void TfrmExepenseEdit::btGoodsTypeClick()
{
    if (intEdit == 3)
        return;
    TfrmExpenseType tree(this);
    FormServices::RunModal(tree);
    // An empty number means that nothing was chosen in the tree, so the record is not put into
    // edit and keeps its type.
    if (tree.strReturnTypeNo.isEmpty())
        return;
    editRow();
    // Number and name change together: the first is what gets stored, the second is what the user
    // sees and what the required check tests.
    dtsBaseInfo->setValue(QStringLiteral("TypeNo"), tree.strReturnTypeNo);
    m_ui->suiExpenseType->setText(tree.strReturnTypeName);
}

// ================================================================ in/out types

TfrmInOutTypeEdit::TfrmInOutTypeEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmInOutTypeEdit"), owner), m_ui(std::make_unique<Ui::TfrmInOutTypeEdit>())
{
    setUpBody(*m_ui);
    // The editor stays open after a save, and the box for going on with further records is hidden.
    closeAfterSave = false;
    suichkContinue->setVisible(false);
    markEditControl(m_ui->rbIn);
    markEditControl(m_ui->rbOut);
    required = {Required(QStringLiteral("名称不能为空"), [this] { return fieldEmpty(QStringLiteral("Name")); }),
                Required(
                    QStringLiteral("请选择出入库类型！"), [this] { return fieldEmpty(QStringLiteral("InOutFlag")); },
                    m_ui->rgInOutFlag)};
    // The signal clicked comes from the user only. The setChecked calls in IniForm do not raise
    // it, so showing a record does not change it.
    connect(m_ui->rbIn, &QRadioButton::clicked, this, [this] { flagChosen(0); });
    connect(m_ui->rbOut, &QRadioButton::clicked, this, [this] { flagChosen(1); });
}

TfrmInOutTypeEdit::~TfrmInOutTypeEdit() = default;

void TfrmInOutTypeEdit::IniForm()
{
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    const QVariant flag = ds.isEmpty() ? QVariant() : ds.value(QStringLiteral("InOutFlag"));
    // Qt refuses to uncheck the checked button of an exclusive group. Without this switch a record
    // with a null flag would go on showing the choice of the record before it.
    for (QRadioButton *rb : {m_ui->rbIn, m_ui->rbOut})
        rb->setAutoExclusive(false);
    // Null is tested first because toInt turns it into 0, which would show an unset flag as a
    // receipt.
    m_ui->rbIn->setChecked(!flag.isNull() && flag.toInt() == 0);
    m_ui->rbOut->setChecked(!flag.isNull() && flag.toInt() == 1);
    for (QRadioButton *rb : {m_ui->rbIn, m_ui->rbOut})
        rb->setAutoExclusive(true);
}

void TfrmInOutTypeEdit::flagChosen(int flag)
{
    // A click writes nothing in view mode (3) or while no record is open.
    if (intEdit == 3 || !dtsBaseInfo->active())
        return;
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("InOutFlag"), flag);
}

QVariant TfrmInOutTypeEdit::NextKey()
{
    // With 7 as the largest number in the table, the new type gets 8.
    return GetMaxFieldValue(QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo")) + 1;
}

void TfrmInOutTypeEdit::BeforeSave()
{
    // Only a new type gets SysFlag 0; on a change the stored flag is left as it is.
    if (intEdit == 1) {
        editRow();
        dtsBaseInfo->setValue(QStringLiteral("SysFlag"), 0);
    }
}
