// The module of the reports' charts (ReportCharts.h): the charts over Qt
// Charts.
//
// Two things here stand in for what Qt Charts does by itself:
// - A line's points (and bars) write their values through marks of ours. Qt's
//   point labels write a value with six significant digits ("12345.7",
//   "1.23457e+06"), and are painted outside the line's bounding rectangle,
//   the area a graphics view repaints when the line changes.
// - A view paints its whole viewport at every change. By default a graphics
//   view repaints only the bounding rectangles of the items that changed; an
//   item that paints beyond its rectangle (a line's point labels and dots)
//   then leaves parts of what it showed before on the screen, which read as
//   wrong figures after the next query.
#include "shell/forms/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QSet>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

using rptchart::Points;

// The axis drops a repeated category, which would move every later label
// off its point: a repeat is told apart by zero-width spaces, shown as the
// same text.
QStringList distinctLabels(const QStringList &given)
{
    QStringList labels;
    labels.reserve(given.size());
    QSet<QString> seen;
    for (QString label : given) {
        while (seen.contains(label))
            label += QChar(0x200B);
        seen.insert(label);
        labels << label;
    }
    return labels;
}

// The marks of a series' points: each value's text centred above it, placed
// where the chart maps the value whenever it is painted (so after every
// change of axes or size), its rectangle the chart's (the view's scene keeps
// no index of rectangles: see makeView). A child of the series (it goes with
// it) and an item of its chart.
class Marks final : public QGraphicsObject {
public:
    Marks(QAbstractSeries *series, QChart *chart) : QGraphicsObject(chart), m_series(series), m_chart(chart)
    {
        QObject::setParent(series);
        setZValue(1000); // above the series
        setAcceptedMouseButtons(Qt::NoButton);
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, this, [this] { prepareGeometryChange(); });
    }
    // The series' marks, if it has them.
    static Marks *find(const QAbstractSeries *series)
    {
        for (QObject *child : series->children())
            if (auto *m = dynamic_cast<Marks *>(child))
                return m;
        return nullptr;
    }
    // The series' marks, made when it is on a chart.
    static Marks *of(QAbstractSeries *series)
    {
        if (Marks *m = find(series))
            return m;
        return series->chart() ? new Marks(series, series->chart()) : nullptr;
    }

    void set(const QList<QPointF> &at, const QStringList &texts, const QFont &font, const QColor &colour)
    {
        m_at = at;
        m_texts = texts;
        m_font = font;
        m_colour = colour;
        update();
    }
    void clear() { set({}, {}, m_font, m_colour); }
    void hideZero(bool hide)
    {
        m_hideZero = hide;
        update();
    }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < m_texts.size(); ++i)
            out << (hidden(i) ? QString() : m_texts[i]);
        return out;
    }

    QRectF boundingRect() const override { return m_chart ? m_chart->boundingRect() : QRectF(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (!m_series || !m_chart || !m_series->isVisible())
            return;
        painter->setFont(m_font);
        painter->setPen(m_colour);
        const QFontMetricsF fm(m_font);
        const QRectF plot = m_chart->plotArea();
        for (int i = 0; i < m_at.size() && i < m_texts.size(); ++i) {
            if (hidden(i))
                continue;
            const QPointF p = m_chart->mapToPosition(m_at[i], m_series);
            if (p.x() < plot.left() - 1 || p.x() > plot.right() + 1)
                continue;
            const qreal w = fm.horizontalAdvance(m_texts[i]);
            painter->drawText(QPointF(p.x() - w / 2, p.y() - 5 - fm.descent()), m_texts[i]);
        }
    }

private:
    bool hidden(int i) const { return m_hideZero && m_at.value(i).y() == 0; }

    QPointer<QAbstractSeries> m_series;
    QPointer<QChart> m_chart;
    QList<QPointF> m_at;
    QStringList m_texts;
    QFont m_font;
    QColor m_colour;
    bool m_hideZero = false;
};

// Where each value of p stands: x its index, a bar's mark above its top end.
QList<QPointF> positions(const Points &p, bool bars)
{
    QList<QPointF> at;
    at.reserve(p.values.size());
    for (int i = 0; i < p.values.size(); ++i)
        at << QPointF(i, bars ? std::max<qreal>(p.values[i], 0) : p.values[i]);
    return at;
}

// A step of 1, 2 or 5 times a power of ten, the least that spans span in at
// most parts steps.
qreal roundStep(qreal span, int parts)
{
    const qreal raw = span / parts;
    const qreal power = std::pow(10.0, std::floor(std::log10(raw)));
    for (qreal m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-9))
            return m * power;
    return 10 * power;
}

// How many steps the value axis of a plot that high shows: each half as high
// again as a label, so that every label is written whole (at most 5).
int stepsFor(const QValueAxis *axis, qreal plotHeight)
{
    if (plotHeight <= 0)
        return 5;
    const qreal label = QFontMetricsF(axis->labelsFont()).height();
    return std::clamp(int(plotHeight / (1.5 * label)), 1, 5);
}

// The value axis from zero, or below the lowest (a day of returns), to room
// above the highest for its mark, in round steps as many as the plot's
// height shows; labelled with no more decimals than a step has. The values
// and the steps are kept on the axis (a change of height fits it again).
void fitValues(QValueAxis *axis, qreal lowest, qreal highest, int steps)
{
    axis->setProperty("fittedLow", lowest);
    axis->setProperty("fittedHigh", highest);
    axis->setProperty("fittedSteps", steps);
    const qreal low = std::min<qreal>(lowest, 0), high = std::max<qreal>(highest, 0);
    const qreal span = high - low;
    const qreal bottom = span > 0 && low < 0 ? low - span * 0.1 : 0;
    const qreal top = span > 0 ? high + span * 0.25 : 1;
    const qreal step = roundStep(top - bottom, steps);
    const qreal min = std::floor(bottom / step + 1e-9) * step, max = std::ceil(top / step - 1e-9) * step;
    axis->setRange(min, max);
    axis->setTickCount(int(std::llround((max - min) / step)) + 1);
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

void fitValues(QChart *chart, QValueAxis *axis, qreal lowest, qreal highest)
{
    fitValues(axis, lowest, highest, stepsFor(axis, chart->plotArea().height()));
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
        y->setMinorTickCount(0);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        // a taller or lower plot: as many steps as it shows
        QObject::connect(chart, &QChart::plotAreaChanged, y, [y](const QRectF &plot) {
            const int steps = stepsFor(y, plot.height());
            if (y->property("fittedSteps").isValid() && y->property("fittedSteps").toInt() != steps)
                fitValues(y, y->property("fittedLow").toReal(), y->property("fittedHigh").toReal(), steps);
        });
    }
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    // the whole view painted at every change, every item found by what it
    // says of its rectangle as it is painted
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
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
        series->setPointLabelsVisible(false); // the marks write the values
    }
    void setName(QLineSeries *series, const QString &name) const override { series->setName(name); }
    void fillLine(QLineSeries *series, const Points &p) const override
    {
        const QList<QPointF> at = positions(p, false);
        series->replace(at);
        if (Marks *m = Marks::of(series))
            m->set(at, p.marks, series->pointLabelsFont(), series->pointLabelsColor());
    }
    void fillBars(QBarSeries *series, const Points &p, const QString &name) const override
    {
        series->clear();
        auto *set = new QBarSet(name);
        set->setColor(Qt::red);
        set->append(p.values);
        series->append(set);
        series->setLabelsVisible(false); // the marks write the values
        if (Marks *m = Marks::of(series))
            m->set(positions(p, true), p.marks, set->labelFont(), series->chart()->titleBrush().color());
    }
    void fillPie(QPieSeries *series, const Points &p) const override
    {
        // every slice in one call: the legend makes its entries once
        series->clear();
        qreal total = 0;
        for (qreal v : p.values)
            total += std::abs(v);
        QList<QPieSlice *> slices;
        slices.reserve(p.values.size());
        for (int i = 0; i < p.values.size(); ++i) {
            const qreal share = total > 0 ? std::abs(p.values[i]) / total * 100 : 0;
            slices << new QPieSlice(QStringLiteral("%1 %2%").arg(p.labels[i]).arg(share, 0, 'f', 1), std::abs(p.values[i]));
        }
        series->append(slices);
        series->setLabelsVisible(true);
    }
    void clear(QLineSeries *series) const override
    {
        series->clear();
        if (Marks *m = Marks::find(series))
            m->clear();
    }
    void clear(QBarSeries *series) const override
    {
        series->clear();
        if (Marks *m = Marks::find(series))
            m->clear();
    }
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
                fitValues(view->chart(), val, p.low, p.high);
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
                   const Points &slices, const QString &name, const QColor &colour) const override
    {
        auto *line = new QLineSeries;
        lineView->chart()->addSeries(line);
        styleLine(line);
        line->setColor(colour);
        line->setName(name);
        auto *bars = new QBarSeries;
        barView->chart()->addSeries(bars);
        for (auto [chart, added] : {std::pair<QChart *, QAbstractSeries *>{lineView->chart(), line},
                                    std::pair<QChart *, QAbstractSeries *>{barView->chart(), bars}})
            for (QAbstractAxis *axis : chart->axes())
                added->attachAxis(axis);
        fillLine(line, p);
        fillBars(bars, p, name);
        for (QBarSet *set : bars->barSets())
            set->setColor(colour);
        auto *pie = new QPieSeries;
        pieView->chart()->addSeries(pie);
        fillPie(pie, slices);
        pie->setName(name);
        // the value axes span every column
        for (QChartView *view : {lineView, barView})
            for (QAbstractAxis *a : view->chart()->axes(Qt::Vertical))
                if (auto *val = qobject_cast<QValueAxis *>(a))
                    fitValues(view->chart(), val, std::min(p.low, fittedLow(val)), std::max(p.high, fittedHigh(val)));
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
            if (auto *pie = qobject_cast<QPieSeries *>(series)) {
                for (QPieSlice *slice : pie->slices())
                    slice->setLabelVisible(!(hide && slice->value() == 0));
            } else if (Marks *m = Marks::find(series)) {
                m->hideZero(hide);
            }
        }
    }
    QStringList marks(QLineSeries *series) const override { return shownMarks(series); }
    QStringList marks(QBarSeries *series) const override { return shownMarks(series); }

private:
    static QStringList shownMarks(QAbstractSeries *series)
    {
        const Marks *m = Marks::find(series);
        return m ? m->shown() : QStringList();
    }
    // The values the axis was fitted to (kept on it).
    static qreal fittedLow(const QValueAxis *a) { return a->property("fittedLow").toReal(); }
    static qreal fittedHigh(const QValueAxis *a) { return a->property("fittedHigh").toReal(); }
};

} // namespace

extern "C" Q_DECL_EXPORT const rptchart::Charts *quendoCharts()
{
    static const ChartsImpl charts;
    return &charts;
}
