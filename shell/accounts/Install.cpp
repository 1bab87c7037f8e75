/*
 * Fills the hooks that start-up calls with the account-creation dialog, the data processing, the
 * upgrade and the clearing of interrupted runs, so that start-up needs no direct call into these
 * units.
 */
#include "shell/accounts/Install.h"

#include "shell/accounts/CreateAccount.h"
#include "shell/accounts/Upgrade.h"
#include "shell/accounts/YearEnd.h"
#include "shell/forms/FormServices.h"
#include "shell/mainwin/MainForm.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"

namespace admin {

void InstallAccountAdministration()
{
    TfrmUseAccount::CreateAccount = [](QWidget *owner) {
        TfrmCreateAccount dlg(owner);
        dlg.setActivePage(TfrmCreateAccount::PageCreate);
        FormServices::RunModal(dlg);
    };
    TfrmUseAccount::AccountDataProcess = AccountDataProcess;
    // frmMain is read when the hook runs, because at installation, before main(), there may be no
    // main form yet.
    Startup().updateOldAccount = [] { return UpdateOldAccount(frmMain); };
    ClearInterruptedJobs = [] { ClearInterruptedRun(); };
}

} // namespace admin

namespace {
// the program links this library whole: its hooks are in place before main()
const bool installed = [] {
    admin::InstallAccountAdministration();
    return true;
}();
} // namespace
