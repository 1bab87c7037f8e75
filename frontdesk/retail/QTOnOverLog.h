#pragma once
// "前台收银员交接班日志": the cashiers' shift hand-overs as the front desk
// records them, with the shop and the cashier named; filtered by the dates
// of the shift and of the hand-over (a range counts only with both ends),
// by part of the shop's and the cashier's name; sorted by the marked columns.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmQTOnOverLog;
}
namespace qui {
class TDBGrid;
}

class TfrmQTOnOverLog : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmQTOnOverLog(QWidget *parent = nullptr);
    ~TfrmQTOnOverLog() override;
    Ui::TfrmQTOnOverLog *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsLog;
    qui::TDBGrid *gdSystemLog;
    QString strSQL; // the hand-overs with shop and cashier, without a condition

    // "查 询"
    void suiButton1Click();
    // The condition of the filters (" Where 1=1 And …"), values quoted.
    QString Condition() const;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmQTOnOverLog> m_ui;
};
