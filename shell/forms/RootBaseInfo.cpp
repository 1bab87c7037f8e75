/*
 * Runs a list window over one module's rows. IniForm fetches the SELECT text and the key column,
 * OpenBaseData formats a condition into that text and fills dtsBaseData, and the grid shows the
 * result. Type tree clicks and the advanced find come back through OpenBaseData with another
 * condition. Adding, editing and viewing go through RunRecordEditor and deletion through
 * DeleteCurrentRecord, two free functions that get the data set, table and key as arguments.
 * strBSQL, strBTableKey and strMTableName are the state these paths share, so IniForm has to fill
 * the first two before the commands have anything to work on.
 */
#include "shell/forms/RootBaseInfo.h"
#include "ui_TfrmRootBaseInfo.h"

#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/DataChanges.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

TfrmRootBaseInfo::TfrmRootBaseInfo(const QString &name, QWidget *parent)
    : TfrmRootMDI(name, parent), m_ui(std::make_unique<Ui::TfrmRootBaseInfo>())
{
    m_ui->setupUi(this);
    suitbHead = m_ui->suitbHead;
    suitbAdd = m_ui->suitbAdd;
    suitbEdit = m_ui->suitbEdit;
    suitbDeleteOrder = m_ui->suitbDeleteOrder;
    suitbSave = m_ui->suitbSave;
    suitbCancel = m_ui->suitbCancel;
    bbtAA = m_ui->bbtAA;
    suitbWord = m_ui->suitbWord;
    suitbExcel = m_ui->suitbExcel;
    suitbQuery = m_ui->suitbQuery;
    suitbPrint = m_ui->suitbPrint;
    btBB = m_ui->btBB;
    suitbQuit = m_ui->suitbQuit;
    pnlTop = m_ui->pnlTop;
    Panel1 = m_ui->Panel1;
    Splitter2 = m_ui->Splitter2;
    dbgBaseInfo = m_ui->dbgBaseInfo;
    Splitter2->setStretchFactor(1, 1);

    dtsBaseData = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsBaseData->setObjectName(QStringLiteral("dtsBaseData"));
    frDBDataSet1->setDataSet(dtsBaseData);
    // The lambda reads strMDataSQL when it is called, not now: descendants set it in their
    // constructors, which run after this one.
    popGrid = FormServices::SetUpListGrid(
        *this, dbgBaseInfo, dtsBaseData, [this] { return strMDataSQL; }, QStringLiteral("N1"),
        QStringLiteral("保存列界面"), QStringLiteral("NEdtColumn"));
    popGrid->setObjectName(QStringLiteral("popGrid"));
    // rows changed in another window of this workstation: read them again (the
    // list's own editor and delete tell it themselves)
    connect(&DataChanges::instance(), &DataChanges::changed, this, [this](const QString &table, QObject *source) {
        // The null test on source matters: while no editor exists frmSRootSet is null too, and a
        // change announced without a source would match it and be ignored.
        if (source == this || (source && source == frmSRootSet))
            return;
        if (DataChanges::sameTable(table, strMTableName) && dtsBaseData->active())
            dtsBaseData->requery();
        if (DataChanges::sameTable(table, strTypeTableName) && treeType)
            ReloadTree();
    });

    // the tool buttons carry the actions (the rights enable them)
    const std::pair<QToolButton *, qui::TAction *> bound[] = {
        {suitbAdd, bAdd},     {suitbEdit, bEdit},     {suitbDeleteOrder, bDeleteOrder},
        {suitbSave, bSave},   {suitbCancel, bCancel}, {suitbExcel, bExcel},
        {suitbQuery, bQuery}, {suitbPrint, bPrint},   {suitbQuit, bQuit}};
    for (const auto &[button, act] : bound) {
        // The caption goes to the action first, because setDefaultAction makes the button take
        // over the action's text and the form's caption would be lost.
        act->setText(button->text());
        button->setDefaultAction(act);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
    }
    bAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    bEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    bDeleteOrder->setShortcut(QKeySequence(Qt::Key_Delete));
    bQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QToolButton *b : {bbtAA, btBB, suitbWord}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
    }
    suitbPrint->setMenu(suiPrintMenu);
    // With InstantPopup a press opens the menu and does not trigger the button's own action.
    suitbPrint->setPopupMode(QToolButton::InstantPopup);
    suipopReport = new QMenu(this);
    suipopReport->setObjectName(QStringLiteral("suipopReport"));
    bbtAA->setMenu(suipopReport);
    bbtAA->setPopupMode(QToolButton::InstantPopup);

    connect(bAdd, &QAction::triggered, this, &TfrmRootBaseInfo::bAddExecute);
    connect(bEdit, &QAction::triggered, this, &TfrmRootBaseInfo::bEditExecute);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmRootBaseInfo::bDeleteOrderExecute);
    connect(bQuery, &QAction::triggered, this, &TfrmRootBaseInfo::bQueryExecute);
    connect(bExcel, &QAction::triggered, this, &TfrmRootBaseInfo::bExcelExecute);
    connect(bQuit, &QAction::triggered, this, [this] { Close(); });
    connect(dbgBaseInfo, &QAbstractItemView::doubleClicked, this, [this] { dbgBaseInfoDblClick(); });
}

TfrmRootBaseInfo::~TfrmRootBaseInfo() = default;

namespace {
// The statement the last window of a module opened its rows with (by module
// and SQL key).
QHash<QString, qdb::Connection::Statement> &lastOpenings()
{
    // One table for the whole program, made on first use. It outlives the windows, which is how a
    // new window can learn what an earlier one read.
    static QHash<QString, qdb::Connection::Statement> last;
    return last;
}
} // namespace

void TfrmRootBaseInfo::ForgetOpenings() { lastOpenings().clear(); }

std::vector<qdb::Connection::Statement> TfrmRootBaseInfo::ReadsAhead() const
{
    std::vector<qdb::Connection::Statement> reads = TfrmRootMDI::ReadsAhead();
    if (treeType && !strTypeTableName.isEmpty()) {
        try {
            reads.push_back(TypeTreeRead(typeTreeSource()));
        } catch (const qdb::DbError &) {
            // told when the tree is loaded
        }
    }
    // a window opened on a condition handed over reads its own rows
    if (FormCreationArgs(this).drillQuery.trimmed().isEmpty()) {
        // The key must be built exactly as OpenBaseData builds it. The line break keeps the two
        // parts apart: without it "AB" with "C" and "A" with "BC" would share one entry.
        const auto it = lastOpenings().constFind(strModuleNo + QLatin1Char('\n') + strMDataSQL);
        if (it != lastOpenings().constEnd())
            reads.push_back(*it);
    }
    return reads;
}

void TfrmRootBaseInfo::FormShow()
{
    TfrmRootMDI::FormShow();
    // Clearing deletes the copies AddReportMenuItem made for an earlier show. The button stays
    // hidden until that method adds an item again, so descendants fill the menu after this step.
    suipopReport->clear();
    bbtAA->setVisible(false);
}

void TfrmRootBaseInfo::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    // Freezing is lifted while the base sets the columns up and put back afterwards, for the
    // list's own grid only.
    grid->setFrozenCols(0);
    TfrmRootMDI::initDbGrid(grid, DataNo);
    if (grid == dbgBaseInfo)
        grid->setFrozenCols(2);
}

bool TfrmRootBaseInfo::CanPrint()
{
    if (dtsBaseData->active() && !dtsBaseData->isEmpty())
        return true;
    ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

void TfrmRootBaseInfo::IniForm()
{
    TfrmRootMDI::IniForm();
    // the condition the opener handed over (the desktop's clicked bulletin or
    // memo) joins the list's own, each parenthesised: an "Or" in it cannot
    // leave the list's condition, and it is taken once per opening
    const QString handed = StripLeadingConnective(FormCreationArgs(this).drillQuery).trimmed();
    if (!handed.isEmpty()) {
        // A blank strWhere becomes "1=1" so that both sides of the join hold a condition. The
        // result is kept in strWhere, so a later find, which builds on it through FindCondition,
        // stays within the condition handed over.
        strWhere = JoinConditions({strWhere.trimmed().isEmpty() ? QStringLiteral("1=1") : strWhere, handed});
        setProperty("DrillQuerystr", QVariant());
        setProperty("DrillQueryExplain", QVariant());
    }
    // The order is fixed: OpenBaseData formats strBSQL and passes strBTableKey on as the update
    // key, so both must be known before it runs. If the text is missing, strBSQL stays empty, and
    // bAddExecute and TypeTreeClick then do nothing.
    strBSQL = GetModuleSQL(strMDataSQL);
    if (strBSQL.isEmpty())
        return;
    strBTableKey = GetModuleKeyField(strMDataSQL);
    if (strBTableKey.isEmpty())
        return;
    // The columns and the print menu are set up only for a list that opened; after a failure the
    // user has already been told.
    if (!OpenBaseData(strWhere))
        return;
    initDbGrid(dbgBaseInfo, strMDataSQL);
    IniPrintMenu();
}

bool TfrmRootBaseInfo::OpenBaseData(const QString &condition, const QVariantList &params)
{
    try {
        // Closed before anything else changes. If the read below throws, the data set stays
        // closed, and CanPrint, editing, viewing and deleting all turn away on its active() test.
        dtsBaseData->close();
        dtsBaseData->setConnection(&DMFM.PADOConnetion1);
        if (!strMTableName.isEmpty() && !strBTableKey.isEmpty())
            dtsBaseData->setUpdateTable(strMTableName, {strBTableKey}); // a requery keeps the row by its key
        // The client list and the client process window show only the clients
        // the operator may see, whatever condition opened them (list, type
        // tree, quick search or find).
        QString where = condition;
        // The parentheses keep an "Or" in the condition from escaping the filter: "A=1 Or B=2"
        // with the filter "C=3" gives "(A=1 Or B=2) And (C=3)". Without them And would bind first,
        // and rows with A=1 would pass whatever C is.
        if ((strModuleNo == QLatin1String("frmClientInfo") || strModuleNo == QLatin1String("frmClientManage")) &&
            !ProAndFunc::ClientRightFilter.trimmed().isEmpty())
            where = QStringLiteral("(") + condition + QStringLiteral(") And (") + ProAndFunc::ClientRightFilter +
                    QStringLiteral(")");
        // the rows read ahead when the statement is the one read then
        const qdb::Connection::Statement opening{FormServices::FormatSQL(strBSQL, where), params};
        const qdb::Result rows = fw::read(opening);
        // The rows are already in hand, so the text and parameters are set for a later requery,
        // and openResult puts the rows in.
        dtsBaseData->setCommandText(opening.sql, opening.params);
        dtsBaseData->openResult(rows);
        // Stored only after a successful opening. Tree clicks and finds pass here too, so the
        // entry is the last condition used and not necessarily the list's first one.
        lastOpenings().insert(strModuleNo + QLatin1Char('\n') + strMDataSQL, opening);
        return true;
    } catch (const qdb::DbError &e) {
        // TellConnectionLost returns true when it has told the user itself; the general box would
        // then be a second message for one failure.
        if (!TellConnectionLost(e))
            ShowMessageBox({QString(), QStringLiteral("打开数据失败！原因：") + e.message(), MsgIcon::Error});
        return false;
    }
}

QString TfrmRootBaseInfo::FindCondition(const QString &condition) const
{
    // Built from strWhere and not from the rows now shown, so each find starts again from the
    // list's own condition and does not narrow an earlier find or tree choice.
    return QStringLiteral("(") + strWhere + QStringLiteral(") And (") + condition + QStringLiteral(")");
}

// ---------------------------------------------------------------- editing

bool RunRecordEditor(TfrmRootSet &ed, qdb::DataSet &ds, const QString &table, const QString &keyField,
                     const QString &sql, int mode)
{
    // Stays null when adding, which skips the locate at the end: there is no earlier row to return
    // to.
    QVariant keyValue;
    if (mode == 1) {
        if (ProAndFunc::OrgDptNo.isEmpty()) {
            ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
            return false;
        }
    } else {
        if (!ds.active() || ds.isEmpty())
            return false;
        qdb::Field *key = ds.findField(keyField);
        // A null key stops an edit (2) but not a view (3).
        if (!key || (mode == 2 && key->isNull()))
            return false;
        keyValue = key->value();
        ed.strKeyValue = key->asString();
    }
    // The same editor object serves one opening after another, so the key of the last edited row
    // has to be cleared before adding.
    if (mode == 1)
        ed.strKeyValue.clear();
    ed.strTableName = table;
    ed.strTableKey = keyField;
    // "1=2" is never true, so for a new record the statement brings the columns but no rows.
    ed.strBaseSQL = FormServices::FormatSQL(sql, mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"));
    ed.intEdit = mode;
    ed.presetValues.clear();
    FormServices::RunModal(ed);
    // back on the row (the list has been read again meanwhile)
    if (!keyValue.isNull() && ds.active() && !ds.isEmpty())
        ds.locate(keyField, keyValue);
    return true;
}

TfrmRootSet *TfrmRootBaseInfo::editor()
{
    // The factory runs only while there is no editor; later calls return the same object. Without
    // an editor or a factory the result is null, and the commands here test for that.
    if (!frmSRootSet && m_makeEditor)
        frmSRootSet = m_makeEditor();
    return frmSRootSet;
}

void TfrmRootBaseInfo::bAddExecute()
{
    // The text is tested first, so a list that never got its SQL does not build an editor for
    // nothing.
    if (strBSQL.isEmpty() || !editor())
        return;
    frmSRootSet->strTypeNOValue = strBTypeNoValue;
    frmSRootSet->strTypeNameValue = strBTypeNameValue;
    RunRecordEditor(*frmSRootSet, *dtsBaseData, strMTableName, strBTableKey, strBSQL, 1);
}

void TfrmRootBaseInfo::editCurrentRow(int mode)
{
    if (editor())
        RunRecordEditor(*frmSRootSet, *dtsBaseData, strMTableName, strBTableKey, strBSQL, mode);
}

void TfrmRootBaseInfo::bEditExecute() { editCurrentRow(2); }

void TfrmRootBaseInfo::dbgBaseInfoDblClick() { editCurrentRow(3); }

bool TfrmRootBaseInfo::bDeleteOrderExecute()
{
    // DeleteCurrentRecord appends the key to this text for the log: a module captioned "客户" and
    // the key 15 give "删除客户15".
    return DeleteCurrentRecord(*this, *dtsBaseData, strMTableName, strBTableKey, QStringLiteral("删除") + strModuleCName,
                               m_deleteStep);
}

bool DeleteCurrentRecord(TfrmRoot &form, qdb::DataSet &ds, const QString &table, const QString &keyField,
                         const QString &logText, const std::function<void(const QVariant &key)> &before)
{
    if (!ds.active() || ds.isEmpty())
        return false;
    qdb::Field *key = ds.findField(keyField);
    if (!key || key->isNull())
        return false;
    // Either column may be absent or null, and the row then counts as an ordinary one; only the
    // value 1 blocks the delete.
    for (const char *flag : {"SysFlag", "SystemFlag"})
        if (qdb::Field *f = ds.findField(QLatin1String(flag)); f && !f->isNull() && f->asInteger() == 1) {
            ShowError(QStringLiteral("系统默认，不能删除"));
            return false;
        }
    if (!AskYesNo(QStringLiteral("确实要删除该资料吗？"), QStringLiteral("询问"), MsgIcon::Information, MsgResult::No))
        return false;
    // Both forms are taken before the delete, since the field follows the current row: the value
    // is bound in the statement, the text goes into the log line.
    const QVariant keyValue = key->value();
    const QString keyText = key->asString();
    // Table and column names cannot be bound as parameters and are joined into the statement as
    // text, so both are checked first.
    CheckSqlIdentifier(table);
    CheckSqlIdentifier(keyField);
    qdb::Connection &conn = DMFM.PADOConnetion1;
    try {
        // A DbError thrown by the step lands in the same catch as one from the delete itself: it
        // is reported the same way, and nothing is logged or read again.
        fw::runAtomically(conn, [&] {
            if (before)
                before(keyValue);
            conn.execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ") + keyField +
                             QStringLiteral("=?"),
                         {keyValue});
        });
    } catch (const qdb::DbError &e) {
        SaveErrorReport how;
        how.inUseText = QStringLiteral("该记录可能已经发生业务关系！，不能删除");
        how.refusedPrefix = QStringLiteral("删除失败！原因：");
        ReportSaveError(e, how);
        return false;
    }
    // logged once the record is gone
    form.WriteLog(ProAndFunc::UserName, logText + keyText);
    // on the row that followed, or the last one
    ds.requery();
    // The form is named as the source so that its own handler skips the message: its rows have
    // just been read again above. Other windows listing this table requery.
    DataChanges::tableChanged(table, &form);
    return true;
}

// ---------------------------------------------------------------- find, export, columns

void TfrmRootBaseInfo::bQueryExecute()
{
    QString condition, explain;
    // Cancelling and confirming a blank condition both leave the list as it is.
    if (!FormServices::ShowFilterDialog(*this, condition, explain) || condition.trimmed().isEmpty())
        return;
    if (OpenBaseData(FindCondition(condition)) && !dtsBaseData->isEmpty())
        dtsBaseData->first();
}

void TfrmRootBaseInfo::bExcelExecute()
{
    const QString file = FormServices::AskXlsFileName(this, QString());
    if (file.isEmpty())
        return;
    FormServices::ExportGridToXls(*dbgBaseInfo, file);
}

// ---------------------------------------------------------------- report menu

QAction *TfrmRootBaseInfo::AddReportMenuItem(QMenu *menu, QAction *item)
{
    if (!menu || !item)
        return nullptr;
    // The copy belongs to the menu, so clearing the menu in FormShow removes it and leaves the
    // main-menu item alone.
    QAction *copy = menu->addAction(item->text());
    copy->setObjectName(item->objectName());
    // The main-menu item can go away while this window is open; the guarded pointer then turns
    // null and the click does nothing.
    QPointer<QAction> source(item);
    connect(copy, &QAction::triggered, this, [source] {
        if (source)
            source->trigger();
    });
    if (menu == suipopReport)
        bbtAA->setVisible(true);
    return copy;
}

void TfrmRootBaseInfo::AddReportSeparator(QMenu *menu)
{
    // A separator is added only behind an item, so this method never starts a menu with one or
    // puts two in a row.
    if (menu && !menu->isEmpty() && !menu->actions().constLast()->isSeparator())
        menu->addSeparator();
}

// ---------------------------------------------------------------- type tree

QTreeWidget *TfrmRootBaseInfo::CreateTypeTree(const QString &objectName, const QString &rootCaption)
{
    // A second call reuses the tree and its connection and only renames it and its root;
    // connecting again would run TypeTreeClick twice per click.
    if (!treeType) {
        treeType = new QTreeWidget(Panel1);
        treeType->setHeaderHidden(true);
        Panel1->layout()->addWidget(treeType);
        connect(treeType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TypeTreeClick(item); });
    }
    treeType->setObjectName(objectName);
    TreeRoot(treeType, rootCaption)->setText(0, rootCaption);
    Panel1->setVisible(true);
    Splitter2->setSizes({180, 720});
    return treeType;
}

TypeTreeSource TfrmRootBaseInfo::typeTreeSource() const
{
    // Filled by position: table, key, name, parent. All are strings, so the compiler would not
    // notice two of them swapped.
    return {strTypeTableName, strBTypeNo, strBTypeName, strParentFieldName};
}

void TfrmRootBaseInfo::TypeTreeClick(QTreeWidgetItem *item)
{
    if (!item || strBSQL.isEmpty())
        return;
    TNodeData d;
    // The root leaves the preset type as it was; only a real node replaces it for the next
    // bAddExecute.
    if (!IsTreeRoot(item) && NodeData(item, &d)) {
        strBTypeNoValue = d.Key;
        strBTypeNameValue = d.Soncaption;
    }
    QVariantList params;
    // TypeTreeCondition fills params along with the text, so the two must travel together.
    // strWhere is not added here: the node's condition stands alone.
    const QString condition = TypeTreeCondition(item, params);
    OpenBaseData(condition, params);
}

qui::LRESULT TfrmRootBaseInfo::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    if (msg == qui::WM_REFRESHDATA) {
        // The requery repeats the statement last opened, so a find or tree choice stays in force
        // after a record is saved.
        if (dtsBaseData->active())
            dtsBaseData->requery();
        return 0;
    }
    return TfrmRootMDI::WndMessage(msg, wParam, lParam);
}
