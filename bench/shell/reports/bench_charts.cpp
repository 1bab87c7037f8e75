// The chart of a report over 2,000 and 20,000 rows (goods and their amounts):
// from "图形统计" until the chart page is painted, now (the report base: the
// 19 largest points and bars and 9 slices, the rest as "其他", the pie filled
// in one call) against the drawing the base did before (every row a point, a
// bar and a slice, the slices appended one at a time with their labels set
// after, the axes taking every row's label; the same Qt Charts calls,
// repeated here), in turns first in every repetition (bench/support/Paired.h).
// The former drawing grows with the square of the rows (each slice appended
// rebuilds the legend's entries of every slice before it): of 2,000 rows it
// takes minutes, of 20,000 hours. Its slices stop at a cap (10 s, or
// QUENDO_BENCH_FORMER_CAP seconds), and former_ms is then at least that bound
// (former_capped = 1, former_slices the slices it had appended).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/ui/MdiHost.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootReport.h"
#include "tests/support/TestDb.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QStackedWidget>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {

// The longest the former drawing appends slices, in seconds.
double formerCap()
{
    const int set = qEnvironmentVariableIntValue("QUENDO_BENCH_FORMER_CAP");
    return set > 0 ? set : 10;
}

rpt::ReportDef chartReport(int rows)
{
    return {.name = QStringLiteral("frmQryBenchChart%1").arg(rows),
            .caption = QStringLiteral("商品销售汇总表"),
            .sql = QStringLiteral("SQLQryBenchChart%1").arg(rows),
            .sums = {QStringLiteral("GoodsCode"), QStringLiteral("Amount")},
            .chartX = QStringLiteral("GoodsName"),
            .chartY = QStringLiteral("Amount")};
}

void prepare(int rows)
{
    static QSet<int> done;
    if (done.contains(rows))
        return;
    const QString key = QStringLiteral("SQLQryBenchChart%1").arg(rows);
    testdb::conn().executeBatch(
        QStringLiteral(
            "insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('%1', '商品销售汇总表', '报表查询',"
            " 'Select ''G'' || lpad(i::text, 5, ''0'') As GoodsCode, ''商品'' || i As GoodsName,"
            " Cast(((i * 7919) % 100000) / 100.0 As t_money) As Amount From generate_series(1, %2) i Where %s"
            " Order By 1');"
            "insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, KeyFlag, CClientName,"
            " ClientWidth, ClientVisibleFlag) values"
            " ('%1',1,'GoodsCode','商品编码',70,1,'商品编码',70,1),"
            " ('%1',2,'GoodsName','商品名称',150,0,'商品名称',150,1),"
            " ('%1',3,'Amount','金额',100,0,'金额',100,1);")
            .arg(key)
            .arg(rows));
    BenchLogIn();
    done.insert(rows);
}

// The former drawing, as the base made it: three views over every row.
struct Former {
    std::unique_ptr<QStackedWidget> pages;
    QChartView *line, *bars, *pie;
    QLineSeries *lineSeries;
    QBarSeries *barSeries;
    QPieSeries *pieSeries;
    int slices = 0;
    bool capped = false;
    double cap = 0; // seconds

    explicit Former(const QSize &size) : pages(std::make_unique<QStackedWidget>())
    {
        pages->resize(size);
        lineSeries = new QLineSeries;
        barSeries = new QBarSeries;
        pieSeries = new QPieSeries;
        line = view(lineSeries, true);
        bars = view(barSeries, true);
        pie = view(pieSeries, false);
        QPen pen = lineSeries->pen();
        pen.setWidth(2);
        pen.setColor(Qt::red);
        lineSeries->setPen(pen);
        lineSeries->setPointsVisible(true);
        lineSeries->setPointLabelsVisible(true);
        lineSeries->setPointLabelsFormat(QStringLiteral("@yPoint"));
    }
    QChartView *view(QAbstractSeries *series, bool axes)
    {
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->addSeries(series);
        if (axes) {
            QAbstractAxis *x = series->type() == QAbstractSeries::SeriesTypeLine
                                   ? static_cast<QAbstractAxis *>(new QCategoryAxis(chart))
                                   : new QBarCategoryAxis(chart);
            auto *y = new QValueAxis(chart);
            chart->addAxis(x, Qt::AlignBottom);
            chart->addAxis(y, Qt::AlignLeft);
            series->attachAxis(x);
            series->attachAxis(y);
        }
        auto *v = new QChartView(chart, pages.get());
        v->setRenderHint(QPainter::Antialiasing);
        pages->addWidget(v);
        return v;
    }
    // "图形统计": every row drawn, the line's page painted
    void show(const rptchart::Points &p, QPixmap &target)
    {
        const auto t0 = bench::Clock::now();
        QList<QPointF> points;
        for (int i = 0; i < p.values.size(); ++i)
            points << QPointF(i, p.values[i]);
        lineSeries->replace(points);
        barSeries->clear();
        auto *set = new QBarSet(QStringLiteral("Amount"));
        set->append(p.values);
        barSeries->append(set);
        barSeries->setLabelsVisible(true);
        pieSeries->clear();
        slices = 0;
        capped = false;
        for (int i = 0; i < p.values.size(); ++i, ++slices) {
            if (i % 100 == 0 && bench::seconds(t0, bench::Clock::now()) > cap) {
                capped = true;
                break;
            }
            pieSeries->append(p.labels[i], p.values[i]);
        }
        for (QPieSlice *s : pieSeries->slices())
            s->setLabel(QStringLiteral("%1 %2%").arg(s->label()).arg(s->percentage() * 100, 0, 'f', 1));
        pieSeries->setLabelsVisible(true);
        QStringList labels;
        for (QString label : p.labels) {
            while (labels.contains(label))
                label += QChar(0x200B);
            labels << label;
        }
        for (QChartView *v : {line, bars}) {
            for (QAbstractAxis *a : v->chart()->axes()) {
                if (auto *cat = qobject_cast<QBarCategoryAxis *>(a)) {
                    cat->clear();
                    cat->append(labels);
                } else if (auto *days = qobject_cast<QCategoryAxis *>(a)) {
                    for (const QString &old : days->categoriesLabels())
                        days->remove(old);
                    days->setStartValue(-0.5);
                    for (int i = 0; i < labels.size(); ++i)
                        days->append(labels[i], i);
                    days->setRange(-0.5, labels.size() - 0.5);
                } else if (auto *val = qobject_cast<QValueAxis *>(a)) {
                    val->setRange(0, p.high * 1.35);
                }
            }
        }
        pages->setCurrentWidget(line);
        static_cast<QWidget *>(line)->render(&target);
    }
};

void BM_ShowChart(benchmark::State &state)
{
    const int rows = int(state.range(0));
    prepare(rows);
    const rpt::ReportDef def = chartReport(rows);
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    auto *report = new TfrmRootReport(def, &host);
    report->Show();
    if (report->dtsReport->recordCount() != rows)
        state.SkipWithError("wrong row count");
    report->NChartShowClick(); // the module loaded and the views made once
    QPixmap target(report->pgChart->size());
    Former former(report->pgChart->size());
    former.cap = formerCap();
    std::vector<double> slices;
    int capped = 0;
    const bench::Paired paired = bench::alternate(
        state,
        [&] {
            // the rows changed while the grid showed (a sort and back)
            report->NRPTShowClick();
            report->dtsReport->setSort(QStringLiteral("Amount"));
            report->dtsReport->setSort(QString());
            return bench::timed([&] {
                report->NChartShowClick();
                report->pgChart->currentWidget()->render(&target);
            });
        },
        [&] {
            const double t = bench::timed(
                [&] { former.show(rptchart::Read(*report->dtsReport, def.chartX, def.chartY), target); });
            slices.push_back(former.slices);
            capped += former.capped;
            return t;
        });
    paired.report(state, "now", "former");
    // each side's least and greatest
    for (const auto &[name, times] : {std::pair<const char *, const std::vector<double> &>{"now", paired.a},
                                      std::pair<const char *, const std::vector<double> &>{"former", paired.b}}) {
        state.counters[std::string(name) + "_min_ms"] = *std::min_element(times.begin(), times.end()) * 1000;
        state.counters[std::string(name) + "_max_ms"] = *std::max_element(times.begin(), times.end()) * 1000;
    }
    state.counters["rows"] = rows;
    state.counters["points"] = report->LineSeries1 ? report->LineSeries1->count() : 0;
    state.counters["former_capped"] = capped > 0;
    state.counters["former_slices"] = bench::median(slices);
    report->Close();
    TfrmRootMDI::setMainHost(nullptr);
}
BENCHMARK(BM_ShowChart)->Arg(2000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowChart)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
