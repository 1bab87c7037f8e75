#pragma once
// TfrmProductionBill: what the production documents share on the stock bills.
//
//  - A header goods typed or picked among the combination goods (the plan and
//    the production order): its name handler and the "......." button.
//  - Lines that follow the header quantity in proportion (the production
//    order and the receipt): a quantity of 0 is pointed out ("成品数量不能为0！")
//    and changes nothing, so that the lines and the quantity they belong to
//    stay as they were for the next quantity typed.
//  - The pick of a production order (issue, return, receipt: "选生产单"): only
//    while a bill is entered, after the department, among the department's
//    production orders of a condition, an order the lines already name
//    refused ("该单已选过！").
//
// The bills and the production orders they draw on are locked together in
// every action (RelatedBills); an audit is refused while a production order
// (a plan) it names is not audited ("生产单《n》未审核！").
#include "documents/stock/StockBill.h"

class QToolButton;

class TfrmProductionBill : public TfrmStockBill {
    Q_OBJECT
public:
    struct Shape {
        bool headerGoods = false;  // the header goods are chosen in the window
        bool scaled = false;       // the lines follow the header quantity
        QString orderLink{};       // the column naming the production order (header or lines)
        bool orderOnLines = false; // ... on the lines
    };
    TfrmProductionBill(const doc::DocDef &def, const QString &title, const Shape &shape, QWidget *parent = nullptr);

    // The header quantity the lines belong to (0: none).
    qdb::Decimal dblMasterOldQty;

    // The header goods of a name or code typed into that field among the
    // combination goods; found or not, GoodsChosen follows.
    void SelectManuGoods(const QString &field, const QString &typed);
    // The header quantity changed: the lines scaled to it.
    void QuantityChanged();
    // "选生产单": the number of the production order picked (empty: none);
    // emptyText is what the list says while it offers none.
    QString PickManuOrder(const QString &condition, const QString &emptyText = QString());

    // The header takes the goods and the quantity of the source bill no (the
    // row sql reads: GoodsNo, GoodsCode, GoodsName, Model, BaseUnit,
    // Quantity) and the further columns (header, row), its handlers quiet;
    // false when the source is gone.
    bool TakeHeaderFrom(const QString &sql, const QString &no, const std::vector<std::pair<QString, QString>> &more);

    void SetsuiToolar(int intType) override;

protected:
    void dtsMainAfterOpen() override;
    // The header goods were chosen (goods: empty when none was).
    virtual void GoodsChosen(const QString &goods) { Q_UNUSED(goods); }
    std::vector<posting::BillRef> RelatedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines) override;
    void CheckAction(doc::ActionContext &ctx) override;
    // The production orders (plans) the bill names: the table and the numbers.
    QString orderTable() const;
    QStringList ordersOf(qdb::DataSet &header, qdb::DataSet &lines) const;
    // The department chosen, else "请选择部门车间！" (empty).
    QString chosenDepartment();

    QToolButton *suitbGoodsName = nullptr;

private:
    Shape m_shape;
};
