#pragma once
// What the list, picker and type-tree bases ask of the rest of the program:
// the modal showing of the editors, pickers and type dialogs they open, the
// advanced find dialog, the spreadsheet writers and the column settings dialog.
// The program installs the dialogs when they exist; a base whose service is
// missing leaves the command without effect. Tests replace the modal showing
// to act as the operator in the dialog.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class QMenu;
class QWidget;
class TfrmRoot;

namespace qdb {
class DataSet;
}
namespace qui {
class TDBGrid;
}

namespace FormServices {

// A module's SQL text with its first "%s" outside literals and comments
// replaced by condition.
QString FormatSQL(const QString &sql, const QString &condition);

// Shows a form modally and returns its modal result. With a runner installed
// the form is shown without a modal loop (its show steps run as usual), the
// runner acts in it and the form is closed afterwards if still open.
int RunModal(TfrmRoot &form);
using ModalRunner = std::function<int(TfrmRoot &form)>;
ModalRunner SetModalRunner(ModalRunner runner);

// The advanced find of a form: true when the operator confirmed; condition is
// the SQL condition (values quoted by the one quoting helper), explain its text
// for the operator.
using FilterDialog = std::function<bool(TfrmRoot &form, QString &condition, QString &explain)>;
void SetFilterDialog(FilterDialog dialog);
bool ShowFilterDialog(TfrmRoot &form, QString &condition, QString &explain);

// The spreadsheet writers: a grid as the operator sees it (false when nothing
// was written: no rows, or the writer failed; a written file is confirmed
// with "已导出到" + its name), a dataset's rows with a header (errors reach
// the caller). Without a writer installed nothing is written.
using GridExporter = std::function<bool(qui::TDBGrid &grid, const QString &fileName)>;
using DataSetExporter = std::function<void(qdb::DataSet &ds, const QString &fileName)>;
void SetExporters(GridExporter grid, DataSetExporter dataSet);
bool ExportGridToXls(qui::TDBGrid &grid, const QString &fileName);
bool ExportDataSetToXls(qdb::DataSet &ds, const QString &fileName);

// The column settings dialog of a key (administrators only; the caller checks):
// true when the operator saved.
using ColumnSettings = std::function<bool(QWidget *owner, const QString &dataNo)>;
void SetColumnSettings(ColumnSettings dialog);
bool ShowColumnSettings(QWidget *owner, const QString &dataNo);

// "修改模块列" of a grid: administrators only ("对不起，只有系统管理才有该权限！"),
// then the column settings dialog and, after a save,
// "模块列已保存，重新打开此窗体可改变列设置！". Nothing without a key.
void EditModuleColumns(QWidget *owner, const QString &dataNo);

// A read-only list grid on ds (whole rows, row numbers titled "序号", sort
// marks on several columns) with its pop-up menu of column commands: the item
// saveName / saveCaption stores the layout of the key dataNo() names (the
// administrator's "保存列界面"), the item editName ("修改模块列") runs
// EditModuleColumns. Returns the pop-up menu.
QMenu *SetUpListGrid(TfrmRoot &form, qui::TDBGrid *grid, qdb::DataSet *ds, std::function<QString()> dataNo,
                     const QString &saveName, const QString &saveCaption, const QString &editName);

// A file name for saving (the save dialog); empty when cancelled. Replaceable
// like the modal showing.
using SaveFileAsker = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
SaveFileAsker SetSaveFileAsker(SaveFileAsker asker);
QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter);
// The file a grid or report is exported to as a spreadsheet: the save dialog
// offers Excel 97-2003 books (the .xls files the export writes) and ".xls" is
// added to a name without it; empty when cancelled.
QString AskXlsFileName(QWidget *parent, const QString &title);
// The same with a name proposed in the dialog.
QString AskSaveFileNameAs(QWidget *parent, const QString &title, const QString &filter, const QString &proposed);
// The save dialog starts in the folder of the last file chosen in it, kept
// per workstation in its ConfigServer.ini ([SaveFile] LastFolder).
QString LastSaveFolder();
void RememberSaveFolder(const QString &file);

// A file name for opening (the open dialog); empty when cancelled. Replaceable
// like the modal showing.
using OpenFileAsker = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
OpenFileAsker SetOpenFileAsker(OpenFileAsker asker);
QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter);

// A text typed into an input box with a caption and a prompt (text holds the
// starting text, then what was typed); false when cancelled. Replaceable like
// the modal showing.
using TextAsker = std::function<bool(QWidget *parent, const QString &caption, const QString &prompt, QString &text)>;
TextAsker SetTextAsker(TextAsker asker);
bool AskText(QWidget *parent, const QString &caption, const QString &prompt, QString &text);

// The condition that finds rows by a typed search text, one rule for every
// search field (the pickers' opening filter and keyword search, the lists'
// quick search, the lookups): the text is trimmed, and an empty text is no
// condition (an empty result, params untouched). Otherwise the search
// provider writes the condition on the columns (any of them matching), its
// values appended to params. The base data installs its fragment search (a
// column containing the text, ASCII letters in any case); without a provider a
// column matches when it contains the text, ASCII letters in any case.
QString SearchCondition(const QStringList &columns, const QString &text, QVariantList &params);
// The provider gets the trimmed, non-empty text.
using SearchProvider = std::function<QString(const QStringList &columns, const QString &text, QVariantList &params)>;
SearchProvider SetSearchProvider(SearchProvider provider);
// What the search provider reads once a session before it writes a condition
// (the server's statistics of its indexes), for a picker to read with its
// opening rather than at the operator's first search: reads gives the
// statements while they are still to be read (none after), take has the
// provider take their rows (through fw::read: from the picker's read-ahead).
struct SearchReadAhead {
    std::function<std::vector<qdb::Connection::Statement>()> reads;
    std::function<void()> take;
};
void SetSearchReadAhead(SearchReadAhead ahead);
std::vector<qdb::Connection::Statement> SearchReadsAhead();
void TakeSearchReadsAhead();

} // namespace FormServices
