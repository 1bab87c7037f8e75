#pragma once
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace qdb {

// A script is a series of batches, each ended by a line that reads "GO" in any
// letter case and nothing else. A last batch without GO still counts; "go"
// with blanks around it, or inside a line, is text. Empty batches are dropped.
QStringList splitBatches(const QString &script);

// Reads a script file (UTF-8, with or without a byte-order mark).
QString readScriptFile(const QString &path);

// Runs the batches one by one on conn; the first failing batch stops the run and
// its error is thrown (with the batch number in the detail).
void runScript(Connection &conn, const QString &script);

} // namespace qdb
