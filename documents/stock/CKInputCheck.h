#pragma once
// A count sheet of the whole stock-taking (盘点数录入单(方法2)): goods and
// counted quantities (Quantity) for one whole bill (WholeOrderNo), whose store
// it takes. Only open whole bills are offered, read again whenever the choice
// is opened; a sheet for a whole bill audited since is not saved and not
// audited ("该盘点单已审核，不能再录入盘点数据！"); its un-audit stays possible.
// Its audit and un-audit change no stock and lock its whole bill, so that the
// whole bill's audit sees the sheets as they stand.
#include "documents/stock/StockBill.h"

namespace qui {
class DBLookupComboBox;
}

extern const doc::DocDef kCKInputCheck;

class TfrmCKInputCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKInputCheck(QWidget *parent = nullptr);

    qui::DBLookupComboBox *suidbCheckOrderNo;
    qdb::DataSet *dtsCheckOrderNo;

    // The whole bill chosen: its store becomes the sheet's.
    void WholeOrderChanged();
    void SetsuiToolar(int intType) override;
    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;

protected:
    void dtsMainAfterOpen() override;
    std::vector<posting::BillRef> RelatedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines) override;
    void CheckAction(doc::ActionContext &ctx) override;

private:
    void openWholeBills();
};
