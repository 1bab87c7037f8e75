#pragma once
// TfrmCombineBill: the assembly bill (组装单) and the dismantling bill (拆卸单),
// one class and two definitions. The header names one combination goods
// (JBGoods.CombineFlag 1) in one store, its quantity and its cost; the lines
// are its components. Choosing the goods (after the store) proposes the
// components of one unit from JBGoodsCombine at their cost prices; changing
// the header quantity scales them in proportion; the header's CKAmount is the
// components' cost and its CKPrice that over the quantity. A quantity of 0 is
// pointed out as it is typed and refused at save ("成品数量不能为0！").
//
// What moves on audit is data of each definition: the header goods through
// the HeaderGoods step, the components as lines.
#include "documents/stock/StockBill.h"

class QToolButton;

class TfrmCombineBill : public TfrmStockBill {
    Q_OBJECT
public:
    struct Words {
        QString title;        // the bill's printed name
        QString store;        // the store's label ("组装仓库")
        QString quantity;     // the quantity's label ("组装数量")
        QString storeMissing; // the goods chosen before the store ("请先选择组装仓库！")
    };
    TfrmCombineBill(const doc::DocDef &def, const Words &words, QWidget *parent = nullptr);

    QToolButton *suitbGoodsName;
    // The header quantity the present line quantities belong to (0: none).
    qdb::Decimal dblMasterOldQty;

    // The header goods from a typed name (the button: the name shown), among
    // the combination goods only; found, its components of one unit replace
    // the lines.
    void SelectAssembledGoods(const QString &name);
    // The lines from the components (CGoodsNo, Quantity per unit, their goods' columns).
    void FillComponents(qdb::DataSet &components);
    // The header quantity changed: the components scaled to it.
    void AssembledQuantityChanged();
    // The header's CKAmount (and CKPrice over a quantity that is not 0) from the lines.
    void dbSumListSumListChanged();

    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void SaveOrder(int Flag, QString &ErrText) override;
    void SetsuiToolar(int intType) override;

protected:
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;

private:
    void bindHeader();
    Words m_words;
};

// The header goods' checks of both bills (store, goods, quantity, a quantity
// below 0: the audit would take the components back in and the goods out,
// unchecked against the stock); a quantity of 0 is refused before them all
// (ValidateOrder).
std::vector<doc::Rule> CombineRules(const QString &store, const QString &goods, const QString &quantity,
                                    const QString &negative);
