// The yardstick of the start-up benchmark: a bare Qt program that opens the one
// database connection no program of this kind can do without (libpq, the
// connection string in QUENDO_BENCH_CONNINFO), shows one dialog and ends the
// moment it is on screen. Its phases (Phase.h): main, app, painted.
#include "Phase.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    startupPhase("main");
    // its Chinese drawn in the Simplified faces, as the program draws it
    if (qEnvironmentVariableIsEmpty("FC_LANG"))
        qputenv("FC_LANG", "zh-cn");
    QApplication app(argc, argv);
    startupPhase("app");
    const char *conninfo = getenv("QUENDO_BENCH_CONNINFO");
    PGconn *c = PQconnectdb(conninfo ? conninfo : "");
    if (PQstatus(c) != CONNECTION_OK) {
        fprintf(stderr, "bare_dialog: %s", PQerrorMessage(c));
        return 1;
    }
    QDialog d;
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(QStringLiteral("用户帐号")));
    lay->addWidget(new QPushButton(QStringLiteral("确定")));
    d.show();
    QTimer::singleShot(0, &d, [&] {
        d.repaint();
        startupPhase("painted");
        QCoreApplication::processEvents();
        fflush(stdout);
        _exit(0);
    });
    return app.exec();
}
