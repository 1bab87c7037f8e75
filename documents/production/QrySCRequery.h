#pragma once
// "需求整合查询": the projected stock of one goods from a demand consolidation
// (confirmed, or the wizard's run not yet confirmed): from the run's opening
// stock, the overdue sums, the opening day, then by day, week or month up to
// the first day of the third month after the opening, each period's demand,
// planned receipts and suggested production with the running balance; and
// the run's rows in walk order. A goods without such a run is said to have
// none ("该商品没有整合数据！").
#include "shell/forms/RootSui.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qui {
class TDBGrid;
}
namespace Ui {
class TfrmQrySCRequery;
}

class TfrmQrySCRequery : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQrySCRequery(QWidget *owner = nullptr);
    ~TfrmQrySCRequery() override;

    int intIsZhenghe = 1; // the state shown: 1 confirmed, 0 the latest run
    bool blnClick = false; // query as soon as shown

    QLineEdit *suiEdtGoodsCode, *suiGoodsName;
    QComboBox *suiComboBox1;
    QLabel *lblModel, *lblBaseUnit, *lblBeginSTQty, *lblSafeQty, *lblPlanDate;
    qdb::DataSet *dtsTSSTQty, *dtsDetailData;

    // "查 询" (and a new period unit).
    void suiComboBox1Change();
    // ".......": a combination goods picked by name (its code and name shown).
    void suiButton2Click();

    // The periods of a projection from an opening: label, first and last day.
    struct Period {
        QString label;
        QDateTime begin, end;
    };
    static std::vector<Period> Periods(const QDateTime &opening, int unit);

protected:
    void FormShow() override;

private:
    QString FindGoodsNo();
    std::unique_ptr<Ui::TfrmQrySCRequery> m_ui;
};
