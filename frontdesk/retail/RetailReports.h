#pragma once
// The front-desk reports: retail sales by goods, cashier, shop assistant,
// counter group, card and shop, the cashiers' withdrawals and the cards'
// points are report definitions (RetailReports.cpp); each summary drills to
// its detail with its criteria carried, each detail to the receipt. The
// monthly retail summary ("零售月销售汇总表") is a report of its own: its
// columns vary with the month and the kind, so its rows come from one of two
// server functions (P_QryHTSaleTotal "横排": a row per store, goods, brand or
// goods type with the days across; P_QryHTSaleTotal_2 "竖排": a row per day
// with a column per key), each returning a cursor fetched in the same
// transaction. After a "竖排" query the line, bar and pie charts (drawn when
// "图形统计" shows them) show the first amount column and a further series
// for every other amount column but the total, every day of the month on the
// line and the bars; the track bar turns the 3-D bars of the first amount
// column where the display draws them.
#include "shell/forms/RootReport.h"

#include <memory>

class Bars3DView;
class QCheckBox;
class QRadioButton;
class QSlider;
namespace qui {
class DateEdit;
}

class TfrmQryHTSaleTotal : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryHTSaleTotal(QWidget *owner = nullptr, const FormArgs &args = {});
    ~TfrmQryHTSaleTotal() override;

    enum class Layout { Vertical, Horizontal }; // "竖排", "横排"
    enum class Kind { Store = 1, Goods, Brand, GoodsType };

    qui::DateEdit *dtBeginDate;                   // the month ("YYYY-MM"), may be emptied
    QRadioButton *rbStore, *rbGoods, *rbBrand, *rbType; // "汇总方式"
    QRadioButton *rbVertical, *rbHorizontal;      // "日期排列"
    QCheckBox *chkHideZero;                       // "不显示0值"
    QSlider *suiRkRLeft;                          // the 3-D rotation
    QStringList lslLegend;                        // the charts' legend texts

    Layout layout() const;
    Kind kind() const;
    // The cursor function's text and values the last query bound.
    const QString &lastCall() const { return m_call; }
    const QVariantList &lastValues() const { return m_values; }

    // The base's set-up (its first opening: "竖排" by store, no filters), the
    // grid laid out for the rows, the chart pages hidden.
    void IniForm() override;
    void BindChartSeries() override;
    void UnbindChartSeries() override;
    void initDbGrid(qui::TDBGrid *grid, const QString &DataNo) override;
    // The grid printed as it is, titled by the explanation (a preview).
    void bPrintExecute();
    // Prints the grid into a PDF file (what the preview shows).
    bool PrintToPdf(const QString &fileName) const;
    // The rotation of the 3-D bars (degrees).
    void suiRkRLeftChange(int position);
    bool has3D() const { return m_3d != nullptr; }

protected:
    // Every opening: the month and the kind checked, then the layout's
    // function over the criteria (bound). A refused query leaves the grid as
    // it was.
    void OpenReport(const QString &where) override;
    // The base's charts of the first amount column, a series for every
    // further one but the total, the legend, the zero marks and the 3-D bars.
    void DrawCharts() override;

private:
    void layOutGrid();
    void applyHideZero();
    QString m_call;
    QVariantList m_values;
    Layout m_shown = Layout::Vertical;
    std::unique_ptr<Bars3DView> m_3d;
};
