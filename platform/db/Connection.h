#pragma once
#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace qdb {

struct ConnectParams {
    QString host;            // "", "." or "(local)" mean 127.0.0.1
    int port = 5432;
    QString user;
    QString password;
    QString database;        // empty: the login's default database
    int connectTimeout = 53; // seconds
    int commandTimeout = 1800;
    QString applicationName = QStringLiteral("quendo");
    bool readOnly = false;   // every transaction of the session reads only
    // Further settings the session starts with, after the program's own
    // ("name=value" each: a benchmark trying settings on every session).
    QStringList settings;

    bool operator==(const ConnectParams &) const = default;

    // "host", "host:port" or "host,port" as operators type a server name; an
    // IPv6 address bare ("::1", a port after a comma) or in brackets ("[::1]:5433").
    static ConnectParams fromServerName(const QString &server, const QString &user,
                                        const QString &password, const QString &database);
};

// A result fetched from the server; shared so that datasets can keep the server's
// rows without copying them.
class Result {
public:
    Result() = default;
    explicit Result(PGresult *r);
    PGresult *raw() const { return m_res.get(); }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int c) const;
    int column(const QString &name) const; // case-insensitive, -1 when missing
    unsigned columnType(int c) const;
    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;
    QVariant value(int row, const QString &name) const;
    // The server's text of a value, exactly as sent (a null QString for NULL):
    // bound as a parameter it gives the same value back.
    QString text(int row, int col) const;
    int affectedRows() const;
    std::shared_ptr<PGresult> shared() const { return m_res; }

private:
    std::shared_ptr<PGresult> m_res;
};

// The one database connection of the program (and the few private ones: the
// registry, a new account set, the provider databases, the sessions a report
// reads on while the program answers: Reader.h). Not thread-safe.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens; closes an open connection first. Throws DbError on failure.
    void open(const ConnectParams &p);
    // The same without exceptions (false and the connection closed on failure).
    bool tryOpen(const ConnectParams &p, QString *error = nullptr);
    // Opens with p at the first statement rather than now: nothing is sent
    // (and nothing checked) until then, and isOpen() is true meanwhile; a
    // failure of that open is thrown by the statement. Closes an open
    // connection first. For a connection that is opened again elsewhere
    // before it is ever used, so that no session is made for nothing.
    void openOnFirstUse(const ConnectParams &p);
    // Takes over the open session of other (opened on another thread, say),
    // which is left closed; this connection's own is closed first. other must
    // not be in a transaction.
    void adopt(Connection &other);
    // Re-opens with the last parameters (optionally a shorter connect time-out
    // for this attempt only).
    void reopen(int connectTimeout = -1);
    void close();
    bool isOpen() const;
    const ConnectParams &params() const { return m_params; }
    QString database() const { return m_params.database; }

    // Statements. "?" or "$n" placeholders take the bound values; the text passes
    // through the dialect adapter first. Throw DbError.
    int execute(const QString &sql, const QVariantList &params = {});
    Result query(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a text of several statements in one round trip, no parameters
    // (a script batch). The text is sent as it stands.
    void executeBatch(const QString &sql);

    // Transactions; never nested. inTransaction() is the flag the code tests.
    // BEGIN, SAVEPOINT and RELEASE SAVEPOINT are not sent on their own: they
    // go in front of the next statement, in its round trip (a failure of
    // theirs is that statement's); a transaction in which nothing was sent
    // ends without a word to the server.
    void begin();
    void commit();
    // A write inside the open transaction whose answer nobody waits for: it is
    // sent with the next statement (or the COMMIT), in its round trip, and its
    // failure is thrown there. Outside a transaction it runs at once.
    void executeLater(const QString &sql, const QVariantList &params = {});
    struct Statement;
    // The same for a statement whose answer is wanted (a write-back whose
    // COMMIT goes in the same round trip): answered gets its result, in the
    // order sent, once every answer of the round trip that carried it is in
    // and none failed (a failure is thrown there, and answered is never
    // called). Prepared as queryAll's when st.prepare. Outside a transaction
    // it runs at once.
    void executeLater(const Statement &st, std::function<void(const Result &)> answered);
    // A write of the open transaction that must not fail it (the action's log
    // line): sent as executeLater's, under a savepoint of its own. When it
    // fails the transaction goes back to that savepoint and on: what was sent
    // after it is sent again (one more round trip, only then), and failed
    // learns the error once the statement that carried it has its answer.
    // Outside a transaction it runs at once, its failure given to failed.
    void executeLaterForgiven(const Statement &st, std::function<void(const DbError &)> failed);
    // A statement of no transaction whose answer nobody waits for (a log
    // line): it goes in front of the next statement, in its round trip, as a
    // transaction of its own; its failure is not that statement's: failed
    // learns it when the answer is taken (it must not use the connection).
    // While a transaction is open on the server it waits for the next
    // statement after the transaction's end. sendWaiting() sends what waits
    // at once without waiting for the answers: they are taken in front of the
    // next statement. close() sends what waits and takes every answer.
    void sendWithNext(const Statement &st, std::function<void(const DbError &)> failed = {});
    void sendWaiting();
    void rollback();      // never throws; also safe when the connection is gone
    bool inTransaction() const { return m_inTransaction; }
    // Savepoints inside the open transaction (used where an error is caught and
    // the action goes on). Rolling back to a savepoint undoes, besides the
    // writes, the work registered with onTransactionEnd since the savepoint
    // was set: it runs at once with committed false, the latest first; the
    // writes of executeLater made since are dropped, never sent.
    void savepoint(const QString &name);
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);
    // Work that follows the fate of the writes made so far in the open
    // transaction (datasets put their change logs back when those writes are
    // undone). Runs with committed true when the transaction commits; with
    // false when it rolls back, or when a rollback to a savepoint set before
    // the registration undoes the writes; the work registered last runs first
    // on a rollback. Runs at once with true when no transaction is open.
    void onTransactionEnd(std::function<void(bool committed)> fn);

    // Errors seen since the last successful open (the main window's guard asks).
    int errorCount() const { return m_errorCount; }
    void clearErrors() { m_errorCount = 0; }

    // The columns a text would return, from the server's description of it
    // prepared (unnamed, never run): names, type OIDs and modifiers.
    struct Column {
        QString name;
        unsigned type = 0;
        int modifier = -1;
    };
    std::vector<Column> describe(const QString &sql);

    // Prepared statements by text (cached per connection).
    Result execPrepared(const QString &sql, const QVariantList &params);

    // Several statements answered in one round trip, the results in their
    // order. Each runs as query() runs it (one statement to a text), or with
    // prepare as execPrepared runs it: prepared once per connection, for texts
    // that cost more to plan than to run and whose result columns never change.
    // The first failure is thrown once every answer is in; the statements
    // after it have not run.
    struct Statement {
        QString sql;
        QVariantList params = {};
        bool prepare = false;
        // Not empty: the statement (a write ending in RETURNING) must find
        // exactly one row, and the server fails it otherwise, in its round
        // trip (what follows it there does not run): thrown as noRow with SQL
        // state noRowState for none, as manyRows (21000) for more.
        QString noRow = {};
        QString noRowState = {};
        QString manyRows = {};
    };
    std::vector<Result> queryAll(const std::vector<Statement> &statements);
    // The transaction's last statements and its COMMIT in one round trip: the
    // writes waiting, then the statements (run as queryAll runs them), then
    // the COMMIT; their results. A failure of any of them rolls the
    // transaction back and is thrown as commit() throws it. (Reads of what the
    // transaction wrote, made under its locks: what the commit makes visible.)
    std::vector<Result> commit(const std::vector<Statement> &last);
    // The COMMIT (the writes waiting in front), then reads in the same round
    // trip, each after the commit in a transaction of its own: they see what
    // the commit made visible and hold none of its locks (an action on rows
    // other workstations wait for releases them before its reads run). Their
    // results; none when one of them failed, which is no failure of the
    // commit. A failure of the commit is thrown as commit() throws it.
    std::vector<Result> commitThenRead(const std::vector<Statement> &after);

    // Runs body; the client's own work runs while the server answers the
    // first round trip body makes (its statements sent, the answers not yet
    // read), so that work which does not depend on the answer costs the
    // operator no time of its own. work that no round trip took (body sent
    // nothing, or only texts of several statements) runs after body. work
    // must not use this connection: a statement of its own is refused
    // (DbError, SQLSTATE 55000). What work throws is thrown once the round
    // trip's answers are read, in place of its results (body does not go on).
    // Not nested.
    void whileAnswering(const std::function<void()> &work, const std::function<void()> &body);
    // Whether the server's answer has begun to arrive (the session's socket
    // has something to read): whileAnswering's work may end then. Reads
    // nothing.
    bool answerArriving() const;

    // ---- Reading without waiting (platform/db/Reader.h drives these): a
    // session opened and a statement read in steps that never wait; after
    // each step the caller waits for socket() to be ready for what the step
    // returned, then takes the next step. Not for a session that has
    // anything waiting for the next statement or a transaction open.
    enum class Wait { None, Read, Write };
    // Begins opening with p as open() opens (closes an open connection
    // first): Write, the first wait. Throws DbError when it cannot begin.
    Wait beginOpen(const ConnectParams &p);
    // The opening's next step: None once open. Throws DbError when it failed
    // (the connection closed).
    Wait continueOpen();
    // The session's socket (-1 while none).
    int socket() const;
    // Sends one statement as query() sends it and returns at once: Write
    // while part of it is still to be written, else Read.
    Wait send(const QString &sql, const QVariantList &params = {});
    // Writes what is left and reads what has arrived, never waiting: None
    // once the whole answer is in, for answer() to take.
    Wait continueAnswer();
    // What query() would have returned for the statement sent, or its error
    // thrown as query() throws it.
    Result answer();
    // Asks the server to stop the statement the session is running: a
    // function any thread may call once, which waits for the server to take
    // the request (it makes a connection of its own); nothing while no
    // session is open.
    std::function<void()> canceller() const;

    // null until opened (openOnFirstUse: until used); the commands waiting
    // for the next statement are sent first, so that what the caller sends
    // runs where it belongs (a failure of theirs is thrown)
    PGconn *raw() const;
    QString serverVersion() const;
    // The server process of the session (0 before it is opened): another
    // session is another number. Sends nothing.
    int backendPid() const;

    // Table metadata the datasets need to write back (cached).
    struct TableInfo {
        unsigned oid = 0;
        QString name;                        // as stored (lower case)
        std::vector<QString> columns;        // by attnum - 1 (dropped ones empty)
        std::vector<QString> columnTypes;    // the same, as SQL type names with modifiers
        // the same: 1 where the type's equality is not exact (citext ignores
        // letter case) or missing (json, xml): such values compare as text
        std::vector<quint8> compareAsText;
        std::vector<QString> primaryKey;
        std::vector<QString> serialColumns;  // identity or nextval() default
    };
    // Looked up once per session: a table not yet known costs one round trip
    // (in a transaction whose BEGIN waits, the BEGIN goes with it).
    const TableInfo &tableInfo(unsigned oid);
    const TableInfo &tableInfo(const QString &name);
    // Drops the cached metadata of one table (its columns changed since).
    void forgetTableInfo(unsigned oid);
    // The one statement that describes the tables of these names not yet
    // known to the session, for a window to read ahead with what it reads
    // first (its first write then needs no look-up); none when every one is
    // known. Its result goes to keepTableInfo; a name of no table is left out.
    std::optional<Statement> tableInfoStatement(const QStringList &names) const;
    // Keeps the descriptions a result of tableInfoStatement holds.
    void keepTableInfo(const Result &described);

private:
    Result run(const QString &sql, const QVariantList &params, bool translate);
    // commit() and commitThenRead(): last, the COMMIT, then after
    std::vector<Result> finish(const std::vector<Statement> &last, const std::vector<Statement> &after);
    // queryAll's, with statements after that follow, each a transaction of its
    // own (a sync after it): their results after the statements'; a failure of
    // theirs is not thrown but sets afterFailed (its result stays empty)
    std::vector<Result> queryAll(const std::vector<Statement> &statements, const std::vector<Statement> &after,
                                 bool &afterFailed);
    // Throws the error of res (or of the connection). broken: the connection
    // broke whatever its status says (a pipeline that could not be ended).
    [[noreturn]] void raise(PGresult *res, bool broken = false);
    void requireOpen();
    QByteArray nextStatementName();
    void endTransaction(bool committed);
    int findSavepoint(const QString &name) const;
    // the commands waiting to go in front of the next statement
    struct Deferred {
        QByteArray text; // as the server takes it
        QVariantList params;
        // executeLater(Statement): sent as queryAll's statements are
        std::shared_ptr<const Statement> statement = {};
        std::function<void(const Result &)> answered = {};
        std::function<void(const DbError &)> forgiven = {}; // under a savepoint of its own
    };
    struct Aside {
        Statement statement;
        std::function<void(const DbError &)> failed;
    };
    // sendWithNext's statements waiting, and those sent whose answers are not taken
    std::vector<Aside> m_aside;
    std::vector<std::function<void(const DbError &)>> m_asideSent;
    bool asideSendable() const { return !m_aside.empty() && (!m_inTransaction || beginUnsent()); }
    void takeAsideAnswers();
    void defer(const QByteArray &command, const QVariantList &params = {});
    bool preludePlain() const; // no parameters: the commands can go in one text
    QByteArray takePrelude();
    void sendPrelude();
    bool beginUnsent() const { return !m_prelude.empty() && m_prelude.front().text == "BEGIN"; }

    PGconn *m_conn = nullptr;
    ConnectParams m_params;
    bool m_inTransaction = false;
    std::vector<Deferred> m_prelude;
    bool m_openOnFirstUse = false;
    int m_errorCount = 0;
    bool m_lost = false; // the session broke and was let go; a reopen ends it
    // whileAnswering's work, until a round trip runs it; running: it runs now
    std::function<void()> m_whileAnswering;
    bool m_answeringWork = false;
    // runs m_whileAnswering (once); what it throws is kept for after the answers
    std::exception_ptr runWhileAnswering();
    std::vector<std::function<void(bool)>> m_txHooks;
    // open savepoints, oldest first: name, and how many hooks were registered before it
    std::vector<std::pair<QString, size_t>> m_savepoints;
    // send()'s statement: the answer's results as they come (the first error
    // kept, else the last), and whether the connection broke meanwhile
    PGresult *m_answer = nullptr;
    bool m_answerBroken = false;
    void dropAnswer();
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// Runs fn inside a transaction on conn: commit on success, roll back and rethrow
// on any exception. When a transaction is already open, fn runs inside it.
void inTransaction(Connection &conn, const std::function<void()> &fn);

} // namespace qdb
