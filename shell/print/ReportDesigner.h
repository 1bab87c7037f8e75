#pragma once
// TfrmReportDesigner: the template designer. A page canvas with the bands
// in print order, each with its objects (text, line, rectangle, picture,
// barcode) drawn as the engine draws them; objects are added, selected, moved
// and resized with the mouse or the arrow keys (Shift+arrows resize), edited
// in the property panel and deleted; bands are added, sized and deleted. The
// text of an object picks fields of the data link and variables. "页面设置"
// sets paper, orientation and margins, "预览" prints the calling module's rows
// into the preview, "保存" hands the design to the manager.
#include "platform/report/Engine.h"
#include "shell/forms/RootSui.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TDesignCanvas;

class TfrmReportDesigner : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmReportDesigner(QWidget *owner = nullptr);
    ~TfrmReportDesigner() override;

    void setReport(const qreport::Template &t, const QString &name);
    const qreport::Template &report() const { return m_t; }
    QString reportName() const { return m_name; }

    qreport::DataLink *previewLink = nullptr; // the module's rows
    TfrmRoot *sourceForm = nullptr;           // its variables
    std::function<void(const qreport::Template &, const QString &)> onSaveReport;

    // ---- commands (the tool bar's)
    void Save();
    void Preview();
    void PageSetup();
    void AddBand(qreport::BandKind kind);
    void AddObject(qreport::ObjectKind kind);
    void DeleteSelected();
    // Selection: a band and, within it, an object (-1: the band itself).
    void Select(int band, int object);
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    qreport::ReportObject *currentObject();
    // Moves (or with resize, sizes) the selection by mm.
    void Nudge(double dx, double dy, bool resize);
    // The names the text picker offers: the data link's fields, the variables.
    QStringList pickerNames() const;
    bool modified() const { return m_modified; }

    TDesignCanvas *canvas;

protected:
    bool FormCloseQuery() override;
    // The canvas keeps its arrows and Delete (the form's keyboard would move
    // the focus with Up and Down).
    bool FormKeyDown(QKeyEvent *e) override;

private:
    friend class TDesignCanvas;
    void buildPanel();
    void loadPanel();
    void applyPanel();
    void changed();

    qreport::Template m_t;
    QString m_name;
    int m_band = -1, m_object = -1;
    bool m_modified = false;
    bool m_loading = false;
    // property panel
    QStackedWidget *m_props;
    QLineEdit *m_edName, *m_edText, *m_edFormat, *m_edGroup;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h, *m_fontSize, *m_bandHeight, *m_frameWidth;
    QComboBox *m_fontFamily, *m_align, *m_barcodeKind;
    QCheckBox *m_bold, *m_italic, *m_wrap, *m_stretch, *m_showText, *m_keepAspect;
    QCheckBox *m_frame[4];
    QPushButton *m_pick, *m_picture;
    QLabel *m_barcodeAdvice;
};

// The page canvas of the designer.
class TDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TDesignCanvas(TfrmReportDesigner *designer);
    // Pixels per mm on screen.
    double scale() const { return 96.0 / 25.4; }
    // Top of a band's area (below its caption strip), in pixels.
    double bandTop(int band) const;
    QRectF objectRect(int band, int object) const; // pixels
    // The band and object under a point (object -1: the band; band -1: none).
    std::pair<int, int> hit(const QPointF &p) const;
    void relayout();
    // Arrows move the selection (Shift: resize, Ctrl: by 0.1 mm), Delete
    // deletes it; true when the key was one of these.
    bool handleKey(QKeyEvent *e);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    static constexpr int kStrip = 16; // caption strip above each band
    TfrmReportDesigner *m_d;
    enum class Drag { None, Move, Resize, BandHeight } m_drag = Drag::None;
    QPointF m_press;
    qreport::ReportObject m_start;
    double m_startHeight = 0;
};
