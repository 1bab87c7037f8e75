#pragma once
// The charts of reports and of the simple desktop: one label column and one
// value column of a dataset's rows drawn as a red line, red bars or a pie
// (the values converted to binary fractions for drawing only; nothing is
// computed with them, and the marks on the points are the exact values'
// texts).
//
// A report's chart draws at most a few bars, points or slices, so that it
// can be read whatever the number of rows and costs what it draws: the rows
// of the largest values (by size, a return as much as a sale), in the rows'
// order, and the others together as one last item "其他" (their exact sum).
// The desktop's chart of days draws every day of its range.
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

// The most bars or points of a line, and slices of a pie, a report draws
// ("其他" included).
inline constexpr int kMostBars = 20;
inline constexpr int kMostSlices = 10;
// The label of the item that stands for the rows not drawn.
inline const char *const kOthers = "其他";

// The labels, values and marks drawn (row order, "其他" last), with the
// lowest and highest value (0 included).
struct Points {
    QStringList labels;
    QList<qreal> values; // for drawing only
    QStringList marks;   // each value's text: at least two decimals, as many as it has
    qreal low = 0, high = 0;
};

// The rows a chart draws: drawn in row order; folded, the rows summed into
// "其他" (none when every row is drawn).
struct Rows {
    QList<int> drawn, folded;
};
// Every row.
Rows AllRows(const qdb::DataSet &ds);
// At most `most` items: every row when there are no more, else the most - 1
// rows of the largest values by size (of two alike, the earlier) and the
// rest folded.
Rows Largest(const qdb::DataSet &ds, const QString &valueField, int most);

// The labels and values of rows (nothing when a column is missing).
Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField, const Rows &rows);
// Of every row (the desktop's days).
Points Read(const qdb::DataSet &ds, const QString &labelField, const QString &valueField);
// A value's mark: a decimal with at least two decimals and no more than it
// has ("200.00", "12345.67", "0.125"), an integer as it is.
QString Mark(const QVariant &value);

// What the program does with a chart (the module's one object).
class Charts {
public:
    virtual ~Charts() = default;
    // An empty series named name (its object name).
    virtual QLineSeries *newLine(const QString &name) const = 0;
    virtual QBarSeries *newBars(const QString &name) const = 0;
    virtual QPieSeries *newPie(const QString &name) const = 0;
    // A chart view of one series, without a legend; with a category axis
    // below and a value axis at the left when axes is set. The whole view is
    // painted again at every change: what it shows never keeps a part of what
    // it showed before.
    virtual QChartView *makeView(QWidget *parent, const char *name, QLineSeries *series, bool axes) const = 0;
    virtual QChartView *makeView(QWidget *parent, const char *name, QBarSeries *series, bool axes) const = 0;
    virtual QChartView *makeView(QWidget *parent, const char *name, QPieSeries *series, bool axes) const = 0;
    // The view as the widget it is.
    virtual QWidget *widget(QChartView *view) const = 0;
    virtual void setTitle(QChartView *view, const QString &title) const = 0;
    // The legend shown at the right (the pie's slices named).
    virtual void showLegendRight(QChartView *view) const = 0;

    // A red line of width 2 whose points show their marks.
    virtual void styleLine(QLineSeries *series) const = 0;
    virtual void setName(QLineSeries *series, const QString &name) const = 0;
    virtual void fillLine(QLineSeries *series, const Points &p) const = 0;
    // One red bar set named name, each bar with its mark.
    virtual void fillBars(QBarSeries *series, const Points &p, const QString &name) const = 0;
    // The slices in one go, each labelled with its label and percentage.
    virtual void fillPie(QPieSeries *series, const Points &p) const = 0;
    virtual void clear(QLineSeries *series) const = 0;
    virtual void clear(QBarSeries *series) const = 0;
    virtual void clear(QPieSeries *series) const = 0;
    // The category axis takes the labels; the value axis spans the values
    // (from zero, with room above the highest for its mark) in round steps
    // (1, 2 or 5 times a power of ten), as many as the plot's height writes
    // whole (at most 5, fitted again when the height changes), labelled with
    // no more decimals than a step has.
    virtual void fitAxes(QChartView *view, const Points &p) const = 0;
    // Removes (and deletes) every series of the chart but its first.
    virtual void keepFirstSeries(QChartView *view) const = 0;

    // Another column of the same rows beside the first series of a line, a
    // bar and a pie chart: a line and bars in colour (of bars, the points of
    // the line), a pie (of slices), each named name and on the charts' axes.
    virtual void addColumn(QChartView *line, QChartView *bars, QChartView *pie, const Points &points,
                           const Points &slices, const QString &name, const QColor &colour) const = 0;
    // The legend, shown only for more than one series, its entries named by
    // labels in series order.
    virtual void nameLegend(QChartView *view, const QStringList &labels) const = 0;
    // The chart's pies side by side.
    virtual void spreadPies(QChartView *view) const = 0;
    // The marks of zero points and slices hidden (or all shown again).
    virtual void hideZeroLabels(QChartView *view, bool hide) const = 0;
    // The marks a line or bar series shows, in point order (an empty text
    // for one hidden).
    virtual QStringList marks(QLineSeries *series) const = 0;
    virtual QStringList marks(QBarSeries *series) const = 0;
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
