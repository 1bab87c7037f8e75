/*
 * Asks for a system administrator's name and password and leaves the answer in Loginflag, which
 * the caller reads once the dialog has closed. FormShow resets the flag and fills the name list,
 * the login button runs CheckOPerator, and only a passed check sets the flag and closes. Names and
 * passwords are both checked over m_conn, so they belong to the same account set.
 */
#include "shell/startup/OpertorLogin.h"
#include "ui_TfrmOpertorLogin.h"

#include "platform/ui/KeyboardRules.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"

// The connection is borrowed, not owned, and must outlive the dialog.
TfrmOpertorLogin::TfrmOpertorLogin(QWidget *owner, qdb::Connection *conn)
    : TfrmRootDialog(QStringLiteral("frmOpertorLogin"), owner), m_ui(std::make_unique<Ui::TfrmOpertorLogin>()),
      m_conn(conn ? conn : &DMFM.PADOConnetion1)
{
    m_ui->setupUi(this);
    connect(m_ui->suibtLogin, &QPushButton::clicked, this, &TfrmOpertorLogin::suibtLoginClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    qui::setOwnEnterAction(m_ui->suicmbPassword);
    connect(m_ui->suicmbPassword, &QLineEdit::returnPressed, this, [this] { m_ui->suibtLogin->click(); });
}

// Defined here because destroying m_ui needs the complete Ui class, which the header only
// declares.
TfrmOpertorLogin::~TfrmOpertorLogin() = default;

void TfrmOpertorLogin::FormShow()
{
    // Cleared on each showing, so an earlier confirmation cannot count for a later action.
    Loginflag = false;
    m_ui->suicmbName->clear();
    try {
        TfrmRootDialog::FormShow();
    } catch (const qdb::DbError &) {
        // the opening log of a confirmation made before anybody logged in
    }
    const qdb::Result r =
        m_conn->query(QStringLiteral("Select UserName From JBUser Where SystemFlag=1 order by UserNo"));
    for (int i = 0; i < r.rowCount(); ++i)
        m_ui->suicmbName->addItem(r.value(i, 0).toString());
    if (m_ui->suicmbName->count() > 0)
        m_ui->suicmbName->setCurrentIndex(0);
    m_ui->suicmbPassword->setFocus();
}

bool TfrmOpertorLogin::CheckOPerator(const QString &name, const QString &password)
{
    const OperatorPassword op = CheckOperatorPassword(*m_conn, OperatorKey::UserName, name, password);
    // An unknown name and an ordinary operator get the same answer, before the password result is
    // looked at; a stopped account is reported only after a correct password.
    if (!op.found || op.SystemFlag != 1) {
        ShowInfo(QStringLiteral("只有系统管理员才可以进行该操作！"));
        return false;
    }
    if (!op.matches) {
        ShowError(QStringLiteral("密码错误！"));
        return false;
    }
    if (op.StopFlag == 1) {
        ShowError(QStringLiteral("该用户帐号已停止！请与系统管理员联系"));
        return false;
    }
    return true;
}

void TfrmOpertorLogin::suibtLoginClick()
{
    // Stays false when the query throws, so the dialog remains open for another try.
    bool ok = false;
    try {
        ok = CheckOPerator(m_ui->suicmbName->currentText().trimmed(), m_ui->suicmbPassword->text().trimmed());
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
    if (!ok)
        return;
    Loginflag = true;
    Close();
}
