// Account administration at the size of a firm's books: making a set from the
// template; backing up and restoring a set of 1,000,000 bill lines through
// the dialogs' code against pg_dump and pg_restore run on their own with the
// same options; the carry-forward of that set; data processing's
// CreateNewAccount on a firm of 1× and 10× (bench/reports/SizedFirm.h), this
// build's against a former build's texts (QUENDO_BENCH_FORMER: a database
// holding them, such as the template of the build before), alternated; the
// upgrade of a set of an earlier build with 200,000 bill lines and the firm's
// own objects.
#include "bench/reports/SizedFirm.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/sqlite/LocalDb.h"
#include "shell/accounts/Upgrade.h"
#include "shell/accounts/YearEnd.h"
#include "tests/shell/accounts/EarlierSets.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/startup/Startup.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QScopeGuard>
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
            // the names only: the carry-forward makes the set itself
            ok = admin::CarryForward(nullptr, [&](QWidget *) { return admin::NewSet{QStringLiteral("新年度"), target}; },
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

namespace {

// Median, least and greatest of a side's seconds, as milliseconds.
void report(benchmark::State &state, const std::string &side, const std::vector<double> &secs)
{
    if (secs.empty())
        return;
    state.counters[side + "_ms"] = bench::median(secs) * 1000;
    state.counters[side + "_min_ms"] = *std::min_element(secs.begin(), secs.end()) * 1000;
    state.counters[side + "_max_ms"] = *std::max_element(secs.begin(), secs.end()) * 1000;
}

} // namespace

// The firm of size k with the links between its bills a firm's books hold
// and data processing clears (the firm of the report benchmarks has none):
// every delivery named by a line of its client's collection of the month
// after, every purchase receipt by a line of its supplier's payment (lines
// settling nothing: the balances stay), every return from a client naming
// the delivery before it. A copy made once a run, dropped at its end.
QString linkedFirm(int k)
{
    const QString firm = bench::SizedFirm(k), linked = firm + QStringLiteral("_links");
    drop(linked);
    testdb::serverExec(QStringLiteral("create database ") + linked + QStringLiteral(" template ") + firm +
                       QStringLiteral(" strategy file_copy"));
    qdb::Connection c;
    qdb::ConnectParams p = testdb::server().params(linked);
    p.commandTimeout = 0;
    c.open(p);
    c.executeBatch(QStringLiteral(R"(
insert into XSReceive (OrderNo, OrderDate, ClientNo, PayType, RePayType, CheckFlag, Amount)
select distinct 'SL' || to_char(OrderDate, 'YYMM') || ClientNo, (date_trunc('month', OrderDate) + interval '1 month 4 days')::date,
       ClientNo, 1, 'A1', 1, 0
  from CKXSCheck where InOutTypeNo = 1;
insert into XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount)
select 'SL' || to_char(OrderDate, 'YYMM') || ClientNo,
       row_number() over (partition by ClientNo, to_char(OrderDate, 'YYMM') order by OrderNo), OrderNo, 1, 0, 0, 0
  from CKXSCheck where InOutTypeNo = 1;
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, RePayType, CheckFlag, Amount)
select distinct 'FL' || to_char(OrderDate, 'YYMM') || SupplierNo, (date_trunc('month', OrderDate) + interval '1 month 4 days')::date,
       SupplierNo, 1, 'A2', 1, 0
  from CKJHCheck where InOutTypeNo = 1;
insert into JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount)
select 'FL' || to_char(OrderDate, 'YYMM') || SupplierNo,
       row_number() over (partition by SupplierNo, to_char(OrderDate, 'YYMM') order by OrderNo), OrderNo, 1, 0, 0, 0
  from CKJHCheck where InOutTypeNo = 1;
update CKXSCheckDetail d set RelatedOrderNo = (select max(x.OrderNo) from CKXSCheck x where x.InOutTypeNo = 1
                                                 and x.OrderDate <= h.OrderDate and x.ClientNo = h.ClientNo)
  from CKXSCheck h where h.OrderNo = d.OrderNo and h.InOutTypeNo = 2;
analyze;
)"));
    return linked;
}

// Data processing's CreateNewAccount alone on the firm of size k with the
// links between its bills (linkedFirm), keeping the middle half of its year:
// this build's texts against the former's (QUENDO_BENCH_FORMER), alternated,
// each run rolled back so that every one starts from the same books.
static void BM_CreateNewAccount(benchmark::State &state)
{
    BenchLogIn();
    QString firm;
    const auto dropCopy = qScopeGuard([&] {
        if (!firm.isEmpty())
            drop(firm);
    });
    try {
        firm = linkedFirm(int(state.range(0)));
        qdb::Connection c;
        qdb::ConnectParams p = testdb::server().params(firm);
        p.commandTimeout = 0;
        c.open(p);
        QStringList former;
        if (const QString db = qEnvironmentVariable("QUENDO_BENCH_FORMER"); !db.isEmpty()) {
            qdb::Connection f;
            f.open(testdb::server().params(db));
            const qdb::Result defs = f.query(QStringLiteral(
                "select pg_get_functiondef(oid) from pg_proc where pronamespace = 'public'::regnamespace "
                "and proname in ('createnewaccount', 'p_billlinks')"));
            for (int i = 0; i < defs.rowCount(); ++i)
                former << defs.value(i, 0).toString();
        }
        const QDate year = bench::SizedFirmYear();
        const QVariantList period{QDateTime(year.addMonths(3), QTime(0, 0)),
                                  QDateTime(year.addMonths(9).addDays(-1), QTime(0, 0)), 1};
        const auto run = [&](const QStringList &texts) {
            c.begin();
            for (const QString &t : texts)
                c.executeBatch(t);
            const double secs = bench::timed([&] { c.query(QStringLiteral("select CreateNewAccount(?, ?, ?)"), period); });
            c.rollback();
            return secs;
        };
        if (former.isEmpty()) {
            std::vector<double> now;
            for (auto _ : state)
                now.push_back(run({}));
            report(state, "now", now);
            return;
        }
        const bench::Paired paired = bench::alternate(state, [&] { return run({}); }, [&] { return run(former); });
        paired.report(state, "now", "before");
        report(state, "now", paired.a);
        report(state, "before", paired.b);
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_CreateNewAccount)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// The upgrade in place of a set of an earlier build (set_35e80fa) holding
// 200,000 purchase-receipt lines in 2,000 bills and the firm's own objects
// (EarlierSets.h), by the shipped package, each run on a fresh copy.
static void BM_UpgradeEarlierSet(benchmark::State &state)
{
    BenchLogIn();
    if (qEnvironmentVariableIsEmpty("QUENDO_SOURCE_DIR"))
        qputenv("QUENDO_SOURCE_DIR", QUENDO_SOURCE_TREE);
    const QString source = name("earlier"), copy = name("upgraded");
    std::vector<double> secs;
    int lines = 0;
    try {
        earlier::LoadSet(source, QStringLiteral("set_35e80fa.sql.gz"));
        {
            qdb::Connection c;
            c.open(testdb::server().params(source));
            earlier::AddFirm(c);
            earlier::AddFirmObjects(c);
            c.execute(QStringLiteral(R"(
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, CheckFlag, Amount)
  select 'JB'||g, date '2024-01-01' + g % 360, 'S1', 'P1', 1, 1000 from generate_series(1, 2000) g;
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, Price, CKPrice, CKAmount, Amount)
  select 'JB'||(1 + g / 100), g % 100, case when g % 2 = 0 then 'G1' else 'G2' end, '支', 1, 1 + g % 7, 2.5, 2.5,
         2.5 * (1 + g % 7), 2.5 * (1 + g % 7)
  from generate_series(0, 199999) g;
analyze;
)"));
            lines = c.scalar(QStringLiteral("select count(*) from CKJHCheckDetail")).toInt();
        }
        qlocal::LocalDb package;
        package.open(programFile(QStringLiteral("Upgrade.dat")), qlocal::LocalDb::ReadOnly);
        for (auto _ : state) {
            state.PauseTiming();
            drop(copy);
            testdb::serverExec(QStringLiteral("create database ") + copy + QStringLiteral(" template ") + source);
            qdb::Connection c;
            qdb::ConnectParams p = testdb::server().params(copy);
            p.commandTimeout = 0;
            c.open(p);
            const auto versions = admin::NewerVersions(package, GetDBVersion(c).toDouble());
            state.ResumeTiming();
            secs.push_back(bench::timed([&] {
                if (!admin::UpgradeInPlace(c, package, versions))
                    throw qdb::DbError(QStringLiteral("nothing upgraded"));
            }));
            state.SetIterationTime(secs.back());
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    report(state, "upgrade", secs);
    state.counters["lines"] = lines;
    drop(copy);
    drop(source);
}
BENCHMARK(BM_UpgradeEarlierSet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
