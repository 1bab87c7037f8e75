#pragma once
// The year-end carry-forward TfrmNDjiezhuan ("帐套结转") and account data
// processing ("数据处理" on the account-set dialog).
//
// The carry-forward turns the open set into a new one: the closing stock of
// every store becomes an audited opening-stock bill, the closing balances
// become opening balances, and the business documents stay behind. It runs as
// separate steps, each safe to repeat: the bills are generated in the old set
// (after removing those an interrupted run left, listed in AA), the set is
// backed up to "New.dat", the bills are removed again, the new set is made
// (TfrmCreateAccount), "New.dat" is restored into it and it is cleared in one
// transaction. A step that fails stops the run; after the new set exists, a
// failure drops and unregisters it, so the run can simply be repeated.
//
// Data processing copies the chosen set into a new one, keeps there only the
// business documents of a chosen period (CreateNewAccount; the discount asked
// for is recorded and applied to nothing), closes the retail days of a POS set
// through the front desk's hook and hides every other set in the list.
#include "shell/accounts/AdminCommon.h"
#include "shell/forms/RootSui.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <memory>

namespace Ui {
class TfrmNDjiezhuan;
class TfrmSelectDateNDisc;
} // namespace Ui

namespace admin {

// A set made for a carry-forward or data processing (empty when none).
struct NewSet {
    QString accountName, dbName;
};
using NewSetMaker = std::function<NewSet(QWidget *owner)>;
// TfrmCreateAccount on its creation page.
NewSet CreateSetInDialog(QWidget *owner);

// ---- the carry-forward's steps (each in a transaction of its own)
// Removes the bills AA names, then writes one audited opening-stock bill per
// store with stock (lines from CKCurrStore at its cost price) and lists them
// in AA. Returns the bills written.
int GenerateOpeningBills(qdb::Connection &conn, const QString &operatorName, const QDate &date);
// Removes the bills AA names (AA keeps the numbers).
void RemoveGeneratedBills(qdb::Connection &conn);
// The restored copy made a new year: opening-stock bills other than the
// generated ones go, business tables are emptied, counters start again,
// balances become opening balances, AA is emptied and the opening stock is
// posted.
void PrepareCarriedSet(qdb::Connection &newSet, const JobProgress &progress);
// The whole carry-forward of the open set (messages shown); true when the new
// set is ready (the program then ends).
bool CarryForward(QWidget *owner, const NewSetMaker &makeNewSet, const JobProgress &progress);

// ---- account data processing
// The front desk's retail day close, run unattended on the new set's
// connection (AutoRunFlag 1, MinusStorage on). Without it a POS set is
// processed without closing its days.
inline std::function<void(qdb::Connection &)> RetailDayClose;
// Processes the registered set dbName (messages shown); true when done.
bool ProcessAccountData(QWidget *owner, const QString &dbName, bool posSet, const NewSetMaker &makeNewSet);
// The hook of the account-set dialog: the dialog's current row.
void AccountDataProcess(QWidget *wizard);

// Drops a set made by a failed run and removes its registry row (database
// first, registry last); false when it could not be dropped.
bool DropNewSet(const QString &dbName);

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
