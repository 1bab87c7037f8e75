#include "shell/forms/RootMDI.h"

#include "platform/ui/MdiHost.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace {
QPointer<qui::MdiHost> g_host;
}

void TfrmRootMDI::setMainHost(qui::MdiHost *host) { g_host = host; }
qui::MdiHost *TfrmRootMDI::mainHost() { return g_host; }

TfrmRootMDI::TfrmRootMDI(const QString &name, QWidget *parent) : TfrmRoot(name, parent)
{
    setMinimumSize(130, 23);
}

void TfrmRootMDI::Show()
{
    if (qobject_cast<QMdiSubWindow *>(parentWidget())) {
        TfrmRoot::Show(); // already in the area: comes to the front
        parentWidget()->show();
        if (auto *area = qui::mdiHostOf(this))
            area->setActiveSubWindow(static_cast<QMdiSubWindow *>(parentWidget()));
        return;
    }
    qui::MdiHost *host = g_host;
    if (!host) {
        setWindowFlag(Qt::Window);
        TfrmRoot::Show();
        return;
    }
    // the show steps run before the window appears in the area (their errors
    // reach the opener); a refused right closes it right after
    runFormShow();
    host->addForm(this);
}

void TfrmRootMDI::FormClose()
{
    TfrmRoot::FormClose();
    // in the area the sub-window frees itself and the form with it
    if (!qobject_cast<QMdiSubWindow *>(parentWidget()))
        setAttribute(Qt::WA_DeleteOnClose);
}
