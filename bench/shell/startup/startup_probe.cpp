// The program's own start-up, driven: it chooses the first account set on the
// account page and, as asked, ends the moment the login page is on screen or
// goes on to the main window (optionally opening more module windows) and ends
// when that is on screen. The start-up benchmark times it; it also shows the
// pages for screenshots (--stay keeps it running).
//
//   startup_probe [--registry NAME] [--splash MS] [--until login|main] [--open N] [--stay]
#include "shell/forms/Root.h"
#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/Program.h"
#include "shell/menu/MainMenu.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"
#include "shell/core/ProgramDir.h"
#include "ui_TfrmUseAccount.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

struct Options {
    QString registry;
    int splashMs = 2000;
    bool untilMain = false;
    int open = 0;
    bool stay = false;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QString next = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (a == QLatin1String("--registry"))
            o.registry = next, ++i;
        else if (a == QLatin1String("--splash"))
            o.splashMs = next.toInt(), ++i;
        else if (a == QLatin1String("--until"))
            o.untilMain = next == QLatin1String("main"), ++i;
        else if (a == QLatin1String("--open"))
            o.open = next.toInt(), ++i;
        else if (a == QLatin1String("--stay"))
            o.stay = true;
    }
    return o;
}

// On screen: drawn, then the process ends where it stands.
void reached(QWidget *w, bool stay)
{
    w->repaint();
    QCoreApplication::processEvents();
    if (stay)
        return;
    fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess();
    const Options o = parse(argc, argv);
    TQuendoApplication app(argc, argv);
    if (!o.registry.isEmpty())
        Startup().registryDatabase = o.registry;
    Startup().splashMs = o.splashMs;

    QTimer driver;
    bool loginDone = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *w = qobject_cast<TfrmUseAccount *>(FindForm(QStringLiteral("frmUseAccount")));
        if (!w || !w->isVisible() || loginDone)
            return;
        if (w->activePage() == TfrmUseAccount::PageSelectAccount) {
            w->ui()->suibtNext->click();
        } else if (w->activePage() == TfrmUseAccount::PageLogin) {
            if (!o.untilMain) {
                driver.stop();
                reached(w, o.stay);
                return;
            }
            loginDone = true;
            w->ui()->suicmbName->setCurrentIndex(0);
            w->ui()->suidbPassWord->clear();
            w->ui()->suibtLogin->click();
        }
    });
    driver.start(5);

    ProgramForms forms;
    if (!StartProgram(forms))
        return 1;
    driver.stop();
    for (int i = 0; i < o.open; ++i)
        forms.frmMain->suiMainMenu1->click(QStringLiteral("N62"));
    QTimer::singleShot(0, forms.frmMain.get(), [&] { reached(forms.frmMain.get(), o.stay); });
    return app.exec();
}
