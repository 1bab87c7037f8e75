#pragma once
// Drawing prepared pages. One routine draws a page (Canvas.h); the preview,
// the printer and pictures put it on a QPainter, PDF files on cairo's PDF
// surface, so they look alike.
#include "platform/report/Engine.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace qreport {

// Draws a page with the painter's unit = 0.01 mm (the caller scales the
// painter from 0.01 mm to the device).
void drawPage(QPainter &p, const PreparedReport &r, int page);
// The scale from 0.01 mm to a device of the given resolution.
inline double deviceScale(double dpi) { return dpi / 2540.0; }

// A picture of one page at dpi, on white.
QImage renderPage(const PreparedReport &r, int page, int dpi = 150);

// The report as a PDF file (written beside and put in place when complete),
// pages from..to (0-based; to -1: the last). Its text layer says what is
// printed: drawn through cairo's PDF surface, every glyph with its
// characters. Throws ReportError.
void exportPdf(const PreparedReport &r, const QString &fileName, int from = 0, int to = -1);
// The resolution of the exported pictures.
constexpr int kPictureDpi = 150;
// One PNG per page: "base_1.png", "base_2.png", ... for fileName "base.png"
// (a single page keeps the name as given). Returns the files written; throws
// ReportError. A barcode that does not fit its box at dpi is left out
// (printProblems names it).
QStringList exportPictures(const PreparedReport &r, const QString &fileName, int dpi = kPictureDpi);
// The spreadsheet: the column titles and one row per printed data line.
// Throws qxls::XlsError.
void exportXls(const PreparedReport &r, const QString &fileName);
// The barcodes of a prepared report that do not fit their box at a
// resolution (they are left out there), told as barcodeTooNarrow does.
QStringList printProblems(const PreparedReport &r, double dpi, DotsOf dots = DotsOf::Printer);
// Prints every page on the printer as it is set up (copies, range left to
// the printer's own settings); a printer that prints to a PDF file gets the
// file exportPdf writes. False when the printer failed.
bool printReport(const PreparedReport &r, QPrinter &printer);

} // namespace qreport
