#pragma once
// TfrmUseAccount ("系统配置"): the wizard through which a workstation reaches
// the database server (page 0), chooses an account set from the registry
// (page 1) and logs an operator in (page 2). The opener picks the page, shows
// it modally and reads Loginflag or SelectAccountFlag.
//
// The registry is read and written on DMFM.MSDB; choosing a set re-connects
// DMFM.PADOConnetion1 to the set's database. Every typed name and password
// reaches SQL as a bound value.
#include "shell/forms/RootSui.h"
#include "shell/framework/Rights.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmUseAccount;
}

// The options of a registry row (AccountInfo) into the application state:
// the set's number, names and options and its organisation sign (not the OA
// switch, the data folder or the workstation's defaults).
void ReadAccountOptions(const qdb::DataSet &row);
// The operators the login page offers, in their order.
QStringList OperatorNames(qdb::Connection &conn);
QStringList OperatorNames(const qdb::Result &rows);
qdb::Connection::Statement OperatorNamesStatement();
// The sets the account page lists, in their order; on a hosted server only
// the set of hostedDb.
qdb::Connection::Statement AccountListStatement(const QString &hostedDb = QString());
// Starts reading the account page's picture on a worker (the first picture
// the program reads: the toolkit looks over its image plugins first), for the
// next account dialog made.
void ReadAccountPageAhead();
// The operator whose password the login page checked takes over: he is
// ProAndFunc's operator with his clients' filter (ClientShareFilterOf), his
// flags are noted (NoteOperatorLogin), and "登陆系统" is logged with the next
// statement.
void LogInOperator(const OperatorPassword &op, const QString &clientFilter);

class TfrmUseAccount : public TfrmRootSui {
    Q_OBJECT
public:
    enum Page { PageConnect = 0, PageSelectAccount = 1, PageLogin = 2 };

    explicit TfrmUseAccount(QWidget *owner = nullptr);
    ~TfrmUseAccount() override;

    // ---- results (cleared whenever the form is shown)
    bool Loginflag = false;         // an operator logged in
    bool SelectAccountFlag = false; // a set was chosen and connected
    // the operator found by CheckOPerator
    QString strUseNo, strUseCode, strUseName;
    OperatorPassword m_checked; // what the check read of him (his flags)

    // Called on "下一步" of the connection and account pages before the
    // shared connection leaves the open set; false keeps the wizard where it
    // is. The main window closes the module windows of the open set here.
    std::function<bool()> BeforeConnect;
    // Called on "确定" of the login page once the password is right, before
    // another operator than the one logged in takes over; false keeps the
    // wizard on the login page and the operator who was logged in. The main
    // window closes the windows opened for that operator here.
    std::function<bool()> BeforeLogin;

    // The account-options dialog on its creation page and the account data
    // processing ("数据处理") come with their own modules, which install them.
    static inline std::function<void(QWidget *owner)> CreateAccount;
    static inline std::function<void(QWidget *owner)> AccountDataProcess;

    qdb::DataSet *dtsAccount;
    Ui::TfrmUseAccount *ui() const { return m_ui.get(); }
    int activePage() const;
    void setActivePage(int page);

    // ---- operations
    void IniForm() override;
    // Polishes the dialog and lays it out, every page's texts measured in
    // their faces, as its first showing would: done while nothing else waits
    // (the start-up, while the registry answers), that showing finds it done.
    void layOutAhead();
    // Copies the current row of the list into the application state.
    void GetAccountSet();
    // The login check on the open set: unknown or stopped name "用户名错误！",
    // wrong password "密码错误！" (an empty stored password matches an empty
    // box, a null one nothing).
    bool CheckOPerator(const QString &name, const QString &password);
    bool CheckSelectAccount() { return true; }
    void DeleteMSDBRecord(int accountNo);
    void IniOperator();

    // ---- the buttons
    void suibtCheckSaveClick(); // 测试连接
    void suiButton5Click();     // 下一步 (connection page)
    void suiButton6Click();     // 取消 (connection page): ends the program, exit code 100
    void suibtNextClick();      // 下一步 (account page)
    void suibtCreateAccountClick();
    void suibtDeleteAccountClick();
    void suibtLoginClick();     // 确定 (login page)
    // Ctrl+Shift+Alt+Y / X: hide the current set / show every set again.
    void hideCurrentAccount();
    void showAllAccounts();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    void loadAccounts();
    // The connection page shows the settings in force (ConfigServer.ini; the
    // local server "." and "sa" where the file has none), the password masked.
    void showServerSettings();
    void Label9Click();
    std::unique_ptr<Ui::TfrmUseAccount> m_ui;
    // the operators read with the set's other first reads (once, by IniOperator)
    std::optional<QStringList> m_operatorsAhead;
};
