#pragma once
// The runner of user reports: the administrator's SELECT text, run as the
// read-only role quendo_report inside udreport.rows (db/account/389_user_reports.sql),
// in a read-only transaction with a short statement time-out and bounds on
// its temporary files and the server's memory: where the set has the server
// extension quendo_ceiling (db/ceiling) the run's server process is held
// under a memory ceiling the operating system enforces, and its messages are
// cut to a few KB; elsewhere the counts of the text bound it. Before it runs, the text is
// parsed (never run) into a temporary view of the session: the types of its
// columns come from there, and a text that calls anything but the functions
// a report may call (docs/user-reports.md: none changes the session, writes,
// gathers rows into one value or blows a value up) or goes beyond the bounds
// of a text is refused. The rows read into the window are bounded.
#include "platform/db/Connection.h"

#include <QString>
#include <stdexcept>
#include <vector>

namespace qdb {
class DataSet;
}

namespace udr {

// A refusal, in the words shown to the operator.
class RunError : public std::runtime_error {
public:
    explicit RunError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

extern const char *const kNotOneSelect; // "自定义报表只能是一条SELECT查询语句！"
extern const char *const kTimedOut;     // "查询超过60秒已取消，请缩小查询范围！"
extern const char *const kNotConfined;  // the set lacks the read-only role (of the reasons a set is not confined,
                                        // each "自定义报表无法运行：" + the reason and what mends it)
extern const char *const kFailed;       // "报表查询失败：" + the server's message
extern const char *const kOutOfMemory;  // "查询所需的内存超过%1MB，请缩小查询范围！" (%1: RunLimits::memoryMb):
                                        // the run's server process went past its ceiling

// The bounds of a run (tests lower them).
struct RunLimits {
    int seconds = 60;                   // the statement time-out
    int tempMb = 512;                   // the server's temporary files
    int rows = 100000;                  // rows read into the window
    qint64 bytes = qint64(64) << 20;    // their text
    int memoryMb = 256;                 // the server process's budget under its ceiling
};
const RunLimits &Limits();
void SetLimits(const RunLimits &limits);

// The memory ceiling the last run's server process was held under, in bytes:
// the private memory the process held when the run began plus the budget
// (0: none, the set or the server lacks the extension, and the counts bound
// the run).
qint64 LastCeiling();

// The text as it is sent: the condition in its first "%s" outside literals and
// comments, the adapter's rewrites, a ";" at the end dropped. RunError
// kNotOneSelect when a ";" stands anywhere else, and a RunError when sql is
// longer than 64 KB.
QString RunText(const QString &sql, const QString &where);

// Describes the text (its condition " 1=2 ") under the confinement without
// running it: the columns, or RunError. Never inside an open transaction.
std::vector<qdb::Connection::Column> Describe(qdb::Connection &c, const QString &sql);

// Runs the text with where in its "%s" into ds, confined; RunError on any
// refusal. Nothing the text sets survives the run. When the result holds
// more rows or bytes than Limits() the first rows within them are read, and
// what was left out is returned in the operator's words ("结果超过100000行，
// 只显示前100000行，请缩小查询范围！"); empty when nothing was.
QString Run(qdb::Connection &c, const QString &sql, const QString &where, qdb::DataSet &ds);

// Whether the set on c is confined (full: every column readable checked too).
bool Confined(qdb::Connection &c, bool full);
// Confines the set on c when it is not (the account-open step); a server
// without the role is left as it is (its reports refuse to run).
void EnsureConfined(qdb::Connection &c);

} // namespace udr
