#pragma once
// The directory of marketing web sites that the hosted service keeps (its
// table WEB, the same for every firm): the list TfrmQryWebFinfo ("网络营销"),
// whose double click opens a site in the desktop's browser, and the editor
// TfrmQryWebEdit. Both work on a connection of their own to the hosted
// database. The list's tool bar is hidden until Ctrl+Alt+Shift+X; deleting
// does nothing.
#include "platform/db/Connection.h"
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace Ui {
class TfrmQryWebEdit;
}

class TfrmQryWebFinfo : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmQryWebFinfo(QWidget *parent = nullptr);
    ~TfrmQryWebFinfo() override;

    // The rows of the hosted table ("打开数据失败！原因：" when it cannot be read).
    void IniForm() override;
    // Opens the row's WebUrl in the desktop's browser (nothing when empty).
    void OpenSite();
    qdb::Connection &hosted() { return m_web; }

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    qdb::Connection m_web;
};

class TfrmQryWebEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmQryWebEdit(QWidget *owner = nullptr);
    ~TfrmQryWebEdit() override;

    void IniForm() override;
    // Writes the row to the hosted table; "新增完毕！".
    void IniSaveBase() override;
    Ui::TfrmQryWebEdit *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfrmQryWebEdit> m_ui;
    qdb::Connection m_web;
};
