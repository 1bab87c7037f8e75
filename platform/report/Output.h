#pragma once
// Drawing prepared pages. One routine draws a page through QPainter; the
// preview, the printer, PDF files and pictures all go through it, so they look
// alike.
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

// The report as a PDF file (written beside and put in place when complete).
// Throws ReportError.
void exportPdf(const PreparedReport &r, const QString &fileName);
// One PNG per page: "base_1.png", "base_2.png", ... for fileName "base.png"
// (a single page keeps the name as given). Returns the files written; throws
// ReportError.
QStringList exportPictures(const PreparedReport &r, const QString &fileName, int dpi = 150);
// The spreadsheet: the column titles and one row per printed data line.
// Throws qxls::XlsError.
void exportXls(const PreparedReport &r, const QString &fileName);
// Prints every page on the printer as it is set up (copies, range left to
// the printer's own settings). False when the printer failed.
bool printReport(const PreparedReport &r, QPrinter &printer);

} // namespace qreport
