#include "shell/mainwin/Program.h"

#include "platform/db/DbError.h"
#include "shell/admin/Hosted.h"
#include "shell/core/Messages.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FilterCondition.h"
#include "shell/mainwin/MainForm.h"
#include "shell/print/Printing.h"
#include "shell/startup/Startup.h"

TQuendoApplication::TQuendoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // no display name: the window system would append it to every window's
    // title, and the main window's title is the product's name already
    setApplicationName(QStringLiteral("Quendo"));
}

void HandleEscapedError(const QString &message)
{
    if (frmMain && !frmMain->isEnding())
        frmMain->ApplicationEvents1Exception(message);
    else
        ShowError(message);
}

bool TQuendoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const qdb::DbError &e) {
        HandleEscapedError(e.message());
    } catch (const std::exception &e) {
        HandleEscapedError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        HandleEscapedError(QStringLiteral("未知错误"));
    }
    return false;
}

ProgramForms::ProgramForms() = default;
ProgramForms::~ProgramForms() = default;

bool StartProgram(ProgramForms &forms)
{
    InstallHostedServerResolver();
    // the registry's session opens while the windows below are built
    OpenRegistryAhead();
    InstallPrinting();
    // the advanced find of lists, reports and finders, and the column settings
    InstallFindAndColumnDialogs();
    // a save that finds the server gone takes the guard's way: report, reconnect
    SetConnectionLostHandler(HandleEscapedError);
    forms.frmMain = std::make_unique<TfrmMain>();
    if (!forms.frmMain->IniMain())
        return false;
    forms.frmMain->Show();
    return true;
}

int QuendoMain(int argc, char **argv)
{
    prepareProcess();
    TQuendoApplication app(argc, argv);
    ProgramForms forms;
    if (!StartProgram(forms))
        return 0;
    return app.exec();
}
