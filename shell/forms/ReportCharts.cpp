/*
 * Turns dataset rows into the labels, values and marks of a chart, and loads the module that draws
 * them. AllRows or Largest picks row numbers, and Read fetches those rows. The numbers are
 * positions in the dataset, so its rows and their order must not change between the two steps.
 * Loading is separate: charts() goes through loadCharts and keeps the object for later calls.
 */
#include "shell/forms/ReportCharts.h"

#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "platform/lazylib/LazyLibrary.h"
#include "shell/core/ProgramDir.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace rptchart {

namespace {
qreal drawn(const QVariant &v) { return v.toDouble(); } // for drawing only
} // namespace

QString Mark(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.metaType() != qdb::Decimal::metaType())
        return value.toString();
    const qdb::Decimal d = value.value<qdb::Decimal>().normalized();
    // 12.5 has one decimal and becomes "12.50", while 0.125 has three and is not rounded.
    return (d.isFinite() && d.scale() < 2 ? d.rounded(2) : d).toString();
}

Rows AllRows(const qdb::DataSet &ds)
{
    Rows r;
    if (!ds.active())
        return r;
    r.drawn.resize(ds.recordCount());
    std::iota(r.drawn.begin(), r.drawn.end(), 0);
    return r;
}

Rows Largest(const qdb::DataSet &ds, const QString &valueField, int most)
{
    Rows all = AllRows(ds);
    const int y = ds.active() ? ds.fieldIndex(valueField) : -1;
    // A closed dataset, a missing column or a limit below 1 also ends here, with nothing folded.
    if (y < 0 || most < 1 || all.drawn.size() <= most)
        return all;
    // the sizes once, then the largest picked without sorting the rest
    QList<qreal> size(all.drawn.size());
    for (int r = 0; r < size.size(); ++r)
        size[r] = std::abs(drawn(ds.valueAt(r, y)));
    QList<int> order = all.drawn;
    // Equal sizes fall back to the row number, so the same data gives the same choice each time.
    const auto larger = [&](int a, int b) { return size[a] != size[b] ? size[a] > size[b] : a < b; };
    // Only splits the rows, leaving both parts unordered, hence the sorts below. With most 3 and
    // values 5, -9, 1, 7, rows 1 and 3 are drawn and rows 0 and 2 folded.
    std::nth_element(order.begin(), order.begin() + (most - 1), order.end(), larger);
    Rows r;
    r.drawn = order.first(most - 1);
    r.folded = order.sliced(most - 1);
    std::sort(r.drawn.begin(), r.drawn.end());
    std::sort(r.folded.begin(), r.folded.end());
    return r;
}

Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField, const Rows &rows)
{
    Points p;
    if (!ds.active())
        return p;
    const int x = ds.fieldIndex(labelField), y = ds.fieldIndex(valueField);
    if (x < 0 || y < 0)
        return p;
    auto add = [&p](const QString &label, const QVariant &value) {
        const qreal v = drawn(value);
        p.labels << label;
        p.values << v;
        p.marks << Mark(value);
        p.low = std::min(p.low, v);
        p.high = std::max(p.high, v);
    };
    p.labels.reserve(rows.drawn.size() + 1);
    p.values.reserve(rows.drawn.size() + 1);
    p.marks.reserve(rows.drawn.size() + 1);
    for (int r : rows.drawn)
        add(ds.valueAt(r, x).toString(), ds.valueAt(r, y));
    if (!rows.folded.isEmpty()) {
        // the rest's exact sum (an integer column's as an integer)
        qdb::DecimalSum sum;
        bool decimal = false;
        for (int r : rows.folded) {
            const QVariant v = ds.valueAt(r, y);
            // One decimal among the folded values makes the total a decimal; otherwise it stays an
            // integer, so its mark reads "7" and not "7.00".
            decimal = decimal || v.metaType() == qdb::Decimal::metaType();
            // A value that does not convert to a decimal is left out of the sum.
            if (const std::optional<qdb::Decimal> d = qdb::Decimal::fromVariant(v))
                sum.add(*d);
        }
        const qdb::Decimal total = sum.result();
        add(QString::fromUtf8(kOthers),
            decimal ? QVariant::fromValue(total) : QVariant(qlonglong(total.roundedToInteger())));
    }
    return p;
}

Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField)
{
    return Read(ds, labelField, valueField, AllRows(ds));
}

const Charts &loadCharts(const QStringList &dirs)
{
    // The cast must match the signature the module exports, as the compiler cannot check it.
    const auto make = reinterpret_cast<QuendoChartsFn>(
        dyn::moduleEntry(QStringLiteral("quendo_charts"), QUENDO_CHARTS_ENTRY, dirs, QStringLiteral("报表的图表")));
    return *make();
}

const Charts &charts()
{
    // beside the program; a test program runs from a folder of its own
    static const Charts *loaded = nullptr;
    // The pointer is set only once loading has returned, so after an exception it is still null
    // and the next call loads again.
    if (!loaded)
        loaded = &loadCharts({QCoreApplication::applicationDirPath(), programDir()});
    return *loaded;
}

} // namespace rptchart
