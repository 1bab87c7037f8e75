/*
 * Maintains a tree of types kept in one table, where a row names its parent, and lets an opener
 * pick a node. TfrmTypeBase fills the fields of a TfrmTypeEdit, runs it modally and reads its
 * result fields back; an empty strName then means that nothing was saved. TfrmTypeEdit opens its
 * dataset when shown, takes an empty result as adding, and saves in one transaction that also
 * draws the key and a code left blank. Changes are announced through DataChanges, while the dialog
 * adjusts its own tree item by hand instead of reloading.
 */
#include "shell/forms/RootTypeBase.h"
#include "ui_TfrmTypeBase.h"
#include "ui_TfrmTypeEdit.h"

#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/DataChanges.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/SqlHelpers.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>

// ================================================================ the type dialog

TfrmTypeBase::TfrmTypeBase(const QString &name, const TypeTreeSource &src, const QString &rootCaption, QWidget *owner)
    : TfrmRootDialog(name, owner), strTableName(src.table), strParaID(src.parentField), strSelfID(src.keyField),
      strName(src.nameField), m_rootCaption(rootCaption), m_ui(std::make_unique<Ui::TfrmTypeBase>())
{
    m_ui->setupUi(this);
    suitreeBase = m_ui->suitreeBase;
    suibtAdd = m_ui->suibtAdd;
    suibtEdit = m_ui->suibtEdit;
    suibtQuit = m_ui->suibtQuit;
    suibtDelete = m_ui->suibtDelete;
    suiButton1 = m_ui->suiButton1;
    // the buttons follow the actions, whose state the rights set
    const std::pair<QPushButton *, qui::TAction *> bound[] = {
        {suibtAdd, bAdd}, {suibtEdit, bEdit}, {suibtDelete, bDeleteOrder}, {suiButton1, bExport}, {suibtQuit, bQuit}};
    // enabledChanged is sent on a change only, so a button and its action have to start in the
    // same state to stay in step.
    for (const auto &[button, act] : bound) {
        act->setText(button->text());
        connect(button, &QPushButton::clicked, act, &QAction::trigger);
        connect(act, &QAction::enabledChanged, button, &QWidget::setEnabled);
    }
    connect(bAdd, &QAction::triggered, this, &TfrmTypeBase::bAddExecute);
    connect(bEdit, &QAction::triggered, this, &TfrmTypeBase::bEditExecute);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmTypeBase::bDeleteOrderExecute);
    connect(bExport, &QAction::triggered, this, &TfrmTypeBase::bExportExecute);
    connect(bQuit, &QAction::triggered, this, [this] { Close(); });
    connect(suitreeBase, &QTreeWidget::itemDoubleClicked, this, [this] { ReturnSelectedType(); });

    LoadTree();
    // nodes changed in another window of this workstation: read them again
    connect(&DataChanges::instance(), &DataChanges::changed, this, [this](const QString &table, QObject *source) {
        // Changes made by this dialog or its node editor are skipped, because the add, edit and
        // delete commands update the tree item themselves. The test for a null source matters
        // while frmTypeEdit is null: without it an announcement with no source would equal the
        // missing editor and be ignored.
        if (source != this && (!source || source != frmTypeEdit) && DataChanges::sameTable(table, strTableName))
            LoadTree();
    });
    // Clears the shared ProAndFunc values too, so that an opener whose operator picks nothing does
    // not read the choice of an earlier dialog.
    strReturnTypeNo.clear();
    ProAndFunc::ReturnTypeNo.clear();
    ProAndFunc::ReturnTypeName.clear();
}

TfrmTypeBase::~TfrmTypeBase() = default;

void TfrmTypeBase::LoadTree()
{
    ReloadTypeTree(suitreeBase, m_rootCaption, strModuleNo == QLatin1String("frmExpenseType"),
                   {strTableName, strSelfID, strName, strParaID});
}

void TfrmTypeBase::FormShow()
{
    TfrmRootDialog::FormShow();
    suitreeBase->setFocus();
}

// Recognises the main window by object name or by class. ReturnSelectedType then does nothing, so
// a double-click picks a type only for another kind of owner.
bool TfrmTypeBase::ownedByMainWindow() const
{
    const QObject *owner = Owner();
    return owner && (owner->objectName() == QLatin1String("frmMain") || owner->inherits("QMainWindow"));
}

// The root stands for the whole tree and has no row, so it cannot be picked. The choice is stored
// in this dialog and in ProAndFunc before the modal result is set.
void TfrmTypeBase::ReturnSelectedType()
{
    TNodeData d;
    QTreeWidgetItem *item = suitreeBase->currentItem();
    if (ownedByMainWindow() || !item || IsTreeRoot(item) || !NodeData(item, &d))
        return;
    strReturnTypeNo = d.Key;
    strReturnAutoCode = d.AutoValue;
    strReturnTypeName = item->text(0).trimmed();
    ProAndFunc::ReturnTypeNo = strReturnTypeNo;
    ProAndFunc::ReturnTypeName = strReturnTypeName;
    setModalResult(1);
}

QString TfrmTypeBase::GetAutoCode(const QString &table, const QString &keyField, const QString &key)
{
    return LookupFieldValue(table, keyField, QStringLiteral("AutoCode"), key);
}

// Adds a child below the current node. The new tree item is built from the editor's results,
// without reading the table again.
void TfrmTypeBase::bAddExecute()
{
    if (ProAndFunc::OrgDptNo.isEmpty()) {
        ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    QTreeWidgetItem *item = suitreeBase->currentItem();
    if (!item || !frmTypeEdit)
        return;
    TNodeData parent;
    const bool atRoot = IsTreeRoot(item) || !NodeData(item, &parent);
    CheckSqlIdentifier(strTableName);
    TfrmTypeEdit &ed = *frmTypeEdit;
    // The condition that is never true gives the editor an empty result, which is how it knows
    // that it is adding.
    ed.strSql = QStringLiteral("Select* From ") + strTableName + QStringLiteral(" where 1=2");
    // An earlier edit leaves its key in sqlParams; this text has no placeholder to take it.
    ed.sqlParams.clear();
    ed.strTableName = strTableName;
    // A child of the root gets parent "0" and an empty AutoCode prefix. Otherwise the prefix is
    // looked up in the table rather than taken from the tree item, which may have been loaded some
    // time ago.
    ed.strPIDValue = atRoot ? QStringLiteral("0") : parent.Key;
    ed.strPAutoValue = atRoot ? QString() : GetAutoCode(strTableName, strSelfID, parent.Key);
    ed.KeyNo = strSelfID;
    ed.strFieldPID = strParaID;
    FormServices::RunModal(ed);
    if (ed.strName.isEmpty())
        return;
    // the node carries what the editor wrote: its key and its AutoCode
    TNodeData d;
    // Key keeps the text as stored, while SonID is its number: "010007" becomes 10007. The leading
    // zero is lost there, so queries have to use Key.
    d.ParentID = atRoot ? 0 : parent.SonID;
    d.Key = ed.strKeyValue;
    d.SonID = ed.strKeyValue.toLongLong();
    d.Soncaption = ed.strName;
    d.AutoValue = ed.strAutoCode;
    // Passing item as the parent appends the node as its last child.
    auto *node = new QTreeWidgetItem(item, QStringList{ed.strName});
    SetNodeData(node, d);
    item->setExpanded(true);
    strCaption = ed.strName;
    strPAutoVaue = ed.strPAutoValue;
}

void TfrmTypeBase::bEditExecute()
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    TNodeData d;
    if (!item || IsTreeRoot(item) || !NodeData(item, &d) || !frmTypeEdit)
        return;
    CheckSqlIdentifier(strTableName);
    CheckSqlIdentifier(strSelfID);
    TfrmTypeEdit &ed = *frmTypeEdit;
    // The key is bound, and the single row it finds puts the editor into edit mode.
    ed.strSql =
        QStringLiteral("Select* From ") + strTableName + QStringLiteral(" where ") + strSelfID + QStringLiteral("=?");
    ed.sqlParams = {d.Key};
    ed.strTableName = strTableName;
    ed.KeyNo = strSelfID;
    ed.strFieldPID = strParaID;
    FormServices::RunModal(ed);
    if (ed.strName.isEmpty())
        return;
    // Saving an edit draws no new key, parent or AutoCode, so the node data goes back as it was
    // read, with just the caption replaced.
    item->setText(0, ed.strName);
    d.Soncaption = ed.strName;
    SetNodeData(item, d);
    strCaption = ed.strName;
}

// Guards against orphaned children twice: the tree is checked first, which needs no query, then
// the DELETE itself checks the table, since the tree may be older than the rows.
void TfrmTypeBase::bDeleteOrderExecute()
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    TNodeData d;
    if (!item || IsTreeRoot(item) || !NodeData(item, &d))
        return;
    const MessageRequest hasChildren{QStringLiteral("提示"), QStringLiteral("该结点包含下级子结点,不能删除！ "),
                                     MsgIcon::Information};
    if (item->childCount() > 0) {
        ShowMessageBox(hasChildren, this);
        return;
    }
    if (!AskYesNo(QStringLiteral("确实要删除该节点吗？"), QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
        return;
    CheckSqlIdentifier(strTableName);
    CheckSqlIdentifier(strSelfID);
    CheckSqlIdentifier(strParaID);
    qdb::Connection &conn = DMFM.PADOConnetion1;
    int deleted = 0;
    try {
        // The first bound key selects the row to delete, the second looks for rows that name it as
        // their parent. If there is one, the statement deletes nothing and raises no error, so the
        // count is kept for the check below.
        fw::runAtomically(conn, [&] {
            // a child another workstation added meanwhile keeps its parent
            deleted = conn.execute(QStringLiteral("Delete From ") + strTableName + QStringLiteral(" where ") +
                                       strSelfID + QStringLiteral("=? And Not Exists (Select 1 From ") +
                                       strTableName + QStringLiteral(" c Where c.") + strParaID +
                                       QStringLiteral("=?)"),
                                   {d.Key, d.Key});
        });
    } catch (const qdb::DbError &e) {
        // Reached when the database refuses the deletion, for instance because other rows refer to
        // the type; the tree item stays in place.
        SaveErrorReport how;
        how.inUseText = QStringLiteral("该结点已产生业务关系,不能删除！ ");
        how.inUseCaption = QStringLiteral("提示");
        how.refusedPrefix = QStringLiteral("删除失败！原因：");
        ReportSaveError(e, how);
        return;
    }
    // A count of 0 has two causes. If the row still exists, a child held it back and the operator
    // is told so; if it is gone, someone else deleted it and the item is removed here as well.
    if (deleted == 0 && RecordExists(strTableName, strSelfID, d.Key)) {
        ShowMessageBox(hasChildren, this);
        return;
    }
    // Destroying a QTreeWidgetItem also takes it out of its parent, so no separate removal is
    // needed.
    delete item;
    DataChanges::tableChanged(strTableName, this);
}

// Exports the whole table, whichever node is selected. An empty file name ends the command without
// writing.
void TfrmTypeBase::bExportExecute()
{
    CheckSqlIdentifier(strTableName);
    qdb::DataSet rows(&DMFM.PADOConnetion1);
    rows.open(QStringLiteral("Select * from ") + strTableName);
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出文件"));
    if (!file.isEmpty())
        FormServices::ExportDataSetToXls(rows, file);
}

// ================================================================ the node editor

TfrmTypeEdit::TfrmTypeEdit(const QString &name, const QString &codeField, const QString &nameField, QWidget *owner)
    : TfrmRootDialog(name, owner), strFieldCode(codeField), strFieldName(nameField),
      m_ui(std::make_unique<Ui::TfrmTypeEdit>())
{
    m_ui->setupUi(this);
    suidbCode = m_ui->suidbCode;
    suidnName = m_ui->suidnName;
    lblCode = m_ui->lblCode;
    lblName = m_ui->lblName;
    pnlExtra = m_ui->pnlExtra;
    suibtSave = m_ui->suibtSave;
    suibtQuit = m_ui->suibtQuit;
    dtsDialog = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDialog->setObjectName(QStringLiteral("dtsDialog"));
    // The controls are bound once to the dataset object; FormShow then reopens that same dataset
    // for each showing.
    suidbCode->bind(dtsDialog, strFieldCode);
    suidnName->bind(dtsDialog, strFieldName);
    connect(suibtSave, &QPushButton::clicked, this, &TfrmTypeEdit::suibtSaveClick);
    connect(suibtQuit, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmTypeEdit::~TfrmTypeEdit() = default;

// The opener must have set strTableName, strSql, sqlParams and KeyNo by now, as they are read
// here.
void TfrmTypeEdit::FormShow()
{
    TfrmRootDialog::FormShow();
    CheckSqlIdentifier(strTableName);
    dtsDialog->close();
    dtsDialog->setConnection(&DMFM.PADOConnetion1);
    if (!KeyNo.isEmpty())
        dtsDialog->setUpdateTable(strTableName, {KeyNo});
    dtsDialog->open(strSql.isEmpty() ? QStringLiteral("Select* From ") + strTableName : strSql, sqlParams);
    // The mode follows from the rows found, not from a flag of the opener. The result fields are
    // emptied next, so that closing without a save leaves strName empty.
    m_adding = dtsDialog->isEmpty();
    strName.clear();
    strKeyValue.clear();
    strAutoCode.clear();
    suidbCode->setFocus();
}

// Discards whatever is still unsaved, so the next showing starts without leftovers. Results must
// therefore be copied out of the dataset before Close().
void TfrmTypeEdit::FormClose()
{
    TfrmRootDialog::FormClose();
    if (dtsDialog->active()) {
        dtsDialog->cancel();
        dtsDialog->cancelUpdates();
    }
}

void TfrmTypeEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsDialog;
    if (!ds.active() || !qui::FieldDataLink::updateRecord(&ds))
        return;
    auto startEdit = [&ds] {
        if (ds.state() == qdb::DataSet::Browse) {
            if (ds.isEmpty())
                ds.append();
            else
                ds.edit();
        }
    };
    // a code left empty is drawn by the save, inside its transaction
    const bool drawCode = suidbCode->text().trimmed().isEmpty();
    // The box and the field are checked separately: this catches a box that shows text while the
    // field behind it is empty or missing.
    const QString code = ds.findField(strFieldCode) ? ds.value(strFieldCode).toString().trimmed() : QString();
    if (code.isEmpty() && !drawCode) {
        ShowMessageBox({QString(), QStringLiteral("编号不能为空！"), MsgIcon::None}, this);
        suidbCode->setFocus();
        return;
    }
    const QString name = suidnName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessageBox({QString(), QStringLiteral("名称不能为空！"), MsgIcon::None}, this);
        suidnName->setFocus();
        return;
    }
    // Comes after the checks, so a refused code or name does not by itself open the row for
    // editing.
    startEdit();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    QList<fw::DrawnValue> drawn;
    if (drawCode)
        drawn.push_back({strTableName, strFieldCode,
                         [this] { return QVariant(NextNumericCode(strTableName, strFieldCode, 3)); }});
    if (m_adding)
        drawn.push_back({strTableName, KeyNo, [this, &ds] {
                             // An empty key means that no serial is left. The exception leaves the
                             // transaction, so nothing is stored.
                             const QString key = NextSerialNo(strTableName, KeyNo, 4);
                             if (key.isEmpty())
                                 throw qdb::DbError(QStringLiteral("表序号超过6位"));
                             // Parent and AutoCode are set here because AutoCode contains the key,
                             // which is not known earlier. With a parent AutoCode of "010003" and
                             // the key "010007" it becomes "010003010007", so a node's code starts
                             // with that of its parent.
                             ds.setValue(strFieldPID, strPIDValue);
                             ds.setValue(QStringLiteral("AutoCode"), QString(strPAutoValue + key));
                             return QVariant(key);
                         }});
    try {
        qdb::inTransaction(conn, [&] {
            // A typed code that is already taken is raised as SQLSTATE 23505, the code for a
            // unique violation, with a detail such as "(Code)=(005)". The handler below can then
            // treat it like a refusal by the database itself.
            if (m_adding && !drawCode && RecordExists(strTableName, strFieldCode, code))
                throw qdb::DbError(QStringLiteral("已存在该编号！"), QStringLiteral("23505"),
                                   QStringLiteral("(") + strFieldCode + QStringLiteral(")=(") + code +
                                       QStringLiteral(")"));
            fw::ApplyWithDrawnValues(conn, ds, drawn);
        });
    } catch (const qdb::DbError &e) {
        if (ds.state() == qdb::DataSet::Browse && !ds.isEmpty())
            ds.edit();
        // Removes the code drawn by the failed attempt. If it stayed in the box, the next save
        // would take it for a typed code and not draw a fresh one.
        if (drawCode)
            ds.fieldByName(strFieldCode).clear();
        SaveErrorReport how;
        how.codeColumns = {strFieldCode};
        how.duplicateText = QStringLiteral("已存在该编号！");
        // Drops the edits and repeats the opener's query; when the row is no longer found, the
        // editor closes.
        how.reload = [this] {
            dtsDialog->cancel();
            dtsDialog->cancelUpdates();
            dtsDialog->close();
            dtsDialog->open(strSql, sqlParams);
            if (!dtsDialog->isEmpty())
                return true;
            CloseLater();
            return false;
        };
        ReportSaveError(e, how);
        suidbCode->setFocus();
        return;
    }
    DataChanges::tableChanged(strTableName, this);
    // Set only after a successful save, and before Close(), because FormClose cancels the dataset
    // they are read from. A filled strName is what tells the type dialog to update its tree.
    strName = name;
    strKeyValue = ds.value(KeyNo).toString();
    strAutoCode =
        ds.findField(QStringLiteral("AutoCode")) ? ds.value(QStringLiteral("AutoCode")).toString() : QString();
    Close();
}
