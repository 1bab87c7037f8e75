#pragma once
// TfrmSelectSET ("默认选择参数设置"): the store, client, supplier and settlement
// account a new document starts with on this workstation, kept in section
// "Select" of ConfigServer.ini (StoreNo, ClientNo, SupplierNo, RePayTypeNo).
// Each box lists a blank entry and the records (stopped stores, clients and
// suppliers left out, every account listed) and shows the preset, or the
// blank entry for an empty, unknown or stopped one. "确定" writes every box to
// the application state and the file (the blank entry as an empty value).
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSelectSET;
}

class TfrmSelectSET : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectSET(QWidget *owner = nullptr);
    ~TfrmSelectSET() override;

    Ui::TfrmSelectSET *ui() const { return m_ui.get(); }
    void btOKClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSelectSET> m_ui;
};
