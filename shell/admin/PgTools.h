#pragma once
// The server's command-line tools (pg_dump, pg_restore) run from the
// workstation without freezing the program.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

// Called about ten times a second while a tool runs, with the milliseconds
// since it started: a progress window can advance meanwhile.
using AdminProgress = std::function<void(int elapsedMs)>;

// Runs tool (looked up on PATH) with args plus the server, port and login of p;
// the password goes through the environment, never the command line. While it
// runs, events keep flowing (timers and painting; user input waits), so
// progress windows advance. True when the tool ended with exit code 0;
// otherwise *error gets its messages.
bool RunPgTool(const QString &tool, const QStringList &args, const qdb::ConnectParams &p,
               const AdminProgress &progress = {}, QString *error = nullptr);

// The host to hand to the tools ("", "." and "(local)" are the local server).
QString ServerHost(const qdb::ConnectParams &p);

// A database name for the tools' -d (a connection string, so that no name is
// taken for an option or a connection string of its own).
QString ToolDbArg(const QString &name);
