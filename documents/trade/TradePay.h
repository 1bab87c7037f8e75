#pragma once
// TfrmTradePay: the payment (purchase) and the collection (sales) of one
// party, of five pay types (TradeSide::payTypes, PayType = item + 1):
//   1 against open bills (lines, account), 2 a prepayment (account),
//   3 the prepayment set off against open bills (lines), 4 the balance turned
//   into a prepayment, 5 money without bills (account).
// Its lines settle receipts / deliveries (TableType 1) and expense bills (2),
// chosen through the open-bill chooser ("选  单") or spread over them by
// "自动付款"/"自动收款". Audit, un-audit and red reversal post by the type;
// the audit re-reads, under the lock of every bill it settles, that each is
// still audited, not reversed and not settled beyond its amount. A payment a
// bill, order, return order or expense generated is undone with that bill,
// never on its own.
#include "documents/framework/RootOrderBill.h"
#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/TradeSide.h"

class QComboBox;

// The texts of a payment window that name its side.
struct PayTexts {
    QString chooserCaption = {}; // 付款选择进货单 / 收款选择销售单
    QString noAmount = {};       // "自动付款" without an amount: 请输入付款金额 / 请输入收款金额
    QString overAdvance = {};    // type 3 beyond the prepayment: the question
    QString overAdvanceNo = {};  // ... and the refusal when answered No
    QString notEditing = {};     // "选  单" while browsing
    QString notOpenBills = {};   // "选  单" with a type without lines
    QString noParty = {};        // 请选择供应商！ / 请选择客户！
    QString noLines = {};        // types 1 and 3 without lines
    QString noBills = {};        // "自动付款"/"自动收款" without a bill on the lines
    QString unequal = {};        // the amount differs from the lines
};

// The open-bill chooser: the finder over the side's open bills
// (TradeSide::payKey) with several rows chosen at once.
class TfrmSelectOpenBills : public TfrmRootSelectOrder {
    Q_OBJECT
public:
    TfrmSelectOpenBills(const trade::TradeSide &side, const QString &caption, QWidget *owner = nullptr);
    // The rows chosen ("选择", double click), in the grid's order.
    std::vector<QVariantMap> chosen;
};

class TfrmTradePay : public TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmTradePay(const doc::DocDef &def, const trade::TradeSide &side, const PayTexts &texts, QWidget *parent = nullptr);

    // The type the box shows, 1 to 5; 0 for none.
    int PayType() const;
    // A type chosen while editing: the account off for 3 and 4, the amount
    // preset to the party's prepayment for 3, the lines emptied for 2, 4, 5.
    void PayTypeChanged(int index);
    // "选  单": the open bills of the party through the chooser.
    void btBBClick();
    // The chooser's rows as new lines; a bill already a line is refused.
    void AddOpenBills(const std::vector<QVariantMap> &rows);
    // "自动付款"/"自动收款": the amount spread over the lines in their order;
    // without a bill on the lines the operator is sent to "选  单" first.
    void AutoPayClick();

    void BindCalcEvents() override;
    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void SaveOrder(int Flag, QString &ErrText) override;
    void SetsuiToolar(int intType) override;

protected:
    // The document's layout: its pay-type box and the automatic spread button.
    void setUpPay(QComboBox *payType, QWidget *autoPay);
    void dtsMainAfterOpen() override;
    std::vector<posting::BillRef> RelatedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines) override;
    void CheckAction(doc::ActionContext &ctx) override;
    void PostAction(doc::ActionContext &ctx) override;

private:
    bool editing() const;
    const trade::TradeSide &m_side;
    PayTexts m_texts;
    QComboBox *m_type = nullptr;
};
