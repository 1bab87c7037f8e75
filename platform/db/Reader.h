#pragma once
// A statement read on a session of its own while the program goes on: a
// window that reads many rows (a report) does not hold the program, the other
// windows answer and use the shared connection meanwhile, and the read can be
// cancelled, which stops the statement on the server.
//
// - The sessions are the program's, kept in one pool: opened with the
//   parameters of the connection a read stands for (the same login, set and
//   session settings: jit off, the parallel settings, the statement time-out,
//   read-only), reused from read to read, at most two kept unused, and each
//   closed after a minute unused or when the connection's parameters change
//   (another set). A session reads one statement at a time; reads at once take
//   a session each.
// - Everything runs on the thread that asked (the windows' thread): a session
//   is opened and a statement read in steps that never wait (libpq's
//   asynchronous calls, driven by the session's socket through the event
//   loop). Only the cancel request, which libpq makes as a connection of its
//   own that waits for the server, runs on a thread of its own. (Looking the
//   server's name up, when it is a name and not an address, still waits, once
//   a session.)
// - A cancelled statement is drained before its session serves another read,
//   and the cancel is asked again while the statement goes on (a request that
//   came before the server began the statement is not kept by the server).
// - A read stands for what the connection would read: while that connection
//   has a transaction open (the read must see its writes), or when no session
//   of its own can be opened (the server takes no more sessions, a changed
//   password), it is read on that connection as before, holding the program
//   as before. A session that broke while it was kept unused (the server
//   ended it) is replaced, and its read made again, once.
#include "platform/db/Connection.h"

#include <functional>
#include <memory>

namespace qdb {

class Reader {
public:
    using Answered = std::function<void(const Result &)>;
    using Failed = std::function<void(const DbError &)>;

    Reader();
    // A read under way is cancelled.
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Reads sql (params bound) as conn.query(sql, params) would, on a session
    // of the pool opened with conn's parameters: answered gets its result, or
    // failed its error, from the event loop once the answer is in; read
    // itself returns at once (it answers before it returns only where it
    // reads on conn itself, while waitForAnswers is on, or when the whole
    // answer is already in as the statement is sent). A read under way
    // is cancelled first: only the last read answers. conn must outlive the
    // read.
    void read(Connection &conn, const QString &sql, const QVariantList &params, Answered answered, Failed failed);
    // The read under way ends: the server is asked to stop its statement, and
    // neither answered nor failed is called for it.
    void cancel();
    bool reading() const;
    // The server process reading for this reader (0 when none).
    int backendPid() const;

    // For tests that look at what a read brought right after the action that
    // asked for it: while on, read() waits for the answer (still on a session
    // of its own, through the same steps) and answers before it returns.
    static void setWaitForAnswers(bool on);
    static bool waitsForAnswers();
    // Closes the sessions kept unused: before counting a set's sessions (they
    // are the program's own), or when leaving a set.
    static void closeIdleSessions();
    // The pool's sessions kept unused (a cancelled statement's once drained).
    static int keptSessions();

    struct Job;

private:
    std::shared_ptr<Job> m_job;
};

} // namespace qdb
