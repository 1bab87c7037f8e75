#pragma once
// What the account-administration windows share: the progress of a long job,
// the OA poll held while a job owns the connection, binding a layout's
// data-aware controls, and the files of the program folder the jobs use.
#include "shell/admin/PgTools.h"
#include "shell/admin/Responsive.h"

#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;
class TfrmProgressForm;

namespace qdb {
class DataSet;
}

namespace admin {

// How a job reports its progress: step advances its bar by n (the window's
// WM_STEPPROGRESS or a dialog's own bar), tick is called about ten times a
// second while a tool or a statement runs (the job's window keeps moving).
struct JobProgress {
    std::function<void(int n)> step;
    Tick tick;

    void advance(int n) const
    {
        if (step)
            step(n);
    }
    AdminProgress tool() const
    {
        return [t = tick](int) {
            if (t)
                t();
        };
    }
};

// The progress window of a job, shown at once and freed with the object; its
// own timer moves it while the job keeps the event loop turning.
class ProgressWindow {
public:
    explicit ProgressWindow(QWidget *owner);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;
    TfrmProgressForm *form() const { return m_form; }
    JobProgress progress() const;

private:
    TfrmProgressForm *m_form;
};

// Greys a dialog's controls while its job runs and gives them back after (the
// job keeps the event loop turning: the operator sees nothing to press).
class ControlsHeld {
public:
    explicit ControlsHeld(std::initializer_list<QWidget *> controls);
    ~ControlsHeld();
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    std::vector<std::pair<QWidget *, bool>> m_controls;
};

// Holds the main window's OA poll while it lives (a job owns the shared
// connection); the poll starts again afterwards if it ran before.
class OAPollPause {
public:
    OAPollPause();
    ~OAPollPause();
    OAPollPause(const OAPollPause &) = delete;
    OAPollPause &operator=(const OAPollPause &) = delete;

private:
    bool m_wasActive = false;
};

// The message of a failed step: a database's, a local file's or another.
QString ErrorText(const std::exception &e);

// Binds every data-aware control below root that names its column in the
// dynamic property "dataField" (set in the layout) to ds.
void BindLayoutControls(QWidget *root, qdb::DataSet *ds);

// Ends the program after a job that replaced or left the open set (restore,
// upgrade, carry-forward): the main window's end, or the hook tests install.
inline std::function<void()> EndProgramHook;
void EndProgram();

// The archive that carries a set into a new one ("New.dat" in the program
// folder).
QString CarryArchive();
// The note of a set being made from it ("New.job" beside it): the new set's
// database, written before anything of it exists.
QString CarryJournal();

} // namespace admin
