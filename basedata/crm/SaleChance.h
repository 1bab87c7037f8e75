#pragma once
// The sales chance: a theme, a level, both sides' quoters, an expected date
// and amount, and the goods quoted, each once, with the cost, our quotation
// and the client's. A line's amounts follow its quantity and prices (a typed
// amount sets the price while there is a quantity); its difference is our
// amount less the client's; the chance's difference is the sum over its lines.
// Cost columns are masked without the right "CostPriceView".
//
// Saving writes the chance and replaces its stored lines by the lines on
// screen that have goods (none included) in one transaction.
#include "basedata/crm/ClientRecords.h"

class QAction;
class QMenu;

namespace Ui {
class TfrmKHSaleChance;
}
namespace qui {
class TDBGrid;
}

class TfrmKHSaleChance : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHSaleChance(QWidget *owner = nullptr);
    ~TfrmKHSaleChance() override;

    qui::TDBGrid *dbgDetail;
    qdb::DataSet *dtsDetail; // the lines
    QMenu *popDetail;
    QAction *NAddLine, *NDeleteLine;

    // Opens the chance, then its lines.
    void IniForm() override;
    // "新增" of the lines: a goods item through the goods lookup becomes a new
    // line (a goods item already on a line: "已存在该商品！").
    void AddGoodsLine();
    // "删除行": the current line goes (not in view mode).
    void DeleteLine();

protected:
    void BeforeSave() override;
    void AfterBaseSave() override;

private:
    void lineChanged(qdb::Field &f);
    // The chance's DiffAmount := the sum of its lines' with goods.
    void SumLines();
    bool linesEditable() const;
    std::unique_ptr<Ui::TfrmKHSaleChance> m_ui;
};
