#pragma once
// The account set's connection, made ahead. Opening a session costs the
// workstation and the server some tens of milliseconds (the password
// exchange); while the splash and the account page are on screen, the session
// to the set the page offers first is opened on a worker thread, and "下一步"
// on that set takes it over instead of opening one of its own.
#include "platform/db/Connection.h"

#include <QString>

// Starts opening a session with p (replacing one made ahead before).
void ConnectAhead(const qdb::ConnectParams &p);
// The session made ahead, when it was made with exactly p and opened: into
// takes it over and true is returned. Any session made ahead is used up.
// tried (when given) tells whether a session with exactly p was attempted,
// opened or not: a caller need not wait for the same refusal twice.
bool TakeConnectionAhead(const qdb::ConnectParams &p, qdb::Connection &into, bool *tried = nullptr);
// Waits for a session being made ahead and closes it (a set about to be
// dropped must see no session of this workstation).
void DropConnectionAhead();
