#pragma once
// The report engine: a template and the data of the form that prints it give
// pages of drawing items (PreparedReport), which Output.h draws once through
// QPainter for the preview, the printer, PDF and pictures alike.
//
// Data: the report's data link (the form's dataset that drives the master
// data band) and any further dataset the form names ("dtsMain", read at its
// current row: "[dtsMain.ClientName]"). Variables: the template's own and
// what the form sets (SetReportVariables: "操作员" and the like), each an
// expression ("'张三'"). Bands print in the usual order: the report title on
// the first page, page header and column header on every page, group headers
// and footers when their group expression changes, the master data band once
// per row, the summary after the last row, the page footer at the foot of
// every page. Bands stretch for texts marked stretch; a band that does not fit
// starts a new page. TOTALPAGES takes a second pass.
//
// Faults of a template (an unknown field, a bad expression, a damaged row) are
// found before anything is drawn: prepare() throws ReportError with the
// message "报表打印失败！原因：" + the object and what is wrong, and the
// dataset is back as it was (current row, controls enabled, the link's close
// event raised).
#include "platform/db/DataSet.h"
#include "platform/report/Barcode.h"
#include "platform/report/Expression.h"
#include "platform/report/Template.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace qreport {

class Report;

// The form's report data link: the dataset that drives the master data band,
// and the events raised when the engine starts and ends reading it (a
// document sorts its lines for printing on open and back on close).
class DataLink {
public:
    DataLink() = default;
    explicit DataLink(qdb::DataSet *ds) : m_ds(ds) {}
    void setDataSet(qdb::DataSet *ds) { m_ds = ds; }
    qdb::DataSet *dataSet() const { return m_ds; }
    std::function<void(Report &)> onOpen;
    std::function<void(Report &)> onClose;
    // What the current row is called when something of it cannot be printed
    // ("商品【苹果】"); empty: the row is not named.
    std::function<QString()> rowCaption;

private:
    QPointer<qdb::DataSet> m_ds;
};

// One thing drawn on a page, in millimetres from the page's top left corner.
struct PageItem {
    enum Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Text;
    QRectF rect;
    QString text;
    FontSpec font;
    Qt::Alignment align;
    bool wordWrap = false;
    int frame = 0;
    double lineWidth = 0.2;
    QImage image;
    bool keepAspect = true;
    // Bars: the symbol, laid into rect when drawn (whole dots at the
    // device's resolution); null when it was refused (nothing is drawn but
    // the frame). text: what its row is called, for messages.
    std::shared_ptr<const BarcodeSymbol> barcode;
    bool showText = true;
};

struct PreparedPage {
    QList<PageItem> items;
};

struct PreparedReport {
    QString title;
    PageSetup page;
    QList<PreparedPage> pages;
    // The spreadsheet rows: the column titles, then one row per printed data
    // line, one cell per text object in the order of their position.
    QList<QVariantList> sheetRows;
    // What was left out and why, for the operator: barcodes whose data their
    // symbology refuses or whose box is too narrow, each told once.
    QStringList problems;
};

class Report {
public:
    Report();
    explicit Report(Template t);

    Template tmpl;
    QString title;
    DataLink *link = nullptr; // the master data
    // Other datasets by name ("dtsMain"), case-insensitive.
    void addDataSet(const QString &name, qdb::DataSet *ds);
    // Variables set by the form (expressions), over the template's own.
    QVariantMap variables;
    // The form's own template functions, before the program's.
    QHash<QString, TemplateFunction> functions;
    // The clock of DATE and TIME (the server's time where the form has it).
    QDateTime now;

    // A variable's value as text ("StortStr"): the form's, else the
    // template's; empty when neither declares it.
    QString variableText(const QString &name);

    // Lays the pages out. Throws ReportError ("报表打印失败！原因：...").
    PreparedReport prepare();

    // The font the engine draws a spec with (size in 0.01 mm pixels).
    static QFont qfont(const FontSpec &f);
    // Height in mm of a text in a box of width w mm.
    static double textHeight(const FontSpec &f, const QString &text, double w, bool wrap);

private:
    friend class Layout;
    QHash<QString, qdb::DataSet *> m_dataSets;
};

// The message prefix of every print failure.
QString printFailure(const QString &reason);

} // namespace qreport
