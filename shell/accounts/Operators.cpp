/*
 * Maintains the operators in JBUser, their rights in XTOPRight and the password of whoever is
 * logged in. The list hands the current operator's number to the rights editor before running it
 * modally. There a click on a group opens two datasets, modules and right types, and ticks change
 * these datasets; XTOPRight changes when the save step writes them out. A move to another module
 * reloads the right ticks through dtsModule's afterScroll handler, so steps that tick modules take
 * that handler out while they move the cursor and put it back afterwards.
 */
#include "shell/accounts/Operators.h"
#include "ui_TfrmChangePasswoed.h"
#include "ui_TfrmUserEdit.h"
#include "ui_TfrmUserRightEdit.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/accounts/AdminCommon.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>

using namespace ProAndFunc;

namespace {

// Insert counts as well as Edit, so that saving a new operator goes on with the row already
// appended instead of starting a second edit.
bool isEditing(const qdb::DataSet &ds)
{
    return ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert;
}

// The message of a failed operator save.
QString saveFailure(const qdb::DbError &e)
{
    if (e.isUniqueViolation()) {
        // PostgreSQL names the column in brackets, as in "Key (username)=(li) already exists.";
        // lower-casing detail and message makes the test independent of the column's case. Any
        // other unique violation is reported as a taken code.
        const QString where = (e.detail() + e.message()).toLower();
        if (where.contains(QLatin1String("(username)")))
            return QStringLiteral("保存失败，已存在相同名称");
        return QStringLiteral("保存失败，已存在相同编号");
    }
    return QStringLiteral("保存失败！原因：") + e.message();
}

// Shown in the Mark columns and bound as a parameter in nodeClicked's query. It is display only:
// decisions are taken from SelectStr and SelectFlag, so these must change together with the mark.
const QString kMark = QStringLiteral("√");

} // namespace

// ---------------------------------------------------------------- the editor

TfrmUserEdit::TfrmUserEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmUserEdit"), owner), m_ui(std::make_unique<Ui::TfrmUserEdit>())
{
    SetUpBody(*m_ui);
    m_ui->suidbPassword->setPlaceholderText(QString());
    markEditControl(m_ui->suidbPassword);
    markEditControl(m_ui->suidbPswConfir);
}

TfrmUserEdit::~TfrmUserEdit() = default;

void TfrmUserEdit::IniForm()
{
    // the editor's own text: the list's leaves the password out
    strBaseSQL = QStringLiteral("Select a.* From JBUser a Where 1=1");
    TfrmRootSet::IniForm();
    admin::BindLayoutControls(pnlBody, dtsBaseInfo);
    // Cleared after the binding, so that the boxes start empty whatever the row brought: the
    // column holds a hash, and suibtSaveClick reads an empty box on an existing operator as no
    // change.
    m_ui->suidbPassword->clear();
    m_ui->suidbPswConfir->clear();
    // an existing operator keeps his password unless a new one is typed
    const QString hint = intEdit == 2 ? QStringLiteral("不修改密码请留空") : QString();
    m_ui->suidbPassword->setPlaceholderText(hint);
    m_ui->suidbPswConfir->setPlaceholderText(hint);
}

// Runs checks first, then completes the row and leaves the writing to IniSaveBase. A failed check
// or a database error returns with the dialog still open, so the operator can correct what he
// typed and press save again.
void TfrmUserEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (!qui::FieldDataLink::updateRecord(&ds))
        return;
    if (m_ui->suidbCode->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("操作员编号不能为空"));
        m_ui->suidbCode->setFocus();
        return;
    }
    if (m_ui->suidbName->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("操作员称不能为空"));
        m_ui->suidbName->setFocus();
        return;
    }
    const QString password = m_ui->suidbPassword->text();
    // The passwords are compared as typed, without trimming, so "abc" and "abc " differ. Two empty
    // boxes are equal and pass, which an existing operator who keeps his password relies on.
    if (password != m_ui->suidbPswConfir->text()) {
        ShowInfo(QStringLiteral("密码不一致"));
        m_ui->suidbPassword->setFocus();
        return;
    }
    try {
        // After a failed attempt the row can still be open, and then it is used as it is.
        // Otherwise an empty dataset gets a new row and a present row is put into edit, since
        // setValue below needs an open row.
        if (!isEditing(ds)) {
            if (ds.isEmpty())
                ds.append();
            else
                ds.edit();
        }
        // NULL would match neither StopFlag=0 nor StopFlag=1 in a query, so a row without a value
        // is stored as 0.
        if (ds.fieldByName(QStringLiteral("StopFlag")).isNull())
            ds.setValue(QStringLiteral("StopFlag"), 0);
        // With intEdit 1 whatever the box holds is hashed, so a new row gets a hash of its own.
        // Otherwise just a typed password replaces the stored hash.
        if (intEdit == 1 || !password.isEmpty())
            ds.setValue(QStringLiteral("Password"), HashPassword(DMFM.PADOConnetion1, password));
        else if (ds.fieldByName(QStringLiteral("Password")).isNull())
            ds.setValue(QStringLiteral("Password"), QString(QLatin1String("")));
        IniSaveBase();
    } catch (const qdb::DbError &e) {
        if (e.sqlState() == kNamedGone)
            ReportSaveFailure(e); // its department deleted meanwhile, named
        else
            ShowError(saveFailure(e));
        m_ui->suidbCode->setFocus();
        return;
    }
    ShowInfo(QStringLiteral("保存成功"));
    if (suichkContinue->isChecked()) {
        // AddData starts the next operator. The password boxes are emptied by hand so that he does
        // not inherit what was typed for the last one.
        AddData();
        m_ui->suidbPassword->clear();
        m_ui->suidbPswConfir->clear();
        m_ui->suidbCode->setFocus();
    } else {
        Close();
    }
}

// ---------------------------------------------------------------- the list

TfrmUserInfo::TfrmUserInfo(QWidget *parent) : TfrmRootBaseInfo(QStringLiteral("frmUserInfo"), parent)
{
    setWindowTitle(QStringLiteral("操作员资料"));
    strMDataSQL = QStringLiteral("SQLUser");
    strWhere = QStringLiteral("1=1");
    strMTableName = QStringLiteral("JBUser");
    strBTableKey = QStringLiteral("UserNo");
    frmSRootSet = new TfrmUserEdit(this);
    // Without a menu and with DelayedPopup the button acts as a plain push button, whose click
    // opens the rights editor.
    bbtAA->setMenu(nullptr);
    bbtAA->setPopupMode(QToolButton::DelayedPopup);
    bbtAA->setText(QStringLiteral("权限"));
    connect(bbtAA, &QToolButton::clicked, this, &TfrmUserInfo::bbtAAClick);
    // the operator's rights go with the operator
    setDeleteStep([](const QVariant &key) {
        // key is the UserNo of the row being deleted, as strBTableKey names that column; XTOPRight
        // refers to operators by this number and not by UserCode.
        DMFM.PADOConnetion1.execute(QStringLiteral("Delete From XTOPRight Where UserNo=?"), {key});
    });
}

void TfrmUserInfo::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    // Set after the base class's step, so that this form has the last word on whether the button
    // shows.
    bbtAA->setVisible(true);
}

void TfrmUserInfo::bbtAAClick()
{
    if (!dtsBaseData->active() || dtsBaseData->isEmpty())
        return;
    // The editor lives on the stack for the length of the modal run. Its fields must be filled
    // before RunModal, because FormShow shows strOPName and the queries bind strOPN0.
    TfrmUserRightEdit editor(this);
    editor.strOPN0 = dtsBaseData->value(QStringLiteral("UserNo")).toString();
    editor.strOPCode = dtsBaseData->value(QStringLiteral("UserCode")).toString();
    editor.strOPName = dtsBaseData->value(QStringLiteral("UserName")).toString();
    FormServices::RunModal(editor);
}

// ---------------------------------------------------------------- the rights editor

TfrmUserRightEdit::TfrmUserRightEdit(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmUserRightEdit"), owner), m_ui(std::make_unique<Ui::TfrmUserRightEdit>())
{
    m_ui->setupUi(this);
    // Both datasets are children of the dialog and go with it. They stay closed until nodeClicked
    // opens them, which is why the other steps test active() before they read a row.
    dtsGroupRight = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsGroupRight->setObjectName(QStringLiteral("dtsGroupRight"));
    dtsModule = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsModule->setObjectName(QStringLiteral("dtsModule"));
    for (qui::TDBGrid *g : {m_ui->dbgModule, m_ui->dbgGroupRight}) {
        // The grids take no typing; ticks change through the click handlers below, which also
        // enforce the rules about grant mode and base rights.
        g->setReadOnly(true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setRowNumbersVisible(false);
    }
    m_ui->dbgModule->setColumns({{QStringLiteral("ModuleName"), QStringLiteral("模块名称"), 220},
                                 {QStringLiteral("Mark"), QStringLiteral("选   择"), 60, true, true, 0,
                                  Qt::AlignCenter}});
    m_ui->dbgGroupRight->setColumns({{QStringLiteral("RightTypeName"), QStringLiteral("权限名称"), 150},
                                     {QStringLiteral("Mark"), QStringLiteral("选  择"), 60, true, true, 0,
                                      Qt::AlignCenter}});
    m_ui->dbgModule->setDataSet(dtsModule);
    m_ui->dbgGroupRight->setDataSet(dtsGroupRight);
    m_ui->splMain->setSizes({220, 340, 260});
    // The column is looked up by its field name, so the handler still finds the tick column if the
    // columns change places. A click elsewhere in the row changes no tick.
    connect(m_ui->dbgModule, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (m_ui->dbgModule->column(i.column()).fieldName == QLatin1String("Mark"))
            toggleModule(i.row());
    });
    connect(m_ui->dbgGroupRight, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (m_ui->dbgGroupRight->column(i.column()).fieldName == QLatin1String("Mark"))
            toggleRight(i.row());
    });
    connect(m_ui->tvModuleGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n) { nodeClicked(n); });
    connect(m_ui->suibtRight, &QPushButton::clicked, this, &TfrmUserRightEdit::suibtRightClick);
    connect(m_ui->suibtAllSelect, &QPushButton::clicked, this, [this] { selectAllModules(true); });
    connect(m_ui->suibtAllClear, &QPushButton::clicked, this, [this] { selectAllModules(false); });
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmUserRightEdit::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, &TfrmUserRightEdit::suibtCancelClick);
    connect(m_ui->suibtFind, &QPushButton::clicked, this, &TfrmUserRightEdit::findModule);
    connect(m_ui->suiEdtModlueName, &QLineEdit::returnPressed, this, &TfrmUserRightEdit::findModule);
}

TfrmUserRightEdit::~TfrmUserRightEdit() = default;

void TfrmUserRightEdit::FormShow()
{
    TfrmRootDialog::FormShow();
    if (!IsSystemAdmin(UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理员有该权限！"));
        // CloseLater is used because this code still runs inside the showing of the form.
        CloseLater();
        return;
    }
    m_ui->lblUser->setText(QStringLiteral("当前编辑用户：") + strOPName);
    blnChange = false;
    setViewState(1);
    QTreeWidget *tree = m_ui->tvModuleGroup;
    tree->clear();
    // The root carries no TNodeData, the case for which nodeClicked returns early. Making it
    // current emits no itemClicked, so no modules are loaded until the operator clicks a group.
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("系统模块组")});
    loadGroups(root, 0, 0);
    tree->expandAll();
    tree->setCurrentItem(root);
}

// Goes depth first with one query per group, passing the group's own GroupNo as the ParentNo of
// the next level. FormShow starts it with 0, so groups whose ParentNo is 0 come directly under the
// root.
void TfrmUserRightEdit::loadGroups(QTreeWidgetItem *parent, int parentNo, int depth)
{
    // Depths 0 to 16 are queried, so at most 17 levels of groups appear below the root.
    if (depth > 16) // a group that names itself as its ancestor
        return;
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("Select GroupNo, GropName, AutoCode From XTModuleGroup where coalesce(VisableFlag,0)=0 "
                       "And ParentNo=? order by GroupNo"),
        {parentNo});
    for (int i = 0; i < r.rowCount(); ++i) {
        auto *node = new QTreeWidgetItem(parent, {r.value(i, 1).toString()});
        TNodeData d;
        d.ParentID = d.SonID = r.value(i, 0).toLongLong();
        d.Soncaption = r.value(i, 1).toString();
        d.AutoValue = r.value(i, 2).toString();
        d.Key = r.value(i, 0).toString();
        SetNodeData(node, d);
        loadGroups(node, r.value(i, 0).toInt(), depth + 1);
    }
}

// Looks at the operator being edited, while the check in FormShow concerns the one logged in. It
// asks the database anew at each call.
bool TfrmUserRightEdit::editedIsAdmin() const
{
    return DMFM.PADOConnetion1
               .query(QStringLiteral("select 1 from JBUser where UserNo=? and SystemFlag=1"), {strOPN0})
               .rowCount() > 0;
}

// The flag is cleared on a "no" too: the changes count as dropped and are not asked about again at
// the next move.
void TfrmUserRightEdit::askToSave()
{
    if (blnChange && AskYesNo(QStringLiteral("权限设置已改变！要保存设置吗？"), QStringLiteral("提示")))
        suibtSaveClick();
    blnChange = false;
}

void TfrmUserRightEdit::nodeClicked(QTreeWidgetItem *node)
{
    // This has to come before the datasets are closed, because suibtSaveClick reads the ticks of
    // the old group from both of them.
    askToSave();
    selectAllModules(false);
    TNodeData d;
    if (!NodeData(node, &d))
        return;
    // The handler is taken out while the datasets are replaced; otherwise opening the modules
    // could call showModuleRights with a pair that does not belong together.
    dtsModule->afterScroll = nullptr;
    dtsGroupRight->close();
    // The first four characters of the group's code choose the right types, while the modules are
    // asked for with the full code: for "00010002" P_GroupRight gets "0001" and P_IniModuleName
    // gets "00010002".
    dtsGroupRight->open(QStringLiteral("select g.*, case when g.SelectStr='Y' then ? else '' end as Mark "
                                       "from P_GroupRight(?) g"),
                        {kMark, d.AutoValue.left(4)});
    dtsModule->close();
    dtsModule->open(QStringLiteral("select m.*, ''::text as Mark from P_IniModuleName(?, ?) m"),
                    {d.AutoValue, strOPN0});
    dtsModule->afterScroll = [this](qdb::DataSet &) {
        // The right ticks still show what was set for the modules ticked before the move, since
        // showModuleRights has not run yet, so a save here writes the intended set. The module
        // ticks are then cleared, and the next change starts from a fresh choice.
        if (blnChange) {
            askToSave();
            selectAllModules(false);
        }
        showModuleRights();
    };
    showModuleRights();
}

// Translates rows of XTOPRight into ticks. An administrator gets all rights ticked without a look
// at that table. blnChange stays untouched, because loading the held rights is no change by the
// operator.
void TfrmUserRightEdit::showModuleRights()
{
    if (!dtsGroupRight->active() || !dtsModule->active() || dtsModule->isEmpty())
        return;
    const QVariant module = dtsModule->value(QStringLiteral("ModuleId"));
    QList<int> held;
    const bool admin = editedIsAdmin();
    if (!admin) {
        const qdb::Result r = DMFM.PADOConnetion1.query(
            QStringLiteral("Select RightTypeNo From XTOPRight Where UserNo=? And ModuleID=?"), {strOPN0, module});
        for (int i = 0; i < r.rowCount(); ++i)
            held << r.value(i, 0).toInt();
    }
    // The loop leaves the cursor at the end, so the row is put back afterwards; a negative number
    // is taken as the first row.
    const int keep = dtsGroupRight->recNo();
    for (dtsGroupRight->first(); !dtsGroupRight->eof(); dtsGroupRight->next())
        setRight(admin || held.contains(dtsGroupRight->value(QStringLiteral("RightTypeNo")).toInt()));
    dtsGroupRight->setRecNo(std::max(0, keep));
}

// Works on the current row, so the caller must place the cursor first. It changes the dataset
// alone; suibtSaveClick carries SelectStr to the database.
void TfrmUserRightEdit::setRight(bool granted)
{
    qdb::DataSet &g = *dtsGroupRight;
    g.edit();
    g.setValue(QStringLiteral("SelectStr"), granted ? QStringLiteral("Y") : QStringLiteral("N"));
    g.setValue(QStringLiteral("Mark"), granted ? kMark : QString());
    g.post();
}

void TfrmUserRightEdit::setModule(bool selected)
{
    qdb::DataSet &m = *dtsModule;
    m.edit();
    m.setValue(QStringLiteral("SelectFlag"), selected);
    m.setValue(QStringLiteral("Mark"), selected ? kMark : QString());
    m.post();
}

void TfrmUserRightEdit::setViewState(int state)
{
    intViewFlag = state;
    const bool grant = state == 2;
    // The button names the state a click leads to, not the present one: in state 2 it offers the
    // view, in state 1 the granting.
    m_ui->suibtRight->setText(grant ? QStringLiteral("查 看") : QStringLiteral("授 权"));
    m_ui->lblState->setText(grant ? QStringLiteral("当前状态为授权状态") : QStringLiteral("当前状态为查看状态"));
    m_ui->suibtAllSelect->setVisible(grant);
    m_ui->suibtAllClear->setVisible(grant);
    m_ui->suibtSave->setVisible(grant);
}

void TfrmUserRightEdit::suibtRightClick()
{
    if (intViewFlag == 2) {
        setViewState(1);
        return;
    }
    // Single grants would have no visible effect for an administrator, since showModuleRights
    // ticks everything for him whatever XTOPRight holds.
    if (editedIsAdmin()) {
        ShowInfo(QStringLiteral("系统管理员拥有全部权限，不需要授权"));
        return;
    }
    setViewState(2);
}

void TfrmUserRightEdit::toggleModule(int row)
{
    // Rows count from 0, so with 5 modules rows 0 to 4 are accepted. Ticking a module picks where
    // rights will go and leaves blnChange alone; toggleRight is what sets it.
    if (intViewFlag != 2 || !dtsModule->active() || row < 0 || row >= dtsModule->recordCount())
        return;
    // ticking is no move to another module: its rights stay on screen
    const auto handler = std::exchange(dtsModule->afterScroll, nullptr);
    dtsModule->setRecNo(row);
    setModule(!dtsModule->value(QStringLiteral("SelectFlag")).toBool());
    dtsModule->afterScroll = handler;
}

void TfrmUserRightEdit::toggleRight(int row)
{
    qdb::DataSet &g = *dtsGroupRight;
    if (intViewFlag != 2 || !g.active() || row < 0 || row >= g.recordCount())
        return;
    // Rights are saved for ticked modules, so a right can be changed when the current module is
    // one of them.
    if (!dtsModule->active() || dtsModule->isEmpty() || !dtsModule->value(QStringLiteral("SelectFlag")).toBool()) {
        ShowWarning(QStringLiteral("请选择授权模块名"));
        return;
    }
    g.setRecNo(row);
    const bool granted = g.value(QStringLiteral("SelectStr")).toString() == QLatin1String("Y");
    // The row with SysFlag 1 is the base right. Granting another right ticks the base row as well,
    // and taking the base right away clears all rows, so no right is left ticked without it.
    const bool base = g.value(QStringLiteral("SysFlag")).toInt() == 1;
    if (!granted) {
        setRight(true);
        // a right means nothing without the module's base right
        if (!base && g.locate(QStringLiteral("SysFlag"), 1))
            setRight(true);
    } else if (base) {
        for (g.first(); !g.eof(); g.next())
            setRight(false);
    } else {
        setRight(false);
    }
    // locate and the loop above move the cursor, so it goes back to the clicked row.
    g.setRecNo(row);
    blnChange = true;
}

void TfrmUserRightEdit::selectAllModules(bool on)
{
    qdb::DataSet &m = *dtsModule;
    if (!m.active() || m.isEmpty())
        return;
    // Ticking all needs grant mode, but clearing works in view mode too, because nodeClicked and
    // the scroll handler use it to reset the ticks.
    if (on && intViewFlag != 2)
        return;
    // With the handler in place each step of the loop would reload the rights and could ask about
    // unsaved changes.
    const auto handler = std::exchange(m.afterScroll, nullptr);
    const int keep = m.recNo();
    for (m.first(); !m.eof(); m.next())
        setModule(on);
    m.setRecNo(keep);
    m.afterScroll = handler;
}

// Gives each ticked module the same set of rights, replacing what it had: 3 modules and 4 rights
// make 3 deletes and 12 inserts. Modules without a tick keep their rows, and with no right ticked
// the ticked modules end up without rights.
void TfrmUserRightEdit::suibtSaveClick()
{
    qdb::DataSet &m = *dtsModule;
    qdb::DataSet &g = *dtsGroupRight;
    if (!m.active() || m.isEmpty() || !g.active())
        return;
    QVariantList modules, rights;
    // valueAt reads by row number without moving the cursor, so the scroll handler does not run
    // while the ticks are gathered.
    for (int i = 0; i < m.recordCount(); ++i)
        if (m.valueAt(i, m.fieldIndex(QStringLiteral("SelectFlag"))).toBool())
            modules << m.valueAt(i, m.fieldIndex(QStringLiteral("ModuleId")));
    for (int i = 0; i < g.recordCount(); ++i)
        if (g.valueAt(i, g.fieldIndex(QStringLiteral("SelectStr"))).toString() == QLatin1String("Y"))
            rights << g.valueAt(i, g.fieldIndex(QStringLiteral("RightTypeNo")));
    qdb::Connection &conn = DMFM.PADOConnetion1;
    try {
        qdb::inTransaction(conn, [&] {
            for (const QVariant &module : std::as_const(modules)) {
                conn.execute(QStringLiteral("delete from XTOPRight where UserNo=? and ModuleID=?"), {strOPN0, module});
                for (const QVariant &right : std::as_const(rights))
                    conn.execute(QStringLiteral("Insert into XTOPRight(UserNo,RightTypeNo,ModuleID) values(?,?,?)"),
                                 {strOPN0, right, module});
            }
        });
    } catch (const qdb::DbError &) {
        ShowError(QStringLiteral("保存数据失败！ "));
    }
    blnChange = false;
}

bool TfrmUserRightEdit::FormCloseQuery()
{
    if (!blnChange)
        return true;
    if (AskYesNo(QStringLiteral("权限设置已改变！要保存设置吗？"), QStringLiteral("提示"))) {
        suibtSaveClick();
        return false; // saved: the editor stays open
    }
    blnChange = false;
    return true;
}

void TfrmUserRightEdit::suibtCancelClick() { Close(); }

// Searches from the first row each time and stops on the first name that contains the text, with
// case respected. An empty text therefore stops on the first row, and a text without a match
// leaves the last row current.
void TfrmUserRightEdit::findModule()
{
    qdb::DataSet &m = *dtsModule;
    if (!m.active() || m.isEmpty()) {
        ShowInfo(QStringLiteral("请选择模块组！"));
        return;
    }
    m_ui->dbgModule->setFocus();
    const QString text = m_ui->suiEdtModlueName->text();
    for (m.first(); !m.eof(); m.next())
        if (m.value(QStringLiteral("ModuleName")).toString().contains(text, Qt::CaseSensitive))
            return;
    m.last();
}

// ---------------------------------------------------------------- the password change

TfrmChangePasswoed::TfrmChangePasswoed(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmChangePasswoed"), owner), m_ui(std::make_unique<Ui::TfrmChangePasswoed>())
{
    m_ui->setupUi(this);
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmChangePasswoed::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmChangePasswoed::~TfrmChangePasswoed() = default;

void TfrmChangePasswoed::FormShow()
{
    TfrmRootDialog::FormShow();
    m_ui->lblUser->setText(QStringLiteral("当前用户：") + UserName);
    m_ui->edtOldPassword->clear();
    m_ui->edtNewPassword->clear();
    m_ui->edtConfirm->clear();
    m_ui->edtOldPassword->setFocus();
}

void TfrmChangePasswoed::suibtSaveClick()
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // The old password is checked before the two new ones are compared. A database error in the
    // check, the hashing or the update ends in the same handler, with the dialog left open.
    try {
        if (!CheckUserPassword(UserCode, m_ui->edtOldPassword->text())) {
            ShowError(QStringLiteral("旧密码输入有误！"));
            return;
        }
        if (m_ui->edtNewPassword->text() != m_ui->edtConfirm->text()) {
            ShowError(QStringLiteral("确认密码和新密码不一致！"));
            return;
        }
        conn.execute(QStringLiteral("Update JBUser Set Password=? Where UserCode=?"),
                     {HashPassword(conn, m_ui->edtNewPassword->text()), UserCode});
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return;
    }
    ShowInfo(QStringLiteral("修改成功！"));
    Close();
}

QUENDO_REGISTER_FORM(TfrmUserInfo);
QUENDO_REGISTER_FORM(TfrmChangePasswoed);
