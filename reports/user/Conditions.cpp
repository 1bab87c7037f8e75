/*
 * Keeps the query conditions of user-defined reports: two list windows, one of simple query rows
 * and one of advanced query fields, each beside a tree of reports, and the editor each opens.
 * Choosing a report filters the list; adding hands its number to the editor through the shared
 * UDReportDataNo, which the editor reads in IniForm and clears. The editors offer the report's
 * columns and fixed code lists in their boxes, check the row and save it through IniSaveBase.
 * Field names must pass IsFieldName in both.
 */
#include "reports/user/Conditions.h"
#include "ui_TfrmJDQueryEdit.h"
#include "ui_TfrmXTFConditionEdit.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/menu/FormRegistry.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTreeWidget>

namespace udr {

const char *const kBadFieldName = "字段名只能是数据列名，例如 a.OrderNo！";

// Accepts a letter or underscore followed by letters, digits or underscores, with at most one
// qualifier before a dot. a.OrderNo and 单价 pass; 1a, a.b.c, sum(x) and the empty string fail.
// Blanks around the name are ignored by the test.
bool IsFieldName(const QString &name)
{
    static const QRegularExpression column(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*(\\.[\\p{L}_][\\p{L}\\p{N}_]*)?$"));
    return column.match(name.trimmed()).hasMatch();
}

namespace {

Choices choices(std::initializer_list<std::pair<int, const char *>> list)
{
    Choices out;
    for (const auto &[code, caption] : list)
        out.push_back({code, QString::fromUtf8(caption)});
    return out;
}

// The drop-down box lists the choices from a dataset of the window (code, caption).
void fillChoices(qui::DBLookupComboBox *box, qdb::DataSet *list, const Choices &items)
{
    // The fields are added on the first filling alone. m_typeValues is filled again when the data
    // type changes, and then its structure is already there.
    if (list->fieldCount() == 0) {
        list->addField(QStringLiteral("Code"), qdb::FieldType::Integer);
        list->addField(QStringLiteral("Caption"), qdb::FieldType::String, 40);
    }
    list->createDataSet();
    for (const auto &[code, caption] : items) {
        list->append();
        list->setValue(QStringLiteral("Code"), code);
        list->setValue(QStringLiteral("Caption"), caption);
        list->post();
    }
    box->setListSource(list, QStringLiteral("Code"), QStringLiteral("Caption"));
}

qdb::DataSet *choiceList(QObject *owner, const char *name)
{
    auto *ds = new qdb::DataSet(owner);
    ds->setObjectName(QLatin1String(name));
    return ds;
}

// The report's column names, by SerialNo: what a query row usually names.
QStringList reportFields(const QString &dataNo)
{
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("select SqFieldName from XTSqlField where DataNo = $1 order by SerialNo"), {dataNo});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

// A missing field counts as blank, as do null and text of spaces alone. A stored 0 is not blank,
// so flags set to 0 count as filled.
bool blank(const qdb::DataSet &ds, const char *field)
{
    const qdb::Field *f = ds.findField(QLatin1String(field));
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

} // namespace

// The code is what the row stores in Tag. 31, 32 and 33 are tested by number in
// TfrmJDQueryEdit::suibtSaveClick, so renumbering them here alone would break that step.
const Choices &OperatorChoices()
{
    static const Choices c = choices({{21, "字符型等于"}, {22, "字符型不等于"}, {23, "字符型包含"}, {24, "字符型不包含"},
                                      {25, "字符型左包含"}, {26, "字符型右包含"}, {11, "数字型等于"}, {12, "数字型不等于 "},
                                      {13, "数字型大于"}, {14, "数字型小于"}, {15, "数字型大于等于"}, {16, "数字型小于等于"},
                                      {31, "开始日期"}, {32, "结束日期"}, {33, "日期等于"}});
    return c;
}

const Choices &LookupChoices()
{
    static const Choices c = choices({{1, "供应商选择  "}, {2, "客户选择 "}, {3, "仓库 选择 "}, {4, "帐户选择  "},
                                      {5, "部门选择 "}, {6, "业务员选择  "}, {7, "商品选择 "}, {8, "供应商类别选择 "},
                                      {9, "客户类别选择 "}, {10, "商品类别选择 "}, {11, "费用项目选择 "},
                                      {31, "调拨出仓 选择"}, {32, "调拨入仓选择 "}});
    return c;
}

const Choices &DataTypeChoices()
{
    static const Choices c = choices({{1, "文本类型"}, {2, "数字类型"}, {3, "日期类型"}, {4, "类别型"}, {5, "按扭选择型1"},
                                      {6, "按扭选择型2"}});
    return c;
}

// A type value has meaning only together with its data type: 34 occurs under 2 and under 6. A type
// outside 1 to 6, such as 0 from an empty field, gives an empty list, which DataTypeChange takes
// as a sign to leave the box alone.
Choices TypeValueChoices(int dataType)
{
    switch (dataType) {
    case 1:
        return choices({{1, "一般字符输入"}, {10, "商品选择"}, {11, "客户选择"}, {12, "供应商选择"}, {13, "仓库选择"},
                        {14, "业务员选择"}, {15, "员工选择"}, {16, "费用选择"}, {31, "进货单类型"}, {32, "销售单类型型"},
                        {33, "单据类型（各种）"}});
    case 2: return choices({{1, "一般数字输入"}, {34, "审核状态选择"}});
    case 3: return choices({{2, "日期选择"}});
    case 4:
        return choices({{20, "供应商类别"}, {21, "商品类别"}, {22, "客户类别"}, {23, "仓库类别"}, {25, "费用类别"}, {26, "部门"}});
    case 5: return choices({{17, "结算帐户"}});
    case 6: return choices({{35, "销售出入库类型"}, {36, "进货出入库类型"}, {34, "审核状态"}});
    default: return {};
    }
}

} // namespace udr

using namespace udr;
using ProAndFunc::UDReportDataNo;

// ================================================================ the lists beside the tree of reports

TUDReportRowList::TUDReportRowList(const QString &name, const QString &caption, const QString &rootCaption,
                                   const QString &column, const QString &noReportText, QWidget *parent)
    : TfrmRootBaseInfo(name, parent), m_rootCaption(rootCaption), m_column(column), m_noReportText(noReportText)
{
    setWindowTitle(caption);
    strWhere = QStringLiteral("1=1");
    CreateTypeTree(QStringLiteral("suitreeGoodsType"), rootCaption);
}

void TUDReportRowList::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    // Cleared first, because a second showing would otherwise add the reports again. The root goes
    // with it and is asked for anew with its caption.
    treeType->clear();
    FillModuleTree(treeType, TreeRoot(treeType, m_rootCaption));
    // With the root current, adding is refused until a report has been chosen.
    treeType->setCurrentItem(TreeRoot(treeType));
}

void TUDReportRowList::FillModuleTree(QTreeWidget *tree, QTreeWidgetItem *parent)
{
    // Reports numbered SQLDE plus digits are ordered by the number: SQLDE2 comes before SQLDE10,
    // which text order would reverse. The pattern guards the cast, as the part from position 6 is
    // converted only when it is all digits. Other numbers yield null, which PostgreSQL sorts last,
    // and follow by DataNo.
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("select DataNo, Name from XTSqlData where DataType = '自定义报表'"
                       " order by case when DataNo ~* '^SQLDE[0-9]{1,18}$' then substr(DataNo, 6)::numeric end, DataNo"));
    for (int i = 0; i < r.rowCount(); ++i) {
        auto *node = new QTreeWidgetItem(parent, QStringList{r.value(i, 1).toString()});
        TNodeData d;
        d.Soncaption = r.value(i, 1).toString();
        d.AutoValue = r.value(i, 0).toString();
        d.Key = d.AutoValue;
        SetNodeData(node, d);
    }
    tree->expandAll();
}

void TUDReportRowList::TypeTreeClick(QTreeWidgetItem *item)
{
    // Without a base SQL text there is nothing to filter yet.
    if (!item || strBSQL.isEmpty())
        return;
    TNodeData d;
    if (IsTreeRoot(item) || !NodeData(item, &d)) {
        OpenBaseData(QStringLiteral("1=1"));
        return;
    }
    // The report number is bound to the placeholder; m_column is joined into the text, so it has
    // to stay a fixed column name given by the constructor.
    OpenBaseData(QStringLiteral(" ") + m_column + QStringLiteral(" = ?"), {d.AutoValue});
}

void TUDReportRowList::bAddExecute()
{
    TNodeData d;
    QTreeWidgetItem *item = treeType ? treeType->currentItem() : nullptr;
    if (!item || IsTreeRoot(item) || !NodeData(item, &d) || d.AutoValue.isEmpty()) {
        ShowInfo(m_noReportText);
        return;
    }
    // Set before the base opens the editor, whose IniForm reads it for a new row. The clearing
    // afterwards covers an editor that did not get that far, so the number does not carry over
    // into a later one.
    UDReportDataNo = d.AutoValue;
    TfrmRootBaseInfo::bAddExecute();
    UDReportDataNo.clear();
}

TfrmJDQueryInfo::TfrmJDQueryInfo(QWidget *parent)
    : TUDReportRowList(QStringLiteral("frmJDQueryInfo"), QStringLiteral("自定义报表简单查询条件"), QStringLiteral("模块名"),
                       QStringLiteral("ModuleId"), QStringLiteral("请在右侧中选择新增简单查询的模块！"), parent)
{
    strMDataSQL = QStringLiteral("SQLJDQuery");
    strMTableName = QStringLiteral("XTJDQry");
    strBTableKey = QStringLiteral("QryId");
    setEditorFactory([this] { return new TfrmJDQueryEdit(this); });
}

TfrmXTFConditionInfo::TfrmXTFConditionInfo(QWidget *parent)
    : TUDReportRowList(QStringLiteral("frmXTFConditionInfo"), QStringLiteral("高级查询"), QStringLiteral("模块"),
                       QStringLiteral("a.ModuleNo"), QStringLiteral("请在右侧中选择新增高级查询的模块！"), parent)
{
    strMDataSQL = QStringLiteral("SQLXTFCondition");
    strMTableName = QStringLiteral("XTFCondition");
    strBTableKey = QStringLiteral("FilterID");
    setEditorFactory([this] { return new TfrmXTFConditionEdit(this); });
}

// ================================================================ a simple-query row

TfrmJDQueryEdit::TfrmJDQueryEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmJDQueryEdit"), owner), m_ui(std::make_unique<Ui::TfrmJDQueryEdit>())
{
    SetUpBody(*m_ui);
    fillChoices(m_ui->suidbtag, choiceList(this, "dtsTag"), udr::OperatorChoices());
    fillChoices(m_ui->suidbHelpContext, choiceList(this, "dtsHelpContext"), udr::LookupChoices());
    connect(m_ui->DBCheckBox1, &QCheckBox::toggled, this, [this] { DBCheckBox1Click(); });
}

TfrmJDQueryEdit::~TfrmJDQueryEdit() = default;

void TfrmJDQueryEdit::IniForm()
{
    TfrmRootSet::IniForm();
    qdb::DataSet &ds = *dtsBaseInfo;
    if (intEdit == 1) {
        EditRecord();
        ds.setValue(QStringLiteral("ModuleId"), UDReportDataNo);
        ds.setValue(QStringLiteral("btFlag"), 0);
    }
    // Read from the row, not from UDReportDataNo, so it holds for new and existing rows alike;
    // with no row to read it stays empty.
    const QString dataNo = ds.isEmpty() && intEdit != 1 ? QString() : ds.value(QStringLiteral("ModuleId")).toString();
    UDReportDataNo.clear();
    m_ui->suiEditModuleName->setText(GetModuleName(dataNo));
    // Refilling the box changes its text: clear() empties it and addItems makes the first column
    // current. The text is therefore saved and put back, or the row's field name would be lost.
    const QString typed = m_ui->suiDBComboBox1->currentText();
    m_ui->suiDBComboBox1->clear();
    m_ui->suiDBComboBox1->addItems(reportFields(dataNo));
    m_ui->suiDBComboBox1->setCurrentText(typed);
    m_ui->suidbModuNo->setEnabled(false);
    DBCheckBox1Click();
}

void TfrmJDQueryEdit::DBCheckBox1Click()
{
    const bool on = intEdit != 3 && m_ui->DBCheckBox1->isChecked();
    m_ui->suidbHelpContext->setEnabled(on);
    m_ui->lblsuidbHelpContext->setEnabled(on);
}

// Returns the reason for refusing, or an empty string. focus is set ahead of the checks it belongs
// to, so on a refusal it points at the box concerned; it stays null for the limit of eight, which
// belongs to no box. It is written without a test, so callers must pass a valid pointer.
QString TfrmJDQueryEdit::refusal(QWidget **focus)
{
    const qdb::DataSet &ds = *dtsBaseInfo;
    *focus = nullptr;
    // Counted for new rows alone, since editing one of eight adds none. With seven rows stored the
    // eighth is accepted; with eight the ninth is refused.
    if (intEdit == 1 &&
        DMFM.PADOConnetion1.scalar(QStringLiteral("select count(QryId) from XTJDQry where ModuleId = $1"),
                                   {ds.value(QStringLiteral("ModuleId"))})
                .toInt() >= 8)
        return QStringLiteral("每个模块的简单查询不能大于8项！");
    *focus = m_ui->suiDBComboBox1;
    if (blank(ds, "FileName"))
        return QStringLiteral("查询字段名不能为空！");
    if (!udr::IsFieldName(ds.value(QStringLiteral("FileName")).toString()))
        return QString::fromUtf8(udr::kBadFieldName);
    *focus = m_ui->suidbtag;
    if (blank(ds, "Tag"))
        return QStringLiteral("字段数据类型不能为空！");
    *focus = m_ui->suidbHelpContext;
    // A lookup is required just when btFlag is 1; otherwise HelpContext may stay empty.
    if (!blank(ds, "btFlag") && ds.value(QStringLiteral("btFlag")).toInt() == 1 && blank(ds, "HelpContext"))
        return QStringLiteral("按钮属性选择类型不能为空！");
    return QString();
}

void TfrmJDQueryEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (intEdit == 3 || !ds.active() || !qui::FieldDataLink::updateRecord(&ds))
        return;
    EditRecord();
    QWidget *focus = nullptr;
    if (const QString why = refusal(&focus); !why.isEmpty()) {
        ShowInfo(why);
        if (focus)
            focus->setFocus();
        return;
    }
    if (!blank(ds, "HelpContext"))
        ds.setValue(QStringLiteral("btHelpContext"), ds.value(QStringLiteral("HelpContext")));
    const int tag = ds.value(QStringLiteral("Tag")).toInt();
    // Date operators mark the row as a date and preset 本月. For tag 21 this is skipped, and the
    // loop below sets a blank DateFlag to 0.
    if (tag == 31 || tag == 32 || tag == 33) {
        ds.setValue(QStringLiteral("DateFlag"), 1);
        ds.setValue(QStringLiteral("dtMemo"), QStringLiteral("本月"));
    }
    for (const char *flag : {"btFlag", "StopFlag", "DateFlag"})
        if (blank(ds, flag))
            ds.setValue(QLatin1String(flag), 0);
    // Filled inside the transaction but shown after it, so the table is not held while the message
    // waits for an answer.
    QString refused;
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [&] {
            // the eight rows counted again while the table is held
            fw::HoldTablesForDrawing(DMFM.PADOConnetion1, {QStringLiteral("XTJDQry")});
            QWidget *unused = nullptr;
            // The count is repeated because another workstation may have saved since the first
            // check. If two stand at seven rows, the first to hold the table saves the eighth and
            // the second now counts eight and is refused.
            refused = intEdit == 1 ? refusal(&unused) : QString();
            if (refused.isEmpty())
                IniSaveBase();
        });
    } catch (const qdb::DbError &e) {
        ReportSaveFailure(e);
        m_ui->suiDBHelpkeyword->setFocus();
        return;
    }
    if (!refused.isEmpty()) {
        ShowInfo(refused);
        return;
    }
    ShowInfo(QStringLiteral("保存成功"));
    if (suichkContinue->isChecked()) {
        AddData();
        DBCheckBox1Click();
    } else {
        Close();
    }
}

// ================================================================ an advanced-query field

TfrmXTFConditionEdit::TfrmXTFConditionEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmXTFConditionEdit"), owner), m_ui(std::make_unique<Ui::TfrmXTFConditionEdit>())
{
    SetUpBody(*m_ui);
    fillChoices(m_ui->suidbDataType, choiceList(this, "dtsDataType"), udr::DataTypeChoices());
    m_typeValues = choiceList(this, "dtsTypeValue");
    fillChoices(m_ui->suidbTypeValue, m_typeValues, {});
}

TfrmXTFConditionEdit::~TfrmXTFConditionEdit() = default;

void TfrmXTFConditionEdit::IniForm()
{
    TfrmRootSet::IniForm();
    qdb::DataSet &ds = *dtsBaseInfo;
    ds.fieldByName(QStringLiteral("DataType")).onChange = [this](qdb::Field &) { DataTypeChange(); };
    if (intEdit == 1) {
        EditRecord();
        ds.setValue(QStringLiteral("ModuleNo"), UDReportDataNo);
    }
    // Called directly so that the box has the values for the row as loaded, without waiting for a
    // change of the type.
    DataTypeChange();
    const QString module = ds.isEmpty() && intEdit != 1 ? QString() : ds.value(QStringLiteral("ModuleNo")).toString();
    UDReportDataNo.clear();
    m_ui->suiEditModuleName->setText(GetModuleName(module));
    const QString typed = m_ui->suidbFieldsName->currentText();
    m_ui->suidbFieldsName->clear();
    m_ui->suidbFieldsName->addItems(reportFields(module));
    m_ui->suidbFieldsName->setCurrentText(typed);
    m_ui->suidbModuNo->setEnabled(false);
    m_ui->suidbModuNo->setReadOnly(true);
}

void TfrmXTFConditionEdit::DataTypeChange()
{
    const qdb::DataSet &ds = *dtsBaseInfo;
    // Without a current row there is no type to read. An empty dataset that is not browsing has a
    // new row under way, so it goes on.
    if (!ds.active() || (ds.isEmpty() && ds.state() == qdb::DataSet::Browse))
        return;
    const udr::Choices values = udr::TypeValueChoices(ds.value(QStringLiteral("DataType")).toInt());
    if (!values.isEmpty())
        fillChoices(m_ui->suidbTypeValue, m_typeValues, values);
}

bool TfrmXTFConditionEdit::FormKeyDown(QKeyEvent *e)
{
    if (e->key() != Qt::Key_F12)
        return TfrmRootSet::FormKeyDown(e);
    // the administrator attaches the field to another module
    if (intEdit != 3) {
        m_ui->suidbModuNo->setEnabled(true);
        m_ui->suidbModuNo->setReadOnly(false);
    }
    // F12 counts as handled even when the row cannot be edited and nothing was unlocked.
    return true;
}

void TfrmXTFConditionEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (intEdit == 3 || !ds.active() || !qui::FieldDataLink::updateRecord(&ds))
        return;
    EditRecord();
    // The tests are evaluated together, but the first refused one in this order is reported. A
    // blank name also fails IsFieldName, so its own entry must stand before that one to give the
    // right message.
    const struct {
        bool refused;
        const char *text;
        QWidget *box;
    } checks[] = {
        {blank(ds, "FieldsName"), "字段名称不能为空", m_ui->suidbFieldsName},
        {!udr::IsFieldName(ds.value(QStringLiteral("FieldsName")).toString()), udr::kBadFieldName, m_ui->suidbFieldsName},
        {blank(ds, "CFieldName"), "字段中文名不能为空", m_ui->suidbCFieldName},
        {blank(ds, "DataType"), "数据类型不能为空", m_ui->suidbDataType},
        {blank(ds, "TypeValue"), "数据类型值不能为空", m_ui->suidbTypeValue},
    };
    for (const auto &k : checks)
        if (k.refused) {
            ShowInfo(QString::fromUtf8(k.text));
            k.box->setFocus();
            return;
        }
    try {
        IniSaveBase();
    } catch (const qdb::DbError &e) {
        ReportSaveFailure(e);
        return;
    }
    ShowInfo(QStringLiteral("保存成功"));
    if (suichkContinue->isChecked())
        AddData();
    else
        Close();
}

QUENDO_REGISTER_FORM(TfrmJDQueryInfo);
QUENDO_REGISTER_FORM(TfrmJDQueryEdit);
QUENDO_REGISTER_FORM(TfrmXTFConditionInfo);
QUENDO_REGISTER_FORM(TfrmXTFConditionEdit);
