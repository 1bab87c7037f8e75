#pragma once
// "短短信群发登陆设置": the firm's account at the SMS provider (the first row of
// SMSet): the signature every message ends with, the account and its
// password. On showing it reads the account's balance from the provider;
// "确定" stores the row only once the provider knows the account and
// password, and shows the account's balance, price and quantity. A provider
// that cannot be reached is told in the dialog ("无法连接短信服务器：" and why),
// and then nothing is stored.
#include "frontdesk/sms/SmsRules.h"
#include "platform/db/Connection.h"
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSendMsgSet;
}

class TfrmSendMsgSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSendMsgSet(QWidget *owner = nullptr);
    ~TfrmSendMsgSet() override;

    qdb::DataSet *dtsSMSet;
    qdb::Connection ADOConnection1; // the provider's database
    Ui::TfrmSendMsgSet *ui() const { return m_ui.get(); }

    // "确定": true when the row was stored.
    bool suibtSaveClick();
    void suibtCancelClick();

protected:
    void FormShow() override;

private:
    void showAccount(const std::optional<sms::SmsAccount> &account);
    // The provider's database reached (again, when the show could not):
    // false after the reason has been shown in the dialog.
    bool providerReached();
    std::unique_ptr<Ui::TfrmSendMsgSet> m_ui;
};
