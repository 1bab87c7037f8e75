/*
 * Edits the first row of SMSet and checks its account against the provider's database before
 * storing it. FormShow reads the row, binds the controls to it and shows the balance;
 * suibtSaveClick takes typed values through field, provider check and local transaction, in that
 * order. Both reach the provider through providerReached, which keeps ADOConnection1 open for
 * later calls and leaves the reason of a failure in lblState.
 */
#include "frontdesk/sms/SendMsgSet.h"
#include "ui_TfrmSendMsgSet.h"

#include "frontdesk/sms/SmsProvider.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

namespace {
const QString kUnreachable = QStringLiteral("无法连接短信服务器：");
} // namespace

TfrmSendMsgSet::TfrmSendMsgSet(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSendMsgSet"), owner), m_ui(std::make_unique<Ui::TfrmSendMsgSet>())
{
    m_ui->setupUi(this);
    // Owned by the dialog as its Qt parent, so it needs no delete.
    dtsSMSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSMSet->setObjectName(QStringLiteral("dtsSMSet"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, [this] { suibtSaveClick(); });
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, &TfrmSendMsgSet::suibtCancelClick);
}

TfrmSendMsgSet::~TfrmSendMsgSet() = default;

void TfrmSendMsgSet::FormShow()
{
    TfrmRootDialog::FormShow();
    // Cleared first, so that figures from an earlier showing do not stay when the provider cannot
    // be asked.
    showAccount(std::nullopt);
    m_ui->lblState->clear();
    dtsSMSet->close();
    dtsSMSet->setConnection(&DMFM.PADOConnetion1);
    dtsSMSet->open(QStringLiteral("Select * From SMSet Order By SMSetID Limit 1"));
    // Names the table and key for applyUpdates, which writes the changes back in suibtSaveClick.
    dtsSMSet->setUpdateTable(QStringLiteral("SMSet"), {QStringLiteral("SMSetID")});
    qui::bindFromLayout(this, dtsSMSet);
    const QString account = dtsSMSet->isEmpty() ? QString() : dtsSMSet->value(QStringLiteral("CmpName")).toString();
    // The provider is tried before the account is looked at, so a failed connection is told even
    // when no account has been entered yet.
    if (!providerReached() || account.trimmed().isEmpty())
        return;
    try {
        // A wrong name or password gives no account, and the three labels then show their captions
        // without figures.
        showAccount(CheckSmsAccount(ADOConnection1, account, dtsSMSet->value(QStringLiteral("CmpPassword")).toString()));
    } catch (const qdb::DbError &e) {
        m_ui->lblState->setText(kUnreachable + e.message());
    }
}

bool TfrmSendMsgSet::providerReached()
{
    if (ADOConnection1.isOpen())
        return true;
    QString why;
    if (ConnectSmsServer(ADOConnection1, &why)) {
        m_ui->lblState->clear();
        return true;
    }
    m_ui->lblState->setText(kUnreachable + why.trimmed());
    return false;
}

void TfrmSendMsgSet::showAccount(const std::optional<sms::SmsAccount> &account)
{
    m_ui->lblAmount->setText(QStringLiteral("帐户余额：") + (account ? account->Amount.toString() : QString()));
    m_ui->lblPrice->setText(QStringLiteral("单价：") + (account ? account->Price.toString() : QString()));
    m_ui->lblQuanity->setText(QStringLiteral("可发短信量：") + (account ? QString::number(account->Quantity) : QString()));
}

bool TfrmSendMsgSet::suibtSaveClick()
{
    // a value its field refused has been told and waits for correction
    if (!qui::FieldDataLink::updateRecord(dtsSMSet))
        return false;
    // Without a row each field reads as empty text, so the signature check below ends the save.
    const auto typed = [this](const char *field) {
        return dtsSMSet->isEmpty() ? QString() : dtsSMSet->value(QLatin1String(field)).toString();
    };
    if (typed("Sign").trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("短信签名不能为空！"));
        return false;
    }
    // the provider must know the account before anything is stored
    std::optional<sms::SmsAccount> account;
    try {
        if (!providerReached()) {
            // providerReached has just put the reason into the label, so the message repeats the
            // same text.
            ShowError(m_ui->lblState->text());
            return false;
        }
        account = CheckSmsAccount(ADOConnection1, typed("CmpName"), typed("CmpPassword"));
    } catch (const qdb::DbError &e) {
        ADOConnection1.close(); // (reached again on the next try)
        m_ui->lblState->setText(kUnreachable + e.message());
        ShowError(m_ui->lblState->text());
        return false;
    }
    if (!account) {
        ShowInfo(QStringLiteral("登陆失败，请确认用户名和密码！"));
        return false;
    }
    bool stored = true;
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [this] {
            // A row still being edited must be posted before applyUpdates; both run inside the
            // transaction.
            if (dtsSMSet->state() != qdb::DataSet::Browse)
                dtsSMSet->post();
            dtsSMSet->applyUpdates(&DMFM.PADOConnetion1);
        });
        showAccount(account);
    } catch (const qdb::DbError &e) {
        stored = false;
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("保存失败，原因：") + e.message(), MsgIcon::Error});
    }
    // The dialog closes even when storing failed; only the return value tells the two cases apart.
    Close();
    return stored;
}

void TfrmSendMsgSet::suibtCancelClick()
{
    // First ends the edit in progress, then drops changes already posted but not yet applied.
    dtsSMSet->cancel();
    dtsSMSet->cancelUpdates();
    Close();
}

QUENDO_REGISTER_FORM(TfrmSendMsgSet);
