#pragma once
// TfrmMobileSet ("手机端参数设置"): the display defaults of the mobile client,
// the one row of MB_SysSet. The program creates one hidden instance at start;
// the menu creates its own, shows it modally and frees it.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmMobileSet;
}

class TfrmMobileSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmMobileSet(QWidget *owner = nullptr);
    ~TfrmMobileSet() override;

    qdb::DataSet *dtsMBSet;
    Ui::TfrmMobileSet *ui() const { return m_ui.get(); }

    // "确定": writes the row in a transaction and closes; a failure rolls
    // back, shows "保存失败" and keeps the dialog open.
    bool suibtSaveClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmMobileSet> m_ui;
};
