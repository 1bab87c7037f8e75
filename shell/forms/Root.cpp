#include "shell/forms/Root.h"

#include "platform/db/Filter.h"
#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Formats.h"
#include "platform/ui/KeyboardRules.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/NamedRecords.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/framework/UserLog.h"

#include <algorithm>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace {

// The user log lives in the account set: while none is open (the start-up,
// where the shared connection points at the registry, or nowhere yet) a
// window has nowhere to log its opening and closing, and says nothing of it.
bool accountSetOpen()
{
    const QString db = fw::sharedConn().database();
    return !db.isEmpty() && db.compare(DMFM.MSDB.database(), Qt::CaseInsensitive) != 0;
}

QList<TfrmRoot *> &liveForms()
{
    static QList<TfrmRoot *> forms;
    return forms;
}

TfrmRoot::TemplatePrinter &templatePrinter()
{
    static TfrmRoot::TemplatePrinter p;
    return p;
}

// The colour of the grids' fixed area.
const QColor kFixedColor(0x39, 0x73, 0xC4);

} // namespace

TfrmRoot::TfrmRoot(const QString &name, QWidget *parent) : QWidget(parent), m_owner(parent)
{
    // FormCreate
    qui::setProcessFormats();
    static const bool reporter = [] {
        // values a grid or a bound control refuses reach the operator as errors
        qui::DataSetModel::setErrorReporter([](const QString &text) { ShowError(text); });
        return true;
    }();
    Q_UNUSED(reporter);
    setObjectName(name);
    strModuleNo = name;
    strMDataSQL = strModuleNo;
    setWindowIcon(QApplication::windowIcon());
    createActions();
    suiPrintMenu = new QMenu(this);
    suiPrintMenu->setObjectName(QStringLiteral("suiPrintMenu"));
    suiDetailMenu = new QMenu(this);
    suiDetailMenu->setObjectName(QStringLiteral("suiDetailMenu"));
    dtsQuery = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsQuery->setObjectName(QStringLiteral("dtsQuery"));
    m_reportLink = std::make_unique<qreport::DataLink>();
    frDBDataSet1 = m_reportLink.get();
    m_keys = new qui::KeyboardRules(this, [this] { Close(); });
    m_keys->extraKey = [this](QKeyEvent *e) { return FormKeyDown(e); };
    liveForms().append(this);
}

TfrmRoot::~TfrmRoot()
{
    liveForms().removeAll(this);
    if (m_loop)
        m_loop->quit();
}

void TfrmRoot::createActions()
{
    struct Def {
        qui::TAction **slot;
        const char *name;
        const char *caption; // null: the action's own name
    };
    const Def defs[] = {
        {&bAdd, "bAdd", nullptr},         {&bEdit, "bEdit", nullptr},
        {&bDeleteLine, "bDeleteLine", nullptr}, {&bDeleteOrder, "bDeleteOrder", nullptr},
        {&bSave, "bSave", nullptr},       {&bCancel, "bCancel", nullptr},
        {&bPrint, "bPrint", nullptr},     {&bExport, "bExport", nullptr},
        {&bExcel, "bExcel", nullptr},     {&bRed, "bRed", nullptr},
        {&bCheck, "bCheck", nullptr},     {&bQuit, "bQuit", nullptr},
        {&bQuery, "bQuery", nullptr},     {&bCopy, "bCopy", nullptr},
        {&bOtherA, "bOtherA", ""},        {&bOtherB, "bOtherB", nullptr},
        {&bOtherC, "bOtherC", nullptr},   {&bOtherD, "bOtherD", nullptr},
        {&bFirOrder, "bFirOrder", "第一单"}, {&bLastOrder, "bLastOrder", "最后单"},
        {&bPreOrder, "bPreOrder", "上一单"}, {&bNextOrder, "bNextOrder", "下一单"},
        {&bUnCheck, "bUnCheck", "反审核"},
    };
    for (const Def &d : defs) {
        auto *a = new qui::TAction(this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setText(d.caption ? QString::fromUtf8(d.caption) : QString::fromLatin1(d.name));
        *d.slot = a;
        misAction << a;
        addAction(a);
    }
}

qui::TAction *TfrmRoot::action(const QString &name) const
{
    for (qui::TAction *a : misAction)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

bool TfrmRoot::isUnloggedForm(const QString &name)
{
    static const QStringList forms = {QStringLiteral("frmCreateAccount"), QStringLiteral("frmSplash"),
                                      QStringLiteral("frmUseAccount"), QStringLiteral("frmMain"),
                                      QStringLiteral("frmGuidForm")};
    return forms.contains(name);
}

// ---------------------------------------------------------------- virtuals

void TfrmRoot::SetGridColor()
{
    for (qui::TDBGrid *g : findChildren<qui::TDBGrid *>()) {
        for (QWidget *h : {static_cast<QWidget *>(g->horizontalHeader()), static_cast<QWidget *>(g->verticalHeader())}) {
            QPalette p = h->palette();
            p.setColor(QPalette::Button, kFixedColor);
            h->setPalette(p);
        }
    }
}

void TfrmRoot::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    auto *rows = findChild<qdb::DataSet *>(QStringLiteral("dtsSqlField"), Qt::FindDirectChildrenOnly);
    if (!rows) {
        rows = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        rows->setObjectName(QStringLiteral("dtsSqlField"));
    }
    if (!OpenModuleFields(DataNo, *rows) || rows->isEmpty())
        return; // the grid keeps its columns; the reason has been shown
    std::vector<qui::GridColumn> cols;
    cols.reserve(size_t(rows->recordCount()));
    const int fName = rows->fieldIndex(QStringLiteral("SqFieldName")),
              fCaption = rows->fieldIndex(QStringLiteral("CClientName")),
              fWidth = rows->fieldIndex(QStringLiteral("ClientWidth")),
              fVisible = rows->fieldIndex(QStringLiteral("ClientVisibleFlag")),
              fRead = rows->fieldIndex(QStringLiteral("ReadFlag")),
              fSerial = rows->fieldIndex(QStringLiteral("SerialNo"));
    for (int r = 0; r < rows->recordCount(); ++r) {
        qui::GridColumn c;
        c.fieldName = rows->valueAt(r, fName).toString();
        c.caption = rows->valueAt(r, fCaption).toString();
        const int w = rows->valueAt(r, fWidth).toInt();
        c.width = w < 1 ? 90 : w;
        c.visible = rows->valueAt(r, fVisible).toInt() != 0;
        c.readOnly = rows->valueAt(r, fRead).toInt() != 0;
        c.tag = rows->valueAt(r, fSerial).toInt();
        cols.push_back(std::move(c));
    }
    grid->setColumns(cols);
    grid->setAutoSortMarking(true);
}

void TfrmRoot::IniPrintMenu()
{
    FillReportMenu(strModuleNo, suiPrintMenu);
    for (QAction *a : suiPrintMenu->actions())
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [this, a] { PrintMenuClick(a); });
}

void TfrmRoot::SetReportVariables(QVariantMap &variables)
{
    variables.insert(QStringLiteral("操作员"), QString(QStringLiteral("'") + ProAndFunc::UserName + QStringLiteral("'")));
}

bool TfrmRoot::CanPrint() { return false; }

void TfrmRoot::PrintMenuClick(QAction *sender)
{
    if (!sender || !CanPrint())
        return;
    const bool designer = sender->objectName() == QLatin1String("Designer");
    const int reportNo = designer ? 0 : sender->objectName().mid(2).toInt();
    if (templatePrinter())
        templatePrinter()(*this, reportNo);
    if (designer)
        IniPrintMenu(); // templates added or renamed in the manager show at once
}

void TfrmRoot::setTemplatePrinter(TemplatePrinter p) { templatePrinter() = std::move(p); }

void TfrmRoot::IniRight()
{
    OpNoViewRight = false;
    const ModuleRights rights = GetModuleRights(strModuleNo);
    if (!rights.applies)
        return; // nobody logged in, or a form that is never checked
    for (const QString &name : RightActionNames)
        if (qui::TAction *a = action(name)) {
            const bool on = rights.granted.contains(name);
            a->setEnabled(on);
            a->Tag = on ? 1 : 0;
        }
    if (rights.noViewRight) {
        OpNoViewRight = true;
        ShowInfo(QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!"));
    }
}

void TfrmRoot::IniForm() {}

// ---------------------------------------------------------------- further operations

bool TfrmRoot::WriteLog(const QString &UserName, const QString &Text) { return ::WriteLog(UserName, Text); }

void TfrmRoot::SaveGridColumns(qui::TDBGrid *grid, const QString &DataNo)
{
    const QList<int> order = grid->displayOrder();
    QList<GridColumnLayout> layout;
    for (int logical : order) {
        const qui::GridColumn &c = grid->column(logical);
        const int shown = grid->isColumnHidden(logical) ? 0 : grid->columnWidth(logical);
        layout.push_back({c.tag, shown > 0 ? shown : c.width});
    }
    if (!::SaveGridColumns(DataNo, layout))
        return;
    for (int i = 0; i < order.size(); ++i)
        grid->column(order[i]).tag = layout[i].tag;
}

void TfrmRoot::SetInputMethod(const QString &Name)
{
    // the state of the input method is left to the operator: every input
    // control accepts it, none switches it on or off
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
            qobject_cast<QAbstractItemView *>(w)) {
            w->setAttribute(Qt::WA_InputMethodEnabled, true);
            w->setProperty("imeName", Name);
        }
}

void TfrmRoot::ClearInputControls(QWidget *root)
{
    if (!root)
        root = this;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (auto *d = qobject_cast<qui::DateEdit *>(w)) {
            d->clearValue();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // the choices stay; nothing is chosen or typed
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        } else if (auto *l = qobject_cast<QListWidget *>(w)) {
            l->clear();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!qobject_cast<QComboBox *>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                e->clear();
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->clear();
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->clear();
        }
    }
}

void TfrmRoot::DrawRowNoTitle(qui::TDBGrid *grid) { grid->setRowNoTitle(QStringLiteral("序号")); }

bool TfrmRoot::ShowFilterDialog(QString &Where, QString &Explain)
{
    return FormServices::ShowFilterDialog(*this, Where, Explain);
}

void TfrmRoot::MakeFilterString(qdb::DataSet &Rows, QString &Where, QString &Explain)
{
    ::MakeFilterString(Rows, Where, Explain);
}

void TfrmRoot::TerminateSelf() { ::_exit(100); }

// ---------------------------------------------------------------- show and close

void TfrmRoot::FormShow()
{
    if (!isUnloggedForm(strModuleNo) && accountSetOpen()) {
        // a log line that cannot be written is told, and the window opens
        // (without a session there is nowhere to write it: windows shown while
        // no account set is open say nothing); it goes with the window's
        // first read, in its round trip
        try {
            LogModuleOpen(windowTitle(), strModuleNo, ProAndFunc::UserName);
        } catch (const qdb::DbError &) {
            if (fw::sharedConn().isOpen())
                ShowLogWriteFailure();
        }
    }
    SetInputMethod(ProAndFunc::ImeName);
    IniRight();
    if (OpNoViewRight)
        CloseLater(); // takes effect after the show; the steps below still run
    IniForm();
    if (strModuleCName.isEmpty())
        strModuleCName = windowTitle();
}

void TfrmRoot::FormClose()
{
    if (isUnloggedForm(strModuleNo) || OpNoViewRight || !accountSetOpen())
        return;
    if (strModuleCName.isEmpty())
        strModuleCName = windowTitle();
    LogModuleClose(strModuleCName, ProAndFunc::UserName);
}

bool TfrmRoot::FormKeyDown(QKeyEvent *) { return false; }

void TfrmRoot::runFormShow()
{
    if (m_formShown)
        return;
    m_formShown = true;
    m_showing = true;
    try {
        // the rights, texts and columns the steps read come in one round trip,
        // with the descriptions of the tables the form writes
        qdb::Connection &conn = fw::sharedConn();
        // and the columns of those tables that name records (the save locks them)
        std::vector<qdb::Connection::Statement> reads = ReadsAhead();
        const QStringList written = TablesWritten();
        const std::optional<qdb::Connection::Statement> tables =
            conn.isOpen() ? conn.tableInfoStatement(written) : std::nullopt;
        if (tables)
            reads.push_back(*tables);
        const std::optional<qdb::Connection::Statement> naming =
            conn.isOpen() && accountSetOpen() ? fw::NamedColumnsStatement(conn, written) : std::nullopt;
        if (naming)
            reads.push_back(*naming);
        const ModuleReadAhead ahead(strModuleNo, {strMDataSQL, strDDataSQL}, std::move(reads));
        FormShow();
        const auto held = [](const qdb::Connection::Statement &st) {
            return fw::ReadAhead::heldLike(st.sql, [&](const QVariantList &values) { return values == st.params; });
        };
        if (tables)
            if (const qdb::Result *described = held(*tables))
                conn.keepTableInfo(*described);
        if (naming)
            if (const qdb::Result *columns = held(*naming))
                fw::KeepNamedColumns(conn, *naming, *columns);
        // (a log line the steps did not take along is not held back)
        try {
            fw::sharedConn().sendWaiting();
        } catch (const qdb::DbError &) {
            // the connection broke: the next statement says so
        }
    } catch (...) {
        m_showing = false;
        m_formShown = false;
        throw;
    }
    m_showing = false;
    TakeShownData();
}

void TfrmRoot::Show()
{
    runFormShow();
    QWidget::show();
    if (isWindow()) {
        raise();
        activateWindow();
    }
}

void TfrmRoot::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // shown without Show(): the show steps run here, and an error is told
    if (!m_formShown && !m_showing) {
        try {
            runFormShow();
        } catch (const qdb::DbError &err) {
            ShowError(err.message());
        } catch (const std::exception &err) {
            ShowError(QString::fromLocal8Bit(err.what()));
        }
    }
}

int TfrmRoot::ShowModal()
{
    m_modalResult = 0;
    runFormShow();
    if (!isWindow())
        setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    QWidget::show();
    raise();
    activateWindow();
    QPointer<TfrmRoot> self(this);
    QEventLoop loop;
    m_loop = &loop;
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return 0;
    m_loop = nullptr;
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TfrmRoot::setModalResult(int r)
{
    m_modalResult = r;
    if (r != 0)
        Close();
}

bool TfrmRoot::Close()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return QWidget::close();
}

namespace {

bool editing(const qdb::DataSet &ds) { return ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert; }

// Two values of a field are the same: equal, or both empty (null or no text).
bool sameValue(const QVariant &a, const QVariant &b)
{
    const auto empty = [](const QVariant &v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    return qdb::compareValues(a, b, false) == 0;
}

// A row being inserted that holds no value yet (no change).
bool blankNewRow(const qdb::DataSet &ds, int row)
{
    return row == ds.recNo() && ds.state() == qdb::DataSet::Insert && !ds.modified();
}

// What a dataset holds, to be compared later: its rows, the one being edited
// as its edit buffer holds it (a blank new row left out).
std::vector<QVariant> contents(const qdb::DataSet &ds)
{
    std::vector<QVariant> out;
    for (int r = 0; r < ds.recordCount(); ++r)
        if (!blankNewRow(ds, r))
            for (int c = 0; c < ds.fieldCount(); ++c)
                out.push_back(ds.valueAt(r, c));
    return out;
}

bool sameContents(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

// Rows added, changed or deleted and not saved, a row being inserted left
// out until it is given a value.
bool rowsChanged(const qdb::DataSet &ds)
{
    if (ds.state() != qdb::DataSet::Insert)
        return ds.hasPendingUpdates();
    for (int r = 0; r < ds.recordCount(); ++r)
        if (r != ds.recNo() && ds.statusAt(r) != qdb::DataSet::Unchanged)
            return true;
    // (the row being inserted is the last one kept; rows deleted are not
    // shown: any row not shown may be one)
    return ds.physicalRow(ds.recNo()) + 1 > ds.recordCount();
}

// A dataset differs from what it read: a row added, changed or deleted and
// not saved, a new row given a value, a row edited to other values.
bool changedSinceRead(const qdb::DataSet &ds)
{
    if (!ds.active())
        return false;
    if (rowsChanged(ds))
        return true;
    if (ds.state() == qdb::DataSet::Insert)
        return ds.modified();
    if (ds.state() == qdb::DataSet::Edit)
        for (int c = 0; c < ds.fieldCount(); ++c)
            if (!sameValue(ds.field(c).value(), ds.field(c).oldValue()))
                return true;
    return false;
}

} // namespace

void TfrmRoot::TakeShownData()
{
    m_shown.clear();
    for (qdb::DataSet *ds : findChildren<qdb::DataSet *>())
        if (changedSinceRead(*ds))
            m_shown.emplace_back(ds, contents(*ds));
}

bool TfrmRoot::HasUnsavedWork() const
{
    for (const qdb::DataSet *ds : findChildren<qdb::DataSet *>()) {
        if (!changedSinceRead(*ds))
            continue;
        const auto shown = std::find_if(m_shown.begin(), m_shown.end(), [ds](const auto &s) { return s.first.data() == ds; });
        if (shown == m_shown.end() || !sameContents(shown->second, contents(*ds)))
            return true;
    }
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *grid = qobject_cast<qui::TDBGrid *>(w); grid && grid->editorChanged())
            return true;
        // typed into a control and not yet written to its row
        if (auto *control = dynamic_cast<qui::DBControl *>(w)) {
            const qui::FieldDataLink &link = control->link();
            if (link.isModified() && link.dataSet() && editing(*link.dataSet()))
                return true;
        }
    }
    return false;
}

void TfrmRoot::DiscardUnsavedWork()
{
    for (qui::TDBGrid *grid : findChildren<qui::TDBGrid *>())
        grid->discardEditor();
    // (a row left shows what it holds again: its controls hold nothing typed)
    for (qdb::DataSet *ds : findChildren<qdb::DataSet *>()) {
        if (!ds->active())
            continue;
        if (editing(*ds))
            ds->cancel();
        if (ds->hasPendingUpdates())
            ds->cancelUpdates();
    }
}

bool TfrmRoot::AskToGiveUpWork(const QString &text, const QString &caption)
{
    if (!HasUnsavedWork())
        return true;
    const QList<qui::TDBGrid *> grids = findChildren<qui::TDBGrid *>();
    for (qui::TDBGrid *grid : grids)
        grid->holdEditor(true);
    const bool giveUp = AskYesNo(text, caption, MsgIcon::Question, MsgResult::No);
    for (qui::TDBGrid *grid : grids) {
        if (giveUp)
            grid->discardEditor();
        else
            grid->holdEditor(false);
    }
    if (giveUp)
        DiscardUnsavedWork();
    return giveUp;
}

bool TfrmRoot::CloseDiscarding()
{
    DiscardUnsavedWork();
    m_discarding = true;
    const bool closed = Close();
    m_discarding = false;
    return closed;
}

void TfrmRoot::CloseLater()
{
    QTimer::singleShot(0, this, [this] { Close(); });
}

void TfrmRoot::closeEvent(QCloseEvent *e)
{
    if (!m_discarding && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    m_formShown = false;
    e->accept();
    if (m_loop)
        m_loop->quit();
}

qui::LRESULT TfrmRoot::WndMessage(int, qui::WPARAM, qui::LPARAM) { return 0; }

// ---------------------------------------------------------------- shared procedures

bool IsFormOpen(const QString &Name) { return FindForm(Name) != nullptr; }

TfrmRoot *FindForm(const QString &Name)
{
    for (TfrmRoot *f : liveForms())
        if (f->objectName() == Name) // exact, letter case included
            return f;
    return nullptr;
}

void FillReportMenu(const QString &ModuleNo, QMenu *menu)
{
    menu->clear();
    const qdb::Result r = GetModuleReports(ModuleNo);
    for (int i = 0; i < r.rowCount(); ++i) {
        QAction *a = menu->addAction(r.value(i, 1).toString());
        a->setObjectName(QStringLiteral("Pm") + r.value(i, 0).toString());
    }
    menu->addSeparator(); // (a separator with a text shows the text in some styles)
    menu->addAction(QStringLiteral("报表设计器"))->setObjectName(QStringLiteral("Designer"));
}
