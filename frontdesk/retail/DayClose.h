#pragma once
// The retail day close without a window: the shops' open receipts become, per
// sale day, store and shop assistant, an audited sales delivery with its
// collection (the sold lines) and an audited return delivery with its negative
// collection (the returned lines); stock moves, the takings reach the retail
// settlement account "003", the receipts are flagged closed. Every statement
// goes to the connection handed in, so the dialog (the program's connection),
// the unattended run and data processing (the new set's connection) share this
// one code. docs/frontdesk.md describes the steps, the locks and the numbers.
#include <QString>
#include <QStringList>
#include <functional>

namespace qdb {
class Connection;
}

namespace retail {

// What a message of the close is: the close's own words (not shown when
// unattended), the receipts it left open for the front desk to mend, its
// failure ("零售日结失败！…"); the last two are shown unattended too.
enum class DayCloseNote { Info, LeftOpen, Failure };

// Who runs the close and how it reports.
struct DayCloseRun {
    bool minusStorage = false; // negative stock allowed (MinusStorage)
    QString userName;          // the auditor of the stored bills (UserName)
    bool unattended = false;   // AutoRunFlag 1: no progress, no box but the failure's and the receipts left open
    // progress positions 10 … 100 (never called when unattended)
    std::function<void(int)> progress;
    std::function<void(const QString &text, DayCloseNote note)> message;
};

enum class DayCloseOutcome { Nothing, Closed, Failed };

// Runs the close; a failure of the posting transaction is rolled back and told
// through run.message. A failure of the marking steps before it propagates.
DayCloseOutcome RunDayClose(qdb::Connection &conn, const DayCloseRun &run);

// ---- the steps, for the tests and the benchmark
// Step 1: marks the open receipts ('1' in Memo) and gives their lines without
// a discount 100 and without a price 0; each statement commits alone.
void MarkOpenSales(qdb::Connection &conn);
// Any open marked receipt with a line.
bool HasMarkedSales(qdb::Connection &conn);
// The retail customer "0" made when missing (committed alone); returns "0".
QString EnsureRetailClient(qdb::Connection &conn);
// The retail settlement account "003", made when missing (in the transaction).
void EnsureRetailAccount(qdb::Connection &conn);
// Flags the receipts this close took (TotalFlag 1, Memo ''): those it locked
// and grouped, never one marked after it read them.
void FlagClosedSales(qdb::Connection &conn);

// ---- the data check (changes nothing)
// The messages of the check in their order; empty input: only "没有汇总的零售数据!".
QStringList CheckSales(qdb::Connection &conn, bool minusStorage, const std::function<void(int)> &progress = {});
// The shortfall list of the check dialog: per store and goods sold quantity
// (QTQuantity), stock (STQuantity) and stock minus sold (Quantity), the pairs
// that go below zero. nonStock false leaves out goods that keep no stock.
// Receipts without a store are left out: the close leaves them open.
QString ShortfallSql(bool withNonStock);

} // namespace retail
