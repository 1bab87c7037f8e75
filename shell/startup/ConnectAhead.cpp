#include "shell/startup/ConnectAhead.h"

#include <future>
#include <memory>

namespace {

struct Ahead {
    qdb::ConnectParams params; // of a further session: written by the worker before `first` is answered
    std::unique_ptr<qdb::Connection> conn;
    std::unique_ptr<Ahead> next; // the further session its reads asked for
    // the worker's opening (and reads) of conn, nothing else; for a session
    // with reads, answered before the worker goes on to the further one
    std::shared_future<bool> opened;
    // the worker itself; destroyed first, it waits for the worker's end
    std::future<void> worker;
};

std::unique_ptr<Ahead> &ahead()
{
    static std::unique_ptr<Ahead> a;
    return a;
}

bool sameParams(const qdb::ConnectParams &a, const qdb::ConnectParams &b)
{
    return a.host == b.host && a.port == b.port && a.user == b.user && a.password == b.password &&
           a.database == b.database && a.connectTimeout == b.connectTimeout && a.commandTimeout == b.commandTimeout &&
           a.applicationName == b.applicationName;
}

} // namespace

void ConnectAhead(const qdb::ConnectParams &p, AheadReads reads, FurtherReads furtherReads,
                  std::optional<qdb::ConnectParams> likelyFurther)
{
    DropConnectionAhead();
    auto a = std::make_unique<Ahead>();
    a->params = p;
    a->conn = std::make_unique<qdb::Connection>();
    qdb::Connection *c = a->conn.get();
    if (!reads) {
        a->opened = std::async(std::launch::async, [c, p] { return c->tryOpen(p); }).share();
        ahead() = std::move(a);
        return;
    }
    // the further session is opened by the same worker once this one is
    // handed over, so that it is ready by the time the first is used
    a->next = std::make_unique<Ahead>();
    Ahead *next = a->next.get();
    next->conn = std::make_unique<qdb::Connection>();
    auto first = std::make_shared<std::promise<bool>>();
    auto further = std::make_shared<std::promise<bool>>();
    a->opened = first->get_future().share();
    next->opened = further->get_future().share();
    a->worker = std::async(std::launch::async, [c, p, reads = std::move(reads), furtherReads = std::move(furtherReads),
                                                likelyFurther = std::move(likelyFurther), next, first, further] {
        const auto openFurther = [next, &furtherReads](const qdb::ConnectParams &params) {
            const bool opened = next->conn->tryOpen(params);
            if (opened && furtherReads) {
                try {
                    furtherReads(*next->conn);
                } catch (...) {
                    // the taker makes them itself
                }
            }
            return opened;
        };
        std::optional<qdb::ConnectParams> then;
        // the likely further session, alongside this one from its start: the
        // two password exchanges run together (on a loaded workstation the
        // first comes some milliseconds later for it, the further one ten
        // and more sooner than after the first)
        std::future<bool> early;
        if (likelyFurther)
            early = std::async(std::launch::async, [&openFurther, &likelyFurther] { return openFurther(*likelyFurther); });
        const bool ok = c->tryOpen(p);
        if (ok) {
            try {
                then = reads(*c);
            } catch (...) {
                // the reads are the taker's to make again
            }
        }
        if (then)
            next->params = *then;
        first->set_value(ok); // c is the taker's from here
        std::optional<bool> opened;
        if (early.valid()) {
            const bool earlyOpened = early.get();
            if (then && earlyOpened && sameParams(*then, *likelyFurther))
                opened = true;
            else
                next->conn->close(); // another set, or none: as without it
        }
        if (!opened)
            opened = then && openFurther(*then);
        further->set_value(*opened);
    });
    ahead() = std::move(a);
}

bool TakeConnectionAhead(const qdb::ConnectParams &p, qdb::Connection &into, bool *tried)
{
    if (tried)
        *tried = false;
    std::unique_ptr<Ahead> a = std::move(ahead());
    if (!a)
        return false;
    const bool opened = a->opened.get();
    if (!sameParams(a->params, p))
        return false; // closed with a (and a further session with it)
    if (tried)
        *tried = true;
    if (opened)
        into.adopt(*a->conn);
    // the further session, on its way: the worker goes with it
    if (a->next && !a->next->params.database.isEmpty()) {
        a->next->worker = std::move(a->worker);
        ahead() = std::move(a->next);
    }
    return opened;
}

bool HasConnectionAhead() { return ahead() != nullptr; }

void DropConnectionAhead()
{
    if (const std::unique_ptr<Ahead> a = std::move(ahead()))
        a->opened.wait();
}
