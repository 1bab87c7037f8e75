#pragma once
// The 3-D bar graph of the chart reports. Qt Data Visualization (and with it
// Qt Quick, QML and OpenGL) is linked only into a module beside the program,
// loaded when a graph is first shown: the program starts without those
// libraries.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

class Bars3DView {
public:
    virtual ~Bars3DView() = default;
    // The graph's widget (a child of the parent it was made with).
    virtual QWidget *widget() = 0;
    virtual void setTitle(const QString &title) = 0;
    // One row of bars: a value per label, the row named rowLabel.
    virtual void setValues(const QList<qreal> &values, const QString &rowLabel, const QStringList &labels) = 0;
    // Zoom in %, rotation and elevation in degrees.
    virtual void setCamera(float zoom, float xRotation, float yRotation) = 0;
    virtual QImage render(const QSize &size) = 0;
};

// The category names a graph writes on its floor: every one up to maxShown,
// else every k-th from the first (k the fewest that keeps to maxShown) with
// the others blank, so that a month of days does not run into one another.
inline QStringList Bars3DLabels(const QStringList &labels, int maxShown = 10)
{
    const qsizetype n = labels.size();
    if (maxShown < 1 || n <= maxShown)
        return labels;
    const qsizetype step = (n + maxShown - 1) / maxShown;
    QStringList shown;
    shown.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        shown << (i % step == 0 ? labels[i] : QString());
    return shown;
}

// A graph in parent; null where the module is missing or cannot be loaded.
std::unique_ptr<Bars3DView> MakeBars3D(QWidget *parent);

// The module's one entry point.
#define QUENDO_BARS3D_ENTRY "quendoMakeBars3D"
using MakeBars3DFn = Bars3DView *(*)(QWidget *parent);
