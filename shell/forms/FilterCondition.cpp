/*
 * Lets the operator build search conditions row by row and turns them into SQL text with a
 * readable explanation. ShowFilterConditionDialog reads the module's fields, hands them and the
 * form's own dtsQuery to the dialog, and runs it modally. Choosing a field calls
 * cmbFieldNameChange, which sets the comparisons and shows the kind of value entry that entryOf
 * gives for its TypeValue. btAddClick checks that entry and posts it as a row; btOKClick checks
 * the required fields and passes the rows to MakeFilterString. The rows are edited in place in the
 * caller's data set, which must be prepared before the dialog is shown.
 */
#include "shell/forms/FilterCondition.h"
#include "ui_TfrmFilterCondition.h"

#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/BasePick.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/SetColumns.h"

#include <QDate>

namespace {

// How a value is entered, by TypeValue.
enum class Entry { Typed, Dates, Picker, List };

// Both the controls shown and the way btAddClick reads the value follow this answer, so a number
// moved to Picker or List also needs its entry in pickKindOf or lists().
Entry entryOf(int typeValue)
{
    if (typeValue == 2)
        return Entry::Dates;
    if ((typeValue >= 10 && typeValue <= 22) || typeValue == 25 || typeValue == 26)
        return Entry::Picker;
    if (typeValue >= 31 && typeValue <= 36)
        return Entry::List;
    return Entry::Typed; // 1, and 23 / 24, which have no picker: the value is typed
}

// Called only once entryOf has said Picker, which leaves 26 alone for the default; a picker number
// added there without a case here would open the department picker.
PickKind pickKindOf(int typeValue)
{
    switch (typeValue) {
    case 10: return PickKind::Goods;
    case 11: return PickKind::Client;
    case 12: return PickKind::Supplier;
    case 13: return PickKind::Store;
    case 14: return PickKind::Counterman;
    case 15: return PickKind::Employee;
    case 16: return PickKind::Expense;
    case 17: return PickKind::RePay;
    case 18: return PickKind::Shop;
    case 19: return PickKind::Cashier;
    case 20: return PickKind::SupplierType;
    case 21: return PickKind::GoodsType;
    case 22: return PickKind::ClientType;
    case 25: return PickKind::ExpenseType;
    default: return PickKind::Department; // 26
    }
}

// Decides which part of a pick becomes the condition's value: autoCode for 20, 21, 22, 25 and 26,
// key for the other pickers.
bool isTypeTree(int typeValue) { return typeValue >= 20 && typeValue != 23 && typeValue != 24 && typeValue <= 26; }

// The fixed lists: the entries, and the value each gives to SQL (empty: the
// entry's text).
struct ListDef {
    int typeValue;
    QStringList texts;
    // Either empty or as long as texts: cmbFieldNameChange reads both lists with the same index.
    QStringList values;
};

const QList<ListDef> &lists()
{
    static const QList<ListDef> defs = {
        {31, {QStringLiteral("进货订单"), QStringLiteral("进货退回单")}, {}},
        {32, {QStringLiteral("销售订单"), QStringLiteral("销售退回单")}, {}},
        {33,
         {QStringLiteral("进货订单"), QStringLiteral("进货单"), QStringLiteral("进货退货单"), QStringLiteral("付款单"),
          QStringLiteral("销售订单"), QStringLiteral("销售单"), QStringLiteral("现款销售单"),
          QStringLiteral("销售退货单"), QStringLiteral("收款单"), QStringLiteral("仓库盘点单"),
          QStringLiteral("仓库调拨单"), QStringLiteral("组装/拆卸单"), QStringLiteral("其他出入库"),
          QStringLiteral("费用单"), QStringLiteral("其他收入单"), QStringLiteral("银行存取款")},
         {}},
        {34, {QStringLiteral("已审核"), QStringLiteral("未审核")}, {QStringLiteral("1"), QStringLiteral("0")}},
        {35, {QStringLiteral("销售出库"), QStringLiteral("销售退回")}, {QStringLiteral("1"), QStringLiteral("2")}},
        {36, {QStringLiteral("采购入库"), QStringLiteral("采购退回")}, {QStringLiteral("1"), QStringLiteral("2")}},
    };
    return defs;
}

const ListDef *listOf(int typeValue)
{
    for (const ListDef &d : lists())
        if (d.typeValue == typeValue)
            return &d;
    return nullptr;
}

// The words go into the row's Operator as they stand and rowCondition compares them literally, so
// a new wording has to be made in both places. preselected is an index into the returned list: 1
// for DataType 1 starts on "包含", the other types start on their first entry.
QStringList comparisons(int dataType, int *preselected)
{
    *preselected = 0;
    switch (dataType) {
    case 1:
        *preselected = 1;
        return {QStringLiteral("等于"), QStringLiteral("包含"), QStringLiteral("不等于"), QStringLiteral("不包含"),
                QStringLiteral("左包含"), QStringLiteral("右包含")};
    case 2:
        return {QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("大于等于"), QStringLiteral("小于"),
                QStringLiteral("小于等于"), QStringLiteral("不等于")};
    case 3: return {QStringLiteral("属于")};
    default: return {QStringLiteral("等于")};
    }
}

} // namespace

// Only wires the controls: dtsFields and dtsQuery are set by the caller after construction, so
// whatever reads them waits for FormShow.
TfrmFilterCondition::TfrmFilterCondition(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmFilterCondition"), owner), m_ui(std::make_unique<Ui::TfrmFilterCondition>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("查找条件设置"));
    m_ui->cmbAndOr->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    m_ui->dteStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_ui->dteEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_ui->grdCondition->setReadOnly(true);
    m_ui->grdCondition->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->grdCondition->setAutoSortMarking(false);
    connect(m_ui->cmbFieldName, &QComboBox::currentIndexChanged, this, [this] { cmbFieldNameChange(); });
    connect(m_ui->btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(m_ui->btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(m_ui->grdCondition, &QAbstractItemView::doubleClicked, this, [this] { btDeleteClick(); });
    connect(m_ui->btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(m_ui->btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(m_ui->btSelectType, &QToolButton::clicked, this, [this] { btSelectTypeClick(); });
}

TfrmFilterCondition::~TfrmFilterCondition() = default;

void TfrmFilterCondition::FormShow()
{
    TfrmRootDialog::FormShow();
    // The first item added to an empty combo box becomes current and would run cmbFieldNameChange
    // in the middle of the filling; it is called once by hand at the end instead.
    QSignalBlocker block(m_ui->cmbFieldName);
    m_ui->cmbFieldName->clear();
    if (dtsFields && dtsFields->active())
        for (int r = 0; r < dtsFields->recordCount(); ++r)
            m_ui->cmbFieldName->addItem(dtsFields->valueAt(r, dtsFields->fieldIndex(QStringLiteral("CFieldName")))
                                            .toString(),
                                        r);
    m_ui->cmbFieldName->setCurrentIndex(-1);
    m_ui->cmbAndOr->setCurrentIndex(0);
    // the last fifteen days of the workstation's calendar
    m_ui->dteStart->setValue(QDate::currentDate().addDays(-15));
    m_ui->dteEnd->setValue(QDate::currentDate());
    if (dtsQuery) {
        m_ui->grdCondition->setDataSet(dtsQuery);
        std::vector<qui::GridColumn> cols(4);
        // The three arrays run in step. CValue is the text shown to the operator; the values meant
        // for SQL, CValue1 and CValue2, get no column.
        const char *const fields[] = {"CFieldName", "Operator", "CValue", "AndOr"};
        const char *const titles[] = {"条件项目", "比较符", "条件值", "连接符号"};
        const int widths[] = {150, 80, 230, 80};
        for (int i = 0; i < 4; ++i) {
            cols[size_t(i)].fieldName = QLatin1String(fields[i]);
            cols[size_t(i)].caption = QString::fromUtf8(titles[i]);
            cols[size_t(i)].width = widths[i];
        }
        m_ui->grdCondition->setColumns(cols);
    }
    cmbFieldNameChange();
}

int TfrmFilterCondition::fieldRow() const
{
    return m_ui->cmbFieldName->currentIndex() < 0 ? -1 : m_ui->cmbFieldName->currentData().toInt();
}

// Without a chosen field this gives 0 and fieldText an empty string, and dtsFields is not touched.
int TfrmFilterCondition::fieldInt(const char *name) const
{
    const int r = fieldRow();
    return r < 0 ? 0 : dtsFields->valueAt(r, dtsFields->fieldIndex(QLatin1String(name))).toInt();
}

QString TfrmFilterCondition::fieldText(const char *name) const
{
    const int r = fieldRow();
    return r < 0 ? QString() : dtsFields->valueAt(r, dtsFields->fieldIndex(QLatin1String(name))).toString();
}

void TfrmFilterCondition::cmbFieldNameChange()
{
    const bool chosen = fieldRow() >= 0;
    const int dataType = fieldInt("DataType");
    const int typeValue = fieldInt("TypeValue");
    m_ui->cmbOperator->clear();
    if (chosen) {
        int pre = 0;
        m_ui->cmbOperator->addItems(comparisons(dataType, &pre));
        m_ui->cmbOperator->setCurrentIndex(pre);
    }
    const Entry entry = chosen ? entryOf(typeValue) : Entry::Typed;
    m_ui->edtValue->clear();
    // A key picked for the previous field must not end up in a condition on the new one.
    strRealValue.clear();
    m_ui->edtValue->setVisible(entry == Entry::Typed || entry == Entry::Picker);
    // A picked name cannot be typed over, as the text would then no longer match the key held in
    // strRealValue.
    m_ui->edtValue->setReadOnly(entry == Entry::Picker);
    m_ui->btSelectType->setVisible(entry == Entry::Picker);
    m_ui->cmbValue->setVisible(entry == Entry::List);
    m_ui->pnlValue->setVisible(entry == Entry::Dates);
    m_ui->cmbValue->clear();
    if (const ListDef *list = entry == Entry::List ? listOf(typeValue) : nullptr) {
        // The item's data is what goes to SQL: for TypeValue 34 "已审核" is shown and "1" stored,
        // while list 31, without values, stores the text itself.
        for (int i = 0; i < list->texts.size(); ++i)
            m_ui->cmbValue->addItem(list->texts[i], list->values.isEmpty() ? list->texts[i] : list->values[i]);
        // Nothing is preselected, so btAddClick refuses the condition until the operator has
        // chosen an entry.
        m_ui->cmbValue->setCurrentIndex(-1);
    }
}

void TfrmFilterCondition::btSelectTypeClick()
{
    const int typeValue = fieldInt("TypeValue");
    if (fieldRow() < 0 || entryOf(typeValue) != Entry::Picker)
        return;
    // The name shown and the value stored come from the same pick; btAddClick tests the name for
    // being empty but puts strRealValue in the row.
    const PickResult r = PickBaseData(pickKindOf(typeValue), this);
    strRealValue = isTypeTree(typeValue) ? r.autoCode : r.key;
    m_ui->edtValue->setText(r.name);
}

// Always returns false so that a check can refuse and leave in one statement. The focus moves
// after the message box has closed, and only to a visible control, since the entries of other
// kinds are hidden.
bool TfrmFilterCondition::refuse(const QString &text, QWidget *focus)
{
    ShowMessageBox({QStringLiteral("提示"), text, MsgIcon::Information}, this);
    if (focus && focus->isVisible())
        focus->setFocus();
    return false;
}

// All checks come before the append, so a refused entry leaves no half-filled row in dtsQuery. The
// entry controls are not reset afterwards, and a similar condition can be added by changing just
// one of them.
bool TfrmFilterCondition::btAddClick()
{
    if (fieldRow() < 0)
        return refuse(QStringLiteral("请选择条件项目！ "), m_ui->cmbFieldName);
    if (m_ui->cmbOperator->currentText().isEmpty())
        return refuse(QStringLiteral("请选择比较符！ "), m_ui->cmbOperator);
    const int dataType = fieldInt("DataType");
    const int typeValue = fieldInt("TypeValue");
    const Entry entry = entryOf(typeValue);
    // v1 and v2 are what the SQL is made from, shown is what the grid and the explanation display;
    // v2 stays empty except for dates.
    QString v1, v2, shown;
    switch (entry) {
    case Entry::Typed:
    case Entry::Picker: {
        const QString text = m_ui->edtValue->text();
        // Trimmed for this test only; the text is stored with its blanks as typed.
        if (text.trimmed().isEmpty())
            return refuse(QStringLiteral("请输入条件值！ "), entry == Entry::Picker ? static_cast<QWidget *>(m_ui->btSelectType)
                                                                                 : m_ui->edtValue);
        if (m_ui->cmbAndOr->currentText().isEmpty())
            return refuse(QStringLiteral("请选择连接符号！ "), m_ui->cmbAndOr);
        if (dataType == 2 && !IsFilterNumber(text))
            return refuse(QStringLiteral("你输入的不是数字类型,请输入数字！ "), m_ui->edtValue);
        v1 = entry == Entry::Picker ? strRealValue : text;
        shown = text;
        break;
    }
    case Entry::List:
        if (m_ui->cmbValue->currentIndex() < 0)
            return refuse(QStringLiteral("请输入条件值！ "), m_ui->cmbValue);
        v1 = m_ui->cmbValue->currentData().toString();
        shown = m_ui->cmbValue->currentText();
        break;
    case Entry::Dates:
        if (m_ui->dteStart->isEmpty() || m_ui->dteEnd->isEmpty())
            return refuse(QStringLiteral("请输入起止日期！ "), m_ui->dteStart);
        v1 = m_ui->dteStart->value().toString(QStringLiteral("yyyy-MM-dd"));
        v2 = m_ui->dteEnd->value().toString(QStringLiteral("yyyy-MM-dd"));
        // From 2024-03-01 to 2024-03-15, for instance, the row shows "2024-03-01至2024-03-15" and
        // keeps the two days apart in v1 and v2.
        shown = v1 + QStringLiteral("至") + v2;
        break;
    }
    dtsQuery->append();
    // The field's name and types are copied into the row because the rows outlive dtsFields: that
    // set is closed after this showing, the rows are used again at the next one.
    dtsQuery->setValue(QStringLiteral("FieldsName"), fieldText("FieldsName"));
    dtsQuery->setValue(QStringLiteral("CFieldName"), fieldText("CFieldName"));
    dtsQuery->setValue(QStringLiteral("DataType"), dataType);
    dtsQuery->setValue(QStringLiteral("TypeValue"), typeValue);
    dtsQuery->setValue(QStringLiteral("Operator"), m_ui->cmbOperator->currentText());
    dtsQuery->setValue(QStringLiteral("AndOr"), m_ui->cmbAndOr->currentText());
    dtsQuery->setValue(QStringLiteral("CValue1"), v1);
    dtsQuery->setValue(QStringLiteral("CValue2"), v2);
    dtsQuery->setValue(QStringLiteral("CValue"), shown);
    dtsQuery->post();
    return true;
}

void TfrmFilterCondition::btDeleteClick()
{
    if (dtsQuery && dtsQuery->active() && !dtsQuery->isEmpty())
        dtsQuery->deleteRecord();
}

void TfrmFilterCondition::btClearClick()
{
    if (!dtsQuery || !dtsQuery->active())
        return;
    // The rows are deleted one at a time rather than by closing the set, which must stay active
    // for the next btAddClick. Controls are off meanwhile so that the grid does not follow each
    // deletion, and have to be turned on again after the loop.
    dtsQuery->disableControls();
    while (!dtsQuery->isEmpty()) {
        dtsQuery->first();
        dtsQuery->deleteRecord();
    }
    dtsQuery->enableControls();
}

// A required field is satisfied by any row with its FieldsName, whatever the comparison or value.
// The first one missing is named and ends the check. If dtsFields has no DemandFlag column,
// nothing is required.
bool TfrmFilterCondition::btOKClick()
{
    const int fName = dtsFields->fieldIndex(QStringLiteral("FieldsName"));
    const int fDemand = dtsFields->fieldIndex(QStringLiteral("DemandFlag"));
    for (int r = 0; r < dtsFields->recordCount(); ++r) {
        if (fDemand < 0 || dtsFields->valueAt(r, fDemand).toInt() != 1)
            continue;
        const QString name = dtsFields->valueAt(r, fName).toString();
        bool present = false;
        const int qName = dtsQuery->fieldIndex(QStringLiteral("FieldsName"));
        for (int q = 0; q < dtsQuery->recordCount() && !present; ++q)
            present = dtsQuery->valueAt(q, qName).toString().compare(name, Qt::CaseInsensitive) == 0;
        if (!present) {
            ShowInfo(QStringLiteral("查询条件 [%1] 为必须添加的条件！%2请将它添加到查询条件中。")
                         .arg(name, QStringLiteral("\r")));
            return false;
        }
    }
    // MakeFilterString appends to both strings, so text left from an earlier call would be
    // doubled.
    strFilterString.clear();
    strFilterExplain.clear();
    MakeFilterString(*dtsQuery, strFilterString, strFilterExplain);
    blnIsOK = true;
    setModalResult(1);
    return true;
}

// Drops the result but not the edits: rows added or deleted before the cancel are already changed
// in the form's dtsQuery.
void TfrmFilterCondition::btCancelClick()
{
    blnIsOK = false;
    setModalResult(2);
}

// ================================================================ the form's find

bool ShowFilterConditionDialog(TfrmRoot &form, QString &Where, QString &Explain)
{
    // Emptied first, so that a failed read or a cancel cannot leave the caller with an earlier
    // condition.
    Where.clear();
    Explain.clear();
    // Declared before the dialog and therefore destroyed after it, as the dialog holds a pointer
    // to it.
    qdb::DataSet fields(&DMFM.PADOConnetion1);
    try {
        fields.open(QStringLiteral("select * from XTFCondition where ModuleNo=? order by FilterID"), {form.strModuleNo});
        // An active set is left alone: PrepareFilterRows would empty it and lose the conditions
        // from the last opening.
        if (!form.dtsQuery->active())
            PrepareFilterRows(*form.dtsQuery);
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return false;
    }
    TfrmFilterCondition dialog(&form);
    dialog.dtsFields = &fields;
    dialog.dtsQuery = form.dtsQuery;
    FormServices::RunModal(dialog);
    // the grid lets go of the rows before the dialog goes
    dialog.ui()->grdCondition->setDataSet(nullptr);
    // The outcome is read from blnIsOK, which starts as false, so closing the dialog without
    // either button counts as a cancel.
    if (dialog.blnIsOK) {
        Where = StripLeadingConnective(dialog.strFilterString);
        Explain = dialog.strFilterExplain;
    }
    return true;
}

void InstallFindAndColumnDialogs()
{
    FormServices::SetFilterDialog(&ShowFilterConditionDialog);
    FormServices::SetColumnSettings(&ShowColumnSettingsDialog);
}
