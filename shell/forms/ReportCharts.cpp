#include "shell/forms/ReportCharts.h"

#include "platform/db/DataSet.h"
#include "platform/lazylib/LazyLibrary.h"
#include "shell/core/ProgramDir.h"

#include <QCoreApplication>

namespace rptchart {

Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField)
{
    Points p;
    if (!ds.active())
        return p;
    const int x = ds.fieldIndex(labelField), y = ds.fieldIndex(valueField);
    if (x < 0 || y < 0)
        return p;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const qreal v = ds.valueAt(r, y).toDouble(); // drawn only
        p.labels << ds.valueAt(r, x).toString();
        p.values << v;
        p.low = std::min(p.low, v);
        p.high = std::max(p.high, v);
    }
    return p;
}

const Charts &loadCharts(const QStringList &dirs)
{
    const auto make = reinterpret_cast<QuendoChartsFn>(
        dyn::moduleEntry(QStringLiteral("quendo_charts"), QUENDO_CHARTS_ENTRY, dirs, QStringLiteral("报表的图表")));
    return *make();
}

const Charts &charts()
{
    // beside the program; a test program runs from a folder of its own
    static const Charts *loaded = nullptr;
    if (!loaded)
        loaded = &loadCharts({QCoreApplication::applicationDirPath(), programDir()});
    return *loaded;
}

} // namespace rptchart
