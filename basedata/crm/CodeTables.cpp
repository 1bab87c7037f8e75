/*
 * Provides a generic editor for small code tables and the window that lists those tables page by
 * page. A row of kEditors describes one editor, and CodePages() ties each table's query, key and
 * columns to a factory for its editor. The window builds a dataset and grid columns per page from
 * that list, and ShowPage reads a page when it is chosen and holds no rows. Add, edit, open and
 * delete first call choosePageEditor, which copies the page's data into the detail fields;
 * WM_REFRESHDATA later rereads the dataset noted there.
 */
#include "basedata/crm/CodeTables.h"
#include "ui_TfrmCodeTableEdit.h"
#include "ui_TfrmKHBaseData.h"

#include "basedata/forms/StaffEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootBaseInfo.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// These two texts must stand above kEditors: globals of one source file are initialised from top
// to bottom, and kEditors copies them while it is being built.
const QString kDuplicateCode = QStringLiteral("保存失败，已存在相同编号");
const QString kDuplicateCodeOrName = QStringLiteral("保存失败，已存在相同编号或名称");

// Name, caption; code column and label; name column and label; the duplicate
// text. A table with a code box requires the code before the name, and a
// clash on the code is its duplicate; the others have unique names.
CodeTableEditDef withCode(const char *name, const char *caption, const char *code, const char *codeLabel,
                          const char *nameField, const char *nameLabel)
{
    return {QLatin1String(name), QString::fromUtf8(caption), QLatin1String(code), QString::fromUtf8(codeLabel),
            QLatin1String(nameField), QString::fromUtf8(nameLabel), true, kDuplicateCode, {QLatin1String(code)}};
}

// The empty code column is what later hides the code box and drops its check. The name takes the
// role of the unique column, so a clash on it brings up the duplicate text. A caller may pass a
// different text, as the row for frmInterviewType does.
CodeTableEditDef nameOnly(const char *name, const char *caption, const char *nameField, const char *nameLabel,
                          const QString &duplicate = kDuplicateCodeOrName)
{
    return {QLatin1String(name), QString::fromUtf8(caption), QString(), QString(), QLatin1String(nameField),
            QString::fromUtf8(nameLabel), false, duplicate, {QLatin1String(nameField)}};
}

// One row per class of the system's code-table editors.
const CodeTableEditDef kEditors[] = {
    // TfrmClientSoureEdit, TfrmClientStatusEdit
    withCode("frmClientSoureEdit", "客户来源编辑", "KHSoureceCode", "来源编号", "KHSoureceName", "来源名称"),
    withCode("frmClientStatusEdit", "客户状态编辑", "KHStatusCode", "状态编号", "KHStatusNAme", "状态名称"),
    // TfrmContactMeansEdit, TfrmContactKindEdit, TfrmCllientKindEdit
    nameOnly("frmContactMeansEdit", "联系方式编辑", "CMeansName", "联系方式名称"),
    nameOnly("frmContactKindEdit", "联系性质编辑", "CKindNAme", "联系性质名称"),
    nameOnly("frmCllientKindEdit", "客户类型编辑", "ClientKindName", "客户类型名称"),
    // TfrmIndustryEdit: the caption and label of the credit-level editor, as shipped
    nameOnly("frmIndustryEdit", "信用等级编辑", "IndustryName", "信用等级名称"),
    // TfrmCreditLevelEdit, TfrmSaleChanceLevelEdit
    nameOnly("frmCreditLevelEdit", "信用等级编辑", "CreaditNAme", "信用等级名称"),
    nameOnly("frmSaleChanceLevelEdit", "销售机会等级编辑", "ChanceLeveName", "机会等级名称"),
    // TfrmInterviewType
    nameOnly("frmInterviewType", "客户回访类型编辑", "InteviewTypeName", "回访类型名称", kDuplicateCode),
};

// For tables with an editor class of their own; in CodePages() that is the client level page.
template <class Editor> std::function<TfrmRootSet *(QWidget *)> editorOf()
{
    return [](QWidget *owner) -> TfrmRootSet * { return new Editor(owner); };
}

// The definition is looked up once, when the page list is built, and the factory keeps the
// pointer, which stays valid because kEditors is static. The name has to be one of those in
// kEditors, since the pointer is dereferenced when the editor is made.
std::function<TfrmRootSet *(QWidget *)> codeEditor(const char *name)
{
    const CodeTableEditDef *def = FindCodeTableEdit(QLatin1String(name));
    return [def](QWidget *owner) -> TfrmRootSet * { return new TfrmCodeTableEdit(*def, owner); };
}

// Pairs a column with its grid heading. Headings are converted from UTF-8 because they contain
// Chinese text; column names are plain Latin.
std::pair<QString, QString> col(const char *field, const char *caption)
{
    return {QLatin1String(field), QString::fromUtf8(caption)};
}

} // namespace

// An exact, case-sensitive search by the editor's name; null when no row matches.
const CodeTableEditDef *FindCodeTableEdit(const QString &name)
{
    for (const CodeTableEditDef &d : kEditors)
        if (d.name == name)
            return &d;
    return nullptr;
}

// ================================================================ the editor

TfrmCodeTableEdit::TfrmCodeTableEdit(const CodeTableEditDef &def, QWidget *owner)
    : TBaseDataEdit(def.name, owner), m_def(def), m_ui(std::make_unique<Ui::TfrmCodeTableEdit>())
{
    // Comes first because the steps below change controls that this call creates.
    setUpBody(*m_ui);
    setWindowTitle(def.caption);
    // The editor stays open after a save, and the box for continued input is hidden.
    closeAfterSave = false;
    suichkContinue->setVisible(false);
    // An empty code column marks a table that has names only. One layout serves both sorts, so the
    // code box and its label are hidden and not left out.
    const bool hasCode = !def.codeField.isEmpty();
    m_ui->lblsuidbCode->setVisible(hasCode);
    m_ui->suidbCode->setVisible(hasCode);
    m_ui->lblsuidbCode->setText(def.codeLabel);
    m_ui->lblsuidbName->setText(def.nameLabel);
    // the layout's boxes take the table's columns
    m_ui->suidbCode->setProperty("dataField", def.codeField);
    // The dataField property is what binds a box to its column. It is set per table, as the layout
    // is shared by tables with different column names.
    m_ui->suidbName->setProperty("dataField", def.nameField);
    // The code's check is added before the name's, so a record with both empty is reported for its
    // code first. The tests read m_def, the editor's own copy, because they run after the
    // constructor's argument may be gone.
    if (hasCode)
        required.push_back(Required(QStringLiteral("编号不能为空"), [this] { return fieldEmpty(m_def.codeField); }));
    required.push_back(Required(QStringLiteral("名称不能为空"), [this] { return fieldEmpty(m_def.nameField); }));
}

TfrmCodeTableEdit::~TfrmCodeTableEdit() = default;

void TfrmCodeTableEdit::AfterSaveFailure(SaveFailure)
{
    (m_def.codeField.isEmpty() ? m_ui->suidbName : m_ui->suidbCode)->setFocus();
}

// Extends the base's report with the table's unique columns and replaces the duplicate text. For
// the client source table a clash on KHSoureceCode therefore speaks of the code alone, while a
// table with names only mentions code or name.
SaveErrorReport TfrmCodeTableEdit::SaveErrorTexts()
{
    SaveErrorReport how = TBaseDataEdit::SaveErrorTexts();
    how.codeColumns << m_def.uniqueColumns;
    how.duplicateText = m_def.duplicateText;
    return how;
}

// ================================================================ the window

const QList<CodePageDef> &CodePages()
{
    // The index is shared by this list, the tabs of suiPageControl1 and the entries of
    // cmbDataType, so all three need the same order. Each query ends in a %s where the condition
    // is put in. The list is built on the first call, when kEditors is already initialised, which
    // codeEditor depends on.
    static const QList<CodePageDef> pages = {
        {QStringLiteral("客户等级"), QStringLiteral("Select* From JBClientlevel Where %s"), QStringLiteral("JBClientlevel"),
         QStringLiteral("ClientLevelNo"), {col("LevelCode", "客户等级编号"), col("LevelName", "客户等级名称")},
         editorOf<TfrmClientLevelEdit>()},
        {QStringLiteral("客户来源"), QStringLiteral("Select* From KHBSourece Where %s"), QStringLiteral("KHBSourece"),
         QStringLiteral("KHSoureceNo"),
         {col("KHSoureceCode", "客户来源编号"), col("KHSoureceName", "客户来源名称"), col("Memo", "备注")},
         codeEditor("frmClientSoureEdit")},
        {QStringLiteral("客户状态"), QStringLiteral("Select* From KHBStatus Where %s"), QStringLiteral("KHBStatus"),
         QStringLiteral("KHStatusNo"),
         {col("KHStatusCode", "客户状态编号"), col("KHStatusNAme", "客户状态名称"), col("Memo", "备注")},
         codeEditor("frmClientStatusEdit")},
        {QStringLiteral("客户类型"), QStringLiteral("Select* From KHBClientKind Where %s"),
         QStringLiteral("KHBClientKind"), QStringLiteral("ClientKindNo"),
         {col("ClientKindName", "客户类型名称"), col("Memo", "备注")}, codeEditor("frmCllientKindEdit")},
        {QStringLiteral("行业类型"), QStringLiteral("Select* From KHBIndustry Where %s"), QStringLiteral("KHBIndustry"),
         QStringLiteral("IndustryNo"), {col("IndustryName", "行业类型名称"), col("Memo", "备注")},
         codeEditor("frmIndustryEdit")},
        {QStringLiteral("信用等级"), QStringLiteral("Select* From KHBCreditLevel Where %s"),
         QStringLiteral("KHBCreditLevel"), QStringLiteral("CreditNo"),
         {col("CreaditNAme", "信用等级名称"), col("Memo", "备注")}, codeEditor("frmCreditLevelEdit")},
        {QStringLiteral("联系方式"), QStringLiteral("Select* From KHContactMeans Where %s"),
         QStringLiteral("KHContactMeans"), QStringLiteral("CMeansNo"),
         {col("CMeansName", "联系方式名称"), col("Memo", "备注")}, codeEditor("frmContactMeansEdit")},
        {QStringLiteral("联系性质"), QStringLiteral("Select* From KHContactKind Where %s"),
         QStringLiteral("KHContactKind"), QStringLiteral("CKindNo"),
         {col("CKindNAme", "联系性质名称"), col("Memo", "备注")}, codeEditor("frmContactKindEdit")},
        {QStringLiteral("机会等级"), QStringLiteral("Select* From KHBChanceLevel Where %s"),
         QStringLiteral("KHBChanceLevel"), QStringLiteral("ChanceLevelNo"),
         {col("ChanceLeveName", "机会等级名称"), col("Memo", "备注")}, codeEditor("frmSaleChanceLevelEdit")},
        {QStringLiteral("回访类型"), QStringLiteral("Select* From KHBInterviewType Where %s"),
         QStringLiteral("KHBInterviewType"), QStringLiteral("InteviewTypeNo"),
         {col("InteviewTypeName", "回访类型名称名称"), col("Memo", "备注")}, codeEditor("frmInterviewType")},
    };
    return pages;
}

TfrmKHBaseData::TfrmKHBaseData(QWidget *parent)
    : TfrmRootMDI(QStringLiteral("frmKHBaseData"), parent), m_ui(std::make_unique<Ui::TfrmKHBaseData>())
{
    m_ui->setupUi(this);
    cmbDataType = m_ui->cmbDataType;
    suiPageControl1 = m_ui->suiPageControl1;
    // With the tab bar hidden, pages are switched through the combo box, which calls ShowPage.
    suiPageControl1->tabBar()->hide();

    suipopDetail = new QMenu(this);
    suipopDetail->setObjectName(QStringLiteral("suipopDetail"));
    auto item = [this](const char *name, const QString &caption, void (TfrmKHBaseData::*slot)()) {
        QAction *a = suipopDetail->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The same four slots also serve the buttons and the double click connected further down, so a
    // command behaves alike however it is started.
    NAdd = item("NAdd", QStringLiteral("新增"), &TfrmKHBaseData::NAddClick);
    NEdit = item("NEdit", QStringLiteral("修改"), &TfrmKHBaseData::NEditClick);
    NDelete = item("NDelete", QStringLiteral("删除"), &TfrmKHBaseData::NDeleteClick);
    NOpen = item("NOpen", QStringLiteral("打开"), &TfrmKHBaseData::NOpenClick);

    for (int i = 0; i < CodePages().size(); ++i) {
        // Every tab must contain a TDBGrid, as the result is used without a test. The layout also
        // needs at least as many tabs as CodePages() has entries.
        auto *grid = suiPageControl1->widget(i)->findChild<qui::TDBGrid *>();
        auto *ds = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        // Swaps the prefix of the grid's name, dbg becoming dts. The grid's own name does not
        // change, because the call returns a copy.
        ds->setObjectName(grid->objectName().replace(QStringLiteral("dbg"), QStringLiteral("dts")));
        ds->setUpdateTable(CodePages().at(i).table, {CodePages().at(i).key});
        grid->setDataSet(ds);
        std::vector<qui::GridColumn> cols;
        for (const auto &[field, caption] : CodePages().at(i).columns) {
            qui::GridColumn c;
            c.fieldName = field;
            c.caption = caption;
            // Remarks get more room than codes and names. The client source page comes to 140 +
            // 140 + 240 = 520, the client level page without a remark to 280.
            c.width = field == QLatin1String("Memo") ? 240 : 140;
            cols.push_back(c);
        }
        grid->setColumns(cols);
        grid->setReadOnly(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is the same for all pages; its commands find their page through the current
        // tab. The click position is relative to the viewport, not to the grid's frame.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &pos) { suipopDetail->popup(grid->viewport()->mapToGlobal(pos)); });
        connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmKHBaseData::NOpenClick);
        m_pages.push_back({ds, grid});
    }
    // Connected after the loop, when m_pages is complete, because ShowPage indexes it.
    connect(cmbDataType, &QComboBox::currentIndexChanged, this, &TfrmKHBaseData::ShowPage);
    connect(m_ui->btAdd, &QPushButton::clicked, this, &TfrmKHBaseData::NAddClick);
    connect(m_ui->btEdit, &QPushButton::clicked, this, &TfrmKHBaseData::NEditClick);
    connect(m_ui->btDelete, &QPushButton::clicked, this, &TfrmKHBaseData::NDeleteClick);
    connect(m_ui->btQuit, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmKHBaseData::~TfrmKHBaseData() = default;

void TfrmKHBaseData::FormShow()
{
    TfrmRootMDI::FormShow();
    // With the signal blocked, the page is shown exactly once by the call below. Left open, the
    // signal would call ShowPage as well whenever the index really changes, and not at all when it
    // is already 0.
    const QSignalBlocker block(cmbDataType);
    cmbDataType->setCurrentIndex(0);
    ShowPage(0);
}

void TfrmKHBaseData::ShowPage(int index)
{
    // The combo box reports -1 when nothing is selected; such a call leaves the page as it is.
    if (index < 0 || index >= m_pages.size())
        return;
    // Brings the combo box into line when the page is chosen from code. The blocker keeps
    // setCurrentIndex from calling ShowPage again from within itself.
    if (cmbDataType->currentIndex() != index) {
        const QSignalBlocker block(cmbDataType);
        cmbDataType->setCurrentIndex(index);
    }
    suiPageControl1->setCurrentIndex(index);
    // a page that shows rows keeps them until one of its editors saves
    qdb::DataSet &ds = *m_pages[index].ds;
    // A page without rows is read again each time it is chosen, since an empty dataset does not
    // pass this test.
    if (ds.active() && !ds.isEmpty())
        return;
    try {
        ds.close();
        ds.setConnection(&DMFM.PADOConnetion1);
        // The condition 1=1 lets all rows through, giving for example Select* From KHBStatus Where
        // 1=1.
        ds.open(FormServices::FormatSQL(CodePages().at(index).sql, QStringLiteral("1=1")));
    } catch (const qdb::DbError &e) {
        // The general message appears only when TellConnectionLost returns false, so the operator
        // does not get two messages for one error.
        if (!TellConnectionLost(e))
            ShowMessageBox({QString(), QStringLiteral("打开数据失败！原因：") + e.message(), MsgIcon::Error});
    }
}

// Prepares the page for a record command and returns false when no page is current. Afterwards
// frmRootSet and the detail fields belong together until the next command.
bool TfrmKHBaseData::choosePageEditor()
{
    const int index = suiPageControl1->currentIndex();
    if (index < 0 || index >= m_pages.size())
        return false;
    const CodePageDef &def = CodePages().at(index);
    // Deleted later and not at once: the former editor goes when control returns to the event
    // loop, so code of it that is still running can finish. The pointer is replaced right away.
    if (frmRootSet)
        frmRootSet->deleteLater();
    frmRootSet = def.editor(this);
    // This is the text with its %s still in place, not the filtered one that ShowPage opened.
    strDetailSQL = def.sql;
    strDetailTable = def.table;
    strDetailKey = def.key;
    dtsDetail = m_pages[index].ds;
    return true;
}

// The mode is passed on unchanged: 1 adds, 2 edits, 3 opens.
void TfrmKHBaseData::runPageEditor(int mode)
{
    if (choosePageEditor())
        RunRecordEditor(*frmRootSet, *dtsDetail, strDetailTable, strDetailKey, strDetailSQL, mode);
}

void TfrmKHBaseData::NAddClick() { runPageEditor(1); }

void TfrmKHBaseData::NEditClick() { runPageEditor(2); }

void TfrmKHBaseData::NOpenClick() { runPageEditor(3); }

void TfrmKHBaseData::NDeleteClick()
{
    // Makes an editor that is not shown; what the deletion needs are the table, key and dataset
    // set along the way.
    if (!choosePageEditor())
        return;
    DeleteCurrentRecord(*this, *dtsDetail, strDetailTable, strDetailKey,
                        QStringLiteral("删除") + strModuleCName + NDelete->text());
}

qui::LRESULT TfrmKHBaseData::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    // Rereads the page of the last command, which need not be the one now visible. Before any
    // command dtsDetail is null and nothing happens. Other messages go to the base class.
    if (msg == qui::WM_REFRESHDATA) {
        if (dtsDetail && dtsDetail->active())
            dtsDetail->requery();
        return 0;
    }
    return TfrmRootMDI::WndMessage(msg, wParam, lParam);
}

QUENDO_REGISTER_FORM(TfrmKHBaseData);
