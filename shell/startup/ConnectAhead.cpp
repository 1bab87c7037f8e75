#include "shell/startup/ConnectAhead.h"

#include <future>
#include <memory>

namespace {

struct Ahead {
    qdb::ConnectParams params;
    std::unique_ptr<qdb::Connection> conn;
    std::future<bool> opened; // the worker's tryOpen on conn, nothing else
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

void ConnectAhead(const qdb::ConnectParams &p)
{
    DropConnectionAhead();
    auto a = std::make_unique<Ahead>();
    a->params = p;
    a->conn = std::make_unique<qdb::Connection>();
    qdb::Connection *c = a->conn.get();
    a->opened = std::async(std::launch::async, [c, p] { return c->tryOpen(p); });
    ahead() = std::move(a);
}

bool TakeConnectionAhead(const qdb::ConnectParams &p, qdb::Connection &into, bool *tried)
{
    if (tried)
        *tried = false;
    const std::unique_ptr<Ahead> a = std::move(ahead());
    if (!a)
        return false;
    const bool opened = a->opened.get();
    if (!sameParams(a->params, p))
        return false; // closed with a
    if (tried)
        *tried = true;
    if (!opened)
        return false;
    into.adopt(*a->conn);
    return true;
}

void DropConnectionAhead()
{
    if (const std::unique_ptr<Ahead> a = std::move(ahead()))
        a->opened.wait();
}
