#pragma once
// The charts of reports and of the simple desktop: one label column and one
// value column of a dataset's rows drawn as a red line, red bars or a pie
// (the values converted to binary fractions for drawing only; nothing is
// computed with them).
//
// Qt Charts (and with it Qt OpenGL) is linked only into a module beside the
// program (quendo_charts), loaded when a window first makes or fills a chart:
// the program starts without those libraries. The program holds the charts'
// views and series by pointer and does everything to them through charts(),
// which loads the module the first time; a module that cannot be loaded
// throws dyn::MissingLibrary with a message for the operator, and the next use
// tries again.
#include <QColor>
#include <QList>
#include <QStringList>

class QBarSeries;
class QChartView;
class QLineSeries;
class QPieSeries;
class QWidget;

namespace qdb {
class DataSet;
}

namespace rptchart {

// The rows' labels and values in row order, with the lowest and highest value
// (0 included).
struct Points {
    QStringList labels;
    QList<qreal> values;
    qreal low = 0, high = 0;
};
Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField);

// What the program does with a chart (the module's one object).
class Charts {
public:
    virtual ~Charts() = default;
    // An empty series named name (its object name).
    virtual QLineSeries *newLine(const QString &name) const = 0;
    virtual QBarSeries *newBars(const QString &name) const = 0;
    virtual QPieSeries *newPie(const QString &name) const = 0;
    // A chart view of one series, without a legend; with a category axis
    // below and a value axis at the left when axes is set.
    virtual QChartView *makeView(QWidget *parent, const char *name, QLineSeries *series, bool axes) const = 0;
    virtual QChartView *makeView(QWidget *parent, const char *name, QBarSeries *series, bool axes) const = 0;
    virtual QChartView *makeView(QWidget *parent, const char *name, QPieSeries *series, bool axes) const = 0;
    // The view as the widget it is.
    virtual QWidget *widget(QChartView *view) const = 0;
    virtual void setTitle(QChartView *view, const QString &title) const = 0;
    // The legend shown at the right (the pie's slices named).
    virtual void showLegendRight(QChartView *view) const = 0;

    // A red line of width 2 whose points show their values.
    virtual void styleLine(QLineSeries *series) const = 0;
    virtual void setName(QLineSeries *series, const QString &name) const = 0;
    virtual void fillLine(QLineSeries *series, const Points &p) const = 0;
    // One red bar set named name.
    virtual void fillBars(QBarSeries *series, const Points &p, const QString &name) const = 0;
    // One slice per row, labelled with its label and percentage.
    virtual void fillPie(QPieSeries *series, const Points &p) const = 0;
    virtual void clear(QLineSeries *series) const = 0;
    virtual void clear(QBarSeries *series) const = 0;
    virtual void clear(QPieSeries *series) const = 0;
    // The category axis takes the labels, the value axis the range.
    virtual void fitAxes(QChartView *view, const Points &p) const = 0;
    // Removes (and deletes) every series of the chart but its first.
    virtual void keepFirstSeries(QChartView *view) const = 0;

    // Another column of the same rows beside the first series of a line, a
    // bar and a pie chart: a line and bars in colour, a pie, each named name
    // and on the charts' axes.
    virtual void addColumn(QChartView *line, QChartView *bars, QChartView *pie, const Points &p,
                           const QString &name, const QColor &colour) const = 0;
    // The legend, shown only for more than one series, its entries named by
    // labels in series order.
    virtual void nameLegend(QChartView *view, const QStringList &labels) const = 0;
    // The chart's pies side by side.
    virtual void spreadPies(QChartView *view) const = 0;
    // The value marks of zero points and slices hidden (or all shown again).
    virtual void hideZeroLabels(QChartView *view, bool hide) const = 0;
};

// The module's object, loaded the first time from the program's folder;
// throws dyn::MissingLibrary.
const Charts &charts();
// The module loaded from the first of dirs that holds it; throws
// dyn::MissingLibrary.
const Charts &loadCharts(const QStringList &dirs);

} // namespace rptchart

// The module's one entry point.
#define QUENDO_CHARTS_ENTRY "quendoCharts"
using QuendoChartsFn = const rptchart::Charts *(*)();
