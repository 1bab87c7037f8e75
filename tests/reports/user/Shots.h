#pragma once
// With QUENDO_SHOT_DIR set, the user reports' tests save their windows there.
#include <QApplication>
#include <QDir>
#include <QWidget>

inline void SaveUserReportShot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}
