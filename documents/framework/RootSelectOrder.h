#pragma once
// TfrmRootSelectOrder: the bill finder. A modal window that lists the stored
// bills of one type (upper grid) with the lines of the current bill (lower
// grid), narrowed by a period, an audit status and a fragment of the number,
// and hands the chosen bill number back to its opener (strOrderNo; empty when
// the operator leaves without choosing). Documents open it from their query
// button and as the picker of the source bills they copy; the opener's fixed
// condition (strWhere) is part of every query, and one that asks for audited
// bills ("CheckFlag=1") fixes the status to "已审核".
//
// Every finder is this one class: its Name picks the caption and the two
// XTSqlData keys from one table (FinderDefs). Any operator may open a finder.
// The period, the number fragment and the status are conditions with their
// values bound; the number fragment matches its "%" and "_" literally and
// its letters in either case.
#include "shell/forms/RootSui.h"

#include <QDate>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

namespace qui {
class DateEdit;
}
namespace Ui {
class TfrmRootSelectOrder;
}

// One finder: its Name, caption (empty: the form has none of its own and shows
// its Name) and the keys of its master and detail texts (no detail: empty).
struct FinderDef {
    const char *name;
    const char *caption;
    const char *master;
    const char *detail;
    // The lines show buy prices, masked for operators without "BPriceView".
    bool buyPrices = false;
    // The lines show cost prices (CKPrice, CKAmount), masked for operators
    // without "CostPriceView".
    bool costPrices = false;
};
// Every finder of the system, in the order the documents list them.
const std::vector<FinderDef> &FinderDefs();
const FinderDef *FindFinderDef(const QString &name);

class TfrmRootSelectOrder : public TfrmRootSui {
    Q_OBJECT
public:
    // A finder of a Name of FinderDefs; another Name gives a finder without keys
    // for a descendant to set.
    explicit TfrmRootSelectOrder(const QString &name, QWidget *owner = nullptr);
    ~TfrmRootSelectOrder() override;

    // ---- the opener's and the result
    QString strOrderNo;      // the chosen bill, empty when none
    QString strWhere;        // the opener's fixed condition (" 1=1 " when none)
    QString strOrderBy;      // the columns the bills are listed by (empty: in no set order)
    QString strwhereExplain; // what the last advanced find asked for
    // ---- read by the finder
    QString strMSQL, strDSQL;
    QString strBeginDate, strEndDate;
    int intGridFlag = 0; // 1 the upper grid was entered last, 2 the lower

    // ---- components
    qui::DateEdit *dbtBeginDate, *dbtEndDate;
    QLineEdit *edtOrderNo;
    QComboBox *suicmbStatus;
    QPushButton *btQuery, *btSelect, *suiButton3, *suiButton4, *suiButton5, *suiButton6;
    qui::TDBGrid *dbgMain, *dbgDetail;
    qdb::DataSet *dtsMain, *dtsDetail;
    QMenu *suiMainMenu, *suiDetailMenu;

    void IniRight() override;
    void IniForm() override;

    // " IsNull(CheckFlag,0)=0 ", " IsNull(CheckFlag,0)=1 " or " 1=1 " by the
    // status box (" 1=1 " while it is hidden).
    QString GetStatusCondition() const;
    // "查找": the period (both dates needed: "请选择开始日期和结束日期！"), the
    // status and the number fragment.
    void btQueryClick();
    // "高级查询": the advanced find within the opener's condition and the status;
    // the dates and the number box are cleared.
    void suiButton3Click();
    // "导出": the upper grid to a spreadsheet (".xls" appended to the name).
    void suiButton5Click();
    // "选择" (double click, Enter in the upper grid): the current bill; closes.
    void btSelectClick();
    // "退出": no bill; closes.
    void suiButton6Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Opens the bills on strMSQL + " where " + condition (+ " Order By " +
    // strOrderBy); false after
    // "SQL语句存在语法错误！".
    bool openMain(const QString &condition, const QVariantList &params);
    void loadDetail();
    QString periodCondition(const QDate &from, const QDate &to, QVariantList &params) const;

    std::unique_ptr<Ui::TfrmRootSelectOrder> m_ui;
};

// The buy prices of a line set (OrigPrice, Price, BuyAmount, Amount, TaxAmount,
// those it has) shown as "******" to operators without the right "BPriceView".
void MaskBuyPriceLines(qdb::DataSet &lines);
// The cost prices of a line set (CKPrice, CKAmount, those it has) shown as
// "******" to operators without the right "CostPriceView".
void MaskCostPriceLines(qdb::DataSet &lines);

// Opens the finder of that Name modally with the opener's condition and
// returns the chosen bill number (empty: none). emptyText: what its list says
// while it lists no bill (which bills the opener offers, and how one gets there).
QString SelectOrderNo(const QString &finderName, const QString &where = QString(), QWidget *owner = nullptr,
                      const QString &emptyText = QString());
