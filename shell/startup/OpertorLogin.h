#pragma once
// TfrmOpertorLogin ("用户登陆"): confirms an action with the name and password
// of a system administrator of an account set. The names offered are the
// set's administrators; the typed name and password reach SQL only as bound
// values.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmOpertorLogin;
}
namespace qdb {
class Connection;
}

class TfrmOpertorLogin : public TfrmRootDialog {
    Q_OBJECT
public:
    // conn: the account set whose administrators may confirm (the shared
    // connection unless given).
    explicit TfrmOpertorLogin(QWidget *owner = nullptr, qdb::Connection *conn = nullptr);
    ~TfrmOpertorLogin() override;

    bool Loginflag = false;
    Ui::TfrmOpertorLogin *ui() const { return m_ui.get(); }

    // The administrator check: not an administrator "只有系统管理员才可以进行该
    // 操作！"; wrong password "密码错误！"; stopped "该用户帐号已停止！请与系统管
    // 理员联系". True when the operator may confirm.
    bool CheckOPerator(const QString &name, const QString &password);
    void suibtLoginClick();

protected:
    void FormShow() override;
    void FormClose() override {}

private:
    std::unique_ptr<Ui::TfrmOpertorLogin> m_ui;
    qdb::Connection *m_conn;
};
