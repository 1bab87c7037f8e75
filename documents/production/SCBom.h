#pragma once
// "物料清单": every goods with components as a tree over all levels, read in
// one query (Expand) and built in memory; a goods already on its own path is
// shown marked "（循环）" without children. A node shows its goods' data
// (cost "******" without "CostPriceView"); "物料清单维护" edits the direct
// components of a node that has them (TfrmSetBom). The printout reads the
// same explosion: one line per node in tree order, its name indented by its
// level (PrintTemplate, the module's default template).
//
// "物料维护" (TfrmSetBom): the components of one goods among the combination
// goods not stopped (never the goods itself; the multi-select picker hands
// over every goods chosen, BomComponents.h), each once, saved in one
// transaction under the bills of materials' lock: a line with something
// typed but no component, a quantity of 0 or less, a negative loss rate or a
// component that contains the goods itself is refused, and a failed save
// leaves the stored components and the editor's lines as they were. Closing
// with typed components not saved (a cell being typed included) asks first.
#include "platform/report/Template.h"
#include "shell/forms/RootReport.h"
#include "shell/forms/RootSui.h"

#include <memory>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfrmSetBom;
}

class TfrmSCBom : public TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSCBom(QWidget *owner = nullptr, const FormArgs &args = {});

    QLineEdit *suiEdtOrderNo, *suiEditGoodsName;
    QTreeWidget *suitreeBase;
    QLabel *lblCode, *lblName, *lblModel, *lblUnit, *lblType, *lblCostPrice, *lblSTQty, *lblCQty;
    QPushButton *suiButton1;

    // "查 询": the tree of the goods whose code and name contain the texts.
    void QueryTree();
    void suitreeBaseClick();
    // "物料清单维护"
    void suiButton1Click();

    // The default print template: the rows of the explosion as the tree
    // holds them (level, name indented by it with a cycle marked, code,
    // model, unit, quantity per unit of the parent, loss rate, quantity per
    // unit of the top).
    static qreport::Template PrintTemplate();

protected:
    void FormShow() override;
};

class TfrmSetBom : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSetBom(QWidget *owner = nullptr);
    ~TfrmSetBom() override;

    QString strGoodsNo, strGoodsCode, strGoodsName, strGoodsModel;
    bool blnOK = false;
    qdb::DataSet *dtsGoodsCombine;
    qui::TDBGrid *dbgGoodsCombine;

    // A code or name typed on the current line (BomComponents.h: a component
    // taken, a goods that cannot be one refused with the reason, else the
    // picker narrowed to it).
    void LookupComponent(const QString &text);
    // The current line takes this goods, quantity 1; a goods already listed
    // is pointed out and the line removed.
    void AddComponent(const QString &goodsNo);
    // "确定": true when saved.
    bool suiButton1Click();
    void N1Click();
    // The goods picker's choice, one goods a message: the first on the current
    // line, the others on blank lines.
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void FormShow() override;
    // Typed components not saved: asked before they are given up.
    bool FormCloseQuery() override;

private:
    void OpenComponents();
    bool isComponent(int row) const;
    bool m_firstPick = true;
    std::unique_ptr<Ui::TfrmSetBom> m_ui;
};
