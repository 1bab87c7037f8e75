#pragma once
// Opening a module window on a list until its grid is painted, against the
// bare query of the same text (its rows fetched and every value touched), in
// turns first in every repetition (Paired.h). The window goes into a module
// area as the main window's, and is painted into a picture kept between
// openings, as a window's backing store is.
#include "bench/support/Latency.h"
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/forms/RootMDI.h"
#include "shell/framework/SqlHelpers.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstring>
#include <functional>

namespace bench {

// A list window: how to make one, and its grid.
struct ListWindow {
    std::function<TfrmRootMDI *()> make;
    std::function<qui::TDBGrid *(TfrmRootMDI *)> grid;
};

// The text of the query (no bound values) fetched, every value touched.
inline double bareQuery(const QByteArray &sql)
{
    return timed([&] {
        PGresult *r = PQexec(testdb::conn().raw(), sql.constData());
        size_t bytes = 0;
        const int n = PQntuples(r), f = PQnfields(r);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j)
                bytes += strlen(PQgetvalue(r, i, j));
        benchmark::DoNotOptimize(bytes);
        PQclear(r);
    });
}

// One opening: shown in the area and its grid painted. rows: the grid's rows;
// paint: the seconds of the paint alone; trips: the round trips of the opening
// and the closing.
inline double openAndPaint(const ListWindow &w, int &rows, double &paint, int64_t &trips)
{
    const RoundTrips rt;
    const auto t0 = Clock::now();
    TfrmRootMDI *f = w.make();
    f->Show();
    qui::TDBGrid *grid = w.grid(f);
    const auto t1 = Clock::now();
    static QPixmap target;
    if (target.size() != grid->size())
        target = QPixmap(grid->size());
    grid->render(&target);
    benchmark::DoNotOptimize(target);
    const auto t2 = Clock::now();
    paint = seconds(t1, t2);
    rows = grid->dataSet() ? grid->dataSet()->recordCount() : -1;
    f->Close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // the closing log line goes without waiting for its answer: taken here
    // (no statement sent), so that its round trip is counted with this side
    fw::sharedConn().raw();
    trips = rt.taken();
    return seconds(t0, t2);
}

// The benchmark: the window against its bare query. sql is the text the
// window runs (taken from its first, warming opening when empty).
inline void compareWithBareQuery(benchmark::State &state, const ListWindow &w, int expectedRows)
{
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    int rows = 0;
    double paint = 0;
    // the first opening warms the caches of fonts, styles and statements
    QByteArray sql;
    {
        TfrmRootMDI *f = w.make();
        f->Show();
        const qdb::DataSet *ds = w.grid(f)->dataSet();
        if (!ds->params().isEmpty())
            state.SkipWithError("the window's text has bound values");
        sql = qdb::translateSql(ds->commandText()).toUtf8();
        f->Close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<double> paints;
    int64_t trips = 0, bareTrips = 0;
    alternate(
        state,
        [&] {
            const double s = openAndPaint(w, rows, paint, trips);
            paints.push_back(paint);
            if (rows != expectedRows)
                state.SkipWithError("wrong row count");
            return s;
        },
        [&] {
            const RoundTrips rt;
            const double s = bareQuery(sql);
            bareTrips = rt.taken();
            return s;
        })
        .report(state, "open", "bare");
    reportTrips(state, "open", trips);
    reportTrips(state, "bare", bareTrips);
    TfrmRootMDI::setMainHost(nullptr);
    state.counters["paint_ms"] = median(paints) * 1000;
}

} // namespace bench
