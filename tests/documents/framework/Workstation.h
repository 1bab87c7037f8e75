#pragma once
// Other workstations in a test: a connection of their own in a thread, started
// together, and a bill audited elsewhere while a window audits it.
#include "documents/framework/Postings.h"
#include "tests/support/TestDb.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <thread>

namespace fixture {

// The moment workstations start together. One that failed before it arrived
// (its connection refused, say) is counted as arrived when it ends, so the
// others go on and the test reports the failure instead of waiting for ever.
class StartGate {
public:
    explicit StartGate(std::ptrdiff_t count) : m_latch(count) {}
    void arrive_and_wait()
    {
        arrived() = true;
        m_latch.arrive_and_wait();
    }
    void leave()
    {
        if (!arrived())
            m_latch.count_down();
        arrived() = false;
    }

private:
    static bool &arrived()
    {
        static thread_local bool a = false;
        return a;
    }
    std::latch m_latch;
};

// Runs fn on a connection of its own (a workstation) in a thread; an error is
// kept for the test to report.
class Workstation {
public:
    explicit Workstation(std::function<void(qdb::Connection &)> fn, StartGate *gate = nullptr)
        : m_thread([this, fn, gate] {
              qdb::Connection db;
              try {
                  db.open(testdb::params());
                  fn(db);
              } catch (const qdb::DbError &e) {
                  db.rollback();
                  error = e.message() + QStringLiteral(" (") + e.sqlState() + QLatin1Char(')');
              }
              if (gate)
                  gate->leave();
              done = true;
          })
    {
    }
    ~Workstation() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    QString error;
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
};

// Two workstations audit bill `no` of `table` at once: another one locks it on
// its own connection, holds the lock a while and posts it with `post` (what
// the bill's audit posts); meanwhile `audit` (a window's own audit) runs, waits
// for the lock and must then find the bill audited. The other workstation's
// error, empty when it posted.
inline QString auditedTwiceAtOnce(const QString &table, const QString &no,
                                  const std::function<void(posting::Postings &)> &post,
                                  const std::function<void()> &audit)
{
    std::atomic<bool> holds{false};
    Workstation other([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] {
            posting::Postings p(db, false, QStringLiteral("李四"));
            if (p.LockBill(table, no).checkFlag == 1)
                return;
            holds = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            post(p);
        });
    });
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audit();
    other.join();
    return other.error;
}

} // namespace fixture
