#include "tests/support/TestDb.h"

#include "shell/core/ProgramDir.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

// Benchmarks run in a database of their own, made from the account-set template.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUENDO_PROGRAM_DIR"))
        qputenv("QUENDO_PROGRAM_DIR", QUENDO_PROGRAM_DIR);
    if (qEnvironmentVariableIsEmpty("QUENDO_TEMPLATE_DB"))
        qputenv("QUENDO_TEMPLATE_DB", QUENDO_TEMPLATE_DB);
    prepareProcess();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        testdb::setUp();
    } catch (const qdb::DbError &e) {
        fprintf(stderr, "benchmark database: %s\n", qPrintable(e.message()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testdb::tearDown();
    return 0;
}
