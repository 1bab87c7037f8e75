/*
 * Gives long administration jobs their surroundings: guard objects that show progress, grey
 * controls and stop a timer, each undoing its work in its destructor, so an exception restores the
 * state too. Helpers beside them turn errors into text, bind controls and end the program.
 */
#include "shell/accounts/AdminCommon.h"

#include "platform/sqlite/LocalDb.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/WindowMessages.h"
#include "shell/core/ProgramDir.h"
#include "shell/mainwin/MainForm.h"
#include "shell/startup/Waiting.h"

#include <QCoreApplication>
#include <QTimer>

namespace admin {

ProgressWindow::ProgressWindow(QWidget *owner) : m_form(new TfrmProgressForm(owner))
{
    m_form->Show();
    PaintNow(m_form);
}

ProgressWindow::~ProgressWindow()
{
    m_form->hide();
    delete m_form;
}

JobProgress ProgressWindow::progress() const
{
    // Captures the form, not this object; the returned steps must not be called once the window is
    // destroyed.
    TfrmProgressForm *f = m_form;
    return {[f](int n) { qui::SendMessage(f, qui::WM_STEPPROGRESS, n, 0); }, [] {}};
}

ControlsHeld::ControlsHeld(std::initializer_list<QWidget *> controls)
{
    for (QWidget *w : controls) {
        // The state is noted before disabling. List each widget once: a second entry would record
        // false and leave it disabled.
        m_controls.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
}

ControlsHeld::~ControlsHeld()
{
    for (auto &[w, enabled] : m_controls)
        w->setEnabled(enabled);
}

OAPollPause::OAPollPause()
{
    if (frmMain && frmMain->Timer1) {
        // With nested pauses the inner one finds the timer stopped and leaves it so; only the
        // outer one restarts it.
        m_wasActive = frmMain->Timer1->isActive();
        frmMain->Timer1->stop();
    }
}

OAPollPause::~OAPollPause()
{
    if (m_wasActive && frmMain && frmMain->Timer1)
        frmMain->Timer1->start();
}

QString ErrorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const qdb::DbError *>(&e))
        return db->message();
    if (const auto *local = dynamic_cast<const qlocal::LocalError *>(&e))
        return local->message();
    return QString::fromLocal8Bit(e.what());
}

void BindLayoutControls(QWidget *root, qdb::DataSet *ds)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const QString field = w->property("dataField").toString();
        if (field.isEmpty())
            continue;
        // Widgets that name a field but are no DBControl are skipped.
        if (auto *c = dynamic_cast<qui::DBControl *>(w))
            c->bind(ds, field);
    }
}

void EndProgram()
{
    if (EndProgramHook)
        EndProgramHook();
    else if (frmMain)
        frmMain->endProgram();
    else
        QCoreApplication::exit(0);
}

QString CarryArchive() { return programFile(QStringLiteral("New.dat")); }
QString CarryJournal() { return programFile(QStringLiteral("New.job")); }

} // namespace admin
