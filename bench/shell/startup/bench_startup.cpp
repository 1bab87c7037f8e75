// Start-up to the login page on screen, against a bare Qt program that shows
// one dialog, both run as programs of their own (offscreen), in one run. The
// program's path is timed with the splash's 2 s as operators see it and
// without it (what the start-up itself costs). The registry is one of the
// benchmark's own with one account set on the benchmark's database, so
// nothing is restored.
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/startup/Startup.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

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
}

void runChild(benchmark::State &state, const QString &program, const QStringList &args)
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + program;
    for (auto _ : state) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(path, args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError(qPrintable(program + QStringLiteral(" failed")));
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_BareDialog(benchmark::State &state) { runChild(state, QStringLiteral("bare_dialog"), {}); }

void BM_StartupToLoginPage(benchmark::State &state)
{
    prepareRegistry();
    runChild(state, QStringLiteral("startup_probe"),
             {QStringLiteral("--registry"), registry(), QStringLiteral("--splash"), QString::number(state.range(0))});
}

} // namespace

BENCHMARK(BM_BareDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupToLoginPage)->Arg(2000)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
