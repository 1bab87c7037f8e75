#pragma once
// TfrmRootSui: a form in a caption frame of its own (the window's frame);
// base of the modal dialogs and of a few stand-alone windows.
#include "shell/forms/Root.h"

class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootSui(const QString &name, QWidget *parent = nullptr);
};

// TfrmRootDialog: the modal dialog, not resizable, centred on the desktop.
class TfrmRootDialog : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmRootDialog(const QString &name, QWidget *parent = nullptr);

protected:
    void FormShow() override;
};
