/*
 * Most calls here go through replaceable functions held in one process-wide record: a setter moves
 * a function into its slot, and the matching call tests the slot before using it. With the slot
 * empty, the find, the writers and the column settings report false, while modal showing, file and
 * text questions and the search fall back to Qt or to code here. The setters that hand back the
 * previous function let a caller put it back later. The grid menu leads through the administrator
 * check to the column settings, and the save dialogs share one remembered folder.
 */
#include "shell/forms/FormServices.h"
#include "platform/db/Dialect.h"

#include "platform/ini/IniFile.h"
#include "shell/core/Messages.h"
#include "shell/core/ServerConfig.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/Root.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/Rights.h"

#include "platform/db/Value.h"
#include "platform/ui/DBGrid.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>

namespace FormServices {

namespace {

struct Services {
    ModalRunner runner;
    FilterDialog filter;
    GridExporter gridExporter;
    DataSetExporter dataSetExporter;
    ColumnSettings columns;
    SaveFileAsker saveAsker;
    SearchProvider search;
    SearchReadAhead searchAhead;
    OpenFileAsker openAsker;
    TextAsker textAsker;
};

Services &services()
{
    // Built at the first call, so a setter may run during the static initialisation of another
    // file.
    static Services s;
    return s;
}

} // namespace

// The condition goes into the SQL text as it stands, so its values must already be quoted. Without
// a placeholder the text comes back unchanged and the condition is not used.
QString FormatSQL(const QString &sql, const QString &condition)
{
    // the first "%s" outside literals and comments ("like '%s%'" is a pattern)
    QString out = sql;
    // The positions refer to sql, and out is still an identical copy when the first is used; 2 is
    // the length of "%s".
    const QList<qsizetype> at = qdb::placeholderPositions(sql);
    if (!at.isEmpty())
        out.replace(at.front(), 2, condition);
    return out;
}

int RunModal(TfrmRoot &form)
{
    if (!services().runner)
        return form.ShowModal();
    // The copy stays callable even if the slot is replaced while the runner is working.
    ModalRunner runner = services().runner; // the runner may open further dialogs
    // Becomes null if the form is deleted while the runner acts, so the check afterwards never
    // touches a destroyed form.
    QPointer<TfrmRoot> guard(&form);
    form.Show();
    // The result is taken before the form is closed, so closing cannot change what is returned.
    const int result = runner(form);
    if (guard && guard->isVisible())
        guard->Close();
    return result;
}

ModalRunner SetModalRunner(ModalRunner runner)
{
    // A moved-from function has no defined content, so the slot is assigned anew at once. Passing
    // an empty function brings ShowModal back.
    ModalRunner old = std::move(services().runner);
    services().runner = std::move(runner);
    return old;
}

void SetFilterDialog(FilterDialog dialog) { services().filter = std::move(dialog); }

bool ShowFilterDialog(TfrmRoot &form, QString &condition, QString &explain)
{
    // Cleared first, so a caller without an installed dialog gets false and empty texts, not its
    // earlier condition.
    condition.clear();
    explain.clear();
    return services().filter && services().filter(form, condition, explain);
}

void SetExporters(GridExporter grid, DataSetExporter dataSet)
{
    services().gridExporter = std::move(grid);
    services().dataSetExporter = std::move(dataSet);
}

bool ExportGridToXls(qui::TDBGrid &grid, const QString &fileName)
{
    // The emptiness test must come first, since calling an empty std::function throws.
    if (!services().gridExporter || !services().gridExporter(grid, fileName))
        return false;
    ShowInfo(QStringLiteral("已导出到") + QDir::toNativeSeparators(fileName));
    return true;
}

bool ExportDataSetToXls(qdb::DataSet &ds, const QString &fileName)
{
    if (!services().dataSetExporter)
        return false;
    // The writer returns no result: true means only that it came back without throwing, and its
    // exception passes on to the caller.
    services().dataSetExporter(ds, fileName);
    return true;
}

void SetColumnSettings(ColumnSettings dialog) { services().columns = std::move(dialog); }

bool ShowColumnSettings(QWidget *owner, const QString &dataNo)
{
    return services().columns && services().columns(owner, dataNo);
}

void EditModuleColumns(QWidget *owner, const QString &dataNo)
{
    // Tested before the rights, so a grid without a key stays silent for everyone instead of
    // showing the refusal.
    if (dataNo.isEmpty())
        return;
    if (!IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理才有该权限！"));
        return;
    }
    if (ShowColumnSettings(owner, dataNo))
        ShowInfo(QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！"));
}

// dataNo is a function, not a text, because the key is asked for at each command and may differ
// from the one at set-up. The lambdas keep their own copies of it, while form and grid are held by
// reference and pointer and must outlive the commands.
QMenu *SetUpListGrid(TfrmRoot &form, qui::TDBGrid *grid, qdb::DataSet *ds, std::function<QString()> dataNo,
                     const QString &saveName, const QString &saveCaption, const QString &editName)
{
    grid->setDataSet(ds);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setRowNumbersVisible(true);
    grid->setAutoSortMarking(true);
    grid->setMultiSortMarking(true);
    form.DrawRowNoTitle(grid);
    auto *menu = new QMenu(&form);
    QAction *save = menu->addAction(saveCaption);
    save->setObjectName(saveName);
    QAction *edit = menu->addAction(QStringLiteral("修改模块列"));
    edit->setObjectName(editName);
    // The form as context object ends the connection when the form is destroyed, which keeps the
    // captured reference valid.
    QObject::connect(save, &QAction::triggered, &form, [&form, grid, dataNo] { form.SaveGridColumns(grid, dataNo()); });
    QObject::connect(edit, &QAction::triggered, &form, [&form, dataNo] { EditModuleColumns(&form, dataNo()); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport and not through the grid itself.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [menu, grid](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    return menu;
}

SaveFileAsker SetSaveFileAsker(SaveFileAsker asker)
{
    SaveFileAsker old = std::move(services().saveAsker);
    services().saveAsker = std::move(asker);
    return old;
}

namespace {
const QString kSaveSection = QStringLiteral("SaveFile");
const QString kLastFolder = QStringLiteral("LastFolder");
} // namespace

QString LastSaveFolder() { return IniFile(configIniPath()).readString(kSaveSection, kLastFolder); }

void RememberSaveFolder(const QString &file)
{
    // A cancelled dialog gives an empty name and leaves the stored folder alone; "D:/out/a.xls"
    // stores "D:/out".
    if (!file.isEmpty())
        IniFile(configIniPath()).writeString(kSaveSection, kLastFolder, QFileInfo(file).absolutePath());
}

QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter)
{
    // An installed asker bypasses the remembered folder: it is neither read nor written.
    if (services().saveAsker)
        return services().saveAsker(parent, title, filter);
    const QString file = QFileDialog::getSaveFileName(parent, title, LastSaveFolder(), filter);
    RememberSaveFolder(file);
    return file;
}

QString AskXlsFileName(QWidget *parent, const QString &title)
{
    QString file = AskSaveFileName(parent, title, QStringLiteral("Excel 97-2003 工作簿(*.xls)"));
    // The empty name of a cancelled dialog must stay empty, as callers take it for the cancel. "a"
    // becomes "a.xls", "a.XLS" is kept, and "a.xlsx" becomes "a.xlsx.xls".
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        file += QStringLiteral(".xls");
    return file;
}

QString SearchCondition(const QStringList &columns, const QString &text, QVariantList &params)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || columns.isEmpty())
        return QString();
    if (services().search)
        return services().search(columns, t, params);
    QStringList parts;
    for (const QString &c : columns) {
        // Column names are joined into the SQL text and cannot be bound, so each is checked first;
        // the typed text travels only as a bound value.
        CheckSqlIdentifier(c);
        // One value is appended per "?", in the same order. Columns a and b with " x " give "(a
        // ilike ? Or b ilike ?)" and twice "%x%". Values already in params must belong to
        // placeholders standing before this condition.
        params << QString(QStringLiteral("%") + qdb::escapeLike(t) + QStringLiteral("%"));
        parts << c + QStringLiteral(" ilike ?");
    }
    // The parentheses keep the Or parts together when the caller joins the condition to others
    // with And.
    return QStringLiteral("(") + parts.join(QStringLiteral(" Or ")) + QStringLiteral(")");
}

SearchProvider SetSearchProvider(SearchProvider provider)
{
    SearchProvider old = std::move(services().search);
    services().search = std::move(provider);
    return old;
}

void SetSearchReadAhead(SearchReadAhead ahead) { services().searchAhead = std::move(ahead); }

std::vector<qdb::Connection::Statement> SearchReadsAhead()
{
    return services().searchAhead.reads ? services().searchAhead.reads() : std::vector<qdb::Connection::Statement>{};
}

void TakeSearchReadsAhead()
{
    if (services().searchAhead.take)
        services().searchAhead.take();
}

QString AskSaveFileNameAs(QWidget *parent, const QString &title, const QString &filter, const QString &proposed)
{
    // An installed asker is not told the proposed name.
    if (services().saveAsker)
        return services().saveAsker(parent, title, filter);
    // a bare name is proposed in the last folder used
    const QString start = proposed.contains(QLatin1Char('/')) || LastSaveFolder().isEmpty()
                              ? proposed
                              : QDir(LastSaveFolder()).filePath(proposed);
    // With "D:/out" remembered, "a.xls" starts as "D:/out/a.xls", while a proposal containing "/"
    // is used as given.
    const QString file = QFileDialog::getSaveFileName(parent, title, start, filter);
    RememberSaveFolder(file);
    return file;
}

OpenFileAsker SetOpenFileAsker(OpenFileAsker asker)
{
    OpenFileAsker old = std::move(services().openAsker);
    services().openAsker = std::move(asker);
    return old;
}

QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter)
{
    if (services().openAsker)
        return services().openAsker(parent, title, filter);
    // Passes no starting folder; the one remembered for saving is not used here.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

TextAsker SetTextAsker(TextAsker asker)
{
    TextAsker old = std::move(services().textAsker);
    services().textAsker = std::move(asker);
    return old;
}

bool AskText(QWidget *parent, const QString &caption, const QString &prompt, QString &text)
{
    if (services().textAsker)
        return services().textAsker(parent, caption, prompt, text);
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
    // A cancel leaves the caller's text untouched, whereas confirming an empty box returns true
    // with an empty text.
    if (ok)
        text = typed;
    return ok;
}

} // namespace FormServices
