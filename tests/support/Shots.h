#pragma once
// With QUENDO_SHOT_DIR set, a test saves the widget as the operator sees it
// there under fileName (the folder made when missing); without it, nothing.
#include <QApplication>
#include <QDir>
#include <QWidget>

namespace testshot {

inline void save(QWidget *w, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR");
    if (dir.isEmpty() || !w || !QDir().mkpath(dir))
        return;
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(fileName));
}

} // namespace testshot
