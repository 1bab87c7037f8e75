#pragma once
// TfrmRootQryChart: a report whose rows are shown with a bar chart and a pie
// chart of one label column (strXvalue) and one value column (strYvalue),
// titled with the window's caption, above the grid, drawn again whenever the
// rows change (as many bars and slices as the report base draws: the
// largest, the rest as "其他"). The criteria, query,
// footer, export and printing are the report base's; a double click on the
// grid (and "隐藏网格" / "显示网格") hides or shows the grid instead of
// drilling down. "三维立体图" shows the bars as a 3-D bar graph whose zoom,
// rotation and elevation follow the three track bars, where the display can
// draw one; the pie stays flat. "保存图形" writes the chart shown as a bitmap.
#include "shell/forms/RootReport.h"

#include <memory>

class Bars3DView;
class QCheckBox;
class QSlider;
class QSplitter;

class TfrmRootQryChart : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmRootQryChart(const QString &name, QWidget *parent = nullptr, const FormArgs &args = {});
    // The definition's chart columns become strXvalue / strYvalue.
    TfrmRootQryChart(const rpt::ReportDef &def, QWidget *parent = nullptr, const FormArgs &args = {});
    ~TfrmRootQryChart() override;

    QString strXvalue, strYvalue, strTitle;

    QSplitter *splChart;
    QFrame *pnlChart;
    QStackedWidget *PageControl1; // 0 "柱状图", 1 "饼状图"
    QChartView *DBChart2;         // bars
    QChartView *DBChart1;         // pie
    QBarSeries *Series2;
    QPieSeries *Series1;
    QComboBox *cmbChartType;
    QCheckBox *suiCheckBox1;                         // "三维立体图"
    QSlider *suiTrackBar1, *suiTrackBar2, *suiTrackBar3; // 缩放, 左右旋转, 上下旋转
    QPushButton *SpeedButton1;                       // "保存图形"
    QMenu *suipopSaveBmp;
    QAction *N11;
    std::unique_ptr<Bars3DView> Bars3D; // the 3-D bars (null where the display draws none)

    void IniForm() override;
    // Hides or shows the grid (the base's drill-down is not used).
    void DrillDown(int ViewFormType) override;
    virtual void LoadChart();

    void cmbChartTypeChange();
    void suiCheckBox1Click();
    void TrackBarChange();
    // "保存图形": false when cancelled or not written.
    bool N11Click();
    // The 3-D view's camera as the track bars set it (zoom %, rotation and
    // elevation in degrees), kept also where no 3-D graph can be drawn. The
    // bars at their first positions (100, 0, 0) give the whole graph seen a
    // little from above, its top and labels inside the area: zoom 90 %, from
    // the front, 20 degrees up (a full turn over the rotation bar, 90
    // degrees at the end of the elevation bar).
    float zoomLevel() const;
    float xRotation() const;
    float yRotation() const;
    // Whether this display can draw a 3-D graph.
    static bool Can3D();

private:
    void buildChart();
    void refill();
    QStackedWidget *m_barPage = nullptr;
    QWidget *m_3dContainer = nullptr;
    QMetaObject::Connection m_conn;
};
