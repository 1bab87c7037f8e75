// Start-up to the login page on screen, splash off, against a bare Qt program
// that opens one libpq connection to the same server and shows one dialog:
// both run as programs of their own (offscreen), in turns first in every
// repetition. The registry is one of the benchmark's own with one account set
// on the benchmark's database, so nothing is restored. Each run also gives the
// program's peak resident memory (the child's high-water mark), and each
// side's phases (startup_probe.cpp, bare_dialog.cpp) as medians of
// milliseconds since its start: program_main (libraries loaded),
// program_app, program_account_page, program_login_page, program_main_shown,
// program_painted; bare_main, bare_app, bare_painted.
#include "bench/support/Paired.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/startup/Startup.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

QString registry() { return testdb::name() + QStringLiteral("_reg"); }

void prepareRegistry()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Startup().registryDatabase = registry();
    const ServerConfig &s = testdb::server();
    if (!OpenRegistry(s.server, s.login, s.password))
        throw qdb::DbError(QStringLiteral("registry"));
    EnsureRegistryTable();
    DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
    DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo(AccountNo,AccountName,DBName,VersionFlag) values(1,'基准帐套',?,3)"),
                      {testdb::name()});
    DMFM.MSDB.close();
    // dropped with the benchmark's own database at the end
    std::atexit([] { testdb::serverExec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(registry())); });
    // the bare program's one connection: the same server and login
    const qdb::ConnectParams p = testdb::params();
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                 .arg(p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host)
                                 .arg(p.port)
                                 .arg(p.user, p.password, p.database.toLower());
    qputenv("QUENDO_BENCH_CONNINFO", conninfo.toUtf8());
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    std::map<std::string, double> phases; // ms since the start
};

// The phases of the program's runs of a benchmark, reported as medians.
struct Phases {
    std::map<std::string, std::vector<double>> ms;
    void add(const Run &r)
    {
        for (const auto &[name, t] : r.phases)
            ms[name].push_back(t);
    }
    void report(benchmark::State &state, const std::string &side) const
    {
        for (const auto &[name, ts] : ms)
            state.counters[side + "_" + name] = bench::median(ts);
    }
};

// Runs a program of the benchmark folder to its end: wall time from the start
// to its exit and its peak resident memory.
Run runChild(const char *program, const std::vector<std::string> &args)
{
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/" + program;
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Run r;
    static QTemporaryDir dir;
    const QString phaseFile = dir.filePath(QStringLiteral("phases"));
    QFile::remove(phaseFile);
    qputenv("QUENDO_STARTUP_PHASES", phaseFile.toLocal8Bit());
    const auto t0 = bench::Clock::now();
    qputenv("QUENDO_STARTUP_T0",
            QByteArray::number(qlonglong(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count())));
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw qdb::DbError(QStringLiteral("cannot start %1").arg(QLatin1String(program)));
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.seconds = bench::seconds(t0, bench::Clock::now());
    r.peakMiB = double(ru.ru_maxrss) / 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw qdb::DbError(QStringLiteral("%1 failed").arg(QLatin1String(program)));
    QFile phases(phaseFile);
    if (phases.open(QIODevice::ReadOnly))
        for (const QByteArray &line : phases.readAll().split('\n'))
            if (const QList<QByteArray> f = line.split(' '); f.size() == 2)
                r.phases.emplace(f[0].toStdString(), f[1].toDouble());
    return r;
}

Run bare() { return runChild("bare_dialog", {}); }
Run program(const char *until)
{
    return runChild("startup_probe", {"--registry", registry().toStdString(), "--splash", "0", "--until", until});
}

// Whole process to the login page, splash off, against the bare program.
void BM_StartupToLoginPage(benchmark::State &state)
{
    prepareRegistry();
    std::vector<double> programMiB, bareMiB;
    Phases phases, barePhases;
    try {
        bench::alternate(
            state,
            [&] {
                const Run r = program("login");
                phases.add(r);
                programMiB.push_back(r.peakMiB);
                return r.seconds;
            },
            [&] {
                const Run r = bare();
                barePhases.add(r);
                bareMiB.push_back(r.peakMiB);
                return r.seconds;
            })
            .report(state, "program", "bare");
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["program_peak_MiB"] = bench::median(programMiB);
    state.counters["bare_peak_MiB"] = bench::median(bareMiB);
    phases.report(state, "program");
    barePhases.report(state, "bare");
}
BENCHMARK(BM_StartupToLoginPage)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// On to the main window on screen (the operator logged in), against the same
// bare program: the time and the peak memory with the main window open.
void BM_StartupToMainWindow(benchmark::State &state)
{
    prepareRegistry();
    std::vector<double> programMiB;
    Phases phases, barePhases;
    try {
        bench::alternate(
            state,
            [&] {
                const Run r = program("main");
                phases.add(r);
                programMiB.push_back(r.peakMiB);
                return r.seconds;
            },
            [&] {
                const Run r = bare();
                barePhases.add(r);
                return r.seconds;
            })
            .report(state, "program", "bare");
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["program_peak_MiB"] = bench::median(programMiB);
    phases.report(state, "program");
    barePhases.report(state, "bare");
}
BENCHMARK(BM_StartupToMainWindow)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// On to the simple desktop showing its lists, which opens once the main window
// is painted (report only).
void BM_StartupToDesk(benchmark::State &state)
{
    prepareRegistry();
    try {
        bench::alternate(state, [&] { return program("desk").seconds; }, [&] { return bare().seconds; })
            .report(state, "program", "bare");
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_StartupToDesk)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
