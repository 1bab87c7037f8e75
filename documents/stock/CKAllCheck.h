#pragma once
// The whole stock-taking, method 2 (仓库盘点单（方法2）), in three steps. "开始
// 盘点" on a new bill takes a snapshot of the store: one line per stock row
// with its book quantity and cost price (the store is fixed from then on).
// Counters write count sheets (TfrmCKInputCheck) against the bill and audit
// them. "盘点数据汇总" merges the audited sheets into the lines and lists the
// goods perhaps missed (in the snapshot, not counted: counted 0) or counted in
// excess (counted, not in the snapshot: appended with the store's stock as
// book quantity). The audit saves the bill as shown, merges again, asks for
// the lists' confirmation, saves the merged lines, and then posts the stored
// lines' differences into the store and stamps EndTime; under its lock it
// reads the audited sheets' totals again and stops when they differ from the
// stored lines ("盘点数据已变化，请重新审核！"). The grid is never typed into.
#include "documents/stock/StockBill.h"
#include "documents/stock/StockTaking.h"

class QPushButton;

extern const doc::DocDef kCKAllCheck;

class TfrmCKAllCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKAllCheck(QWidget *parent = nullptr);

    QPushButton *suibtCreateGoods, *suibtDistrCheck;

    // "开始盘点": the snapshot of the header's store (a new bill only).
    void suibtCreateGoodsClick();
    // "盘点数据汇总".
    void suibtDistrCheckClick();
    // The audited sheets merged into the lines, the lists shown (mode 1 the
    // summary, 2 the audit: with the confirmation); false when refused or not
    // confirmed.
    bool CheckCountSheets(const QString &OrderNo, int Mode);

    void SetsuiToolar(int intType) override;
    void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void SaveOrder(int Flag, QString &ErrText) override;

protected:
    void dtsMainAfterOpen() override;
    void CheckAction(doc::ActionContext &ctx) override;

private:
    // The store's box and button follow the state: no store change once the
    // snapshot has lines.
    void fixStore();
    void fixButtons();
    stock::PendingWarning m_pending;
};

// The audited count sheets' totals per goods of a whole bill, and whether an
// unaudited sheet exists.
struct CountTotals {
    QHash<QString, qdb::Decimal> counted;
    bool unaudited = false;
};
CountTotals ReadCountTotals(qdb::Connection &c, const QString &wholeOrderNo);
