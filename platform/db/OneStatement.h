#pragma once
// A tool for a text that is not the program's own (a user report's SQL):
// running it as exactly one statement.
#include "platform/db/Connection.h"

namespace qdb {

// Runs a text of exactly one statement as it stands (no dialect adapter)
// through the protocol that takes one statement to a message: a second
// statement hidden in the text is refused by the server, never run. What
// waits for the next statement is sent first. Throws DbError.
Result executeOne(Connection &c, const QString &sql);

} // namespace qdb
