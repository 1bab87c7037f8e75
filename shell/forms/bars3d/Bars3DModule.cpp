// The module of the 3-D bar graph (Bars3D.h): the graph over Qt Data
// Visualization.
#include "shell/forms/Bars3D.h"

#include <Q3DBars>
#include <Q3DCamera>
#include <Q3DScene>
#include <Q3DTheme>
#include <QBar3DSeries>
#include <QBarDataProxy>
#include <QCategory3DAxis>
#include <QGuiApplication>
#include <QValue3DAxis>
#include <QWidget>

namespace {

class Bars3D final : public Bars3DView {
public:
    explicit Bars3D(QWidget *parent) : m_bars(new Q3DBars), m_series(new QBar3DSeries)
    {
        m_series->setBaseColor(Qt::red);
        m_series->setItemLabelFormat(QStringLiteral("@valueLabel"));
        m_bars->addSeries(m_series);
        // The labels lie flat on the floor and the walls unless told to turn:
        // seen from above they shrink to slivers. They turn to face the viewer
        // at any rotation, written in the program's font, whose Chinese the
        // graph's own font lacks. The graph scales its labels with the font
        // and with itself: at 30 points they read on the chart of a report
        // window at 1024×768 and stay inside it at 1600×1000.
        for (QAbstract3DAxis *axis : {static_cast<QAbstract3DAxis *>(m_bars->columnAxis()),
                                      static_cast<QAbstract3DAxis *>(m_bars->rowAxis()),
                                      static_cast<QAbstract3DAxis *>(m_bars->valueAxis())})
            axis->setLabelAutoRotation(90.f);
        Q3DTheme *theme = m_bars->activeTheme();
        QFont font = QGuiApplication::font();
        font.setPointSize(30);
        theme->setFont(font);
        m_container = QWidget::createWindowContainer(m_bars, parent);
    }
    ~Bars3D() override { delete m_bars; }

    QWidget *widget() override { return m_container; }
    void setTitle(const QString &title) override { m_bars->setTitle(title); }
    void setValues(const QList<qreal> &values, const QString &rowLabel, const QStringList &labels) override
    {
        auto *row = new QBarDataRow(int(values.size()));
        for (int i = 0; i < values.size(); ++i)
            (*row)[i].setValue(float(values[i]));
        auto *array = new QBarDataArray;
        array->append(row);
        // one row: its name is the series', not a label beside the value axis
        m_series->setName(rowLabel);
        m_series->dataProxy()->resetArray(array, {QString()}, Bars3DLabels(labels));
    }
    void setCamera(float zoom, float xRotation, float yRotation) override
    {
        Q3DCamera *camera = m_bars->scene()->activeCamera();
        camera->setZoomLevel(zoom);
        camera->setXRotation(xRotation);
        camera->setYRotation(yRotation);
    }
    QImage render(const QSize &size) override { return m_bars->renderToImage(0, size); }

private:
    Q3DBars *m_bars;
    QBar3DSeries *m_series;
    QWidget *m_container = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT Bars3DView *quendoMakeBars3D(QWidget *parent) { return new Bars3D(parent); }
