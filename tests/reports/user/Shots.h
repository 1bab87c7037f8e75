#pragma once
// With QUENDO_SHOT_DIR set, the user reports' tests save their windows there.
#include "tests/support/Shots.h"

inline void SaveUserReportShot(QWidget *w, const char *name)
{
    testshot::save(w, QLatin1String(name) + QStringLiteral(".png"));
}
