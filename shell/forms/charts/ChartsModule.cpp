// The module of the reports' charts (ReportCharts.h): the charts over Qt
// Charts.
#include "shell/forms/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

namespace {

using rptchart::Points;

// The axis drops a repeated category, which would move every later label
// off its point: a repeat is told apart by zero-width spaces, shown as the
// same text.
QStringList distinctLabels(const QStringList &given)
{
    QStringList labels;
    for (QString label : given) {
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

QChartView *makeView(QWidget *parent, const char *name, QAbstractSeries *series, bool axes)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    if (axes) {
        // a line's points stand at 0, 1, 2...: its labels are placed on those
        // values over a range half a step wider on each side, so that one
        // point, or one of many, is drawn inside the plot (a bar axis gives a
        // line of one category no width to be drawn in)
        QAbstractAxis *x = nullptr;
        if (series->type() == QAbstractSeries::SeriesTypeLine) {
            auto *days = new QCategoryAxis(chart);
            days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            days->setRange(-0.5, 0.5);
            x = days;
        } else {
            x = new QBarCategoryAxis(chart);
        }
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

template <class Series>
Series *named(const QString &name)
{
    auto *s = new Series;
    s->setObjectName(name);
    return s;
}

class ChartsImpl final : public rptchart::Charts {
public:
    QLineSeries *newLine(const QString &name) const override { return named<QLineSeries>(name); }
    QBarSeries *newBars(const QString &name) const override { return named<QBarSeries>(name); }
    QPieSeries *newPie(const QString &name) const override { return named<QPieSeries>(name); }
    QChartView *makeView(QWidget *parent, const char *name, QLineSeries *series, bool axes) const override
    {
        return ::makeView(parent, name, series, axes);
    }
    QChartView *makeView(QWidget *parent, const char *name, QBarSeries *series, bool axes) const override
    {
        return ::makeView(parent, name, series, axes);
    }
    QChartView *makeView(QWidget *parent, const char *name, QPieSeries *series, bool axes) const override
    {
        return ::makeView(parent, name, series, axes);
    }
    QWidget *widget(QChartView *view) const override { return view; }
    void setTitle(QChartView *view, const QString &title) const override { view->chart()->setTitle(title); }
    void showLegendRight(QChartView *view) const override
    {
        view->chart()->legend()->setAlignment(Qt::AlignRight);
        view->chart()->legend()->show();
    }

    void styleLine(QLineSeries *series) const override
    {
        QPen pen = series->pen();
        pen.setWidth(2);
        pen.setColor(Qt::red);
        series->setPen(pen);
        series->setPointsVisible(true); // a day alone is a point, not a line
        series->setPointLabelsVisible(true);
        series->setPointLabelsFormat(QStringLiteral("@yPoint"));
    }
    void setName(QLineSeries *series, const QString &name) const override { series->setName(name); }
    void fillLine(QLineSeries *series, const Points &p) const override
    {
        QList<QPointF> points;
        for (int i = 0; i < p.values.size(); ++i)
            points << QPointF(i, p.values[i]);
        series->replace(points);
    }
    void fillBars(QBarSeries *series, const Points &p, const QString &name) const override
    {
        series->clear();
        auto *set = new QBarSet(name);
        set->setColor(Qt::red);
        set->append(p.values);
        series->append(set);
        series->setLabelsVisible(true);
    }
    void fillPie(QPieSeries *series, const Points &p) const override
    {
        series->clear();
        for (int i = 0; i < p.values.size(); ++i)
            series->append(p.labels[i], p.values[i]);
        for (QPieSlice *s : series->slices())
            s->setLabel(QStringLiteral("%1 %2%").arg(s->label()).arg(s->percentage() * 100, 0, 'f', 1));
        series->setLabelsVisible(true);
    }
    void clear(QLineSeries *series) const override { series->clear(); }
    void clear(QBarSeries *series) const override { series->clear(); }
    void clear(QPieSeries *series) const override { series->clear(); }
    void fitAxes(QChartView *view, const Points &p) const override
    {
        const QStringList labels = distinctLabels(p.labels);
        for (QAbstractAxis *a : view->chart()->axes()) {
            if (auto *cat = qobject_cast<QBarCategoryAxis *>(a)) {
                cat->clear();
                cat->append(labels);
            } else if (auto *days = qobject_cast<QCategoryAxis *>(a)) {
                for (const QString &old : days->categoriesLabels())
                    days->remove(old);
                days->setStartValue(-0.5);
                for (int i = 0; i < labels.size(); ++i)
                    days->append(labels[i], i);
                days->setRange(-0.5, std::max<qsizetype>(labels.size(), 1) - 0.5);
            } else if (auto *val = qobject_cast<QValueAxis *>(a)) {
                // from zero, or below the lowest (a day of returns), to room
                // above the highest point for its value mark
                const qreal low = std::min<qreal>(p.low, 0), high = std::max<qreal>(p.high, 0);
                const qreal span = high - low;
                if (span <= 0)
                    val->setRange(0, 1);
                else
                    val->setRange(low < 0 ? low - span * 0.1 : 0, high + span * 0.35);
            }
        }
    }
    void keepFirstSeries(QChartView *view) const override
    {
        QChart *chart = view->chart();
        const QList<QAbstractSeries *> series = chart->series();
        for (int i = 1; i < series.size(); ++i) {
            chart->removeSeries(series[i]);
            delete series[i];
        }
    }

    void addColumn(QChartView *lineView, QChartView *barView, QChartView *pieView, const Points &p,
                   const QString &name, const QColor &colour) const override
    {
        auto *line = new QLineSeries;
        styleLine(line);
        line->setColor(colour);
        fillLine(line, p);
        line->setName(name);
        lineView->chart()->addSeries(line);
        auto *bars = new QBarSeries;
        fillBars(bars, p, name);
        for (QBarSet *set : bars->barSets())
            set->setColor(colour);
        barView->chart()->addSeries(bars);
        auto *pie = new QPieSeries;
        fillPie(pie, p);
        pie->setName(name);
        pieView->chart()->addSeries(pie);
        for (auto [chart, added] : {std::pair<QChart *, QAbstractSeries *>{lineView->chart(), line},
                                    std::pair<QChart *, QAbstractSeries *>{barView->chart(), bars}})
            for (QAbstractAxis *axis : chart->axes())
                added->attachAxis(axis);
    }
    void nameLegend(QChartView *view, const QStringList &labels) const override
    {
        view->chart()->legend()->setVisible(labels.size() > 1);
        const QList<QLegendMarker *> markers = view->chart()->legend()->markers();
        for (int n = 0; n < markers.size() && n < labels.size(); ++n)
            markers[n]->setLabel(labels[n]);
    }
    void spreadPies(QChartView *view) const override
    {
        const QList<QAbstractSeries *> pies = view->chart()->series();
        for (int n = 0; n < pies.size(); ++n)
            if (auto *pie = qobject_cast<QPieSeries *>(pies[n])) {
                pie->setHorizontalPosition((n + 0.5) / pies.size());
                pie->setPieSize(std::min(0.7, 0.9 / pies.size()));
            }
    }
    void hideZeroLabels(QChartView *view, bool hide) const override
    {
        for (QAbstractSeries *series : view->chart()->series()) {
            if (auto *line = qobject_cast<QLineSeries *>(series)) {
                line->clearPointsConfiguration();
                if (hide)
                    for (int i = 0; i < line->count(); ++i)
                        if (line->at(i).y() == 0)
                            line->setPointConfiguration(i, QXYSeries::PointConfiguration::LabelVisibility, false);
            } else if (auto *pie = qobject_cast<QPieSeries *>(series)) {
                for (QPieSlice *slice : pie->slices())
                    slice->setLabelVisible(!(hide && slice->value() == 0));
            }
        }
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const rptchart::Charts *quendoCharts()
{
    static const ChartsImpl charts;
    return &charts;
}
