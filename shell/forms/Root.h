#pragma once
// TfrmRoot: the form every window of the system derives from. It carries the
// module keys (rights, metadata, print templates, find fields and log entries
// are looked up by them), owns the standard actions and the print menu,
// applies the operator's rights and input method when shown, logs opening and
// closing, and gives every form the same keyboard.
#include "platform/db/DataSet.h"
#include "platform/ui/TAction.h"
#include "platform/ui/WindowMessages.h"

#include <QPointer>
#include <QHash>
#include <QVariantMap>
#include <functional>
#include <QWidget>
#include <memory>
#include <vector>

class QEventLoop;
class QMenu;

namespace qui {
class KeyboardRules;
class TDBGrid;
} // namespace qui
namespace qreport {
class DataLink;
struct Value;
} // namespace qreport

class TfrmRoot : public QWidget, public qui::MessageReceiver {
    Q_OBJECT
public:
    // name: the form's Name ("frm" + the class word), its module number.
    explicit TfrmRoot(const QString &name, QWidget *parent = nullptr);
    ~TfrmRoot() override;

    // ---- module keys
    QString strModuleNo;    // the form's Name
    QString strModuleCName; // caption for log texts; the caption at show time when left empty
    QString strMDataSQL;    // XTSqlData / XTSqlField key of the master text; defaults to the Name
    QString strDDataSQL;    // key of the detail text (documents)
    QString strMTableName;
    QString strDTableName;
    bool OpNoViewRight = false;

    // ---- the standard actions (misAction)
    QList<qui::TAction *> misAction;
    qui::TAction *bAdd, *bEdit, *bDeleteLine, *bDeleteOrder, *bSave, *bCancel, *bPrint, *bExport, *bExcel,
        *bRed, *bCheck, *bUnCheck, *bQuit, *bQuery, *bCopy, *bFirOrder, *bPreOrder, *bNextOrder, *bLastOrder,
        *bOtherA, *bOtherB, *bOtherC, *bOtherD;
    qui::TAction *action(const QString &name) const;
    // the print drop-down (templates of the module, then "报表设计器")
    QMenu *suiPrintMenu;
    QMenu *suiDetailMenu;
    // the form's rows of find conditions
    qdb::DataSet *dtsQuery;
    // The report data link: the dataset whose rows a template's data band
    // prints, bound by each printing form (a list to its rows, a document to
    // its lines), with the open and close events the engine raises. Every
    // named dataset of the form is readable by templates as well
    // ("[dtsMain.ClientName]").
    qreport::DataLink *frDBDataSet1;
    // The form's own template functions (the user functions a document
    // answers), offered to its templates before the program's ("ChangeToCh").
    QHash<QString, std::function<qreport::Value(const QList<qreport::Value> &)>> reportFunctions;

    // ---- virtual operations, in slot order
    virtual void SetGridColor();
    virtual void initDbGrid(qui::TDBGrid *grid, const QString &DataNo);
    virtual void IniPrintMenu();
    virtual void SetReportVariables(QVariantMap &variables);
    virtual bool CanPrint();
    virtual void PrintMenuClick(QAction *sender);
    virtual void IniRight();
    virtual void IniForm();

    // ---- further operations
    bool WriteLog(const QString &UserName, const QString &Text);
    // The administrator's "保存列界面": the grid's column order and widths
    // become the key's column rows.
    void SaveGridColumns(qui::TDBGrid *grid, const QString &DataNo);
    void SetInputMethod(const QString &Name);
    // Empties every input control below root (the whole form by default).
    void ClearInputControls(QWidget *root = nullptr);
    // Gives a grid's row-number column its title "序号".
    void DrawRowNoTitle(qui::TDBGrid *grid);
    // The advanced find over the module's find fields (XTFCondition of
    // strModuleNo), its condition rows kept in dtsQuery: true unless it failed;
    // Where is the condition without a leading connective (empty after a
    // cancel), Explain its text for the operator.
    bool ShowFilterDialog(QString &Where, QString &Explain);
    // Condition rows to a condition and its explanation (FilterString.h).
    static void MakeFilterString(qdb::DataSet &Rows, QString &Where, QString &Explain);
    // Ends the program's own process at once with exit code 100.
    [[noreturn]] static void TerminateSelf();

    // ---- showing and closing
    // Runs the show steps (input method, rights, set-up, opening log) and
    // shows the form. Errors of the opening log reach the caller.
    virtual void Show();
    // Shows the form modally and returns its modal result (0 when closed).
    int ShowModal();
    void setModalResult(int r);
    int modalResult() const { return m_modalResult; }
    // Closes the form (its module window when it is one); false when refused.
    bool Close();
    // Work the operator would lose if the form closed now: by default a
    // change to one of its datasets since the form showed its data (a value
    // edited to another, a row added, changed or deleted and not saved; a
    // value set and set back is none), or a value typed into one of its
    // data-aware controls or into a grid's cell and not yet written.
    virtual bool HasUnsavedWork() const;
    // Closes the form giving up its unsaved work, without the form's own
    // question (the caller has asked); false when it still refused to close.
    bool CloseDiscarding();
    // Closes the form once the current event has been handled.
    void CloseLater();

    // The owner that messages are sent to (a list for its editor).
    QObject *Owner() const { return m_owner; }
    void setOwner(QObject *owner) { m_owner = owner; }

    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

    // A hook for the template printing layer: called for a print menu item
    // (reportNo 0 for "报表设计器") once CanPrint has allowed it.
    using TemplatePrinter = std::function<void(TfrmRoot &form, int reportNo)>;
    static void setTemplatePrinter(TemplatePrinter p);

    // The forms that are never checked, logged or both.
    static bool isUnloggedForm(const QString &name);

protected:
    // The handlers a descendant replaces; it calls the base where it wants the
    // base behaviour.
    virtual void FormShow();
    virtual void FormClose();
    // False keeps the form open.
    virtual bool FormCloseQuery() { return true; }
    // Gives up the unsaved work (CloseDiscarding): by default the values
    // typed into controls and cells and the pending edits of the form's
    // datasets.
    virtual void DiscardUnsavedWork();
    // The question before closing over unsaved work (FormCloseQuery): true
    // at once without any; else asks text under caption, "否" the default,
    // a cell being typed left as it is while the question is on the screen;
    // Yes gives the work up. True when the form may close.
    bool AskToGiveUpWork(const QString &text, const QString &caption);
    // What the form's datasets hold now counts as unchanged: closing asks
    // only about what changes after. Done when the show steps end; a form
    // that starts over on its own (a further record begun after a save) does
    // it again.
    void TakeShownData();
    // Keys the form sees before its controls; true when consumed.
    virtual bool FormKeyDown(QKeyEvent *e);
    // Reads the show steps are expected to make (fw::read, fw::readAll), sent
    // in the round trip that reads the module's metadata; a read that turns
    // out different when it is made goes to the server as before.
    virtual std::vector<qdb::Connection::Statement> ReadsAhead() const { return {}; }
    // The tables the form's saves write (its datasets' update tables): the
    // session's descriptions of those it does not know yet come in the same
    // round trip, so that the first save looks nothing up.
    virtual QStringList TablesWritten() const { return {}; }

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

    qui::KeyboardRules *keyboard() const { return m_keys; }
    // The show steps, once per showing; errors reach the caller.
    void runFormShow();

private:
    void createActions();

    QPointer<QObject> m_owner;
    qui::KeyboardRules *m_keys = nullptr;
    QEventLoop *m_loop = nullptr;
    // the datasets that held changes when their data was shown, with what
    // they held then (the others are compared with what they read)
    std::vector<std::pair<QPointer<qdb::DataSet>, std::vector<QVariant>>> m_shown;
    std::unique_ptr<qreport::DataLink> m_reportLink;
    int m_modalResult = 0;
    bool m_formShown = false;
    bool m_showing = false;
    bool m_discarding = false;
};

// True when a form with exactly this Name exists (case-sensitive).
bool IsFormOpen(const QString &Name);
// The form of that Name (null when there is none).
TfrmRoot *FindForm(const QString &Name);

// The print menu of a module: one item per XTReport template (Name "Pm" +
// ReportNo, caption ReportName), a separator, then "Designer" "报表设计器".
void FillReportMenu(const QString &ModuleNo, QMenu *menu);
