// Account administration at the size of a firm's books: making a set from the
// template; backing up and restoring a set of 1,000,000 bill lines through
// the dialogs' code against pg_dump and pg_restore run on their own with the
// same options; the carry-forward of that set.
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "shell/accounts/YearEnd.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/startup/Startup.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <algorithm>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString name(const char *suffix) { return testdb::name() + QLatin1Char('_') + QLatin1String(suffix); }

void drop(const QString &db)
{
    testdb::serverExec(QStringLiteral("drop database if exists ") + db + QStringLiteral(" with (force)"));
}

// The bench's own registry, empty.
void openRegistry()
{
    Startup().registryDatabase = name("reg");
    const ServerConfig &s = testdb::server();
    if (!OpenRegistry(s.server, s.login, s.password))
        throw qdb::DbError(QStringLiteral("registry"));
    EnsureRegistryTable();
    DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
}

// A set with 1,000,000 purchase-receipt lines in 10,000 bills, their stock
// and a few hundred goods and stores; made once per run.
const QString &bigSet()
{
    static const QString db = [] {
        const QString n = name("big");
        drop(n);
        testdb::serverExec(QStringLiteral("create database ") + n + QStringLiteral(" template ") + templateDatabase());
        qdb::Connection c;
        c.open(testdb::server().params(n));
        c.execute(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) select 'S'||g, g::text, '仓库'||g from generate_series(1, 20) g;
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) select 'G'||g, g::text, '商品'||g, 1 + g % 97 / 10.0
  from generate_series(1, 500) g;
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, CheckFlag, Amount)
  select 'JH'||g, date '2024-01-01' + g % 360, 'S'||(1 + g % 20), 1, 1000 from generate_series(1, 10000) g;
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount)
  select 'JH'||(1 + g / 100), g % 100, 'G'||(1 + g % 500), 1 + g % 7, 2.5, 2.5 * (1 + g % 7)
  from generate_series(0, 999999) g;
insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount)
  select 'S'||s, 'G'||g, (s * g) % 50 - 5, 1 + g % 97 / 10.0, ((s * g) % 50 - 5) * (1 + g % 97 / 10.0)
  from generate_series(1, 20) s, generate_series(1, 500) g;
analyze;
)"));
        return n;
    }();
    return db;
}

// pg_dump / pg_restore on their own, with the options the program uses.
void tool(const QString &program, const QStringList &args)
{
    const qdb::ConnectParams p = testdb::params();
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    proc.setProcessEnvironment(env);
    proc.start(program, QStringList{QStringLiteral("-h"), ServerHost(p), QStringLiteral("-p"), QString::number(p.port),
                                    QStringLiteral("-U"), p.user, QStringLiteral("-w")} +
                            args);
    if (!proc.waitForFinished(-1) || proc.exitCode() != 0)
        throw qdb::DbError(QString::fromLocal8Bit(proc.readAllStandardError()));
}

} // namespace

// Creation of an account set from the template: restore and registration.
static void BM_CreateAccountSet(benchmark::State &state)
{
    BenchLogIn();
    openRegistry();
    const QString db = name("made");
    std::vector<double> secs;
    for (auto _ : state) {
        state.PauseTiming();
        drop(db);
        DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
        state.ResumeTiming();
        secs.push_back(bench::timed([&] {
            if (!RestoreAndRegister(programFile(QStringLiteral("Data/Tova.dat")), QStringLiteral("新帐套"), db, QString()))
                state.SkipWithError("creation failed");
        }));
    }
    state.counters["median_s"] = bench::median(secs);
    state.counters["min_s"] = *std::min_element(secs.begin(), secs.end());
    state.counters["max_s"] = *std::max_element(secs.begin(), secs.end());
    drop(db);
}
BENCHMARK(BM_CreateAccountSet)->Unit(benchmark::kMillisecond)->Iterations(5);

// Backup then restore of the 1,000,000-line set, as the backup and restore
// dialogs do it (an archive beside its target, a fresh database swapped in),
// against pg_dump into a file and pg_restore into a fresh database.
static void BM_BackupRestoreMillionLines(benchmark::State &state)
{
    BenchLogIn();
    const QString source = bigSet(), viaProgram = name("viaprog"), viaTools = name("viatool");
    const QString toolOptions = accountDatabaseOptions(DMFM.PADOConnetion1);
    QTemporaryDir dir;
    try {
        bench::alternate(
            state,
            [&] {
                const QString file = dir.filePath(QStringLiteral("prog.dat"));
                drop(viaProgram);
                return bench::timed([&] {
                    if (!BackupDatabase(DMFM.PADOConnetion1, source, file) ||
                        !RestoreDatabase(file, viaProgram, QString()))
                        throw qdb::DbError(QStringLiteral("backup or restore failed"));
                });
            },
            [&] {
                const QString file = dir.filePath(QStringLiteral("tool.dat"));
                drop(viaTools);
                return bench::timed([&] {
                    tool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), file, source});
                    // the same database options as the program's sets (their collation)
                    testdb::serverExec(QStringLiteral("create database ") + viaTools + toolOptions);
                    tool(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("--no-acl"),
                                                        QStringLiteral("--exit-on-error"), QStringLiteral("-d"),
                                                        viaTools, file});
                });
            })
            .report(state, "program", "tools");
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
    }
    drop(viaProgram);
    drop(viaTools);
}
BENCHMARK(BM_BackupRestoreMillionLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The year-end carry-forward of the 1,000,000-line set into a new set.
static void BM_CarryForwardMillionLines(benchmark::State &state)
{
    BenchLogIn();
    openRegistry();
    const QString source = bigSet(), target = name("nextyear");
    std::vector<double> secs;
    for (auto _ : state) {
        state.PauseTiming();
        drop(target);
        DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
        DMFM.PADOConnetion1.open(testdb::server().params(source));
        ProAndFunc::DBName = source;
        ProAndFunc::AccountNo = 1;
        state.ResumeTiming();
        bool ok = false;
        secs.push_back(bench::timed([&] {
            ok = admin::CarryForward(nullptr,
                                     [&](QWidget *) {
                                         RestoreAndRegister(programFile(QStringLiteral("Data/Tova.dat")),
                                                            QStringLiteral("新年度"), target, QString());
                                         return admin::NewSet{QStringLiteral("新年度"), target};
                                     },
                                     {});
        }));
        if (!ok)
            state.SkipWithError("carry-forward failed");
    }
    state.counters["median_s"] = bench::median(secs);
    state.counters["min_s"] = *std::min_element(secs.begin(), secs.end());
    state.counters["max_s"] = *std::max_element(secs.begin(), secs.end());
    drop(target);
    drop(source);
    drop(name("reg"));
}
BENCHMARK(BM_CarryForwardMillionLines)->Unit(benchmark::kMillisecond)->Iterations(2);
