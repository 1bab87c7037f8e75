#pragma once
// The program entry: the application object with the connection guard, the
// process-wide forms in their order, the start-up, then the message loop.
#include <QApplication>
#include <memory>

class TfrmMain;
class TfrmOARec;

// Every exception that an event handler lets escape ends here instead of
// ending the program: it goes to the main window's connection guard (before the
// main window exists, it is shown as an error).
class TQuendoApplication : public QApplication {
    Q_OBJECT
public:
    TQuendoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the guard does with an escaped error's message.
void HandleEscapedError(const QString &message);

// The forms the entry creates, in this order: the main window, the OA pop-up
// and the mobile settings (the last two stay hidden; nothing uses them). The
// mobile settings come with the front desk, made by their Name
// ("frmMobileSet"); without the front desk there is none.
struct ProgramForms {
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmOARec> frmOARec;
    std::unique_ptr<QWidget> frmMobileSet;
    ProgramForms();
    ~ProgramForms();
};

// Creates the forms and runs the start-up; true when the main window has been
// shown (the message loop may run), false when the program is to end.
bool StartProgram(ProgramForms &forms);

// The whole program: returns its exit code.
int QuendoMain(int argc, char **argv);
