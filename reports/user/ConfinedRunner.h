#pragma once
// The runner of user reports: the administrator's SELECT text, run as the
// read-only role quendo_report inside udreport.rows (db/account/389_user_reports.sql),
// in a read-only transaction with a short statement time-out.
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
extern const char *const kNotConfined;  // the set lacks the read-only role
extern const char *const kFailed;       // "报表查询失败：" + the server's message

// The statement time-out of a run (60 s; tests shorten it).
int RunTimeout();
void SetRunTimeout(int seconds);

// The text as it is sent: the condition in its first "%s" outside literals and
// comments, the adapter's rewrites, a ";" at the end dropped. RunError
// kNotOneSelect when a ";" stands anywhere else.
QString RunText(const QString &sql, const QString &where);

// Describes the text (its condition " 1=2 ") under the confinement without
// running it: the columns, or RunError. Never inside an open transaction.
std::vector<qdb::Connection::Column> Describe(qdb::Connection &c, const QString &sql);

// Runs the text with where in its "%s" into ds, confined; RunError on any
// refusal. Nothing the text sets survives the run.
void Run(qdb::Connection &c, const QString &sql, const QString &where, qdb::DataSet &ds);

// Whether the set on c is confined (full: every column readable checked too).
bool Confined(qdb::Connection &c, bool full);
// Confines the set on c when it is not (the account-open step); a server
// without the role is left as it is (its reports refuse to run).
void EnsureConfined(qdb::Connection &c);

} // namespace udr
