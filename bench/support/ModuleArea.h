#pragma once
// A module area as the main window's, for benchmarks that open module
// windows, and the wait for closed windows to be freed.
#include "platform/ui/MdiHost.h"
#include "shell/forms/RootMDI.h"

#include <QCoreApplication>

namespace bench {

// Lets queued closes and deferred deletions happen.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The area module windows open into while it lives.
struct ModuleArea {
    ModuleArea()
    {
        host.resize(1100, 700);
        host.show();
        TfrmRootMDI::setMainHost(&host);
    }
    ~ModuleArea() { TfrmRootMDI::setMainHost(nullptr); }
    qui::MdiHost host;
};

} // namespace bench
