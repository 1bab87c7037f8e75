#pragma once
// "零售日结": runs the retail day close (frontdesk/retail/DayClose.h) on the
// program's connection, or the data check that lists what would go wrong
// ("零售数据检查"), with the progress bar pgbBackup shown while either runs.
// "零售数据检查" (TfrmQTSaleCheck): the goods the open receipts would take
// below zero, per store, exported as a spreadsheet.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmQTDaySale_Total;
class TfrmQTSaleCheck;
} // namespace Ui
namespace qdb {
class DataSet;
}
namespace qui {
class TDBGrid;
}

class TfrmQTDaySale_Total : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTDaySale_Total(QWidget *owner = nullptr);
    ~TfrmQTDaySale_Total() override;
    Ui::TfrmQTDaySale_Total *ui() const { return m_ui.get(); }

    void suiButton1Click(); // the close; the dialog closes after a completed one
    void suiButton2Click(); // the data check

private:
    void showProgress(int position);
    std::unique_ptr<Ui::TfrmQTDaySale_Total> m_ui;
};

class TfrmQTSaleCheck : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTSaleCheck(QWidget *owner = nullptr);
    ~TfrmQTSaleCheck() override;
    Ui::TfrmQTSaleCheck *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsQTSaleCheck;
    qui::TDBGrid *DBGridEh1;
    void suiButton1Click(); // "导 出"

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmQTSaleCheck> m_ui;
};
