#include "platform/db/Reader.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <future>
#include <optional>
#include <poll.h>
#include <vector>

namespace qdb {

struct Reader::Job {
    QString sql;
    QVariantList params;
    Answered answered;
    Failed failed;
    Connection *conn = nullptr; // what the read stands for
    bool done = false;          // answered, failed or cancelled
    bool retried = false;       // made again once on a fresh session
};

namespace {

using Clock = std::chrono::steady_clock;
using Wait = Connection::Wait;

// Unused sessions kept, and how long.
constexpr int kKeptIdle = 2;
constexpr auto kIdleLife = std::chrono::seconds(60);
// A cancelled statement that goes on is asked again after this.
constexpr int kCancelAgainMs = 1000;

bool g_waitForAnswers = false;

// Qt objects of a session are let go through the event loop: the one
// handling its own signal may be the one let go.
struct Later {
    void operator()(QObject *o) const
    {
        if (!o)
            return;
        o->disconnect();
        if (QCoreApplication::instance())
            o->deleteLater();
        else
            delete o;
    }
};

struct Session {
    enum class State { Opening, Reading, Draining, Idle };
    Connection conn;
    ConnectParams params;
    State state = State::Opening;
    std::shared_ptr<Reader::Job> job; // the read it serves (none: drained for nobody)
    bool kept = false;                // it was kept unused before this read (the server may have ended it)
    bool gone = false;                // closed: taken out of the pool at its next use
    std::unique_ptr<QSocketNotifier, Later> notifier;
    std::unique_ptr<QTimer, Later> timer; // the opening's time-out; the cancel asked again
    std::future<void> cancelling;         // the cancel request on its way
    Clock::time_point idleSince;

    bool cancelDone() const
    {
        return !cancelling.valid() || cancelling.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
};

class Pool {
public:
    static Pool &get()
    {
        static Pool pool;
        return pool;
    }

    void start(const std::shared_ptr<Reader::Job> &job);
    void abandon(const std::shared_ptr<Reader::Job> &job);
    Session *serving(const std::shared_ptr<Reader::Job> &job) const
    {
        for (const auto &s : m_sessions)
            if (!s->gone && s->job == job)
                return s.get();
        return nullptr;
    }
    void closeIdle(bool all);
    int kept() const
    {
        int n = 0;
        for (const auto &s : m_sessions)
            n += !s->gone && s->state == Session::State::Idle && s->cancelDone() ? 1 : 0;
        return n;
    }
    void shutDown();

private:
    Pool() = default;
    Session *take(const ConnectParams &p);
    Wait step(Session &s);
    Wait sendJob(Session &s);
    Wait finishAnswer(Session &s);
    Wait openFailed(Session &s, const DbError &e);
    void watch(Session &s, Wait w);
    void drive(Session &s, Wait w);
    void becomeIdle(Session &s);
    void close(Session &s);
    void askCancel(Session &s);
    void purge();
    void startIdleTimer();
    std::weak_ptr<Session> weakOf(const Session *s) const
    {
        for (const auto &o : m_sessions)
            if (o.get() == s)
                return o;
        return {};
    }

    std::vector<std::shared_ptr<Session>> m_sessions;
    std::unique_ptr<QTimer, Later> m_idleTimer;
    bool m_routine = false;
};

void deliver(const std::shared_ptr<Reader::Job> &job, const Result &r, const std::optional<DbError> &error)
{
    job->done = true;
    // the callbacks go with the job: a read started from them is another
    const Reader::Answered answered = std::move(job->answered);
    const Reader::Failed failed = std::move(job->failed);
    job->answered = nullptr;
    job->failed = nullptr;
    if (error) {
        if (failed)
            failed(*error);
    } else if (answered) {
        answered(r);
    }
}

// The read on its connection itself, as before: it holds the thread.
void readInPlace(const std::shared_ptr<Reader::Job> &job)
{
    Result r;
    std::optional<DbError> error;
    try {
        r = job->conn->query(job->sql, job->params);
    } catch (const DbError &e) {
        error = e;
    }
    deliver(job, r, error);
}

void Pool::purge()
{
    std::erase_if(m_sessions, [](const std::shared_ptr<Session> &s) { return s->gone; });
}

void Pool::close(Session &s)
{
    s.gone = true;
    s.notifier.reset();
    s.timer.reset();
    s.conn.close();
}

Session *Pool::take(const ConnectParams &p)
{
    purge();
    Session *found = nullptr;
    for (const auto &s : m_sessions) {
        if (s->state != Session::State::Idle)
            continue;
        if (!(s->params == p))
            close(*s); // of another set, or another login
        else if (!found && s->cancelDone())
            found = s.get();
    }
    purge();
    if (found)
        return found;
    m_sessions.push_back(std::make_shared<Session>());
    Session *s = m_sessions.back().get();
    s->params = p;
    return s;
}

void Pool::start(const std::shared_ptr<Reader::Job> &job)
{
    if (!m_routine && QCoreApplication::instance()) {
        // the sessions close with the application, before its event loop goes
        qAddPostRoutine([] { Pool::get().shutDown(); });
        m_routine = true;
    }
    Connection &conn = *job->conn;
    // (a connection opened at its first use, or not at all, reads itself)
    if (conn.inTransaction() || conn.backendPid() == 0) {
        readInPlace(job);
        return;
    }
    Session *s = take(conn.params());
    s->job = job;
    if (s->state == Session::State::Idle) {
        drive(*s, sendJob(*s));
        return;
    }
    s->state = Session::State::Opening;
    Wait w;
    try {
        w = s->conn.beginOpen(s->params);
    } catch (const DbError &e) {
        drive(*s, openFailed(*s, e));
        return;
    }
    // libpq's own time-out is that of its waiting open
    if (!g_waitForAnswers) {
        s->timer.reset(new QTimer);
        s->timer->setSingleShot(true);
        QObject::connect(s->timer.get(), &QTimer::timeout, [this, weak = weakOf(s)] {
            const std::shared_ptr<Session> p = weak.lock();
            if (!p || p->gone || p->state != Session::State::Opening)
                return;
            drive(*p, openFailed(*p, DbError(QStringLiteral("连接服务器超时"), QStringLiteral("08001"), QString(), true)));
        });
        s->timer->start(std::max(1, s->params.connectTimeout) * 1000);
    }
    drive(*s, w);
}

Wait Pool::openFailed(Session &s, const DbError &)
{
    // no session of its own: the read is made on its connection, as before
    const std::shared_ptr<Reader::Job> job = std::move(s.job);
    close(s);
    if (job && !job->done)
        readInPlace(job);
    return Wait::None;
}

Wait Pool::sendJob(Session &s)
{
    s.state = Session::State::Reading;
    s.timer.reset();
    Wait w;
    try {
        w = s.conn.send(s.job->sql, s.job->params);
    } catch (const DbError &e) {
        // (the session broke while it was kept)
        const std::shared_ptr<Reader::Job> job = std::move(s.job);
        const bool retry = s.kept && !job->retried && e.connectionLost();
        close(s);
        if (retry) {
            job->retried = true;
            closeIdle(true); // the others kept went the same way, likely
            start(job);
        } else {
            deliver(job, Result(), e);
        }
        return Wait::None;
    }
    return w == Wait::None ? finishAnswer(s) : w;
}

Wait Pool::finishAnswer(Session &s)
{
    Result r;
    std::optional<DbError> error;
    try {
        r = s.conn.answer();
    } catch (const DbError &e) {
        error = e;
    }
    const std::shared_ptr<Reader::Job> job = std::move(s.job);
    const bool retry = error && error->connectionLost() && s.kept && job && !job->done && !job->retried;
    if (error && error->connectionLost())
        close(s);
    else
        becomeIdle(s);
    // s is not used below: a read the answer starts may take it
    if (!job || job->done)
        return Wait::None; // drained for a read that was cancelled
    if (retry) {
        job->retried = true;
        closeIdle(true);
        start(job);
        return Wait::None;
    }
    deliver(job, r, error);
    return Wait::None;
}

Wait Pool::step(Session &s)
{
    switch (s.state) {
    case Session::State::Opening: {
        Wait w;
        try {
            w = s.conn.continueOpen();
        } catch (const DbError &e) {
            return openFailed(s, e);
        }
        if (w != Wait::None)
            return w;
        s.timer.reset();
        if (!s.job) { // its read was cancelled while it opened: kept for the next
            becomeIdle(s);
            return Wait::None;
        }
        return sendJob(s);
    }
    case Session::State::Reading:
    case Session::State::Draining: {
        const Wait w = s.conn.continueAnswer();
        return w == Wait::None ? finishAnswer(s) : w;
    }
    case Session::State::Idle: break;
    }
    return Wait::None;
}

void Pool::watch(Session &s, Wait w)
{
    const int fd = s.conn.socket();
    if (fd < 0) {
        // no socket to watch (the session broke): the next step tells so
        QTimer::singleShot(0, [this, weak = weakOf(&s)] {
            const std::shared_ptr<Session> p = weak.lock();
            if (!p || p->gone)
                return;
            const Wait next = step(*p);
            if (next != Wait::None)
                watch(*p, next);
        });
        return;
    }
    const QSocketNotifier::Type type = w == Wait::Write ? QSocketNotifier::Write : QSocketNotifier::Read;
    if (s.notifier && s.notifier->socket() == fd && s.notifier->type() == type) {
        s.notifier->setEnabled(true);
        return;
    }
    s.notifier.reset(new QSocketNotifier(fd, type));
    QObject::connect(s.notifier.get(), &QSocketNotifier::activated, [this, weak = weakOf(&s)] {
        const std::shared_ptr<Session> p = weak.lock();
        if (!p || p->gone)
            return;
        p->notifier->setEnabled(false);
        const Wait next = step(*p);
        // (a session that finished is not touched: an answer may have given it another read)
        if (next != Wait::None)
            watch(*p, next);
    });
}

void Pool::drive(Session &s, Wait w)
{
    if (w == Wait::None)
        return;
    if (!g_waitForAnswers) {
        watch(s, w);
        return;
    }
    // waiting here, through the same steps
    const auto timeout = Clock::now() + std::chrono::seconds(std::max(1, s.params.connectTimeout));
    while (w != Wait::None) {
        pollfd fd{s.conn.socket(), short(w == Wait::Write ? POLLOUT : POLLIN), 0};
        int ms = -1;
        if (s.state == Session::State::Opening) {
            ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(timeout - Clock::now()).count());
            if (ms <= 0) {
                openFailed(s, DbError(QStringLiteral("连接服务器超时"), QStringLiteral("08001"), QString(), true));
                return;
            }
        }
        if (fd.fd >= 0)
            ::poll(&fd, 1, ms);
        w = step(s);
    }
}

void Pool::becomeIdle(Session &s)
{
    if (s.notifier)
        s.notifier->setEnabled(false);
    s.timer.reset();
    s.state = Session::State::Idle;
    s.job = nullptr;
    s.kept = true;
    s.idleSince = Clock::now();
    // the oldest unused ones beyond those kept close
    std::vector<Session *> idle;
    for (const auto &o : m_sessions)
        if (!o->gone && o->state == Session::State::Idle)
            idle.push_back(o.get());
    std::sort(idle.begin(), idle.end(), [](Session *a, Session *b) { return a->idleSince > b->idleSince; });
    for (size_t i = kKeptIdle; i < idle.size(); ++i)
        close(*idle[i]);
    startIdleTimer();
}

void Pool::startIdleTimer()
{
    if (!QCoreApplication::instance())
        return;
    if (!m_idleTimer) {
        m_idleTimer.reset(new QTimer);
        m_idleTimer->setInterval(int(std::chrono::milliseconds(kIdleLife).count()) / 4);
        QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { closeIdle(false); });
    }
    if (!m_idleTimer->isActive())
        m_idleTimer->start();
}

void Pool::closeIdle(bool all)
{
    const auto now = Clock::now();
    bool left = false;
    for (const auto &s : m_sessions) {
        if (s->gone || s->state != Session::State::Idle)
            continue;
        if (all || now - s->idleSince >= kIdleLife)
            close(*s);
        else
            left = true;
    }
    purge();
    if (!left && m_idleTimer)
        m_idleTimer->stop();
}

void Pool::askCancel(Session &s)
{
    if (!s.cancelDone())
        return; // one on its way
    s.cancelling = std::async(std::launch::async, s.conn.canceller());
    if (g_waitForAnswers || !QCoreApplication::instance())
        return;
    if (!s.timer) {
        s.timer.reset(new QTimer);
        QObject::connect(s.timer.get(), &QTimer::timeout, [this, weak = weakOf(&s)] {
            const std::shared_ptr<Session> p = weak.lock();
            if (p && !p->gone && p->state == Session::State::Draining)
                askCancel(*p);
        });
    }
    s.timer->start(kCancelAgainMs);
}

void Pool::abandon(const std::shared_ptr<Reader::Job> &job)
{
    Session *s = serving(job);
    if (!s)
        return;
    s->job = nullptr;
    if (s->state == Session::State::Reading) {
        s->state = Session::State::Draining;
        askCancel(*s);
    }
    // an opening goes on, for the next read
}

void Pool::shutDown()
{
    for (const auto &s : m_sessions) {
        if (s->state == Session::State::Reading || s->state == Session::State::Draining) {
            s->job = nullptr;
            askCancel(*s);
        }
        if (s->cancelling.valid())
            s->cancelling.wait(); // the statement stops before its session closes
        s->notifier.reset();
        s->timer.reset();
        s->conn.close();
    }
    m_sessions.clear();
    if (m_idleTimer) {
        m_idleTimer->disconnect();
        delete m_idleTimer.release();
    }
    m_routine = false;
}

} // namespace

Reader::Reader() = default;

Reader::~Reader() { cancel(); }

void Reader::read(Connection &conn, const QString &sql, const QVariantList &params, Answered answered, Failed failed)
{
    cancel();
    m_job = std::make_shared<Job>();
    m_job->sql = sql;
    m_job->params = params;
    m_job->answered = std::move(answered);
    m_job->failed = std::move(failed);
    m_job->conn = &conn;
    const std::shared_ptr<Job> job = m_job;
    Pool::get().start(job);
}

void Reader::cancel()
{
    const std::shared_ptr<Job> job = std::move(m_job);
    m_job = nullptr;
    if (!job || job->done)
        return;
    job->done = true;
    job->answered = nullptr;
    job->failed = nullptr;
    Pool::get().abandon(job);
}

bool Reader::reading() const { return m_job && !m_job->done; }

int Reader::backendPid() const
{
    const Session *s = reading() ? Pool::get().serving(m_job) : nullptr;
    return s ? s->conn.backendPid() : 0;
}

void Reader::setWaitForAnswers(bool on) { g_waitForAnswers = on; }

bool Reader::waitsForAnswers() { return g_waitForAnswers; }

void Reader::closeIdleSessions() { Pool::get().closeIdle(true); }

int Reader::keptSessions() { return Pool::get().kept(); }

} // namespace qdb
