// Opening the client list (its 43 columns: the client's own and the names of
// its type, salesman and level joined) on 10,000 clients until its grid is
// painted, against the bare query of the same text in the same run
// (bench/support/ListWindow.h).
#include "basedata/forms/BaseLists.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/KeptMetadata.h"
#include "bench/support/ListWindow.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>

namespace {

// Both fills the client table and serves as the row count an opening must show, so the data and
// the check change together.
const int kClients = 10000;

// Each benchmark calls this first, since either may run alone under a filter; the static flag
// keeps a second call from inserting the same keys again.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    // The remainders keep every key within the rows inserted before it, so each join finds a name:
    // client 20 gets type 10010001 (20 % 20 + 1 = 1), salesman E021 and level L1. The closing
    // analyze gives the planner statistics on the new rows.
    testdb::conn().executeBatch(QStringLiteral(
        "insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode)"
        " select '1001' || lpad(i::text, 4, '0'), lpad(i::text, 3, '0'), '类别' || i, '0', '1001' || lpad(i::text, 4, '0')"
        " from generate_series(1, 20) i;"
        "insert into JBClientLevel (ClientLevelNo, LevelCode, LevelName)"
        " select 'L' || i, i::text, '级别' || i from generate_series(1, 5) i;"
        "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, CountermanFlag)"
        " select 'E' || lpad(i::text, 3, '0'), lpad(i::text, 3, '0'), '业务员' || i, 1 from generate_series(1, 50) i;"
        "insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, EmployeeNo, ClientLevelNo, TelePhone,"
        "                      LinkMan, MobilePhone, Address, PinyinCode, NeedRecive, SaleAmount, SaleCount)"
        " select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '客户名称有限公司' || i,"
        "        '1001' || lpad((i % 20 + 1)::text, 4, '0'), 'E' || lpad((i % 50 + 1)::text, 3, '0'), 'L' || (i % 5 + 1),"
        "        '0571-' || (80000000 + i), '联系人' || i, '138' || lpad(i::text, 8, '0'), '某省某市某路' || i || '号',"
        "        'khmc' || i, (i % 1000) * 12.5, (i % 700) * 30, i % 40"
        " from generate_series(1, %1) i;"
        "analyze;").arg(kClients));
    BenchLogIn();
    done = true;
}

void BM_OpenClientList10k(benchmark::State &state)
{
    prepare();
    // The cast in the second function holds only because the first one creates a TfrmClientInfo;
    // change the two together.
    const bench::ListWindow w{[] { return new TfrmClientInfo; },
                              [](TfrmRootMDI *f) { return static_cast<TfrmClientInfo *>(f)->dbgBaseInfo; }};
    bench::compareWithBareQuery(state, w, kClients);
}
// With manual time the reported figure is the one set through the state, not the loop's wall
// clock.
BENCHMARK(BM_OpenClientList10k)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same opening with the metadata kept by the workstation against reading
// it all as before.
void BM_OpenClientList10kKept(benchmark::State &state)
{
    prepare();
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    const bench::ListWindow w{[] { return new TfrmClientInfo; },
                              [](TfrmRootMDI *f) { return static_cast<TfrmClientInfo *>(f)->dbgBaseInfo; }};
    bench::compareKeptMetadata(state, [&] {
        int rows = 0;
        double paint = 0;
        int64_t trips = 0;
        // Fills rows, paint and trips; only the row count and the returned seconds are used here.
        const double s = bench::openAndPaint(w, rows, paint, trips);
        // SkipWithError marks the run as failed but does not leave the lambda, so the time is
        // still returned.
        if (rows != kClients)
            state.SkipWithError("the list does not show every client");
        return s;
    });
}
BENCHMARK(BM_OpenClientList10kKept)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
