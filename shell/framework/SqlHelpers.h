#pragma once
// Helpers shared by the framework procedures (not for the forms).
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace fw {

// The program's connection to the open account set.
qdb::Connection &sharedConn();

// Runs fn so that it either happens completely or not at all: in a transaction
// of its own, or under a savepoint of the caller's open transaction (which then
// stays usable when fn fails). Exceptions are rethrown.
void runAtomically(qdb::Connection &conn, const std::function<void()> &fn);

// The columns of a table that an insert may name, in table order: not dropped,
// not identity, not filled by a sequence, not computed. Throws when the table
// does not exist.
QStringList insertableColumns(qdb::Connection &conn, const QString &table);

// Inserts `rows` rows into table(columns) with as few statements as the
// parameter limit allows. valueExprs holds one expression per column: "?" for a
// bound value, anything else is written as it stands. value(row, k) gives the
// k-th bound value of a row. Returns the rows inserted.
int insertRows(qdb::Connection &conn, const QString &table, const QStringList &columns,
               const QStringList &valueExprs, int rows, const std::function<QVariant(int row, int k)> &value);

// The most characters an import writes into a text column that a btree index
// holds (codes, goods names, barcodes): an index entry holds a few thousand
// bytes, and a character takes up to four.
constexpr int kIndexedTextLimit = 500;

// Case-insensitive position of name in list, -1 when absent.
int indexOfName(const QStringList &list, const QString &name);

qdb::Result read(const qdb::Connection::Statement &statement);
// read() of several statements: the results a live read-ahead keeps when it
// keeps every one of them, else all of them sent in one round trip.
std::vector<qdb::Result> readAll(const std::vector<qdb::Connection::Statement> &statements);

// Reads made ahead: statements sent together on the shared connection
// (Connection::queryAll) and their results kept while the object lives, for
// read() to hand out. A read-ahead that fails keeps nothing: each read then
// goes to the server itself and fails there as it always did.
//
// The first `metadata` reads are of the account set's metadata (rights, SQL
// texts, column rows, print templates: the tables db/account/910_meta_counter.sql
// counts the changes of). Their results are kept for the program's life, per
// server and account set, with the stamp they were read at (P_MetaStamp());
// the next read-ahead of the same statement still sends it in its one round
// trip, behind the stamp, but conditioned on the stamp having moved: the
// server sends its rows only then, else the kept rows are handed out. The
// stamp is read first, so that rows are never kept under a stamp later than
// theirs; a change committed between the stamp and a conditioned statement
// gives that statement's rows, which are taken. A set of an earlier build,
// without the counter, is read as before (known after one read-ahead that
// failed on it outside a transaction, until the program starts again).
class ReadAhead {
public:
    // atFirstRead: sent with the first read() or readAll() made while it
    // lives (so that what waits to go with the next statement, a window's
    // opening log line, goes in the same round trip), else at once.
    explicit ReadAhead(std::vector<qdb::Connection::Statement> reads, bool atFirstRead = false,
                       size_t metadata = 0);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Drops what every live read-ahead keeps (what they read has just been written).
    static void forget();
    // The result a live read-ahead holds for a statement of this text whose
    // values `values` accepts (of the latest made first), null when none does.
    // Nothing is sent for it: a read-ahead not yet sent holds nothing.
    static const qdb::Result *heldLike(const QString &sql, const std::function<bool(const QVariantList &)> &values);
    // Whether metadata reads are kept (they are; benchmarks compare without):
    // off, they are read as if nothing were kept, and what is kept stays for
    // when it is turned on again.
    static void keepMetadata(bool on);
    // Forgets what is kept, and which sets have the counter, as the program
    // does when it starts.
    static void dropKeptMetadata();

private:
    friend qdb::Result read(const qdb::Connection::Statement &statement);
    friend std::vector<qdb::Result> readAll(const std::vector<qdb::Connection::Statement> &statements);
    // The result a live read-ahead keeps for the statement, null when none does.
    static const qdb::Result *held(const qdb::Connection::Statement &statement);
    void fetch();
    std::vector<qdb::Connection::Statement> m_reads;
    std::vector<qdb::Result> m_results;
    size_t m_metadata = 0;
    bool m_fetched = false;
};

// read(): a read on the shared connection: the result a live read-ahead keeps
// for the same statement (text and values), else the statement run, prepared
// when it says so.

} // namespace fw
