/*
 * Sets text in a box with QTextLayout and either measures it or returns the placed glyphs. Both
 * public functions go through the same line breaking in lay(), so equal text, font, width and
 * wrapping give equal lines and heights. setText then moves the glyphs from layout coordinates to
 * the page, makes underlines of its own and, on request, pairs glyphs with their characters. That
 * pairing takes a direct path when the counts agree and a slower one otherwise.
 */
#include "platform/report/TextLayout.h"

#include <QTextLayout>

namespace qreport {

namespace {

// Line breaks as the layout takes them.
QString layoutText(const QString &text)
{
    // QTextLayout breaks at the line separator, not at "\n". The pair "\r\n" has to go first:
    // replaced one by one, its two characters would make two breaks and an empty line between
    // them.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

// Lays the lines out one under the other; returns their height.
double lay(QTextLayout &tl, const QFont &font, double width, bool wrap, Qt::Alignment align)
{
    // Only the horizontal part goes to Qt; setText works out the vertical part from the returned
    // height.
    QTextOption opt(Qt::Alignment(align & Qt::AlignHorizontal_Mask));
    opt.setWrapMode(wrap && width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    tl.setFont(font);
    tl.setTextOption(opt);
    tl.setCacheEnabled(true);
    tl.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        // Without a width the line gets one so large that it does not limit the text. The width
        // has to be set before the height is asked for, as it decides what goes on the line.
        line.setLineWidth(width > 0 ? width : 1e7);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    return y;
}

QList<QPointF> shifted(QList<QPointF> positions, const QPointF &by)
{
    for (QPointF &p : positions)
        p += by;
    return positions;
}

} // namespace

TextBlock setText(const QString &text, const QFont &font, const QRectF &box, Qt::Alignment align, bool wrap,
                  bool clusters)
{
    TextBlock b;
    const QString t = layoutText(text);
    QTextLayout tl(t);
    const double height = lay(tl, font, box.width(), wrap, align);
    // For a box from 100 to 700 and text 400 high, the top is 100, 200 when centred or 300 at the
    // bottom. Text higher than the box sticks out above it when bottom-aligned, and on both sides
    // when centred.
    double top = box.top();
    if (align & Qt::AlignBottom)
        top = box.bottom() - height;
    else if (align & Qt::AlignVCenter)
        top = box.top() + (box.height() - height) / 2;
    const QPointF origin(box.left(), top);
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        for (QGlyphRun run : line.glyphRuns()) {
            run.setPositions(shifted(run.positions(), origin));
            // The first run with a thickness above 0 sets the width for the whole block.
            if (font.underline() && b.underlineWidth == 0)
                b.underlineWidth = run.rawFont().lineThickness();
            run.setUnderline(false); // drawn below, the same way by every output
            b.runs << run;
        }
        if (font.underline() && line.textLength() > 0) {
            // The natural rectangle covers the text itself, so the underline does not run across
            // the full box.
            const QRectF r = line.naturalTextRect().translated(origin);
            const double y = origin.y() + line.y() + line.ascent() + QRawFont::fromFont(font).underlinePosition();
            b.underlines << QLineF(r.left(), y, r.right(), y);
        }
        if (!clusters)
            continue;
        // glyph by glyph with the characters it stands for: where the line has
        // one glyph per character (as a rule), in order
        const int end = line.textStart() + line.textLength();
        // Each entry is the index in t where a cursor step begins, so a character made of several
        // code units counts once.
        QList<int> starts; // of the line's characters (not of line breaks)
        for (int pos = line.textStart(); pos < end;) {
            // The clamp forces a step of at least one, so the loop ends, and stops at the line's
            // end; pos < end keeps its bounds in order.
            const int next = std::clamp(tl.nextCursorPosition(pos), pos + 1, end);
            if (t.at(pos) != QChar::LineSeparator)
                starts << pos;
            pos = next;
        }
        const QList<QGlyphRun> whole = line.glyphRuns();
        qsizetype glyphs = 0;
        for (const QGlyphRun &r : whole)
            glyphs += r.glyphIndexes().size();
        // With equal counts, glyph k belongs to the character at starts[k]. For "abc" on the first
        // line, starts is 0, 1, 2 and the second glyph gets the text from 1 to 2, "b". k runs on
        // across the runs, since one line may use several fonts.
        if (glyphs == starts.size() && !(line.textLength() > 0 && tl.textOption().textDirection() == Qt::RightToLeft)) {
            int k = 0;
            for (const QGlyphRun &r : whole) {
                const QList<quint32> ids = r.glyphIndexes();
                const QList<QPointF> at = shifted(r.positions(), origin);
                for (qsizetype g = 0; g < ids.size(); ++g, ++k) {
                    const int from = starts[k], to = k + 1 < starts.size() ? starts[k + 1] : end;
                    QString chars = t.mid(from, to - from);
                    // The last glyph's text reaches to the line's end and may take in the
                    // separator there.
                    chars.remove(QChar::LineSeparator);
                    b.clusters << GlyphCluster{r.rawFont(), {ids[g]}, {at[g]}, chars};
                }
            }
            continue;
        }
        // otherwise character by character (ligatures, marks)
        for (int pos = line.textStart(); pos < end;) {
            const int next = std::clamp(tl.nextCursorPosition(pos), pos + 1, end);
            QString chars = t.mid(pos, next - pos);
            if (chars == QString(QChar::LineSeparator))
                chars.clear();
            for (const QGlyphRun &r : line.glyphRuns(pos, next - pos)) {
                if (r.glyphIndexes().isEmpty())
                    continue;
                GlyphCluster c{r.rawFont(), r.glyphIndexes(), shifted(r.positions(), origin), chars};
                chars.clear(); // glyphs of one character in several fonts: the text goes with the first
                // a ligature stands for the characters of every cluster it is part of
                if (!b.clusters.isEmpty() && b.clusters.last().font == c.font && b.clusters.last().glyphs == c.glyphs &&
                    b.clusters.last().positions == c.positions) {
                    // If f and i both report the same glyph at the same place, the first makes a
                    // cluster "f" and the second only extends its text to "fi", so the glyph is
                    // not listed twice.
                    b.clusters.last().text += c.text;
                    continue;
                }
                b.clusters << c;
            }
            pos = next;
        }
    }
    return b;
}

// Alignment does not change line breaks or heights, so left serves for all. The width returned is
// that of the widest line's text, not the width passed in.
TextExtent measureText(const QString &text, const QFont &font, double width, bool wrap)
{
    TextExtent e;
    QTextLayout tl(layoutText(text));
    e.height = lay(tl, font, width, wrap, Qt::AlignLeft);
    e.lines = tl.lineCount();
    for (int i = 0; i < tl.lineCount(); ++i)
        e.width = std::max(e.width, double(tl.lineAt(i).naturalTextWidth()));
    return e;
}

} // namespace qreport
