#pragma once
// The parts of one round trip of Connection::queryAll that stand apart from
// the session: what it sends, the texts it sends them as, what a forgiven
// write's failure sends again, and the error a write that did not find its
// one row is thrown as.
#include "platform/db/Connection.h"

#include <QByteArray>
#include <optional>

namespace qdb::pipeline {

// One entry of the pipeline: a statement, else a command.
struct Item {
    std::shared_ptr<const Connection::Statement> st;
    QByteArray command; // as the server takes it
    QVariantList params;
    int result = -1; // its place in the results
    std::function<void(const Result &)> answered;
    std::function<void(const DbError &)> forgiven, asideFailed;
    bool aside = false; // a transaction of its own: a sync after it
    QString sql;        // the statement's text as sent (before the dialect)
};

// Sets each statement's text as sent: its own, or for a write that must find
// one row that text wrapped in the check. Rows written one after another
// share their text: it is wrapped once, and the wrapped text is shared too.
void setTexts(std::vector<Item> &items);

// What is sent again after the forgiven write at failedAt failed: the
// transaction back to its savepoint, the savepoint released, then what came
// after the write (its own release skipped).
std::vector<Item> resentAfterForgiven(std::vector<Item> items, size_t failedAt);

// A write that did not find its one row (the server failed it with message
// and SQL state state) as its statement asks to tell it: noRow for none,
// manyRows for more; none for any other failure.
std::optional<DbError> oneRowError(const Connection::Statement *st, const QString &message, const QByteArray &state);

} // namespace qdb::pipeline
