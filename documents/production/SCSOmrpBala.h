#pragma once
// "销售订单需求整合": a wizard over the open sales-order lines of combination
// goods not yet planned. "下一步" runs the consolidation of the goods of the
// chosen lines: each goods walked (Planning.h) from its planning stock (less
// its safety stock when asked) over its dated supply and demand, the listed
// lines not chosen left out of the demand (this workstation's own list), its
// rows stored as the goods' latest run under the run's number; page 2 lists
// the suggestions. "确  认" turns them into unaudited master plans, marks the
// chosen lines planned and confirms the rows. Run and confirmation take one
// lock; a confirmation whose goods another run has consolidated since, or
// whose lines were planned meanwhile, is refused and changes nothing.
#include "shell/forms/RootSui.h"

#include <memory>

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace qui {
class TDBGrid;
}
namespace Ui {
class TfrmSCSOmrpBala;
}

class TfrmSCSOmrpBala : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSCSOmrpBala(QWidget *owner = nullptr);
    ~TfrmSCSOmrpBala() override;

    qdb::DataSet *dtsAutoPlan, *dtsSCSuggest;
    qui::TDBGrid *dbgAutoPlan, *DBGridEh1;
    QStackedWidget *PageCntrol1;
    QCheckBox *suiChkIsSave;
    QPushButton *suiBtNext, *suiButton1, *suiButton4;

    // Page 1 "下一步": true when the run was stored (page 2 shown).
    bool suiBtNextClick();
    // Page 3 "确  认": true when confirmed (the wizard closes).
    bool suiButton1Click();
    // "整合查询": the projection of the current suggestion's goods in this run.
    void suiButton4Click();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSCSOmrpBala> m_ui;
    qint64 m_run = 0;          // the run stored last
    QStringList m_goods;       // its goods
    QStringList m_lines;       // its chosen lines: order + "\n" + serial
};
