#pragma once
// The program's local data files (the upgrade package "Upgrade.dat", the
// default code tables "Data/Tova.MDB") are SQLite 3 files. LocalDb opens one,
// runs statements with bound values, reads rows and copies whole tables to
// and from a server connection.
//
// A file opened for reading is never created or changed: a missing file is an
// error, and so is a file that is not a sound SQLite database (damaged or cut
// short: the integrity check runs when it is opened).
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace qlocal {

class LocalError : public std::runtime_error {
public:
    explicit LocalError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Rows read from a file: column names and values (null, integer, real, text
// or blob as QByteArray).
struct Rows {
    QStringList columns;
    std::vector<QVariantList> rows;
    int column(const QString &name) const; // case-insensitive, -1 when missing
    QVariant value(size_t row, const QString &name) const;
};

class LocalDb {
public:
    enum Mode { ReadOnly, ReadWrite /* created when missing */ };
    LocalDb() = default;
    ~LocalDb();
    LocalDb(const LocalDb &) = delete;
    LocalDb &operator=(const LocalDb &) = delete;

    // Throws LocalError (missing file, not a database, failed integrity check).
    void open(const QString &path, Mode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    void execute(const QString &sql, const QVariantList &params = {});
    Rows query(const QString &sql, const QVariantList &params = {});
    bool tableExists(const QString &table);
    QStringList tableColumns(const QString &table);

    void begin() { execute(QStringLiteral("begin")); }
    void commit() { execute(QStringLiteral("commit")); }
    void rollback();

    // Replaces the rows of the file's table with every row of the server's
    // table; the file's table is (re)made with the server table's columns.
    // Returns the rows copied. Server errors throw qdb::DbError.
    int exportTable(qdb::Connection &server, const QString &table);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

// Appends the rows of a file's table to the same-named server table, every
// column both have by name (identity columns left to the server); values are
// bound. Nothing happens unless the file has the table. Returns the rows
// copied. Runs in the connection's open transaction.
int ImportTable(LocalDb &file, qdb::Connection &server, const QString &table, const QString &where = QString(),
                const QVariantList &params = {});

} // namespace qlocal
