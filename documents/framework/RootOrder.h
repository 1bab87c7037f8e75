#pragma once
// TfrmRootOrder: the base of every business document. A module window that
// shows one bill at a time: its header row (dtsMain) and its lines by SerialNo
// (dtsDetail, at least 30 shown), opened from the document's XTSqlData texts
// with the bill number bound. It carries the edit and browse states, the
// navigation between stored bills, the grid's footer and sorting, printing
// through the templates and the five actions that write the database:
//
//   save     the lines without the used column are dropped, the header totals
//            taken from the lines, the document's rules checked, a new bill
//            numbered (outside the transaction unless numbers are typed), then
//            in one transaction the header and lines written back in place: a
//            column the form does not show keeps its stored value. A save of an
//            edited bill whose change counter, existence or unaudited state no
//            longer matches what the form read is refused and the form stays
//            in editing with everything typed.
//   delete   after the question, one transaction; an audited bill is refused.
//   audit, un-audit, red reversal
//            one transaction each: the bill and every related bill locked
//            first (posting::Postings::LockBill), the state checked under the
//            lock, the stored header and lines read there and posted (never
//            the screen's copy), the audit marks written; a red reversal stores
//            a negated copy made on the server from the stored rows and shows it.
//
// Every action writes its user-log line, refusals are shown in a box without
// caption, failures by ShowSaveError. A document is a doc::DocDef plus the
// hooks below for what is truly its own.
#include "documents/framework/DocDef.h"
#include "shell/forms/RootMDI.h"
#include "shell/framework/NamedRecords.h"

#include <QDateTime>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class TfrmRootOrder;
namespace qui {
class DBEdit;
}
namespace Ui {
class TfrmRootOrder;
}

namespace doc {

// A refusal of an action: its text is shown (a box without caption) and
// logged as the action's failure; the transaction rolls back.
class Refusal : public qdb::DbError {
public:
    explicit Refusal(const QString &message) : qdb::DbError(message) {}
};

// What an audit, un-audit or red reversal acts on, inside its transaction.
class ActionContext {
public:
    ActionContext(TfrmRootOrder &form, Action action, posting::Postings &post, const QString &orderNo);
    ~ActionContext();

    TfrmRootOrder &form;
    const Action action;
    posting::Postings &post;
    qdb::Connection &conn;
    const QString orderNo;   // the bill acted on
    QString redNo;           // the red copy's number (red reversal)
    QDateTime when;          // the audit time, the server's clock to the second
    posting::BillState state; // read under the lock

    // The stored bill read under the lock; in a red reversal, once the red copy
    // is stored, the red copy (what the postings post).
    qdb::DataSet &header() { return m_header ? *m_header : *m_original; }
    qdb::DataSet &lines() { return m_lines ? *m_lines : *m_originalLines; }
    // The stored bill acted on (also in a red reversal).
    qdb::DataSet &original() { return *m_original; }
    qdb::DataSet &originalLines() { return *m_originalLines; }
    const SideDef &side() const;

    // A declared source as an action read it under the lock: its numbers,
    // their header rows (an audit) and, when the definition checks the
    // quantities of the action, what its lines have open for an audit or
    // held for a take-back (OrderNo, SerialNo, Open).
    struct SourceRows {
        const Source *def = nullptr;
        QStringList nos;
        qdb::Result heads, lines;
    };
    const std::vector<SourceRows> &sources() const { return m_sources; }

    [[noreturn]] static void refuse(const QString &message) { throw Refusal(message); }
    // A bill number drawn for good inside the action (a red copy, a generated
    // bill): a numbering row that is missing is refused, told once the action
    // has rolled back (never a box while it holds its locks).
    static QString drawNumber(const QString &billName);
    // Something the operator is told once the action has committed (a box
    // without caption): never while the action holds its locks.
    void tell(const QString &text) { m_notices << text; }

private:
    friend class ::TfrmRootOrder;
    std::unique_ptr<qdb::DataSet> m_header, m_lines, m_original, m_originalLines;
    // the run of the phases (TfrmRootOrder::runAction)
    std::vector<posting::BillRef> m_locked; // the other bills locked with this one
    std::vector<SourceRows> m_sources;
    QString m_linesAtLock;   // the row versions of the stored lines under the lock
    bool m_keepLines = false; // the window keeps its lines afterwards
    bool m_logFailed = false; // the action's log line could not be written
    bool m_marked = false;    // a posting of the action wrote (or cleared) the bill's audit marks
    std::vector<qdb::Result> m_refreshed; // the window's reads sent after the COMMIT, in its round trip
    bool m_refreshOnRefusal = false;
    QStringList m_notices;
};

} // namespace doc

class TfrmRootOrder : public TfrmRootMDI {
    Q_OBJECT
public:
    TfrmRootOrder(const doc::DocDef &def, QWidget *parent = nullptr);
    ~TfrmRootOrder() override;

    const doc::DocDef &def() const { return m_def; }

    // ---- document keys and state
    QString strJBBillName;      // the JBBill row that numbers the bills
    QString strMsql, strDSql;   // the header and line SELECT texts
    QString strMTableID;        // key column of the header (from XTSqlField)
    QString strDTableID;        // key column of the lines
    QString strMTableIDValue;   // the bill shown or to be shown
    QStringList slstFieldNames; // footer columns: "合计" first, then sums; empty: no footer
    int intEdit = 0;            // 1 a new bill was started, 2 a stored bill was opened for editing

    // ---- components
    QFrame *suitbHead, *pnlMain, *pnlDetail, *pnlBottom, *pnlSum, *pnlBarcodeInput;
    QWidget *pnlHead; // the document's own header controls
    QLabel *Label11, *imgRed, *imgCheck, *imgHasRed, *lbRecordCount;
    qui::DBEdit *dbOrderNo, *dbOrderDate, *suidbOperator, *suidbCheckMan, *dbCheckDate;
    QToolButton *suitbAdd, *suitbEdit, *suitbDeleteLine, *suitbDeleteOrder, *suitbCancel, *suitbSave, *suitbCheck,
        *suitbUnCheck, *suitbCopyOrder, *suitbRed, *suitbQuery, *suitbPrint, *suitbExcel, *btAA, *btBB, *suitbQuit;
    QLineEdit *suiEdtBarcodeQty, *suiEdtBarcode;
    qui::TDBGrid *dbgDetail;
    qdb::DataSet *dtsMain, *dtsDetail;
    QMenu *suiOrderMenu;
    QAction *N16; // "冲红" of the pop-up menu

    // ---- virtual operations, in slot order
    void IniForm() override;
    bool CanPrint() override;
    void PrintMenuClick(QAction *sender) override;
    // Runs print with the blank lines left out of dtsDetail, the grid quiet;
    // the blank lines are shown again afterwards (the print menu's path).
    void WithPrintedLines(const std::function<void()> &print);
    virtual void OpenOrderData();
    virtual void NewOrder();
    virtual void EditOrder();
    // The document's checks before a save; the first problem is shown and
    // returned. The base checks the lines (goods typed but not found,
    // quantity 0) and the definition's rules.
    virtual void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText);
    virtual void SaveOrder(int Flag, QString &ErrText);
    virtual void SetBrowseState();
    // Deletes the stored bill (inside the caller's transaction).
    virtual void DeleteOrderData(const QString &OrderNo, int Flag);
    virtual void RefreshOrder();
    virtual void SetGridFooter();
    virtual void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText);
    virtual void RedOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText);
    virtual void UnAuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText);
    // 1 new bill, 2 editing, 3 browsing; afterwards every right-bearing action
    // whose Tag is 0 is disabled.
    virtual void SetsuiToolar(int intType);

    // ---- actions
    virtual void bAddExecute();
    virtual void bEditExecute();
    void bDeleteLineExecute();
    void bCancelExecute();
    void bSaveExecute();
    void bDeleteOrderExecute();
    void bCheckExecute();
    void bUnCheckExecute();
    void bRedExecute();
    // Opens the document's finder and shows the chosen bill.
    virtual void bQueryExecute();
    void bExcelExecute();
    void bFirOrderExecute();
    void bPreOrderExecute();
    void bNextOrderExecute();
    void bLastOrderExecute();

    // ---- shared operations
    // Deletes one stored bill, lines first, inside the caller's transaction.
    // An audited bill is refused ("该单已审核，不允许操作！").
    void DeleteOrderRows(const QString &MasterTable, const QString &DetailTable, const QString &KeyField,
                         const QString &KeyValue);
    // The un-audit path of a source deleting a bill it generated: allowed
    // while audited, only for a bill whose BillOrderNo names SourceNo and
    // which the source's LinkField names.
    void DeleteGeneratedBill(const QString &MasterTable, const QString &DetailTable, const QString &OrderNo,
                             const QString &SourceTable, const QString &SourceNo, const QString &LinkField);
    void SetDetailOrderNo(qdb::DataSet &Lines, const QString &OrderNo);
    void SetCheckFlag(const QString &Table, const QString &OrderNo, const QString &CheckMan,
                      const QDateTime &CheckDate);
    void ClearCheckFlag(const QString &Table, const QString &OrderNo);
    void SetHasRed(const QString &Table, const QString &OrderNo);
    // Tells the operator why a transaction failed (a refusal after
    // refusedPrefix: "单据保存失败！失败原因：" for a save).
    void ShowSaveError(const qdb::DbError &E);
    void ShowSaveError(const qdb::DbError &E, const QString &refusedPrefix);

    // The user-log texts of the actions (M the module's caption, N the number).
    static QString LogText(const QString &verb, const QString &M, const QString &N, const QString &E, bool ok);

    // Opens the shown bill again on another number (navigation, finder, red copy).
    void ShowOrder(const QString &orderNo);

    // Forgets the texts each document's windows opened with (ReadsAhead's
    // guess), as the program does when it starts.
    static void ForgetBillTexts();

protected:
    // ---- hooks of the documents
    // Header and line handlers after every opening (documents that replace
    // them call the base first).
    virtual void dtsMainAfterOpen();
    virtual void dtsDetailAfterOpen() {}
    virtual void dtsDetailAfterPost() {}
    // Reads that go with the bill's header and lines, in their round trip
    // (lineKey: the lines' key column; no: the bill, never empty), and their
    // answers, in the same order, once the bill is read.
    virtual std::vector<qdb::Connection::Statement> BillReadsBeside(const QString &lineKey, const QString &no) const
    {
        Q_UNUSED(lineKey);
        Q_UNUSED(no);
        return {};
    }
    virtual void BillReadBeside(const std::vector<qdb::Result> &results) { Q_UNUSED(results); }
    // Checks a save sends with its writes, in its round trip, of what the
    // window acted on besides the bill (executeLater statements that fail
    // when it changed at another workstation since it was read); and a
    // save refused by one of them: true when the failure was one of its own
    // (the operator told, ErrText what the save failed with). The base
    // refuses a bill naming a record deleted meanwhile (shell/framework/NamedRecords.h).
    virtual void SaveChecks() {}
    virtual bool SaveRefused(const qdb::DbError &e, QString &ErrText);
    // The lines a save writes (none for a bill without lines).
    const qdb::DataSet *savedLines() const;
    // The header and the lines a save writes, with their tables, as the
    // save's lock of what they name reads them (shell/framework/NamedRecords.h).
    std::vector<fw::Written> writtenNaming() const;
    // The report's line source opens (sortText: the template's variable
    // "StortStr") and closes.
    virtual void frDBDataSet1Open(const QString &sortText) { Q_UNUSED(sortText); }
    virtual void frDBDataSet1Close() {}
    // ---- audit, un-audit and red reversal
    // runAction runs an action as these phases, each once and in this order,
    // in one transaction (the first two in one round trip with the action's
    // log line). A document fills in a phase through its hook; the order is
    // this one for every document:
    //   1. lock     the bill, the other bills the action writes (RelatedBills)
    //               and the declared sources (DocDef::sources), in the lock
    //               order of docs/posting.md
    //   2. read     the stored bill and its used lines under the locks, the
    //               server's clock, and for an audit the sources; a stored bill
    //               that names other bills than were locked is locked again
    //   3. check    the bill's state (and CheckBillState), the sources, then
    //               CheckAction
    //   4. post     a red reversal's red copy; the definition's posting rows
    //   5. related  PostAction: the document's postings of the bills it
    //               generates, settles or takes back
    //   6. marks    the audit marks; a red reversal's log line
    // A refusal or an error in any phase rolls the whole action back and is
    // told afterwards, never while the locks are held.
    //
    // The other bills an action writes, locked with the bill itself: the
    // bills generated from it, the bills it settles (the declared sources
    // are added by the base).
    virtual std::vector<posting::BillRef> RelatedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines);
    // The document's refusals that the bill's own state gives (phase 3, after
    // the base's, before the sources): a bill that only what generated it
    // takes back is told so, whatever its sources hold.
    virtual void CheckBillState(doc::ActionContext &ctx);
    // The document's own refusals (phase 3), after the state and the sources.
    virtual void CheckAction(doc::ActionContext &ctx);
    // The document's own postings (phase 5), after the definition's rows.
    virtual void PostAction(doc::ActionContext &ctx);

    void FormShow() override;
    bool FormCloseQuery() override;
    // A bill being entered or edited and not saved.
    bool HasUnsavedWork() const override;
    void DiscardUnsavedWork() override;
    // The bill to be shown, read with the module's metadata by the texts this
    // document had when its window last opened (the texts read now decide).
    std::vector<qdb::Connection::Statement> ReadsAhead() const override;
    QStringList TablesWritten() const override { return {strMTableName, strDTableName}; }
    // Writes the pending values of the header controls and the line grid.
    // False (ErrText: why) when a header value was refused: it has been told
    // and waits for correction, and the save must stop.
    bool postPendingEdits(QString &ErrText);
    bool postPendingEdits()
    {
        QString refused;
        return postPendingEdits(refused);
    }
    // The document's own header controls from its layout: each data-aware
    // control with the dynamic property "dataField" is bound to that header
    // column.
    template <class UiT> UiT *setUpHeader()
    {
        auto *ui = new UiT;
        auto *w = new QWidget(pnlHead);
        ui->setupUi(w);
        addHeaderWidget(w);
        m_headerUi.reset(new HeaderUi<UiT>(ui));
        return ui;
    }
    void addHeaderWidget(QWidget *w);

    // Shows a refusal or what an action tells (a box with an empty caption).
    static void ShowRefusal(const QString &text);
    // The audit the operator started is declined (AuditOrder, before anything
    // is done: a question of the document answered with 取消): no box, no
    // user-log line, no stamp.
    void DeclineAction() { m_outcome = doc::ActionOutcome::Declined; }
    // Runs one of the three posting actions (the phases above).
    QString runAction(doc::Action action);
    // Tells the operator why an action failed (the transaction has been
    // rolled back); the base tells it as a failed save.
    virtual void ShowActionError(doc::ActionContext &ctx, const qdb::DbError &e);

private:
    struct HeaderUiBase {
        virtual ~HeaderUiBase() = default;
    };
    template <class UiT> struct HeaderUi : HeaderUiBase {
        explicit HeaderUi(UiT *u) : ui(u) {}
        std::unique_ptr<UiT> ui;
    };
    // set-up, in the order the constructor runs it
    void takeControls();
    void readDefinition();
    void setUpDataSets();
    void setUpLineGrid();
    void bindBaseEditors();
    void drawStamps();
    void bindToolButtons();
    void buildOrderMenu();
    void connectActions();
    void hideLines();
    // The bill of that number (none: an empty one) with its lines, read in one
    // round trip; navigation names the key with the alias a.
    void openBill(const QString &no, bool navigation);
    void setStamps();
    // The window's lines are the stored ones (header and used lines as read
    // under an action's lock) and nobody saved the bill since it read them.
    bool showsStoredLines(qdb::DataSet &header, qdb::DataSet &stored) const;
    // ---- the phases of runAction
    // In a transaction of their own, committed with the window's reads of
    // the bill acted on (one round trip: the postings that wait, the reads,
    // the COMMIT); inside a caller's transaction, only the phases.
    void runTransaction(doc::ActionContext &ctx, int attempt);
    void runPhases(doc::ActionContext &ctx, int attempt);
    // The window's reads of the bill after the action, when it keeps its lines.
    std::vector<qdb::Connection::Statement> refreshReads(doc::ActionContext &ctx, bool prepare) const;
    // 1 and 2 in one round trip: the locks (and the action's log line),
    // the reads under them; a stored bill naming other bills is locked again.
    void lockAndRead(doc::ActionContext &ctx, int attempt);
    std::vector<qdb::Connection::Statement> lockPhase(doc::ActionContext &ctx);
    void readPhase(doc::ActionContext &ctx, std::vector<qdb::Connection::Statement> before);
    // 3
    void checkPhase(doc::ActionContext &ctx);
    void checkState(doc::ActionContext &ctx);
    void checkSources(doc::ActionContext &ctx);
    void checkSourceState(const doc::ActionContext::SourceRows &source, const QString &no);
    void checkSourceQuantities(doc::Action action, const doc::ActionContext::SourceRows &source, qdb::DataSet &lines);
    // 4
    void postPhase(doc::ActionContext &ctx);
    QString storeRedCopy(doc::ActionContext &ctx);
    void postRows(doc::ActionContext &ctx);
    // one posting step of the definition
    void postStep(doc::ActionContext &ctx, const doc::Step &step);
    // 6
    void markPhase(doc::ActionContext &ctx);
    // After the commit: the bill shown again.
    void showActed(doc::ActionContext &ctx);
    // The bills locked with the bill: RelatedBills and the declared sources.
    std::vector<posting::BillRef> lockedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines);
    // The declared sources the bill names, with their numbers.
    std::vector<doc::ActionContext::SourceRows> sourcesOf(qdb::DataSet &header, qdb::DataSet &lines);
    // Reads a bill's header and used lines (plus reads sent before them in the
    // same round trip); the header's result.
    qdb::Result readBill(const QString &orderNo, std::unique_ptr<qdb::DataSet> &head,
                         std::unique_ptr<qdb::DataSet> &lines, std::vector<qdb::Connection::Statement> before = {},
                         std::vector<qdb::Connection::Statement> after = {}, std::vector<qdb::Result> *afterResults = nullptr);
    void navigate(const QString &sql, const QVariantList &params, bool forward, bool backward);
    void logAction(const QString &verb, const QString &N, const QString &E, bool ok);
    QString logText(const QString &verb, const QString &N, const QString &E, bool ok);
    // Writes the bill in the open transaction with its COMMIT, in one round
    // trip; saved gets the new change counter when the COMMIT's answer comes.
    void saveBill(const QString &orderNo, int &saved);
    // The actions and stamps by the shown bill's state.
    void applyBillState();
    // The header's fields read-only (browsing) or writable (entering).
    void setHeaderFieldsReadOnly(bool readOnly);

    doc::DocDef m_def;
    std::unique_ptr<Ui::TfrmRootOrder> m_ui;
    std::unique_ptr<HeaderUiBase> m_headerUi;
    int m_saveCount = 0; // the stored bill's change counter when it was read
    // the save's log line, written in its transaction (bSaveExecute sets the
    // verb; empty: the save writes none), and whether it was written
    QString m_saveLogVerb;
    enum class SaveLog { None, Written, Failed } m_saveLog = SaveLog::None;
    bool m_actionLogged = false; // the last action wrote its own log line
    doc::ActionOutcome m_outcome = doc::ActionOutcome::Done; // of the audit running
    bool m_keepLines = false;    // the next header opening leaves the lines as they are
    // lines read together with the header, for the header's after-open
    std::optional<qdb::Result> m_prefetched;
    QString m_prefetchedFor;
    qdb::Connection::Statement m_prefetchedSql;
};
