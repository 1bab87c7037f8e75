#pragma once
// "本单位信息": the firm that keeps its books in the account set (the single
// JBOrgan row). Its sign OrganCode (four digits, 1000 to 1999) starts every
// record key and serially numbered bill, so it can change only while no bill
// exists (V_CheckUsedFlag): the box is read-only then, and the save tests it
// again inside its transaction, so a bill saved meanwhile still keeps it.
// A saved sign applies to new keys at once; the account registry takes it
// after the account set has committed. The pinyin option applies from the
// next login. F2 shows or hides the developer menu.
#include "shell/forms/RootSui.h"

#include <memory>

class QRadioButton;

namespace Ui {
class TfrmOrgan;
}

class TfrmOrgan : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOrgan(QWidget *owner = nullptr);
    ~TfrmOrgan() override;
    Ui::TfrmOrgan *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsOrgan;

    void IniForm() override;
    // "确  定": checks, then the row in one transaction and the registry
    // after it; the dialog closes. False when nothing was saved.
    bool suibtOKClick();

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    // The sign box's text selected and focused after a refused sign.
    void refuseSign(const QString &message);
    QRadioButton *pinyinButton(int flag) const;
    std::unique_ptr<Ui::TfrmOrgan> m_ui;
};
