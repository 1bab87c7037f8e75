// The client process window with 10,000 clients and five contacts each:
// moving to another client reads its page again; the reading of the page,
// against the bare query of the page's text for that client in the same run
// (Paired.h): the text prepared once, the client bound, every value of the
// answer touched. The whole move (the client grid following too) is move_ms. And sharing
// 1,000 clients with 5 operators in one press of "完  成", for the record.
#include "basedata/crm/ClientManage.h"
#include "basedata/crm/ShareClient.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/db/Dialect.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstring>

namespace {

const int kClients = 10000;

void prepare()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode)"
        " values ('10010001', '01', '华东', '0', '10010001');"
        "insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, LinkMan, TelePhone)"
        " select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '客户名称有限公司' || i, '10010001',"
        "        '联系人' || i, '0571-' || (80000000 + i)"
        " from generate_series(1, %1) i;"
        "insert into KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName)"
        " select '1001' || lpad(i::text, 6, '0'), '1001' || lpad(i::text, 6, '0'), '01', '联系人' || i"
        " from generate_series(1, %1) i;"
        "insert into KHContact (ContactNo, ClientNo, ContactDate, CMeansNo, CKindNo, Content, BackMsg, LinkManNo)"
        " select '1001' || lpad((c * %1 + i)::text, 7, '0'), '1001' || lpad(i::text, 6, '0'),"
        "        now() - (c || ' days')::interval, '001', '002', '第' || c || '次联系，沟通采购计划与交货期。',"
        "        '客户反馈良好', '1001' || lpad(i::text, 6, '0')"
        " from generate_series(1, %1) i, generate_series(0, 4) c;"
        "insert into JBUser (UserNo, UserCode, UserName, StopFlag, SystemFlag)"
        " select '1' || lpad(i::text, 2, '0'), 'op' || i, '业务员' || i, 0, 0 from generate_series(1, 5) i;"
        "analyze;")
                                    .arg(kClients));
    BenchLogIn();
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::ClientRightFilter = QStringLiteral(" 1=1 ");
    done = true;
}

// The page's text for one client, prepared once and run with the client
// bound, fetched and every value touched.
double bareQuery(const QByteArray &client)
{
    return bench::timed([&] {
        const char *values[] = {client.constData()};
        PGresult *r = PQexecPrepared(testdb::conn().raw(), "bare_page", 1, values, nullptr, nullptr, 0);
        size_t bytes = 0;
        const int n = PQntuples(r), f = PQnfields(r);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j)
                bytes += strlen(PQgetvalue(r, i, j));
        benchmark::DoNotOptimize(bytes);
        PQclear(r);
    });
}

void BM_MoveToAnotherClient10k(benchmark::State &state)
{
    prepare();
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    auto *w = new TfrmClientManage;
    w->Show();
    qdb::DataSet &clients = *w->dtsBaseData;
    const QString text = w->pageSQL(0);
    const QByteArray prepared =
        qdb::translateSql(FormServices::FormatSQL(text, QStringLiteral("a.ClientNo=$1"))).toUtf8();
    PQclear(PQprepare(testdb::conn().raw(), "bare_page", prepared.constData(), 1, nullptr));
    int next = 0;
    std::vector<double> moves;
    bench::alternate(
        state,
        [&] {
            // the whole move (the client grid follows, the page is read), then
            // the reading of the page alone, as every move does it
            next = (next + 997) % clients.recordCount();
            moves.push_back(bench::timed([&] { clients.setRecNo(next); }));
            const double s = bench::timed([&] { w->LoadPage(true); });
            if (w->pageDataSet(0)->recordCount() != 5)
                state.SkipWithError("the page does not show the client's five contacts");
            return s;
        },
        [&] {
            return bareQuery(clients.valueAt(next, clients.fieldIndex(QStringLiteral("ClientNo"))).toString().toUtf8());
        })
        .report(state, "page", "bare");
    state.counters["move_ms"] = bench::median(moves) * 1000;
    w->Close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfrmRootMDI::setMainHost(nullptr);
}
BENCHMARK(BM_MoveToAnotherClient10k)->Iterations(201)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Share1000ClientsWith5Operators(benchmark::State &state)
{
    prepare();
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    for (auto _ : state) {
        state.PauseTiming();
        testdb::conn().executeBatch(
            QStringLiteral("update JBClient set OperatorRight=null; delete from KHOPChange;"));
        auto *w = new TfrmShareClient;
        w->Show();
        w->suiEdtClientCode->setText(QStringLiteral("00")); // codes 000001 .. 001000 and more
        w->Query();
        qdb::DataSet &ds = *w->dtsClient;
        ds.setFilter(QString());
        for (ds.first(); !ds.eof() && ds.recNo() < 1000; ds.next()) {
            ds.edit();
            ds.setValue(QStringLiteral("SelectFlag"), 1);
            ds.post();
        }
        w->NextPage();
        w->MoveTarget(true, true);
        state.ResumeTiming();
        if (!w->Finish())
            state.SkipWithError("sharing failed");
        state.PauseTiming();
        if (testdb::conn().scalar(QStringLiteral("select count(*) from KHOPChange")).toInt() != 5000)
            state.SkipWithError("not 5,000 history rows");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    TfrmRootMDI::setMainHost(nullptr);
}
BENCHMARK(BM_Share1000ClientsWith5Operators)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace
