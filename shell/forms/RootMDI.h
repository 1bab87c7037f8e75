#pragma once
// TfrmRootMDI: the module window, a tab of the main window's module area (a
// free child window when the area shows no tabs). It is freed when closed; the
// next opening creates a new one.
#include "shell/forms/Root.h"

namespace qui {
class MdiHost;
}

class TfrmRootMDI : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootMDI(const QString &name, QWidget *parent = nullptr);

    // Shows the window in the module area (or as a window of its own when the
    // program has none).
    void Show() override;

    // The main window's module area.
    static void setMainHost(qui::MdiHost *host);
    static qui::MdiHost *mainHost();

protected:
    void FormClose() override;
};
