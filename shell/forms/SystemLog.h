#pragma once
// TfrmSystemLog ("系统日志"): the user-log viewer. Lists, filters, sorts and
// clears the rows of XTUserLog.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSystemLog;
}

class TfrmSystemLog : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmSystemLog(QWidget *parent = nullptr);
    ~TfrmSystemLog() override;

    qdb::DataSet *dtsLog;
    Ui::TfrmSystemLog *ui() const { return m_ui.get(); }

    // "查 询": the rows of the typed conditions.
    void btQueryClick();
    // "清除日志": deletes the rows the grid holds.
    void btClearClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSystemLog> m_ui;
};
