#pragma once
// The stock-taking by sheet, method 1 (仓库盘点单（方法1）): per goods of one
// store the book quantity (AccountQuantity, the store's stock when the line
// was filled), the count (RealQuantity) and their difference (Quantity), which
// the audit posts into the store. At audit the operator chooses a partial
// count (goods not counted keep their stock) or a full count (their stock is
// cleared; the lines for them are made in the audit's transaction); 取消
// declines the audit. A new sheet waits for the retail day close; a goods
// line warns of the store's unaudited bills. A goods entered again is merged
// (累加) or replaces the earlier line (覆盖), or goes (取消); a sheet with a
// goods on two lines (an import) is not saved or audited. The lines travel
// between workstations as dataset files ("导入数据集", "导出数据集" on the copy
// and red buttons); after an import or a change of store the book quantities
// are read again from the store, the counts kept.
#include "documents/stock/StockBill.h"
#include "documents/stock/StockTaking.h"

extern const doc::DocDef kCKCheck;

class TfrmCKCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKCheck(QWidget *parent = nullptr);

    // The audit in progress counts the whole store.
    bool fullCount() const { return m_fullCount; }

    void bAddExecute() override;
    void GoodsLineFilled() override;
    // The book quantity of the header's store, and whether the store has
    // unaudited bills, with the goods' read.
    void AddGoodsColumns(doc::GoodsRead &read) override;
    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void SaveOrder(int Flag, QString &ErrText) override;
    void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;

    // "导入数据集": the lines of a dataset file, while the sheet is entered and
    // has a store; false when nothing was imported.
    bool ImportCountFile(const QString &file);
    void suitbCopyOrderClick();
    // "导出数据集": every line, blank ones too, into a dataset file.
    void ExportCountFile(const QString &file);
    void suitbRedClick();
    // Every line's book quantity from the header's store, the counts kept.
    void ReadBookQuantities();

protected:
    void dtsMainAfterOpen() override;
    void dtsDetailAfterPost() override;
    void CheckAction(doc::ActionContext &ctx) override;

private:
    bool m_fullCount = false;
    bool m_inRepeat = false;
    stock::PendingWarning m_pending;
};
