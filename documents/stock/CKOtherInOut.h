#pragma once
// Other receipts and issues (其他收发货单): goods into a store (入库类,
// InOutFlag 0) or out of it (出库类, 1) for a reason the firm names with its
// own types (JBSTInOutType). The direction box is chosen first while the bill
// is entered: it filters the type box, which waits for it (also when a stored
// bill is edited); the save writes the direction into the header, and the
// type only when the box shows it: a type of the other direction is refused
// as none ("收发货类型不能为空！ "). The postings follow the direction alone.
#include "documents/stock/StockBill.h"

class QComboBox;
namespace qui {
class DBLookupComboBox;
}

extern const doc::DocDef kCKOtherInOut;

class TfrmCKOtherInOut : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKOtherInOut(QWidget *parent = nullptr);

    QComboBox *suiCmbStoreType;
    qui::DBLookupComboBox *suidblkbInOutType;
    qdb::DataSet *dtsListType;
    QString strListSQL = QStringLiteral("Select* From JBSTInOutType Where %1");

    // The direction chosen while the bill is entered: the types of that
    // direction are offered.
    void suiCmbStoreTypeChange();
    void SaveOrder(int Flag, QString &ErrText) override;
    void SetsuiToolar(int intType) override;
    void bAddExecute() override;
    void bEditExecute() override;

protected:
    void dtsMainAfterOpen() override;

private:
    void openTypes(const QString &condition);
    QString m_types; // the condition the type list was opened with
};
