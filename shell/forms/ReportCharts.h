#pragma once
// The charts of reports and of the simple desktop: one label column and one
// value column of a dataset's rows drawn as a red line, red bars or a pie
// (the values converted to binary fractions for drawing only; nothing is
// computed with them).
#include <QList>
#include <QStringList>

class QAbstractSeries;
class QBarSeries;
class QChart;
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

// A chart view of one series, without a legend; with a category axis below
// and a value axis at the left when axes is set.
QChartView *MakeView(QWidget *parent, const char *name, QAbstractSeries *series, bool axes);

// A red line of width 2 whose points show their values.
void StyleLine(QLineSeries *series);
void FillLine(QLineSeries *series, const Points &p);
// One red bar set named name.
void FillBars(QBarSeries *series, const Points &p, const QString &name);
// One slice per row, labelled with its label and percentage.
void FillPie(QPieSeries *series, const Points &p);
// The category axis takes the labels, the value axis the range.
void FitAxes(QChart *chart, const Points &p);
// Removes (and deletes) every series of the chart but its first.
void KeepFirstSeries(QChart *chart);

} // namespace rptchart
