#pragma once
// The year-end carry-forward TfrmNDjiezhuan ("帐套结转") and account data
// processing ("数据处理" on the account-set dialog).
//
// Both make a new set from a copy of an old one and leave the old one as it
// was: the old set is backed up to "New.dat", the creation dialog takes the
// new set's names (AutoRunFlag 2), a note of the new database is written
// ("New.job"), "New.dat" is restored into it, the copy is prepared in one
// transaction and only then registered, in one transaction on the registry;
// the files go last. A run that stops anywhere leaves an unregistered
// database, the restore's work databases or the files: the next run, and the
// next start of the program, remove them (ClearInterruptedRun). A set once
// registered is complete and stays. While a run makes the set of a database
// name it holds that name's claim (NewSetClaim): another workstation neither
// makes a set of that name meanwhile nor drops what the run made as the
// leftover of its own stopped run.
//
// The carry-forward prepares the copy as a new year: the closing stock of
// every store becomes an audited opening-stock bill (numbered by the new
// set's counters, started again), the closing balances become opening
// balances, the business documents go; the operators and their rights stay.
//
// Data processing keeps in the copy only the business documents of a chosen
// period (CreateNewAccount): what stood before the period becomes its opening
// figures as the carry-forward writes them (opening-stock bills, at the value
// the stock had then, and P_OpeningBalances), what the documents after it
// moved is taken off (the orders' progress included), the stock is what the
// kept movements make of the openings, and no kept document names one that
// is gone. The discount asked for is recorded
// and applied to nothing. The retail days of a POS set are closed through the
// front desk's hook and every other set is hidden in the list.
#include "shell/accounts/AdminCommon.h"
#include "shell/admin/NewSetClaim.h"
#include "shell/forms/RootSui.h"
#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <memory>

namespace Ui {
class TfrmNDjiezhuan;
class TfrmSelectDateNDisc;
} // namespace Ui

namespace admin {

// The names of a set to be made for a carry-forward or data processing (empty
// when none was given).
struct NewSet {
    QString accountName, dbName;
};
using NewSetMaker = std::function<NewSet(QWidget *owner)>;
// TfrmCreateAccount on its creation page, taking the names (AutoRunFlag 2
// while it is shown).
NewSet CreateSetInDialog(QWidget *owner);

// ---- a new set made from "New.dat" (both jobs): under the name's claim
// (NewSetClaim, shell/admin/NewSetClaim.h)
// Removes what an interrupted run of either job left: the database the note
// names unless the registry lists it (a registered set is complete) or it is
// not the one the run's restore made and marked (RestoreNewDatabase: a run
// never replaces a database, nor drops one it did not make), the restore's
// work databases for it, "New.dat", "New.dat.part" and the note.
// Nothing while a run of this workstation is under way. False when a database
// could not be dropped (the files and the note then stay for the next try).
bool ClearInterruptedRun();
// Registers a complete new set in one transaction: its row, with the options
// of the set it was made from (costing, numbering, prices, stock rules) and,
// for data processing, the marks (Statues 1 for it, every other set not so
// marked hidden). A database that is not there is not registered (an error).
void RegisterNewSet(const NewSet &made, const QString &sourceDB, bool processed);

// ---- the opening stock (both jobs)
// The opening stock P_OpeningStockLines gives, kept in the transaction's table
// OpeningLines for WriteOpeningBills: with an invalid date the stock rows at
// their cost (the carry-forward), with a date what the stores held before it
// as the movements add it up, quantity and value (data processing).
void TakeOpeningStock(qdb::Connection &conn, const QDate &before);
// OpeningLines written as one audited opening-stock bill per store, dated
// date, numbered by GetBillNo, each line at its quantity, cost price and
// value; the table goes. Runs in the caller's transaction or one of its own.
// Returns the bills written.
int WriteOpeningBills(qdb::Connection &conn, const QString &operatorName, const QDate &date);

// ---- the carry-forward's steps
// The restored copy made a new year, in one transaction: the counters start
// again, the opening-stock bills are generated from the closing stock,
// business tables are emptied (operators and their rights stay), balances
// become opening balances and the opening stock is posted.
void PrepareCarriedSet(qdb::Connection &newSet, const QString &operatorName, const QDate &date,
                       const JobProgress &progress);
// What the carry-forward leaves in the old set, as the question put before
// it: the unaudited bills, the open orders (trade and production) and the
// front-desk receipts not yet closed, by kind ("…是否继续结转？"); empty when
// nothing is left. With offerDayClose, receipts not yet closed make it ask
// whether to run the retail day close first (Yes / No / Cancel), and
// *openReceipts says whether it does.
QString BillsLeftBehindQuestion(qdb::Connection &conn, bool offerDayClose = false, bool *openReceipts = nullptr);
// The whole carry-forward of the open set (messages shown); true when the new
// set is ready (the program then ends).
bool CarryForward(QWidget *owner, const NewSetMaker &makeNewSet, const JobProgress &progress);

// ---- account data processing
// The front desk's retail day close on a connection: unattended with
// AutoRunFlag 1 (data processing, on the new set, MinusStorage on), with its
// messages otherwise (the carry-forward's question, on the open set). Without
// it a POS set is processed without closing its days and the carry-forward
// offers no close.
inline std::function<void(qdb::Connection &)> RetailDayClose;
// The copy reduced to the period [begin, end], in one transaction: the stock
// at the period's start taken, CreateNewAccount, that stock written as
// opening-stock bills dated the day before the period, then the stock rows
// and costs made what the movements add up to (P_StockFromMovements, its
// revaluations dated the period's last day).
void ProcessPeriod(qdb::Connection &newSet, const QDate &begin, const QDate &end, const qdb::Decimal &discount,
                   const QString &operatorName);
// Processes the registered set dbName (messages shown); true when done.
bool ProcessAccountData(QWidget *owner, const QString &dbName, bool posSet, const NewSetMaker &makeNewSet);
// The hook of the account-set dialog: the dialog's current row.
void AccountDataProcess(QWidget *wizard);

} // namespace admin

class TfrmNDjiezhuan : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmNDjiezhuan(QWidget *owner = nullptr);
    ~TfrmNDjiezhuan() override;
    Ui::TfrmNDjiezhuan *ui() const { return m_ui.get(); }
    void btStartClick(); // 开始结转

private:
    std::unique_ptr<Ui::TfrmNDjiezhuan> m_ui;
};

class TfrmSelectDateNDisc : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDateNDisc(QWidget *owner = nullptr);
    ~TfrmSelectDateNDisc() override;
    Ui::TfrmSelectDateNDisc *ui() const { return m_ui.get(); }

    QDateTime dtBeginDAte, dtEndDate;
    qdb::Decimal fltDisc; // the discount as typed, exact
    bool blnOK = false;
    void Button1Click(); // 确定

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSelectDateNDisc> m_ui;
};
