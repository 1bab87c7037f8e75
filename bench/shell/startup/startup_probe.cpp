// The program's own start-up, driven: it chooses the first account set on the
// account page and, as asked, ends the moment the login page is on screen or
// goes on to the main window (optionally opening more windows through main-menu
// items) and ends when that is on screen. The start-up benchmark times it; it
// also shows the pages for screenshots: --stay keeps it running, --grab-login
// and --grab save pictures of the login page and of the main window.
//
//   startup_probe [--registry NAME] [--splash MS] [--until login|main|desk] [--open N]
//                 [--menu ITEM]... [--grab-login FILE] [--grab FILE] [--stay]
//                 [--grab-connect FILE] [--grab-shown FILE] [--memory FILE]
//
// --until main ends once the main window is painted; --until desk waits on
// for the simple desktop, which opens after that painting, to show its lists.
// --grab-connect: where the server does not answer, the question is answered
// No and the connection page is saved as a picture. --grab-shown saves the
// main window as its first painting draws it (the navigation window in front,
// before the desktop opens).
// --memory: at the end, the process's mappings (/proc/self/smaps) and the
// allocator's statistics (malloc_info) are written to FILE.
//
// Phases (Phase.h): init (the libraries loaded and linked: the first of the
// program's own static objects), main (its static objects made), app (the
// application object), account_page and login_page (on screen, before the
// click), main_shown (the main window shown) and painted; the program's own
// marks on the way (shell/core/StartupMarks.h) as well.
#include "shell/forms/Root.h"
#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/Program.h"
#include "shell/menu/MainMenu.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"
#include "shell/core/Messages.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/StartupMarks.h"
#include "ui_TfrmUseAccount.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include "Phase.h"

#include <QFile>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

struct Options {
    QString registry;
    int splashMs = 2000;
    bool untilMain = false;
    bool untilDesk = false;
    int open = 0;
    QStringList menu;
    QString grabLogin, grab, grabConnect, grabShown, memory;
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
            o.untilMain = next == QLatin1String("main") || next == QLatin1String("desk"),
            o.untilDesk = next == QLatin1String("desk"), ++i;
        else if (a == QLatin1String("--open"))
            o.open = next.toInt(), ++i;
        else if (a == QLatin1String("--menu"))
            o.menu << next, ++i;
        else if (a == QLatin1String("--grab-login"))
            o.grabLogin = next, ++i;
        else if (a == QLatin1String("--grab-connect"))
            o.grabConnect = next, ++i;
        else if (a == QLatin1String("--grab-shown"))
            o.grabShown = next, ++i;
        else if (a == QLatin1String("--memory"))
            o.memory = next, ++i;
        else if (a == QLatin1String("--grab"))
            o.grab = next, ++i;
        else if (a == QLatin1String("--stay"))
            o.stay = true;
    }
    return o;
}

QString memoryFile; // --memory

void writeMemory()
{
    FILE *out = fopen(QFile::encodeName(memoryFile).constData(), "w");
    if (!out) {
        fprintf(stderr, "startup_probe: cannot write %s\n", qPrintable(memoryFile));
        return;
    }
    if (FILE *in = fopen("/proc/self/smaps", "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;)
            fwrite(buf, 1, n, out);
        fclose(in);
    }
    malloc_info(0, out);
    fclose(out);
}

// On screen: drawn (and saved as a picture when asked), then the process ends
// where it stands.
void reached(QWidget *w, bool stay, const QString &picture = QString())
{
    w->repaint();
    startupPhase("painted");
    if (!picture.isEmpty() || stay)
        QCoreApplication::processEvents();
    if (!picture.isEmpty() && !w->grab().save(picture))
        fprintf(stderr, "startup_probe: cannot write %s\n", qPrintable(picture));
    if (!memoryFile.isEmpty())
        writeMemory();
    if (stay)
        return;
    fflush(stdout);
    _exit(0);
}

// before any other static object of the program (the libraries' own come
// first)
__attribute__((constructor(101))) void programInit() { startupPhase("init"); }

} // namespace

int main(int argc, char **argv)
{
    startupPhase("main");
    startupMarkHook = startupPhase;
    prepareProcess();
    const Options o = parse(argc, argv);
    memoryFile = o.memory;
    TQuendoApplication app(argc, argv);
    startupPhase("app");
    if (!o.grabConnect.isEmpty())
        setMessageHandler([](const MessageRequest &r) {
            fprintf(stderr, "startup_probe: answered No: %s\n", qPrintable(r.text.left(40)));
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
        });
    if (!o.registry.isEmpty())
        Startup().registryDatabase = o.registry;
    Startup().splashMs = o.splashMs;

    QTimer driver;
    bool loginDone = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *w = qobject_cast<TfrmUseAccount *>(FindForm(QStringLiteral("frmUseAccount")));
        if (!w || !w->isVisible() || loginDone)
            return;
        if (w->activePage() == TfrmUseAccount::PageConnect && !o.grabConnect.isEmpty()) {
            driver.stop();
            reached(w, o.stay, o.grabConnect);
            return;
        }
        if (w->activePage() == TfrmUseAccount::PageSelectAccount) {
            startupPhase("account_page");
            w->ui()->suibtNext->click();
        } else if (w->activePage() == TfrmUseAccount::PageLogin) {
            startupPhase("login_page");
            if (!o.untilMain) {
                driver.stop();
                reached(w, o.stay, o.grabLogin);
                return;
            }
            if (!o.grabLogin.isEmpty()) {
                w->repaint();
                QCoreApplication::processEvents();
                w->grab().save(o.grabLogin);
            }
            loginDone = true;
            w->ui()->suicmbName->setCurrentIndex(0);
            w->ui()->suidbPassWord->clear();
            w->ui()->suibtLogin->click();
        }
    });
    // the operator's clicks as soon as the page is there: their wait is not
    // the program's
    driver.start(1);

    ProgramForms forms;
    if (!StartProgram(forms))
        return 1;
    startupPhase("main_shown");
    driver.stop();
    if (!o.grabShown.isEmpty()) {
        // the layouts and the painting the showing posted; no timer yet
        QCoreApplication::sendPostedEvents();
        if (!forms.frmMain->grab().save(o.grabShown))
            fprintf(stderr, "startup_probe: cannot write %s\n", qPrintable(o.grabShown));
    }
    for (int i = 0; i < o.open; ++i)
        forms.frmMain->suiMainMenu1->click(QStringLiteral("N62"));
    for (const QString &item : o.menu)
        forms.frmMain->suiMainMenu1->click(item);
    if (o.untilDesk) {
        // painted once, then on until the desktop is shown with its lists
        forms.frmMain->repaint();
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (QWidget *desk = FindOpenForm(QStringLiteral("frmMainDock")); desk && desk->isVisible()) {
                driver.stop();
                reached(forms.frmMain.get(), o.stay, o.grab);
            }
        });
        driver.start(0);
        return app.exec();
    }
    // the windows settle (layouts, the tab bar) before the picture
    QTimer::singleShot(o.grab.isEmpty() ? 0 : 500, forms.frmMain.get(),
                       [&] { reached(forms.frmMain.get(), o.stay, o.grab); });
    return app.exec();
}
