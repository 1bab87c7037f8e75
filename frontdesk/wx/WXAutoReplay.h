#pragma once
// The codes a WeChat user sends and the reply message each one triggers: the
// list TfrmWXAutoReplay ("自动回复代码设置") and its editor
// TfrmWXAutoReplayEdit ("微信自动回复代码设置"). A save stores the code, and
// only then asks whether to publish it to the hosted service; a delete removes
// the code's hosted reply first, then the row. Hosted replies are kept per
// account and code, so two codes may answer with one message.
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace Ui {
class TfrmWXAutoReplayEdit;
}

class TfrmWXAutoReplay : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmWXAutoReplay(QWidget *parent = nullptr);
};

class TfrmWXAutoReplayEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmWXAutoReplayEdit(QWidget *owner = nullptr);
    ~TfrmWXAutoReplayEdit() override;

    qdb::DataSet *dtsMsg; // the reply messages offered
    Ui::TfrmWXAutoReplayEdit *ui() const { return m_ui.get(); }

    void IniForm() override;

protected:
    void suibtSaveClick() override;

private:
    std::unique_ptr<Ui::TfrmWXAutoReplayEdit> m_ui;
    QString m_formerCode; // the code as read, before an edit
};
