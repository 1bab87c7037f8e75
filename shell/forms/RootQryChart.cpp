/*
 * Puts a bar chart and a pie chart above a report's grid and keeps them in step with its rows.
 * Both constructors run buildChart, which creates the widgets; IniForm then sets the title and
 * calls LoadChart, which ties refill to the data set's layoutReset signal. The flat charts exist
 * from construction, while the 3D bars come from a separate library and are made when first
 * wanted, so Bars3D can be null at any time. strXvalue and strYvalue name the columns that refill
 * draws.
 */
#include "shell/forms/RootQryChart.h"

#include "shell/core/ProgramDir.h"
#include "shell/forms/Bars3D.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/ReportCharts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>

std::unique_ptr<Bars3DView> MakeBars3D(QWidget *parent)
{
    // beside the program; a test program runs from a folder of its own
    static const MakeBars3DFn make = [] {
        // The search runs once per process and its outcome is kept, a failure included. The first
        // folder whose library loads decides: if the entry point is missing there, the result is
        // null and the second folder is not tried.
        for (const QString &dir : {QCoreApplication::applicationDirPath(), programDir()}) {
            // A QLibrary going out of scope does not unload the library, so the function pointer
            // stays valid after this block.
            QLibrary module(dir + QStringLiteral("/quendo_bars3d"));
            if (module.load())
                return reinterpret_cast<MakeBars3DFn>(module.resolve(QUENDO_BARS3D_ENTRY));
        }
        return MakeBars3DFn(nullptr);
    }();
    return std::unique_ptr<Bars3DView>(make ? make(parent) : nullptr);
}

TfrmRootQryChart::TfrmRootQryChart(const QString &name, QWidget *parent, const FormArgs &args)
    : TfrmRootReport(name, parent, args)
{
    buildChart();
}

TfrmRootQryChart::TfrmRootQryChart(const rpt::ReportDef &def, QWidget *parent, const FormArgs &args)
    : TfrmRootReport(def, parent, args)
{
    // the chart area of the report base stays hidden: this base draws its own
    strXvalue = def.chartX;
    strYvalue = def.chartY;
    ChartXvalue.clear();
    ChartYvalue.clear();
    buildChart();
}

TfrmRootQryChart::~TfrmRootQryChart()
{
    // The connection would otherwise last until the QObject base is destroyed. A layoutReset sent
    // while the report base is torn down would then call refill on members already gone.
    disconnect(m_conn);
}

bool TfrmRootQryChart::Can3D()
{
    static const bool can = [] {
        // The platform name is tested before a context is created, so the two platforms without a
        // real screen never get that far. The answer is worked out once and kept.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return false;
        QOpenGLContext context;
        return context.create();
    }();
    return can;
}

void TfrmRootQryChart::buildChart()
{
    // the grid at the bottom, the charts above it
    auto *main = qobject_cast<QVBoxLayout *>(layout());
    // The index is taken before the removal so that the splitter lands in the same place. With the
    // grid at 2, the widget at 3 moves down to 2, and inserting at 2 pushes it back to 3.
    const int at = main->indexOf(pnlReport);
    main->removeWidget(pnlReport);
    splChart = new QSplitter(Qt::Vertical, this);
    splChart->setObjectName(QStringLiteral("splChart"));
    pnlChart = new QFrame(splChart);
    pnlChart->setObjectName(QStringLiteral("pnlChart"));
    splChart->addWidget(pnlChart);
    splChart->addWidget(pnlReport);
    // Extra height is shared 3 to 2: of 100 more pixels the charts get about 60 and the grid 40.
    splChart->setStretchFactor(0, 3);
    splChart->setStretchFactor(1, 2);
    main->insertWidget(at, splChart, 1);

    auto *chartLay = new QHBoxLayout(pnlChart);
    chartLay->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QStackedWidget(pnlChart);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    chartLay->addWidget(PageControl1, 1);

    const rptchart::Charts &charts = rptchart::charts();
    Series2 = charts.newBars(QStringLiteral("Series2"));
    // A stack inside the stack: the flat and the 3D bars share page 0, so the chart type can
    // select a page without knowing which of them is shown.
    m_barPage = new QStackedWidget(PageControl1);
    DBChart2 = charts.makeView(m_barPage, "DBChart2", Series2, true);
    m_barPage->addWidget(charts.widget(DBChart2));
    PageControl1->addWidget(m_barPage);

    Series1 = charts.newPie(QStringLiteral("Series1"));
    DBChart1 = charts.makeView(PageControl1, "DBChart1", Series1, false);
    charts.showLegendRight(DBChart1);
    // Must be added second, because cmbChartTypeChange shows the pie as page 1.
    PageControl1->addWidget(charts.widget(DBChart1));

    // the side panel
    auto *side = new QFrame(pnlChart);
    side->setObjectName(QStringLiteral("pnlSide"));
    auto *sideLay = new QVBoxLayout(side);
    cmbChartType = new QComboBox(side);
    cmbChartType->setObjectName(QStringLiteral("cmbChartType"));
    cmbChartType->addItems({QStringLiteral("柱状图"), QStringLiteral("饼状图")});
    cmbChartType->setCurrentIndex(0);
    sideLay->addWidget(cmbChartType);
    suiCheckBox1 = new QCheckBox(QStringLiteral("三维立体图"), side);
    suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
    // Ticked before the signal is connected further down, so construction does not create the 3D
    // view; IniForm calls suiCheckBox1Click for that once the title is known.
    suiCheckBox1->setChecked(true);
    sideLay->addWidget(suiCheckBox1);
    auto slider = [&](const char *name, const char *caption, int value) {
        sideLay->addWidget(new QLabel(QString::fromUtf8(caption), side));
        auto *s = new QSlider(Qt::Horizontal, side);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 100);
        // The start value is set before the connection is made, so it does not reach
        // TrackBarChange.
        s->setValue(value);
        sideLay->addWidget(s);
        connect(s, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
        return s;
    };
    suiTrackBar1 = slider("suiTrackBar1", "缩放", 100);
    suiTrackBar2 = slider("suiTrackBar2", "左右旋转", 0);
    suiTrackBar3 = slider("suiTrackBar3", "上下旋转", 0);
    SpeedButton1 = new QPushButton(QStringLiteral("保存图形"), side);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    sideLay->addWidget(SpeedButton1);
    sideLay->addStretch(1);
    chartLay->addWidget(side);

    suipopSaveBmp = new QMenu(this);
    suipopSaveBmp->setObjectName(QStringLiteral("suipopSaveBmp"));
    N11 = suipopSaveBmp->addAction(QStringLiteral("保存图形"));
    N11->setObjectName(QStringLiteral("N11"));
    PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { suipopSaveBmp->popup(PageControl1->mapToGlobal(p)); });
    connect(N11, &QAction::triggered, this, [this] { N11Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { N11Click(); });
    connect(cmbChartType, &QComboBox::currentIndexChanged, this, [this] { cmbChartTypeChange(); });
    connect(suiCheckBox1, &QCheckBox::toggled, this, [this] { suiCheckBox1Click(); });

    tbB->setText(QStringLiteral("隐藏网格"));
}

void TfrmRootQryChart::IniForm()
{
    TfrmRootReport::IniForm();
    // The caption is also the state DrillDown reads, so it is set again once the base has run, to
    // match a visible grid.
    tbB->setText(QStringLiteral("隐藏网格"));
    tbB->setVisible(true);
    PageControl1->setCurrentIndex(0);
    // The title comes before LoadChart and suiCheckBox1Click because both pass strTitle on to the
    // charts.
    strTitle = windowTitle();
    LoadChart();
    suiCheckBox1Click();
}

void TfrmRootQryChart::LoadChart()
{
    rptchart::charts().setTitle(DBChart2, strTitle);
    rptchart::charts().setTitle(DBChart1, strTitle);
    // The old connection is dropped first; otherwise a second LoadChart would make every reset of
    // the data draw twice.
    disconnect(m_conn);
    m_conn = connect(dtsReport, &qdb::DataSet::layoutReset, this, [this] { refill(); });
    // Called directly as well, since rows already loaded send no further signal.
    refill();
}

void TfrmRootQryChart::refill()
{
    // as the report base draws: the largest, the rest as "其他"
    const qdb::DataSet &ds = *dtsReport;
    rptchart::Points p = rptchart::Read(ds, strXvalue, strYvalue, rptchart::Largest(ds, strYvalue, rptchart::kMostBars));
    // Set before p reaches the chart, so that bars are measured from 0. For the values 95 and 100,
    // an axis starting at 90 would draw the second bar twice as high as the first.
    p.low = 0;
    const rptchart::Charts &charts = rptchart::charts();
    charts.fillBars(Series2, p, strYvalue);
    charts.fitAxes(DBChart2, p);
    // Read again and not taken from p, because the pie has its own limit on the number of parts.
    charts.fillPie(Series1, rptchart::Read(ds, strXvalue, strYvalue, rptchart::Largest(ds, strYvalue, rptchart::kMostSlices)));
    if (Bars3D)
        Bars3D->setValues(p.values, strYvalue, p.labels);
}

void TfrmRootQryChart::DrillDown(int)
{
    // The caption names what the next press does, so it tells whether the grid is showing. The
    // same text is set in buildChart and IniForm; changing it in one place alone would break the
    // toggle.
    const bool hide = tbB->text() == QStringLiteral("隐藏网格");
    pnlReport->setVisible(!hide);
    tbB->setText(hide ? QStringLiteral("显示网格") : QStringLiteral("隐藏网格"));
}

void TfrmRootQryChart::cmbChartTypeChange() { PageControl1->setCurrentIndex(cmbChartType->currentIndex() == 1 ? 1 : 0); }

void TfrmRootQryChart::suiCheckBox1Click()
{
    const bool want = suiCheckBox1->isChecked();
    // The view is made on the first tick that finds 3D possible and is kept after that; unticking
    // only hides it. If MakeBars3D returns null, the flat chart below is shown although the box is
    // ticked.
    if (want && !Bars3D && Can3D() && (Bars3D = MakeBars3D(m_barPage))) {
        Bars3D->setTitle(strTitle);
        m_3dContainer = Bars3D->widget();
        m_barPage->addWidget(m_3dContainer);
        // A new view has neither values nor a camera position: refill brings the points and
        // TrackBarChange the slider settings.
        refill();
        TrackBarChange();
    }
    m_barPage->setCurrentWidget(want && m_3dContainer ? m_3dContainer : rptchart::charts().widget(DBChart2));
}

// The slider's 0 to 100 becomes 10 to 90: 100 gives 90, 50 gives 45, and 5 would give 4.5 but is
// held at 10.
float TfrmRootQryChart::zoomLevel() const { return std::max(10.0f, float(suiTrackBar1->value()) * 0.9f); }
float TfrmRootQryChart::xRotation() const
{
    // a full turn over the bar, seen from the front at 0
    const float degrees = float(suiTrackBar2->value()) * 3.6f;
    // Brings the angle into the range from -180 to 180: slider 25 gives 90, 50 gives 180, 75 gives
    // 270 and so -90, and 100 is back at 0.
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}
// Runs from 20 degrees at slider 0 to 90 at 100, so the view is never lower than 20.
float TfrmRootQryChart::yRotation() const { return 20.0f + float(suiTrackBar3->value()) * 0.7f; }

void TfrmRootQryChart::TrackBarChange()
{
    if (!Bars3D)
        return;
    Bars3D->setCamera(zoomLevel(), xRotation(), yRotation());
}

bool TfrmRootQryChart::N11Click()
{
    QString file = FormServices::AskSaveFileName(this, QStringLiteral("保存图形"), QStringLiteral("Bitmaps (*.bmp)"));
    if (file.isEmpty())
        return false;
    // "chart" becomes "chart.bmp"; a name that already has an extension is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bmp");
    // The picture is that of the chart on screen: the pie by the chosen type, otherwise the 3D or
    // the flat bars by the page in front. The 3D view draws its own image, at the size it is
    // shown.
    QImage image;
    if (cmbChartType->currentText() == QStringLiteral("饼状图"))
        image = rptchart::charts().widget(DBChart1)->grab().toImage();
    else if (m_3dContainer && m_barPage->currentWidget() == m_3dContainer)
        image = Bars3D->render(m_3dContainer->size());
    else
        image = rptchart::charts().widget(DBChart2)->grab().toImage();
    // The format is given outright and does not depend on the file name. False means cancelled, no
    // picture, or a file that could not be written.
    return !image.isNull() && image.save(file, "BMP");
}
