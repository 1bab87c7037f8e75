/*
 * Sets up the environment, the database and, on request, the relay, then runs the registered
 * benchmarks and tears down. main never calls BenchLogIn; as that opens the shared connection from
 * testdb::params(), it belongs after the setup and routing here, inside a benchmark.
 */
#include "bench/support/BenchLogin.h"
#include "bench/support/Latency.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

void BenchLogIn()
{
    // A connection already open is kept, so a repeated call only sets the user and the message
    // handler again.
    if (!DMFM.PADOConnetion1.isOpen())
        DMFM.PADOConnetion1.open(testdb::params());
    ProAndFunc::UserNo = QStringLiteral("001");
    ProAndFunc::UserCode = QStringLiteral("system");
    ProAndFunc::UserName = QStringLiteral("系统管理员");
    setMessageHandler([](const MessageRequest &) { return MsgResult::Ok; });
}

// Benchmarks run in a database of their own, made from the account-set template,
// with an application object whose widgets draw offscreen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUENDO_PROGRAM_DIR"))
        qputenv("QUENDO_PROGRAM_DIR", QUENDO_PROGRAM_DIR);
    if (qEnvironmentVariableIsEmpty("QUENDO_TEMPLATE_DB"))
        qputenv("QUENDO_TEMPLATE_DB", QUENDO_TEMPLATE_DB);
    // Has to come before QApplication, which picks its platform plugin when constructed; a
    // non-empty value from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        testdb::setUp();
        // QUENDO_BENCH_RTT_MS: every connection through the latency relay
        const qdb::ConnectParams direct = testdb::params();
        // Port 0 means no relay and leaves the parameters alone; direct was read before rerouting,
        // so the relay gets the original host and port.
        if (const int port = bench::startLatencyRelay(direct.host, direct.port))
            testdb::routeThrough(port);
    } catch (const qdb::DbError &e) {
        fprintf(stderr, "benchmark database: %s\n", qPrintable(e.message()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DMFM.PADOConnetion1.close();
    testdb::tearDown();
    return 0;
}
