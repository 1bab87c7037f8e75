#pragma once
// The program entry: the application object with the connection guard, the
// process-wide forms in their order, the start-up, then the message loop.
#include <QApplication>
#include <memory>

class TfrmMain;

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

// The forms the entry creates: the main window. (The OA pop-ups are made by
// the main window's poll, one a message; the mobile settings by their menu
// item: no hidden copy of either waits from the start.)
struct ProgramForms {
    std::unique_ptr<TfrmMain> frmMain;
    ProgramForms();
    ~ProgramForms();
};

// Creates the forms and runs the start-up; true when the main window has been
// shown (the message loop may run), false when the program is to end.
bool StartProgram(ProgramForms &forms);

// The whole program: returns its exit code.
int QuendoMain(int argc, char **argv);
