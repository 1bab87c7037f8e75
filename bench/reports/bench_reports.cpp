// Two reports over 1,000,000 purchase receipt lines and 500,000 sales delivery
// lines spread over five years (1,000 goods, two stores), each from "查 询"
// until the grid is painted with its footer, against the least the server can
// do for the same figures, fetched through libpq; in turns first in every
// repetition (bench/support/Paired.h):
//   - "采购入库汇总表" on its month against the bare aggregate of that month's
//     bills (the faster of a join and the sums of each bill's lines);
//   - "仓库出入库汇总表" for the month against one pass per movement table for
//     the opening and one for the month, by goods;
//   - "应付款明细" over 100,000 payments of a month to 100 suppliers: the
//     opening of its rows with the running balance against the same opening
//     without it.
// And the reports a busy firm reads most, on a firm of each size (1x, 10x,
// 50x: SizedFirm.h) posted through the set's procedures, kept between runs:
// "BM_FirmReport/<report>/<size>x" with the median, least and greatest time
// from "查 询" until the grid is painted with its footer, its chart left out (median_ms, min_ms,
// max_ms), the longest the event loop did not turn meanwhile (held_ms,
// held_min_ms, held_max_ms) and, in turns with it, the same while the read is
// waited for where it is asked, as every read was before it was made on a
// session of its own (waited_held_ms ...), the rows, and the time a report of
// its kind should stay under (goal_ms: 100 for a report of one goods or one
// partner, 1,500 for the whole catalogue). "--benchmark_filter=/1x" leaves
// the larger firms unmade.
// QUENDO_BENCH_FORMER=<database>: the figures before a change beside those of
// now, in turns in every repetition ("before_ms" and "now_ms", their least and
// greatest, the ratio now/before), the former on a copy of the same firm with
// the report texts of that database (the account-set template of the earlier
// build) and the server free to compile and to start workers (its defaults:
// jit=on, max_parallel_workers_per_gather=2, parallel_setup_cost=1000).
// QUENDO_BENCH_SET=<name=value;...>: settings tried on the program's sessions
// (on the firm of now).
//
// And every window with a chart as the program ships it, at 1x and 10x
// (20,000 goods): "BM_ChartWindow/<report>/<size>x", the window opened from
// the registry as the menu opens it and asked for the firm's year (a report
// without dates as it opens), "查 询" pressed inside the event loop until the
// grid is painted with its footer (bench/support/ReportQuery.h):
//   shipped_ms (min, max)      from the press to the grid painted, the chart
//                              bound as the program binds it;
//   shipped_held_ms (max)      the longest the event loop did not turn
//                              meanwhile: what the program was held for;
//   plain_ms, plain_held_ms    the same window with its chart unbound before
//                              its first rows (the query path alone);
//   goal_held_ms               100: no window holds the program longer;
//   rows, and shipped_skipped 1 where the shipped side was not measured.
// The two sides run in turns first in every repetition. A build whose charts
// draw every row as the rows change holds the program for minutes on a large
// report, so the shipped side is measured only for reports of at most
// QUENDO_BENCH_CHART_ROWS rows (400 unless set; 0: every report). Once the
// charts are drawn only when shown, run it whole:
//   cd build/bench && QUENDO_BENCH_CHART_ROWS=0 ./bench_reports --benchmark_filter=BM_ChartWindow
// ("--benchmark_filter=BM_ChartWindow/.*/1x" for the small firm alone).
#include "bench/reports/SizedFirm.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "bench/support/ReportQuery.h"
#include "platform/db/Reader.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/forms/RootReport.h"
#include "shell/menu/FormRegistry.h"
#include "tests/support/TestDb.h"

#include <QDate>
#include <QLineEdit>
#include <QPixmap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace {

const int kReceiptLines = 1000000;
const int kDeliveryLines = 500000;
const int kGoods = 1000;

// Five years of audited bills up to this month, 10 lines each.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','一号仓'), ('S2','02','二号仓');"
        "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P1','0001','甲供应商');"
        "insert into JBClient (ClientNo, ClientCode, ClientName) values ('C1','0001','东方商行');"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) select 'B' || lpad(i::text, 5, '0'),"
        " lpad(i::text, 5, '0'), '商品' || i, 0 from generate_series(1, %1) i;"
        "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CheckFlag, Operator)"
        " select 'R' || lpad(i::text, 6, '0'), date_trunc('month', current_date) - interval '59 month'"
        " + make_interval(mins => (i::bigint * 2629440 / %2)::integer), 'P1', case when i % 3 = 0 then 'S2' else 'S1' end,"
        " case when i % 25 = 0 then 2 else 1 end, 1, '甲' from generate_series(1, %2) i;"
        "insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, TaxRate, TaxAmount, Amount)"
        " select 'R' || lpad((i / 10 + 1)::text, 6, '0'), i % 10 + 1, 'B' || lpad((i % %1 + 1)::text, 5, '0'),"
        " i % 7 + 1, 2, (i % 7 + 1) * 2, 13, round((i % 7 + 1) * 0.26, 2), round((i % 7 + 1) * 2.26, 2)"
        " from generate_series(0, %3) i;"
        "insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag, Operator)"
        " select 'D' || lpad(i::text, 6, '0'), date_trunc('month', current_date) - interval '59 month'"
        " + make_interval(mins => (i::bigint * 2629440 / %4)::integer), 'C1', case when i % 3 = 0 then 'S2' else 'S1' end,"
        " 1, 1, '甲' from generate_series(1, %4) i;"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, SaleAmount, TaxAmount, Amount, CKPrice,"
        " CKAmount) select 'D' || lpad((i / 10 + 1)::text, 6, '0'), i % 10 + 1, 'B' || lpad((i % %1 + 1)::text, 5, '0'),"
        " i % 3 + 1, 5, (i % 3 + 1) * 5, 0, (i % 3 + 1) * 5, 2, (i % 3 + 1) * 2 from generate_series(0, %5) i;"
        "analyze JBGoods; analyze CKJHCheck; analyze CKJHCheckDetail; analyze CKXSCheck; analyze CKXSCheckDetail;")
                                    .arg(kGoods)
                                    .arg(kReceiptLines / 10)
                                    .arg(kReceiptLines - 1)
                                    .arg(kDeliveryLines / 10)
                                    .arg(kDeliveryLines - 1));
    BenchLogIn();
    done = true;
}

// The rows a statement gives through libpq, in seconds.
double fetched(const QString &sql, const QVariantList &params = {})
{
    return bench::timed([&] { (void)testdb::conn().query(sql, params); });
}

struct Window {
    qui::MdiHost host;
    TfrmRootReport *report = nullptr;
    // prepare: what is done to the window as it opens, before its first rows
    // are in (its chart unbound)
    explicit Window(const QString &name, const std::function<void(TfrmRootReport *)> &prepare = {})
    {
        host.resize(1024, 700);
        host.show();
        TfrmRootMDI::setMainHost(&host);
        report = qobject_cast<TfrmRootReport *>(FormRegistry::global().create(name, &host));
        report->Show();
        if (prepare)
            prepare(report);
        bench::UntilRead(report);
    }
    ~Window()
    {
        report->Close();
        TfrmRootMDI::setMainHost(nullptr);
    }
    // "查 询" until the grid is painted with its footer, and the longest the
    // program was held meanwhile
    bench::QueryTimes times(const QString &sumField) { return bench::QueryUntilPainted(report, sumField); }
    double query(const QString &sumField) { return times(sumField).total; }
};

// The chart left out: the rows alone, as a window without a chart has them.
void withoutChart(TfrmRootReport *r)
{
    r->UnbindChartSeries();
    r->ChartXvalue.clear();
}

// QUENDO_EXPLAIN: the server's plan of the report's text after a "查 询", on stderr
void explain(Window &w, const QString &sumField)
{
    (void)w.query(sumField);
    const qdb::Result plan = DMFM.PADOConnetion1.query(QStringLiteral("explain (analyze, buffers off) ") +
                                                      w.report->dtsReport->commandText(), w.report->dtsReport->params());
    for (int i = 0; i < plan.rowCount(); ++i)
        fprintf(stderr, "%s\n", qPrintable(plan.value(i, 0).toString()));
}

void BM_ReceiptSummaryOfTheMonth(benchmark::State &state)
{
    prepare();
    Window w(QStringLiteral("frmQryCKJHCheckTotal"));
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    const QVariantList month{QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
    // the bare aggregate as a join and as sums of each bill's lines by its key:
    // the faster of the two is the least the server does for these figures
    const QString join = QStringLiteral(
        "select a.OrderNo, sum(d.Quantity), sum(d.BuyAmount), sum(d.TaxAmount), sum(d.Amount) from CKJHCheck a"
        " join CKJHCheckDetail d on d.OrderNo=a.OrderNo where a.OrderDate >= $1 and a.OrderDate < $2 group by a.OrderNo");
    const QString perBill = QStringLiteral(
        "select a.OrderNo, l.* from CKJHCheck a cross join lateral (select sum(d.Quantity), sum(d.BuyAmount),"
        " sum(d.TaxAmount), sum(d.Amount) from CKJHCheckDetail d where d.OrderNo=a.OrderNo) l"
        " where a.OrderDate >= $1 and a.OrderDate < $2");
    if (qEnvironmentVariableIsSet("QUENDO_EXPLAIN"))
        explain(w, QStringLiteral("Amount"));
    bench::alternate(state, [&] { return w.query(QStringLiteral("Amount")); },
                     [&] { return std::min(fetched(join, month), fetched(perBill, month)); })
        .report(state, "report", "bare");
    state.counters["bills"] = w.report->dtsReport->recordCount();
    if (w.report->dtsReport->recordCount() < 1000)
        state.SkipWithError("the month holds too few bills");
}
BENCHMARK(BM_ReceiptSummaryOfTheMonth)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InOutSummaryOfTheMonth(benchmark::State &state)
{
    prepare();
    Window w(QStringLiteral("frmQryCKTotal"));
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    w.report->findChild<qui::DateEdit *>(QStringLiteral("DBBeginDateTime"))->setValue(first);
    w.report->findChild<qui::DateEdit *>(QStringLiteral("dtEndDate"))->setValue(first.addMonths(1).addDays(-1));
    // per movement table one pass for the opening and one for the month, by goods
    const QVariantList period{QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
    QStringList passes;
    for (const auto &[table, in] : {std::pair{"CKJHCheck", "1"}, std::pair{"CKXSCheck", "2"}})
        for (const char *range : {"a.OrderDate < $1", "a.OrderDate >= $1 and a.OrderDate < $2"})
            passes << QStringLiteral("select d.GoodsNo, sum(case when a.InOutTypeNo=%3 then d.Quantity else -d.Quantity end) q,"
                                     " sum(d.Amount) v from %1 a join %1Detail d on d.OrderNo=a.OrderNo"
                                     " where a.CheckFlag=1 and %2 group by d.GoodsNo")
                          .arg(QLatin1String(table), QLatin1String(range), QLatin1String(in));
    const QString least = QStringLiteral("select g.GoodsNo, g.GoodsCode, g.GoodsName, sum(m.q), sum(m.v) from (") +
                          passes.join(QStringLiteral(" union all ")) +
                          QStringLiteral(") m join JBGoods g on g.GoodsNo=m.GoodsNo group by g.GoodsNo order by g.GoodsCode");
    if (qEnvironmentVariableIsSet("QUENDO_EXPLAIN"))
        explain(w, QStringLiteral("EndAmount"));
    bench::alternate(state, [&] { return w.query(QStringLiteral("EndAmount")); }, [&] { return fetched(least, period); })
        .report(state, "report", "least");
    state.counters["goods"] = w.report->dtsReport->recordCount();
    if (w.report->dtsReport->recordCount() != kGoods)
        state.SkipWithError("not every goods");
}
BENCHMARK(BM_InOutSummaryOfTheMonth)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

const int kLedgerRows = 100000;

// 100,000 audited payments of January 2020 (before the five years above) to
// 100 suppliers with opening balances, of the five pay types.
void prepareLedger()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount) select 'L' || lpad(i::text, 3, '0'),"
        " 'L' || lpad(i::text, 3, '0'), '供应商' || i, i * 10 from generate_series(1, 100) i;"
        "insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, Amount, TAdjustAmount, RePayType, CheckFlag)"
        " select 'FK' || lpad(i::text, 7, '0'), timestamp '2020-01-01' + make_interval(secs => i * 26),"
        " 'L' || lpad((i % 100 + 1)::text, 3, '0'), i % 5 + 1, (i % 97) + 0.35, case when i % 5 = 0 then 0.05 end,"
        " 'A1', 1 from generate_series(1, %1) i;"
        "analyze JBSupplier; analyze JHPay;")
                                    .arg(kLedgerRows));
    BenchLogIn();
    done = true;
}

void BM_PayablesDetailRunningBalance(benchmark::State &state)
{
    prepareLedger();
    // the report as defined, and the same report without its running balance
    const rpt::ReportDef *def = nullptr;
    for (const rpt::ReportDef *d : rpt::Reports())
        if (d->name == QLatin1String("frmQryPayDetail"))
            def = d;
    if (!def) {
        state.SkipWithError("no payables detail");
        return;
    }
    rpt::ReportDef plain = *def;
    plain.balance = {};
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    auto *withBalance = new TfrmRootReport(*def, &host);
    auto *without = new TfrmRootReport(plain, &host);
    for (TfrmRootReport *r : {withBalance, without}) {
        r->Show();
        bench::UntilRead(r);
        r->findChild<qui::DateEdit *>(QStringLiteral("dtBeginDate"))->setValue(QDate(2020, 1, 1));
        r->findChild<qui::DateEdit *>(QStringLiteral("dtEndDate"))->setValue(QDate(2020, 1, 31));
    }
    const auto query = [](TfrmRootReport *r) { return bench::QueryUntilPainted(r, QStringLiteral("FKAmount")).total; };
    bench::alternate(state, [&] { return query(withBalance); }, [&] { return query(without); })
        .report(state, "balance", "plain");
    state.counters["rows"] = withBalance->dtsReport->recordCount();
    if (withBalance->dtsReport->recordCount() < kLedgerRows)
        state.SkipWithError("too few rows");
    withBalance->Close();
    without->Close();
    TfrmRootMDI::setMainHost(nullptr);
}
BENCHMARK(BM_PayablesDetailRunningBalance)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the firm of each size

// A goods, a client and a supplier of the firm, by code and name, as a drill
// writes them into a report's edits.
struct FirmFacts {
    QString goodsCode, goodsName, clientCode, clientName, supplierCode, supplierName;
};

struct FirmCase {
    const char *label;
    const char *form;
    const char *sumField;
    bool one; // one goods or partner: under 100 ms; the whole catalogue: under 1.5 s
    std::function<void(TfrmRootReport *, const FirmFacts &)> criteria;
};

template <class W>
W *control(TfrmRootReport *r, const char *name)
{
    W *w = r->findChild<W *>(QLatin1String(name));
    if (!w)
        throw std::runtime_error(std::string("no control ") + name);
    return w;
}
void dates(TfrmRootReport *r, const char *from, const char *to, const QDate &begin, const QDate &end)
{
    control<qui::DateEdit>(r, from)->setValue(begin);
    control<qui::DateEdit>(r, to)->setValue(end);
}
void text(TfrmRootReport *r, const char *edit, const QString &value) { control<QLineEdit>(r, edit)->setText(value); }

const QDate kYear = bench::SizedFirmYear(), kYearEnd = kYear.addYears(1).addDays(-1), kDecember = kYear.addMonths(11);

void year(TfrmRootReport *r, const FirmFacts &) { dates(r, "dtBeginDate", "dtEndDate", kYear, kYearEnd); }
void stockYear(TfrmRootReport *r, const FirmFacts &) { dates(r, "DBBeginDateTime", "dtEndDate", kYear, kYearEnd); }
void stockGoods(TfrmRootReport *r, const FirmFacts &f)
{
    text(r, "suiEdtGoodsCode", f.goodsCode);
    text(r, "suiEdtGoodsName", f.goodsName);
}

const std::vector<FirmCase> &firmCases()
{
    static const std::vector<FirmCase> cases{
        {"仓库出入库汇总表/年", "frmQryCKTotal", "EndAmount", false, stockYear},
        {"仓库出入库汇总表/12月", "frmQryCKTotal", "EndAmount", false,
         [](TfrmRootReport *r, const FirmFacts &) { dates(r, "DBBeginDateTime", "dtEndDate", kDecember, kYearEnd); }},
        {"仓库出入库汇总表/一个商品/年", "frmQryCKTotal", "EndAmount", true,
         [](TfrmRootReport *r, const FirmFacts &f) { stockYear(r, f), stockGoods(r, f); }},
        {"库存收发明细表/一个商品/年", "frmQryCKDetail", "OrderDate", true,
         [](TfrmRootReport *r, const FirmFacts &f) { stockYear(r, f), stockGoods(r, f); }},
        {"库存明细表", "frmQryCKCurrStoreDetail", "Amount", false, [](TfrmRootReport *, const FirmFacts &) {}},
        {"库存明细表/一个商品", "frmQryCKCurrStoreDetail", "Amount", true,
         [](TfrmRootReport *r, const FirmFacts &f) { text(r, "suiGoodsName", f.goodsName); }},
        {"销售月报表/12月", "frmQryCKXSMonthTotal", "EnAmount", false,
         [](TfrmRootReport *r, const FirmFacts &) { control<qui::DateEdit>(r, "DBBeginDateTime")->setValue(kDecember); }},
        {"销售月报表/一个商品/12月", "frmQryCKXSMonthTotal", "EnAmount", true,
         [](TfrmRootReport *r, const FirmFacts &f) {
             control<qui::DateEdit>(r, "DBBeginDateTime")->setValue(kDecember);
             text(r, "suiEdtGoodsCode", f.goodsCode);
         }},
        {"商品销售毛利汇总表/年", "frmQryXSMLGoosTotal", "ProfitAmount", false, year},
        {"商品销售汇总表/年", "frmQryCKXSGoodsTotal", "Amount", false, year},
        {"商品销售明细表/一个商品/年", "frmQryCKXSGoodsDetail", "Amount", true,
         [](TfrmRootReport *r, const FirmFacts &f) { year(r, f), text(r, "suiGoodsName", f.goodsName); }},
        {"滞销商品统计表/年", "frmQryXSZSTotal", "Amount", false, year},
        {"应收款总帐/年", "frmQryRecTotal", "EnAmount", false, year},
        {"应收款明细表/一个客户/年", "frmQryRecDetail", "SKAmount", true,
         [](TfrmRootReport *r, const FirmFacts &f) {
             year(r, f), text(r, "suiEdtClientCode", f.clientCode), text(r, "suiEdtClient", f.clientName);
         }},
        {"应付款总帐/年", "frmQryPayTotal", "EnAmount", false, year},
        {"应付款明细/一个供应商/年", "frmQryPayDetail", "FKAmount", true,
         [](TfrmRootReport *r, const FirmFacts &f) {
             year(r, f), text(r, "suiEdtSupplierCode", f.supplierCode), text(r, "suiEdtSupplier", f.supplierName);
         }},
        {"客户销售明细表/一个客户/年", "frmQryCKXSClientDetail", "Amount", true,
         [](TfrmRootReport *r, const FirmFacts &f) { year(r, f), text(r, "suiEdtClient", f.clientName); }},
    };
    return cases;
}

// The shared connection on the firm of size k while a benchmark runs, on the
// benchmark's own database again after it. With QUENDO_BENCH_FORMER the same
// firm is kept a second time with the former texts (former), and use() moves
// the connection between the two.
class OnFirm {
public:
    explicit OnFirm(int k)
    {
        BenchLogIn();
        const QString formerTexts = qEnvironmentVariable("QUENDO_BENCH_FORMER");
        now = bench::SizedFirm(k);
        if (!formerTexts.isEmpty())
            former = bench::SizedFirmWithTextsOf(k, formerTexts);
        use(now);
        const auto one = [](const QString &sql) {
            const qdb::Result r = DMFM.PADOConnetion1.query(sql);
            return std::pair{r.value(0, 0).toString(), r.value(0, 1).toString()};
        };
        std::tie(facts.goodsCode, facts.goodsName) =
            one(QStringLiteral("select GoodsCode, GoodsName from JBGoods where GoodsNo='G0000777'"));
        std::tie(facts.clientCode, facts.clientName) =
            one(QStringLiteral("select ClientCode, ClientName from JBClient where ClientNo='C0000077'"));
        std::tie(facts.supplierCode, facts.supplierName) =
            one(QStringLiteral("select SupplierCode, SupplierName from JBSupplier where SupplierNo='P000007'"));
    }
    ~OnFirm()
    {
        DMFM.PADOConnetion1.open(testdb::params());
        fw::ReadAhead::forget();
    }
    void use(const QString &database)
    {
        // (the settings go with the parameters: the report reads on a session
        // of its own made with them)
        qdb::ConnectParams p = testdb::params();
        p.database = database;
        if (database == former) // as the server's defaults had them
            p.settings = {QStringLiteral("jit=on"), QStringLiteral("max_parallel_workers_per_gather=2"),
                          QStringLiteral("parallel_setup_cost=1000")};
        else if (const QString set = qEnvironmentVariable("QUENDO_BENCH_SET"); !set.isEmpty())
            p.settings = set.split(QLatin1Char(';'), Qt::SkipEmptyParts); // settings tried on the program's sessions
        DMFM.PADOConnetion1.open(p);
        fw::ReadAhead::forget(); // the report texts kept are another database's
    }
    QString now, former;
    FirmFacts facts;
};

void firmReport(benchmark::State &state, const FirmCase &c, int k)
{
    try {
        OnFirm firm(k);
        // the grid and its footer only: a report's chart (库存明细表's pie of
        // every row) is drawn when shown, a cost of its own (BM_ChartWindow)
        Window w(QString::fromLatin1(c.form), withoutChart);
        c.criteria(w.report, firm.facts);
        const QString sum = QString::fromLatin1(c.sumField);
        (void)w.query(sum); // the server's caches as a workstation finds them after the first query
        if (qEnvironmentVariableIsSet("QUENDO_EXPLAIN"))
            explain(w, sum);
        const int rows = w.report->dtsReport->recordCount();
        state.counters["rows"] = rows;
        state.counters["goal_ms"] = c.one ? 100 : 1500;
        if (rows == 0)
            state.SkipWithError("no rows");
        if (firm.former.isEmpty()) {
            // the read as the window makes it, and in turns the same read
            // waited for where it is asked, as every read was before
            std::vector<double> times, held, waitedHeld;
            bool first = true;
            for (auto _ : state) {
                const auto now = [&] {
                    const bench::QueryTimes t = w.times(sum);
                    times.push_back(t.total);
                    held.push_back(t.held);
                };
                const auto waited = [&] {
                    qdb::Reader::setWaitForAnswers(true);
                    waitedHeld.push_back(w.times(sum).held);
                    qdb::Reader::setWaitForAnswers(false);
                };
                if (first)
                    now(), waited();
                else
                    waited(), now();
                first = !first;
                state.SetIterationTime(times.back());
            }
            state.counters["median_ms"] = bench::median(times) * 1000;
            state.counters["min_ms"] = *std::min_element(times.begin(), times.end()) * 1000;
            state.counters["max_ms"] = *std::max_element(times.begin(), times.end()) * 1000;
            state.counters["held_ms"] = bench::median(held) * 1000;
            state.counters["held_min_ms"] = *std::min_element(held.begin(), held.end()) * 1000;
            state.counters["held_max_ms"] = *std::max_element(held.begin(), held.end()) * 1000;
            state.counters["waited_held_ms"] = bench::median(waitedHeld) * 1000;
            state.counters["waited_held_min_ms"] = *std::min_element(waitedHeld.begin(), waitedHeld.end()) * 1000;
            state.counters["waited_held_max_ms"] = *std::max_element(waitedHeld.begin(), waitedHeld.end()) * 1000;
            return;
        }
        // now and before in turns, each on its copy of the firm, both under
        // the same load; a report of one goods or partner after a first query
        // there (a reopened session's caches are empty, a cost beside its
        // own). The former text must give the same rows.
        int formerRows = rows;
        const auto on = [&](const QString &database) {
            firm.use(database);
            // the window read its text when it opened: the text of this database
            w.report->strReportSQL = GetModuleSQL(w.report->strMDataSQL);
            if (c.one)
                (void)w.query(sum);
            const double t = w.query(sum);
            if (database == firm.former)
                formerRows = w.report->dtsReport->recordCount();
            return t;
        };
        const bench::Paired p = bench::alternate(state, [&] { return on(firm.now); }, [&] { return on(firm.former); });
        p.report(state, "now", "before");
        const auto extremes = [&](const std::vector<double> &v, const char *name) {
            state.counters[std::string(name) + "_min_ms"] = *std::min_element(v.begin(), v.end()) * 1000;
            state.counters[std::string(name) + "_max_ms"] = *std::max_element(v.begin(), v.end()) * 1000;
        };
        extremes(p.a, "now");
        extremes(p.b, "before");
        if (formerRows != rows)
            state.SkipWithError("the former text gives other rows");
    } catch (const qdb::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// ---------------------------------------------------------------- the windows with a chart

void askYear(TfrmRootReport *r)
{
    for (const char *from : {"dtBeginDate", "DBBeginDateTime"})
        if (auto *d = r->findChild<qui::DateEdit *>(QLatin1String(from)))
            d->setValue(kYear);
    if (auto *d = r->findChild<qui::DateEdit *>(QStringLiteral("dtEndDate")))
        d->setValue(kYearEnd);
}

void chartWindow(benchmark::State &state, const rpt::ReportDef &def, int k)
{
    try {
        OnFirm firm(k);
        const QString sum = def.sums.size() > 1 ? def.sums[1] : def.chartY;
        Window plain(def.name, withoutChart);
        askYear(plain.report);
        (void)plain.times(sum); // the server's caches as a workstation finds them after the first query
        const int rows = plain.report->dtsReport->recordCount();
        const QByteArray most = qgetenv("QUENDO_BENCH_CHART_ROWS");
        const int limit = most.isEmpty() ? 400 : most.toInt();
        std::unique_ptr<Window> shipped;
        if (limit <= 0 || rows <= limit) {
            shipped = std::make_unique<Window>(def.name);
            askYear(shipped->report);
            (void)shipped->times(sum);
        }
        std::vector<double> shippedTotal, shippedHeld, plainTotal, plainHeld;
        bool shippedFirst = true;
        for (auto _ : state) {
            const auto one = [&](Window &w, std::vector<double> &total, std::vector<double> &held) {
                const bench::QueryTimes t = w.times(sum);
                total.push_back(t.total);
                held.push_back(t.held);
            };
            if (shipped && shippedFirst)
                one(*shipped, shippedTotal, shippedHeld);
            one(plain, plainTotal, plainHeld);
            if (shipped && !shippedFirst)
                one(*shipped, shippedTotal, shippedHeld);
            shippedFirst = !shippedFirst;
            state.SetIterationTime(shipped ? shippedTotal.back() : plainTotal.back());
        }
        const auto put = [&](const std::string &name, const std::vector<double> &total, const std::vector<double> &held) {
            if (total.empty())
                return;
            state.counters[name + "_ms"] = bench::median(total) * 1000;
            state.counters[name + "_min_ms"] = *std::min_element(total.begin(), total.end()) * 1000;
            state.counters[name + "_max_ms"] = *std::max_element(total.begin(), total.end()) * 1000;
            state.counters[name + "_held_ms"] = bench::median(held) * 1000;
            state.counters[name + "_held_min_ms"] = *std::min_element(held.begin(), held.end()) * 1000;
            state.counters[name + "_held_max_ms"] = *std::max_element(held.begin(), held.end()) * 1000;
        };
        put("shipped", shippedTotal, shippedHeld);
        put("plain", plainTotal, plainHeld);
        state.counters["rows"] = rows;
        state.counters["goal_held_ms"] = 100;
        state.counters["shipped_skipped"] = shipped ? 0 : 1;
    } catch (const qdb::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// Every report definition with a chart (the front desk's shop summary has no
// rows on this firm); by Name, since the definitions register themselves as
// the program starts, in no order this file can rely on.
const std::vector<std::pair<const char *, const char *>> &chartWindows()
{
    static const std::vector<std::pair<const char *, const char *>> names{
        {"库存明细表", "frmQryCKCurrStoreDetail"},     {"供应商供货汇总表", "frmQryCKSupplierTotal"},
        {"商品采购汇总表", "frmQryCKGoodsTotal"},       {"业务员采购汇总表", "frmQryCKEmployeeTotal"},
        {"商品类别汇总表", "frmQryCKGoodsTypeTotal"},   {"客户销售汇总表", "frmQryCKXSClientTotal"},
        {"商品销售汇总表", "frmQryCKXSGoodsTotal"},     {"业务员销售汇总表", "frmQryCKXSEmployeeTotal"},
        {"商品类别销售汇总表", "frmQryCKXSGoodsTypeTotal"}, {"仓库销售汇总表", "frmQryCKXSStoreTotal"},
        {"客户等级分析统计", "frmQryClientLevel"},      {"客户来源分析", "frmQryClientSource"},
        {"客户类型分析", "frmQryClientKind"},           {"客户行业分析", "frmQryClientIndustry"},
        {"客户状态分析", "frmQryClientStatus"},
    };
    return names;
}

const bool chartsRegistered = [] {
    for (const int k : {1, 10})
        for (const auto &[caption, name] : chartWindows())
            benchmark::RegisterBenchmark((std::string("BM_ChartWindow/") + caption + "/" + std::to_string(k) + "x").c_str(),
                                         [name = name, k](benchmark::State &s) {
                                             const rpt::ReportDef *def = nullptr;
                                             for (const rpt::ReportDef *d : rpt::Reports())
                                                 if (d->name == QLatin1String(name))
                                                     def = d;
                                             if (!def) {
                                                 s.SkipWithError("no such report");
                                                 return;
                                             }
                                             chartWindow(s, *def, k);
                                         })
                ->Iterations(7)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

const bool firmRegistered = [] {
    for (const int k : {1, 10, 50})
        for (const FirmCase &c : firmCases())
            benchmark::RegisterBenchmark((std::string("BM_FirmReport/") + c.label + "/" + std::to_string(k) + "x").c_str(),
                                         [&c, k](benchmark::State &s) { firmReport(s, c, k); })
                ->Iterations(qEnvironmentVariableIsSet("QUENDO_BENCH_FORMER") ? (k == 50 ? 3 : 5) : (k == 50 ? 5 : 9))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
