/*
 * Makes a form a window of its own and, for dialogs, fixes its size and centres it on the primary
 * screen each time it is shown.
 */
#include "shell/forms/RootSui.h"

#include "shell/core/ProAndFunc.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

TfrmRootSui::TfrmRootSui(const QString &name, QWidget *parent) : TfrmRoot(name, parent)
{
    setWindowFlag(Qt::Window);
    setMinimumSize(130, 50);
}

TfrmRootDialog::TfrmRootDialog(const QString &name, QWidget *parent) : TfrmRootSui(name, parent)
{
    // Replaces the whole flag set, including what the base constructor added; CustomizeWindowHint
    // limits the title bar to the hints listed.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

void TfrmRootDialog::FormShow()
{
    TfrmRootSui::FormShow();
    // not resizable; centred on the desktop
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    else
        setFixedSize(size().expandedTo(sizeHint()));
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Takes the larger of size and hint.
        QRect r(QPoint(), size().expandedTo(sizeHint()));
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    setContentsMargins(ProAndFunc::IsWindowsXP ? QMargins() : QMargins(2, 2, 2, 2));
}
