#pragma once
// TfrmCreateAccount ("帐套选项"): creates an account set (page 0) and edits
// the options of a registered one (page 1).
//
// Creation restores "Data/Tova.dat" (正式数据) or "Data/yszt.dat" (演示数据)
// into a fresh database outside any transaction, then registers it in one
// transaction on the registry; a failed registration drops the new database
// again. While AutoRunFlag is 2 (the year-end carry-forward and account data
// processing) the page only takes the names, checked: those jobs make the set
// from "New.dat" and register it when it is complete. A name
// that the registry holds, or a database that already exists on the server
// (another program's, the registry itself, the template), is refused before
// anything is written: nothing is ever restored over an existing database.
// Creation holds the name's claim (shell/admin/NewSetClaim.h) from before the
// check until the set is registered, as the jobs do: while another
// workstation makes a set of that name the page says so and makes nothing.
// The registry is reached through DMFM.MSDB; every name is bound.
#include "shell/forms/RootSui.h"

#include <memory>
#include <optional>

namespace Ui {
class TfrmCreateAccount;
}

namespace admin {

// A refusal of CheckAccount: the message, whether it is the database name's
// (else the account name's), and whether it shows as the digit box ("提示").
struct NameRefusal {
    QString message;
    bool onDBName = false;
    bool digitBox = false;
};
// The name tests of a new set, in the order the dialog makes them. Names are
// compared as the registry (without letter case) and the server (folded to
// lower case) compare them. Database errors propagate.
std::optional<NameRefusal> CheckAccountNames(const QString &accountName, const QString &dbName);

} // namespace admin

class TfrmCreateAccount : public TfrmRootDialog {
    Q_OBJECT
public:
    enum Page { PageCreate = 0, PageOptions = 1 };

    explicit TfrmCreateAccount(QWidget *owner = nullptr);
    ~TfrmCreateAccount() override;
    Ui::TfrmCreateAccount *ui() const { return m_ui.get(); }

    // The names of the set made by the last successful creation (empty
    // otherwise): the opener reads them after the dialog.
    QString AccountName, DBName;

    qdb::DataSet *dtsAccountInfo; // the AccountInfo row of the options page

    int activePage() const;
    void setActivePage(int page);

    // The name tests (messages shown, the edit focused); false refuses.
    bool CheckAccount(const QString &accountName, const QString &dbName);
    // Registers a set (UpdateAccountInp); false with empty names.
    bool insetToAccount(const QString &accountName, const QString &dbName, const QString &folder);
    // The options page on the registry row of a set (the open one when
    // accountNo is 0).
    void openOptions(int accountNo);
    // The edited row into the application state, when it is the open set's.
    void LoadAccountOptions();

    void suibtNextClick(); // 下一步: creates the set
    void suibtSaveClick(); // 确定 on the options page

    void IniForm() override;

protected:
    void FormShow() override;

private:
    void showOrderNoLength();
    void rowToControls();
    std::unique_ptr<Ui::TfrmCreateAccount> m_ui;
};
