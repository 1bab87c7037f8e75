// A summary report over 1,000,000 detail lines, grouped on the server by goods:
// from "查 询" until the grid is painted with its footer sums, against the
// execution time the server reports for the same SQL text (EXPLAIN ANALYZE),
// in turns first in every repetition (bench/support/Paired.h); held_ms: the
// longest the event loop did not turn meanwhile (bench/support/ReportQuery.h).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "bench/support/ReportQuery.h"
#include "platform/db/Dialect.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/forms/RootReport.h"
#include "tests/support/TestDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

// Must stay a multiple of 20: prepare() makes kLines / 20 deliveries and spreads the lines over
// them by i / 20 + 1, so a remainder would give lines whose order number has no delivery, and the
// inner join would drop them.
const int kLines = 1000000;
// Also the number of rows the report must return, since the text groups by goods and the lines use
// every goods number from 1 to kGoods.
const int kGoods = 1000;

// The sql name must equal the DataNo that prepare() inserts, and the prefixes a and b are the
// aliases of CKXSCheck and JBGoods in that stored text. The fixed condition keeps every delivery,
// as all are inserted with CheckFlag 1.
const rpt::ReportDef kBenchSales{
    .name = QStringLiteral("frmQryBenchSales"),
    .caption = QStringLiteral("商品销售汇总表"),
    .sql = QStringLiteral("SQLQryBenchSales"),
    .fixed = QStringLiteral("IsNull(a.CheckFlag,0)=1"),
    .period = QStringLiteral("a.OrderDate"),
    .sums = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("a.OrderDate")),
                 rpt::Criterion::text(QStringLiteral("edtGoodsName"), QStringLiteral("b.GoodsName"),
                                      QStringLiteral("商品名称"))},
};

void prepare()
{
    // The benchmark function may be entered again, for instance for repetitions, and a second pass
    // would insert the same goods, deliveries and report definition again.
    static bool done = false;
    if (done)
        return;
    // The last line, i = 999999, goes to order 999999 / 20 + 1 = 50000 as serial 20 with goods
    // B01000. Adding at most 27 days to the first of the month keeps the dates inside any month.
    // QString::arg replaces only a percent sign followed by a digit, so the spaced modulo
    // operators and the %s in the stored text pass through unchanged.
    qdb::Connection &c = testdb::conn();
    // 50,000 audited deliveries of this month with 20 lines each
    c.executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) select 'B' || lpad(i::text, 5, '0'),"
        " lpad(i::text, 5, '0'), '商品' || i, 0 from generate_series(1, %1) i;"
        "insert into CKXSCheck (OrderNo, OrderDate, CheckFlag, InOutTypeNo, StoreNo, Operator)"
        " select 'S' || lpad(i::text, 6, '0'), date_trunc('month', current_date) + ((i % 28) || ' day')::interval,"
        " 1, 1, 'S01', '甲' from generate_series(1, %2) i;"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount)"
        " select 'S' || lpad((i / 20 + 1)::text, 6, '0'), i % 20 + 1, 'B' || lpad((i % %1 + 1)::text, 5, '0'),"
        " i % 7 + 1, round(((i % 7 + 1) * (i % 100 + 0.5))::numeric, 2) from generate_series(0, %3) i;"
        "analyze JBGoods; analyze CKXSCheck; analyze CKXSCheckDetail;"
        "insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLQryBenchSales', '商品销售汇总表', '报表查询',"
        " 'Select b.GoodsNo, b.GoodsCode, b.GoodsName, Cast(Sum(d.Quantity) As t_qty) As Quantity,"
        " Cast(Sum(d.Amount) As t_money) As Amount From CKXSCheck a Join CKXSCheckDetail d On d.OrderNo=a.OrderNo"
        " Left Join JBGoods b On b.GoodsNo=d.GoodsNo Where %s Group By b.GoodsNo, b.GoodsCode, b.GoodsName"
        " Order By b.GoodsCode');"
        "insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, KeyFlag, CClientName,"
        " ClientWidth, ClientVisibleFlag) values"
        " ('SQLQryBenchSales',1,'GoodsNo','商品编号',80,1,'商品编号',80,0),"
        " ('SQLQryBenchSales',2,'GoodsCode','商品编码',70,0,'商品编码',70,1),"
        " ('SQLQryBenchSales',3,'GoodsName','商品名称',150,0,'商品名称',150,1),"
        " ('SQLQryBenchSales',4,'Quantity','数量',80,0,'数量',80,1),"
        " ('SQLQryBenchSales',5,'Amount','金额',100,0,'金额',100,1);")
                       .arg(kGoods)
                       .arg(kLines / 20)
                       .arg(kLines - 1));
    BenchLogIn();
    done = true;
}

// The server's own execution time of the text, in seconds.
double explained(const QString &sql)
{
    // EXPLAIN ANALYZE really executes the statement, so each call costs a full grouping. The text
    // is translated first because it uses IsNull, which PostgreSQL lacks.
    const QString plan = testdb::conn()
                             .scalar(QStringLiteral("explain (analyze, format json) ") + qdb::translateSql(sql))
                             .toString();
    // The JSON plan is an array with one object per statement, and its times are in milliseconds.
    const QJsonArray doc = QJsonDocument::fromJson(plan.toUtf8()).array();
    return doc.first().toObject().value(QStringLiteral("Execution Time")).toDouble() / 1000.0;
}

void BM_SummaryReport1M(benchmark::State &state)
{
    prepare();
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    auto *report = new TfrmRootReport(kBenchSales, &host);
    report->Show();
    (void)bench::QueryUntilPainted(report, QStringLiteral("Amount")); // the text "查 询" runs
    // Taken after the first query has run, so that the explained side times the statement the
    // window really sent.
    const QString sql = report->dtsReport->commandText();
    if (report->dtsReport->recordCount() != kGoods)
        state.SkipWithError("wrong row count");
    // One entry in seconds for each run of the query side; the explain side adds none.
    std::vector<double> held;
    bench::alternate(
        state,
        [&] {
            const bench::QueryTimes t = bench::QueryUntilPainted(report, QStringLiteral("Amount"));
            held.push_back(t.held);
            return t.total;
        },
        [&] { return explained(sql); })
        .report(state, "query", "explain");
    state.counters["held_ms"] = bench::median(held) * 1000;
    // The maximum shows a single long stall that the median hides: 0.02, 0.02 and 0.3 s give 20
    // and 300 ms.
    state.counters["held_max_ms"] = *std::max_element(held.begin(), held.end()) * 1000;
    const QString footer = report->dbgReport->footerText(report->dbgReport->columnByField(QStringLiteral("Amount")));
    // A changed text would mean that the two sides timed different statements, and an empty footer
    // that the sums were not shown. SkipWithError does not leave the function, so the closing
    // below still runs.
    if (report->dtsReport->commandText() != sql || footer.isEmpty())
        state.SkipWithError("the query was not the one explained");
    state.counters["rows"] = report->dtsReport->recordCount();
    report->Close();
    // The host is a local object, so the pointer registered above must not outlive this function.
    TfrmRootMDI::setMainHost(nullptr);
}
BENCHMARK(BM_SummaryReport1M)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
