#pragma once
// TfrmSysTemReset ("系统重建"): empties the open account set so that the firm
// can start its books again, keeping base data, opening balances and
// operators as the administrator chooses.
//
// The set is cleared in one transaction (nothing is cleared unless everything
// succeeds); the registry's organisation sign is cleared after it has
// committed, through the registry's own connection, and a new sign made.
#include "shell/accounts/AdminCommon.h"
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSysTemReset;
}

namespace admin {

struct ResetOptions {
    bool keepBase = false;  // 保留基本资料
    bool keepFirst = false; // 保留期初信息 (only with base data kept)
    bool keepUser = false;  // 保留操作员资料
};

// Resets the open set (the shared connection). Database errors throw
// qdb::DbError, a missing or damaged "Data/Tova.MDB" qlocal::LocalError;
// either way the set is as it was.
void ResetAccountSet(const ResetOptions &options, const JobProgress &progress);

} // namespace admin

class TfrmSysTemReset : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSysTemReset(QWidget *owner = nullptr);
    ~TfrmSysTemReset() override;
    Ui::TfrmSysTemReset *ui() const { return m_ui.get(); }

    void btStartClick(); // 开始重建
    // A click on "保留基本资料" or "保留操作员资料".
    void optionClicked();

private:
    std::unique_ptr<Ui::TfrmSysTemReset> m_ui;
};
