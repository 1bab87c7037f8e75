#pragma once
// "OA发送": a short message to chosen operators. The operators of the set are
// listed on the left ("系统操作员列表"), the chosen recipients on the right
// ("信息接收员列表"); ">", "<" and a double click move the current one, ">>" and
// "<<" all of them; the lists are copies in the window and change nothing
// stored. "发 送" (also Ctrl+Enter in the text) writes one unread row of
// FZOAInfo per recipient, all with the same sender, time, subject and text,
// in one transaction: either every recipient gets the message or none does.
// The recipients' main windows show it (the OA poll).
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmOASend;
}

class TfrmOASend : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOASend(QWidget *owner = nullptr);
    ~TfrmOASend() override;

    qdb::DataSet *dtsOperator; // "系统操作员列表"
    qdb::DataSet *dtsReceiver; // "信息接收员列表"
    Ui::TfrmOASend *ui() const { return m_ui.get(); }

    // Moves the current row of source to the end of destination.
    void MoveDts(qdb::DataSet &source, qdb::DataSet &destination);
    // Moves every row of source.
    void MoveAll(qdb::DataSet &source, qdb::DataSet &destination);
    // "发 送"; true when the message was written.
    bool suiButton1Click();
    // Every operator on the left, nobody on the right.
    void LoadOperators();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmOASend> m_ui;
};
