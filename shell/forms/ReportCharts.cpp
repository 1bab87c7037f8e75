#include "shell/forms/ReportCharts.h"

#include "platform/db/DataSet.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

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

QChartView *MakeView(QWidget *parent, const char *name, QAbstractSeries *series, bool axes)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    if (axes) {
        auto *x = new QBarCategoryAxis(chart);
        auto *y = new QValueAxis(chart);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void StyleLine(QLineSeries *series)
{
    QPen pen = series->pen();
    pen.setWidth(2);
    pen.setColor(Qt::red);
    series->setPen(pen);
    series->setPointLabelsVisible(true);
    series->setPointLabelsFormat(QStringLiteral("@yPoint"));
}

void FillLine(QLineSeries *series, const Points &p)
{
    QList<QPointF> points;
    for (int i = 0; i < p.values.size(); ++i)
        points << QPointF(i, p.values[i]);
    series->replace(points);
}

void FillBars(QBarSeries *series, const Points &p, const QString &name)
{
    series->clear();
    auto *set = new QBarSet(name);
    set->setColor(Qt::red);
    set->append(p.values);
    series->append(set);
    series->setLabelsVisible(true);
}

void FillPie(QPieSeries *series, const Points &p)
{
    series->clear();
    for (int i = 0; i < p.values.size(); ++i)
        series->append(p.labels[i], p.values[i]);
    for (QPieSlice *s : series->slices())
        s->setLabel(QStringLiteral("%1 %2%").arg(s->label()).arg(s->percentage() * 100, 0, 'f', 1));
    series->setLabelsVisible(true);
}

void FitAxes(QChart *chart, const Points &p)
{
    for (QAbstractAxis *a : chart->axes()) {
        if (auto *cat = qobject_cast<QBarCategoryAxis *>(a)) {
            // the axis drops a repeated category, which would move every
            // later label off its bar: a repeat is told apart by zero-width
            // spaces, shown as the same text
            QStringList labels;
            for (QString label : p.labels) {
                while (labels.contains(label))
                    label += QChar(0x200B);
                labels << label;
            }
            cat->clear();
            cat->append(labels);
        } else if (auto *val = qobject_cast<QValueAxis *>(a)) {
            // room above the highest point for its value mark
            val->setRange(p.low, p.high > p.low ? p.high * 1.2 : p.low + 1);
        }
    }
}

void KeepFirstSeries(QChart *chart)
{
    const QList<QAbstractSeries *> series = chart->series();
    for (int i = 1; i < series.size(); ++i) {
        chart->removeSeries(series[i]);
        delete series[i];
    }
}

} // namespace rptchart
