// Restoring the account-set template archive (Data/Tova.dat) into a new
// database, as the default set and every new set are made; and backing a set up.
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "tests/support/TestDb.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

// Every pass restores under the same database name, so whatever the pass before left is dropped
// first with the clock stopped, and the time measured is RestoreDatabase's.
static void BM_RestoreTemplateIntoNewSet(benchmark::State &state)
{
    DMFM.PADOConnetion1.open(testdb::params());
    const QString archive = programFile(QStringLiteral("Data/Tova.dat"));
    const QString db = testdb::name() + QStringLiteral("_restored");
    for (auto _ : state) {
        state.PauseTiming();
        // Force ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        testdb::serverExec(QStringLiteral("drop database if exists ") + db + QStringLiteral(" with (force)"));
        state.ResumeTiming();
        if (!RestoreDatabase(archive, db, QString())) {
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            state.SkipWithError("restore failed");
            break;
        }
    }
    // Also reached after a failed restore, as the break leaves only the loop.
    testdb::serverExec(QStringLiteral("drop database if exists ") + db + QStringLiteral(" with (force)"));
}
BENCHMARK(BM_RestoreTemplateIntoNewSet)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_BackupSet(benchmark::State &state)
{
    QTemporaryDir dir;
    // One path serves all five passes; the directory and its contents are deleted when dir goes
    // out of scope.
    const QString file = dir.filePath(QStringLiteral("set.dat"));
    for (auto _ : state)
        if (!BackupDatabase(testdb::conn(), testdb::name(), file)) {
            state.SkipWithError("backup failed");
            break;
        }
}
BENCHMARK(BM_BackupSet)->Unit(benchmark::kMillisecond)->Iterations(5);
