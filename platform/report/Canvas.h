#pragma once
// One routine draws a prepared page (drawPage); a canvas puts what it draws
// on a device: QPainter for the preview, the printer and pictures, cairo's
// PDF surface for PDF files. Lengths are 0.01 mm from the page's top left.
#include "platform/report/Engine.h"
#include "platform/report/TextLayout.h"

namespace qreport {

class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // The device's dots per inch; 0 for a PDF file (no dots).
    virtual double dpi() const = 0;
    // Texts come with the characters of their glyphs (a PDF's text layer).
    virtual bool keepsText() const { return false; }
    // Black: a line with square caps, a filled rectangle, a text.
    virtual void line(const QPointF &a, const QPointF &b, double width) = 0;
    virtual void fill(const QRectF &r) = 0;
    virtual void text(const TextBlock &t) = 0;
    virtual void image(const QRectF &target, const QImage &image) = 0;
    // Drawing is clipped to r until unclip().
    virtual void clip(const QRectF &r) = 0;
    virtual void unclip() = 0;
};

void drawPage(PageCanvas &c, const PreparedReport &r, int page);

// The report as PDF into out, pages from..to (0-based, to -1: the last).
// False when the PDF could not be written.
bool writePdf(const PreparedReport &r, QIODevice &out, int from = 0, int to = -1);

} // namespace qreport
