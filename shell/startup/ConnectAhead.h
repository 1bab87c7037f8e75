#pragma once
// The account set's connection, made ahead. Opening a session costs the
// workstation and the server some tens of milliseconds (the password
// exchange); while the splash and the account page are on screen, the session
// to the set the page offers first is opened on a worker thread, and "下一步"
// on that set takes it over instead of opening one of its own.
#include "platform/db/Connection.h"

#include <QString>

#include <functional>
#include <optional>

// What the worker does with a session made ahead once it is open, before it
// is handed over: its reads (kept by the function for the caller that takes
// the session), and the parameters of a further session to open ahead on the
// same worker (the one taken next), or none.
using AheadReads = std::function<std::optional<qdb::ConnectParams>(qdb::Connection &)>;

// What the worker reads on the further session once it is open: the first
// statements the taker will send there, made so that the server has what they
// touch at hand (a new session's first reads are its slowest).
using FurtherReads = std::function<void(qdb::Connection &)>;

// Starts opening a session with p (replacing one made ahead before); reads,
// when given, run on it as soon as it is open, and furtherReads on the further
// session they ask for.
// likelyFurther: what the reads will most likely ask for (the workstation
// remembers it from its last start): that session is opened together with
// p's, on a worker of its own, with furtherReads; it becomes the further
// session when the reads ask for exactly it, and is closed otherwise (the further session is then opened after the reads, as
// without it).
void ConnectAhead(const qdb::ConnectParams &p, AheadReads reads = {}, FurtherReads furtherReads = {},
                  std::optional<qdb::ConnectParams> likelyFurther = std::nullopt);
// The session made ahead, when it was made with exactly p and opened: into
// takes it over and true is returned (its reads are done by then). Any
// session made ahead is used up; a further session its reads asked for
// becomes the one made ahead. tried (when given) tells whether a session with
// exactly p was attempted, opened or not: a caller need not wait for the same
// refusal twice.
bool TakeConnectionAhead(const qdb::ConnectParams &p, qdb::Connection &into, bool *tried = nullptr);
// Whether a session is being made ahead (or waits to be taken).
bool HasConnectionAhead();
// Waits for a session being made ahead and closes it (a set about to be
// dropped must see no session of this workstation).
void DropConnectionAhead();
