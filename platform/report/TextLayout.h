#pragma once
// How a text is set in its box: the one layout the engine measures with and
// every output draws (the preview, the printer, pictures, PDF files), so that
// what is measured is what prints. Lengths are 0.01 mm.
//
// Lines break at the text's line breaks and, with wrapping on, at word
// boundaries (a word longer than the line anywhere); each line is aligned in
// the box, the lines together are aligned vertically. Lines follow each other
// at the font's height (ascent + descent).
#include "platform/report/Template.h"

#include <QFont>
#include <QGlyphRun>
#include <QLineF>
#include <QList>
#include <QRawFont>
#include <QRectF>

namespace qreport {

// Glyphs with the characters they stand for: what a PDF's text layer says.
struct GlyphCluster {
    QRawFont font;
    QList<quint32> glyphs;
    QList<QPointF> positions; // on the page
    QString text;
};

struct TextBlock {
    QList<QGlyphRun> runs; // positions on the page
    QList<QLineF> underlines;
    double underlineWidth = 0;
    // Only when asked for: the same glyphs, cluster by cluster.
    QList<GlyphCluster> clusters;
};

// The text set in box with the font. clusters: fill TextBlock::clusters too.
TextBlock setText(const QString &text, const QFont &font, const QRectF &box, Qt::Alignment align, bool wrap,
                  bool clusters = false);

struct TextExtent {
    double width = 0;  // of the widest line
    double height = 0; // of all lines
    int lines = 0;
};
// What a text takes: in a box of the width (wrapping), or without one
// (width <= 0: every line as long as it is).
TextExtent measureText(const QString &text, const QFont &font, double width, bool wrap);

} // namespace qreport
