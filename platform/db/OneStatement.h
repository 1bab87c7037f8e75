#pragma once
// Two tools for a text that is not the program's own (a user report's SQL):
// running it as exactly one statement, and keeping only part of a result.
#include "platform/db/Connection.h"

namespace qdb {

// Runs a text of exactly one statement as it stands (no dialect adapter)
// through the protocol that takes one statement to a message: a second
// statement hidden in the text is refused by the server, never run. What
// waits for the next statement is sent first. Throws DbError.
Result executeOne(Connection &c, const QString &sql);

// A copy of the first rows and the first columns of r (their names and
// types kept), for a result whose last rows or columns are the query's own
// bookkeeping rather than data.
Result head(const Result &r, int rows, int columns);

} // namespace qdb
