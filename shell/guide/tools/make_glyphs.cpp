// Draws the pictures of the navigation window into a program folder's Image
// folder: one glyph per tile ("<frame code>/<index>.png"), the banner and its
// five buttons (normal and hot), the side-bar group icons (Dico) and the tree
// icons (DTico). Run it after changing the frame or menu tables:
//
//     make_glyphs <repository>/runtime/Image
//
// Every picture is drawn here: flat pictograms, white on a badge in the colour
// of the area the tile belongs to.
#include "shell/guide/FrameTable.h"
#include "shell/menu/MainMenu.h"
#include "shell/menu/MenuTable.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Joins the two halves of the program: the tables and glyphForCaption() choose one of these
// values, and drawGlyph() turns it into strokes. The values are used only by name, so their order
// is free, but a new one needs its own case in drawGlyph(), whose switch has no default and would
// leave the badge without a picture.
enum class Glyph {
    Doc, List, Chart, Pie, Person, People, Box, Warehouse, Truck, Cart, Tag, Barcode, Gear, Building,
    Folder, Card, Ticket, Money, Calendar, Clock, Key, Lock, Database, Cycle, Chat, Phone, Globe, Calc,
    Note, Exit, Import, Grid, Factory, Tree, Shop, Tools, Pinyin, Pda, Headset, Help, Palette, Star, Alert,
};

// ---- pictograms in a 24 x 24 box ---------------------------------------------

QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

void line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

QPainterPath polygonPath(const QPolygonF &points)
{
    QPainterPath path;
    path.addPolygon(points);
    // addPolygon() leaves the outline open, so without this the edge from the last point back to
    // the first would not be stroked.
    path.closeSubpath();
    return path;
}

// Shared by the outline in drawGlyph() and the coloured fill in treeIcon(), so that the two cover
// each other exactly.
QPainterPath folderPath()
{
    return polygonPath(QPolygonF({{3, 6}, {9, 6}, {11, 8.5}, {21, 8.5}, {21, 19}, {3, 19}}));
}

// small squares at every (x, y) of the two lists
void dots(QPainter &p, std::initializer_list<qreal> xs, std::initializer_list<qreal> ys, qreal size, const QColor &ink)
{
    // x and y are the top left corner of a square, not its centre: the building's columns at 7.8,
    // 11.1 and 14.4 with size 1.8 span 7.8 to 16.2, which is centred on 12.
    for (qreal y : ys)
        for (qreal x : xs)
            p.fillRect(QRectF(x, y, size, size), ink);
}

// The scale changes the head's size and the body's width, but not the heights: the head is centred
// on y = 8 and the shoulders end at y = 20, so figures of different scales stand on one line. At
// scale 1 and cx 12 the body runs from 5.5 to 18.5.
void person(QPainter &p, qreal cx, qreal scale)
{
    p.drawEllipse(QPointF(cx, 8), 3.4 * scale, 3.4 * scale);
    QPainterPath body;
    body.moveTo(cx - 6.5 * scale, 20);
    body.cubicTo(cx - 6.5 * scale, 13.5, cx + 6.5 * scale, 13.5, cx + 6.5 * scale, 20);
    p.drawPath(body);
}

// Draws in units of the 24 x 24 box at the painter's origin; the caller moves and scales the
// painter first. The pen, and for some glyphs the brush or font, stay changed afterwards, so a
// caller that goes on drawing wraps the call in save() and restore().
void drawGlyph(QPainter &p, Glyph g, const QColor &ink)
{
    // The width is in box units and scales with the painter: 1.7 becomes about 2.1 pixels on a
    // 48-pixel badge (scale 1.24) and about 1.1 in a 16-pixel tree icon.
    QPen pen(ink, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills with the ink itself rather than the painter's brush, which is off by default so that
    // the draw calls give outlines. A case that wants solid ellipses or polygons sets the brush to
    // the ink first, after its outlines are drawn.
    const auto fill = [&](const QPainterPath &path) { p.fillPath(path, ink); };
    switch (g) {
    case Glyph::Doc: {
        p.drawPath(polygonPath(QPolygonF({{6, 3}, {14, 3}, {18, 7}, {18, 21}, {6, 21}})));
        line(p, 14, 3, 14, 7);
        line(p, 14, 7, 18, 7);
        for (qreal y : {11.0, 14.0, 17.0})
            line(p, 9, y, 15, y);
        break;
    }
    case Glyph::List:
        for (qreal y : {6.5, 12.0, 17.5}) {
            p.drawEllipse(QPointF(5.5, y), 0.9, 0.9);
            line(p, 9, y, 20, y);
        }
        break;
    case Glyph::Chart:
        fill(roundRect(4.5, 13, 3.6, 7, 0.6));
        fill(roundRect(10.2, 8.5, 3.6, 11.5, 0.6));
        fill(roundRect(15.9, 4, 3.6, 16, 0.6));
        line(p, 3, 21.2, 21, 21.2);
        break;
    case Glyph::Pie: {
        p.drawEllipse(QPointF(11.5, 12.5), 8, 8);
        QPainterPath wedge;
        // The wedge starts at the centre of the arc's rectangle, (13, 11), and sweeps clockwise
        // from twelve to three o'clock, as a negative angle does in Qt. The circle is centred on
        // (11.5, 12.5), so the slice looks pulled out by 1.5 to the right and upwards.
        wedge.moveTo(13, 11);
        wedge.arcTo(QRectF(5, 3, 16, 16), 90, -90);
        wedge.closeSubpath();
        fill(wedge);
        break;
    }
    case Glyph::Person:
        person(p, 12, 1.0);
        break;
    case Glyph::People:
        person(p, 8.5, 0.85);
        person(p, 15.5, 0.85);
        break;
    case Glyph::Box: {
        QPolygonF hex({{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}});
        p.drawPolygon(hex);
        line(p, 4, 7.5, 12, 12);
        line(p, 20, 7.5, 12, 12);
        line(p, 12, 12, 12, 21);
        break;
    }
    case Glyph::Warehouse:
        p.drawPolyline(QPolygonF({{3, 11}, {12, 4}, {21, 11}}));
        p.drawPolyline(QPolygonF({{5.5, 10}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 10}}));
        p.drawRect(QRectF(9, 13.5, 6, 7));
        line(p, 9, 16, 15, 16);
        line(p, 9, 18.3, 15, 18.3);
        break;
    case Glyph::Truck:
        p.drawRect(QRectF(2.5, 6.5, 11.5, 10));
        p.drawPolyline(QPolygonF({{14, 9.5}, {18.5, 9.5}, {21.5, 13}, {21.5, 16.5}, {14, 16.5}}));
        p.setBrush(ink);
        p.drawEllipse(QPointF(7, 18.5), 2, 2);
        p.drawEllipse(QPointF(17.5, 18.5), 2, 2);
        break;
    case Glyph::Cart:
        p.drawPolyline(QPolygonF({{2.5, 4.5}, {5.5, 4.5}, {8, 15}, {18.5, 15}}));
        p.drawPolygon(QPolygonF({{6.3, 7.5}, {20.5, 7.5}, {18.7, 12.5}, {7.4, 12.5}}));
        p.setBrush(ink);
        p.drawEllipse(QPointF(9, 19), 1.7, 1.7);
        p.drawEllipse(QPointF(17, 19), 1.7, 1.7);
        break;
    case Glyph::Tag:
        p.drawPolygon(QPolygonF({{3.5, 12}, {12, 3.5}, {20.5, 3.5}, {20.5, 12}, {12, 20.5}}));
        p.drawEllipse(QPointF(16, 8), 1.6, 1.6);
        break;
    case Glyph::Barcode: {
        const qreal widths[] = {1.6, 0.8, 0.8, 1.6, 0.8, 2.2, 0.8, 1.6, 0.8, 1.6};
        qreal x = 3.5;
        // Each bar starts 0.9 after the end of the one before: the first at 3.5 is 1.6 wide, so
        // the second starts at 6.0. The bound has to match the number of widths.
        for (int i = 0; i < 10; ++i) {
            fill(roundRect(x, 5, widths[i], 14, 0.2));
            x += widths[i] + 0.9;
        }
        break;
    }
    case Glyph::Gear: {
        QPainterPath outer;
        const int teeth = 8;
        // Four points make a tooth, two on the outer radius and two on the inner one. With 8 teeth
        // there are 32 points 11.25 degrees apart: the first tooth's top lies at 0 and 11.25
        // degrees, the gap after it at 22.5 and 33.75.
        for (int i = 0; i < teeth * 4; ++i) {
            const qreal a = (i / qreal(teeth * 4)) * 2 * M_PI;
            const qreal r = (i % 4 < 2) ? 9.3 : 7.2;
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            if (i == 0)
                outer.moveTo(pt);
            else
                outer.lineTo(pt);
        }
        outer.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3.2, 3.2);
        // The hole is cut out of the shape rather than painted over it, so whatever background
        // lies behind the gear shows through.
        fill(outer.subtracted(hole));
        break;
    }
    case Glyph::Building:
        p.drawRect(QRectF(5, 3.5, 14, 17));
        dots(p, {7.8, 11.1, 14.4}, {6.5, 10.0, 13.5}, 1.8, ink);
        p.drawRect(QRectF(10.2, 16.5, 3.6, 4));
        break;
    case Glyph::Folder:
        p.drawPath(folderPath());
        line(p, 3, 11, 21, 11);
        break;
    case Glyph::Card:
        p.drawPath(roundRect(3, 6, 18, 12.5, 2));
        fill(roundRect(3, 9, 18, 2.6, 0));
        line(p, 6, 15.2, 11, 15.2);
        break;
    case Glyph::Ticket: {
        // The two circles are centred on the left and right edges, so subtracting them bites a
        // half circle out of each side and the outline follows the bites.
        QPainterPath t = roundRect(3, 6.5, 18, 11, 1.5);
        QPainterPath notch;
        notch.addEllipse(QPointF(3, 12), 2.2, 2.2);
        notch.addEllipse(QPointF(21, 12), 2.2, 2.2);
        p.drawPath(t.subtracted(notch));
        QPen dash = pen;
        // Dash lengths count in pen widths, not box units: at width 1.3 a dash is 1.56 long and
        // the gap 2.08, of which the round caps cover a part.
        dash.setDashPattern({1.2, 1.6});
        dash.setWidthF(1.3);
        p.setPen(dash);
        line(p, 15, 7.5, 15, 16.5);
        break;
    }
    case Glyph::Money:
        p.drawEllipse(QPointF(12, 12), 8.7, 8.7);
        p.drawPolyline(QPolygonF({{8.7, 6.8}, {12, 11.3}, {15.3, 6.8}}));
        line(p, 12, 11.3, 12, 18);
        line(p, 8.8, 12.4, 15.2, 12.4);
        line(p, 8.8, 15.1, 15.2, 15.1);
        break;
    case Glyph::Calendar:
        p.drawPath(roundRect(4, 5.5, 16, 15, 1.5));
        line(p, 4, 10, 20, 10);
        line(p, 8.5, 3.5, 8.5, 7.5);
        line(p, 15.5, 3.5, 15.5, 7.5);
        dots(p, {7.5, 11.3, 15.1}, {13.3, 17.0}, 1.8, ink);
        break;
    case Glyph::Clock:
        p.drawEllipse(QPointF(12, 12), 8.7, 8.7);
        p.drawPolyline(QPolygonF({{12, 6.5}, {12, 12}, {16, 14.5}}));
        break;
    case Glyph::Key:
        p.drawEllipse(QPointF(7.5, 12), 4, 4);
        line(p, 11.5, 12, 21, 12);
        line(p, 17.5, 12, 17.5, 15.5);
        line(p, 20.3, 12, 20.3, 14.5);
        break;
    case Glyph::Lock: {
        p.drawPath(roundRect(5.5, 11, 13, 9.5, 1.5));
        QPainterPath shackle;
        shackle.moveTo(8.5, 11);
        shackle.lineTo(8.5, 8);
        // Runs clockwise from the left end at (8.5, 8) over the top to (15.5, 8). A positive sweep
        // would take the lower half and turn the shackle upside down.
        shackle.arcTo(QRectF(8.5, 4.5, 7, 7), 180, -180);
        shackle.lineTo(15.5, 11);
        p.drawPath(shackle);
        p.fillRect(QRectF(11.2, 14, 1.6, 3.5), ink);
        break;
    }
    case Glyph::Database:
        p.drawEllipse(QRectF(5, 3.5, 14, 5));
        line(p, 5, 6, 5, 18);
        line(p, 19, 6, 19, 18);
        // drawArc() takes sixteenths of a degree, unlike arcTo() above, which takes degrees. From
        // 180 over another 180 counter-clockwise is the lower half of the ellipse, the visible
        // front rim of a disk; the last one is centred on y = 18, where the side lines end.
        p.drawArc(QRectF(5, 9.5, 14, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 15.5, 14, 5), 180 * 16, 180 * 16);
        break;
    case Glyph::Cycle: {
        // Two arcs of 150 degrees leave gaps of 30 degrees for the arrow heads. The second arc and
        // head are the first pair turned by half a circle about (12, 12), so a change to one needs
        // the mirrored change in the other: x and y become 24 - x and 24 - y.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 210 * 16, 150 * 16);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({{18.5, 4.5}, {19.8, 9.8}, {14.6, 8.6}}));
        p.drawPolygon(QPolygonF({{5.5, 19.5}, {4.2, 14.2}, {9.4, 15.4}}));
        break;
    }
    case Glyph::Chat: {
        QPainterPath b = roundRect(3, 4.5, 18, 12, 3);
        QPainterPath tail;
        tail.moveTo(7, 15);
        tail.lineTo(6.5, 20.5);
        tail.lineTo(12, 16);
        // United into one shape, so that no line is drawn between the balloon and its tail.
        p.drawPath(b.united(tail));
        p.setBrush(ink);
        for (qreal x : {8.0, 12.0, 16.0})
            p.drawEllipse(QPointF(x, 10.5), 1.1, 1.1);
        break;
    }
    case Glyph::Phone:
        p.drawPath(roundRect(7, 2.5, 10, 19, 2));
        line(p, 10.5, 18.5, 13.5, 18.5);
        line(p, 7, 5.5, 17, 5.5);
        line(p, 7, 16.5, 17, 16.5);
        break;
    case Glyph::Globe:
        p.drawEllipse(QPointF(12, 12), 8.7, 8.7);
        p.drawEllipse(QPointF(12, 12), 4, 8.7);
        line(p, 3.3, 12, 20.7, 12);
        p.drawArc(QRectF(5, 2, 14, 8), 200 * 16, 140 * 16);
        p.drawArc(QRectF(5, 14, 14, 8), 20 * 16, 140 * 16);
        break;
    case Glyph::Calc:
        p.drawPath(roundRect(5.5, 2.5, 13, 19, 1.8));
        p.drawRect(QRectF(8, 5, 8, 4));
        dots(p, {8.2, 11.2, 14.2}, {11.5, 14.5, 17.5}, 1.6, ink);
        break;
    case Glyph::Note: {
        p.drawPath(polygonPath(QPolygonF({{4.5, 4}, {19.5, 4}, {19.5, 15}, {14.5, 20}, {4.5, 20}})));
        p.drawPolyline(QPolygonF({{19.5, 15}, {14.5, 15}, {14.5, 20}}));
        line(p, 7.5, 8.5, 16.5, 8.5);
        line(p, 7.5, 11.8, 16.5, 11.8);
        break;
    }
    case Glyph::Exit:
        p.drawPolyline(QPolygonF({{13, 6.5}, {13, 3.5}, {4.5, 3.5}, {4.5, 20.5}, {13, 20.5}, {13, 17.5}}));
        line(p, 9, 12, 20.5, 12);
        p.drawPolyline(QPolygonF({{17, 8.5}, {20.5, 12}, {17, 15.5}}));
        break;
    case Glyph::Import:
        p.drawPolyline(QPolygonF({{4, 13.5}, {4, 19.5}, {20, 19.5}, {20, 13.5}}));
        line(p, 12, 3.5, 12, 14.5);
        p.drawPolyline(QPolygonF({{8, 10.5}, {12, 14.5}, {16, 10.5}}));
        break;
    case Glyph::Grid:
        for (qreal y : {4.0, 13.0})
            for (qreal x : {4.0, 13.0})
                fill(roundRect(x, y, 7, 7, 1.2));
        break;
    case Glyph::Factory:
        p.drawPolygon(QPolygonF({{3, 20.5}, {3, 11}, {8.5, 14}, {8.5, 11}, {14, 14}, {14, 4}, {18.5, 4}, {18.5, 20.5}}));
        p.fillRect(QRectF(6, 16.5, 2, 2), ink);
        p.fillRect(QRectF(10.5, 16.5, 2, 2), ink);
        break;
    case Glyph::Tree:
        p.drawRect(QRectF(9, 3, 6, 4.5));
        p.drawRect(QRectF(3, 16.5, 6, 4.5));
        p.drawRect(QRectF(15, 16.5, 6, 4.5));
        p.drawPolyline(QPolygonF({{12, 7.5}, {12, 12}}));
        p.drawPolyline(QPolygonF({{6, 16.5}, {6, 12}, {18, 12}, {18, 16.5}}));
        break;
    case Glyph::Shop:
        p.drawPolyline(QPolygonF({{3, 9}, {5, 4}, {19, 4}, {21, 9}}));
        // The awning's edge: four half circles 4.5 wide, each swept through its lowest point and
        // starting where the one before ended, so the path runs unbroken from x = 3 to x = 21.
        p.drawPath([] {
            QPainterPath s;
            s.moveTo(3, 9);
            for (int i = 0; i < 4; ++i)
                s.arcTo(QRectF(3 + i * 4.5, 6.75, 4.5, 4.5), 180, 180);
            return s;
        }());
        p.drawPolyline(QPolygonF({{5, 11.5}, {5, 20.5}, {19, 20.5}, {19, 11.5}}));
        p.drawRect(QRectF(9.5, 14.5, 5, 6));
        break;
    case Glyph::Tools:
        // The thick pen is for the handle only; the common pen comes back before the jaw, an arc
        // of 280 degrees whose opening of 80 degrees faces up and to the right, away from the
        // handle.
        p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        line(p, 10.5, 13.5, 19, 20);
        p.setPen(pen);
        p.drawArc(QRectF(3.5, 3.5, 10, 10), 60 * 16, 280 * 16);
        break;
    case Glyph::Pinyin:
    case Glyph::Help: {
        QFont f;
        f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
        // Pixel sizes here are box units as well, since the painter is scaled: 17 becomes about 21
        // pixels on a 48-pixel badge. The question mark's case also draws a ring, the other
        // character stands alone.
        f.setPixelSize(g == Glyph::Help ? 17 : 14);
        f.setBold(true);
        p.setFont(f);
        if (g == Glyph::Help)
            p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter,
                   g == Glyph::Help ? QStringLiteral("?") : QStringLiteral("拼"));
        break;
    }
    case Glyph::Pda:
        p.drawPath(roundRect(6, 2.5, 12, 19, 2));
        p.drawRect(QRectF(8.3, 5, 7.4, 6.5));
        dots(p, {8.5, 11.2, 13.9}, {14.0, 17.0}, 1.6, ink);
        break;
    case Glyph::Headset:
        p.drawArc(QRectF(4.5, 4, 15, 15), 0, 180 * 16);
        fill(roundRect(3.5, 11, 4, 7, 1.5));
        fill(roundRect(16.5, 11, 4, 7, 1.5));
        p.drawPolyline(QPolygonF({{18.5, 18}, {18.5, 20.5}, {13, 20.5}}));
        break;
    case Glyph::Palette: {
        QPainterPath pal;
        pal.addEllipse(QRectF(3, 4, 18, 16));
        QPainterPath thumb;
        thumb.addEllipse(QPointF(15.5, 15.5), 2.3, 2.3);
        p.drawPath(pal.subtracted(thumb));
        p.setBrush(ink);
        for (QPointF c : {QPointF(8, 9), QPointF(12.5, 7.5), QPointF(16.5, 10), QPointF(7.5, 14)})
            p.drawEllipse(c, 1.4, 1.4);
        break;
    }
    case Glyph::Star: {
        QPolygonF star;
        // Ten points 36 degrees apart, alternating between radius 9.2 and 4, the first straight up
        // because y grows downwards. The centre is at 12.8 rather than 12 because a star reaches
        // less far down than up: it spans about 3.6 to 20.2, which is the middle of the box.
        for (int i = 0; i < 10; ++i) {
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal r = i % 2 ? 4 : 9.2;
            star << QPointF(12 + r * std::cos(a), 12.8 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Alert:
        p.drawPolygon(QPolygonF({{12, 3.5}, {21, 19.5}, {3, 19.5}}));
        line(p, 12, 9, 12, 14);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 16.8), 0.9, 0.9);
        break;
    }
}

// ---- which glyph and colour for a tile ---------------------------------------

Glyph glyphForCaption(const QString &caption, bool submenu)
{
    // The order decides: the first rule with a word found anywhere in the caption wins, so narrow
    // or overriding words stand before broad ones. "销售明细" gets the list from "明细" and never
    // reaches "销售"; "微信设置" gets the gear, not the chat balloon. The comparison heeds case, so
    // "OA", "PDA" and "MRP" match in capitals only.
    const struct {
        const char *words;
        Glyph glyph;
    } rules[] = {
        {"退出", Glyph::Exit},
        {"计算器", Glyph::Calc},
        {"导入", Glyph::Import},
        {"拼音", Glyph::Pinyin},
        {"条码", Glyph::Barcode},
        {"密码", Glyph::Key},
        {"切换|结转|重算|重建|逆向", Glyph::Cycle},
        {"操作员及权限", Glyph::Lock},
        {"备份|恢复", Glyph::Database},
        {"日志", Glyph::Clock},
        {"日结", Glyph::Calendar},
        {"设置|参数|选项|接口", Glyph::Gear},
        {"微信|短信|OA|消息|回复|客服", Glyph::Chat},
        {"手机", Glyph::Phone},
        {"PDA", Glyph::Pda},
        {"网络", Glyph::Globe},
        {"公告|备忘录", Glyph::Note},
        {"报警", Glyph::Alert},
        {"积分", Glyph::Star},
        {"明细", Glyph::List},
        {"汇总|统计|报表", Glyph::Chart},
        {"分析", Glyph::Pie},
        {"会员卡|储值卡", Glyph::Card},
        {"优惠劵|购物卷|礼劵", Glyph::Ticket},
        {"价格|调价", Glyph::Tag},
        {"类别|部门|物料清单|级别", Glyph::Tree},
        {"员工|导购员|收银员|业务员", Glyph::Person},
        {"客户|供应商", Glyph::People},
        // plans, money and production before the goods movements: "采购付款单" is a payment
        {"计划|期初", Glyph::Calendar},
        {"费用|收入|付款|收款|银行|结算|帐户|科目|成本", Glyph::Money},
        {"生产|加工|领料|退料|MRP", Glyph::Factory},
        {"调拨|出库|收发货", Glyph::Truck},
        {"仓库|库存|盘点|盘单", Glyph::Warehouse},
        {"采购|入库", Glyph::Cart},
        {"销售", Glyph::Tag},
        {"商品|物料|组装|拆卸|报损|品牌", Glyph::Box},
        {"单位|企业", Glyph::Building},
        {"零售|前台|柜组", Glyph::Shop},
        {"自定义", Glyph::Grid},
    };
    // The words of a rule are split at '|'. A doubled or trailing '|' would give an empty word,
    // which every caption contains, and the rules after it would no longer be reached.
    for (const auto &r : rules)
        for (const QString &w : QString::fromUtf8(r.words).split(QLatin1Char('|')))
            if (caption.contains(w))
                return r.glyph;
    // Also the result for an empty caption, as a tile without a menu item has.
    return submenu ? Glyph::Folder : Glyph::Doc;
}

// the top-level menu of each area, its colour and its glyph on the first page
struct Area {
    // Compared with a tile's name regardless of case.
    const char *menu;
    // Compared exactly with the first part of a frame code.
    const char *code;
    // Red, green and blue only: QColor ignores the missing alpha and makes the colour opaque.
    QRgb color;
    Glyph glyph;
};
// A row's colour serves the tile that opens the area, the tiles of the frames under its code and
// its side-bar icon, so a change here shows in all three. The glyph serves the tile only; the side
// bar has a list of its own in main().
const Area kAreas[] = {
    {"NJB", "JBZL", 0x1A9E8F, Glyph::Folder},    {"NQT", "QTGL", 0xE07B39, Glyph::Shop},
    {"NJH", "CGGL", 0x2F7BD8, Glyph::Cart},      {"NXS", "XSGL", 0x3AA655, Glyph::Tag},
    {"NCK", "CKGL", 0xC98A1B, Glyph::Warehouse}, {"NSC", "SCGL", 0x7A5CC7, Glyph::Factory},
    {"NKH", "KHGL", 0xD24C7C, Glyph::People},    {"NCW", "CWGL", 0x17879C, Glyph::Money},
    {"NReport", "BBZX", 0x4A5FC1, Glyph::Chart}, {"Nwl", "WLYX", 0x2DA44E, Glyph::Globe},
    {"NMobile", "YDHLWBG", 0x1FA2C9, Glyph::Phone}, {"NFZ", "FZGJ", 0x8A9A2B, Glyph::Tools},
    {"NXT", "XTGL", 0x5B6B7F, Glyph::Gear},
};

// Gives null for a name that is not an area's top-level menu; the callers take that as the sign to
// choose a colour or glyph in another way.
const Area *areaOfMenu(const QString &name)
{
    for (const Area &a : kAreas)
        if (name.compare(QLatin1String(a.menu), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// Only the part before the first backslash counts, so a frame nested at any depth keeps its area's
// colour: a code that starts with "CGGL\" gets 0x2F7BD8. A code of no area gets the colour that
// the reports area also has.
QColor colorOfCode(const QString &code)
{
    const QString top = code.section(QLatin1Char('\\'), 0, 0);
    for (const Area &a : kAreas)
        if (top == QLatin1String(a.code))
            return QColor(a.color);
    return QColor(0x4A5FC1);
}

// ---- pictures ------------------------------------------------------------------

// A glyph on a rounded badge, `size` pixels square.
QImage badge(Glyph g, const QColor &color, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this the corners outside the rounded badge
    // would show them.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = size * 0.04;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, color.lighter(112));
    grad.setColorAt(1, color.darker(106));
    p.setPen(Qt::NoPen);
    p.setBrush(grad);
    p.drawRoundedRect(r, size * 0.22, size * 0.22);
    // The glyph takes 62 % of the badge. At size 48 the scale is 1.24, the box 29.76 pixels wide,
    // and the offset 24 - 14.88 = 9.12 on each side. The shift comes before the scaling because it
    // is computed in pixels.
    const qreal scale = size * 0.62 / 24.0;
    p.translate(size / 2.0 - 12 * scale, size / 2.0 - 12 * scale);
    p.scale(scale, scale);
    drawGlyph(p, g, Qt::white);
    return img;
}

// A banner button: a glyph in a ring with its label underneath, white on the banner.
QImage bannerButton(Glyph g, const QString &label, bool hot)
{
    // The ring of radius 20 around y = 23 takes the rows 3 to 43 and the label the rows 46 to 64,
    // so a larger ring or font needs a taller picture.
    const int w = 64, h = 66;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(w / 2.0, 23);
    p.setPen(QPen(QColor(255, 255, 255, hot ? 255 : 190), 1.6));
    p.setBrush(QColor(255, 255, 255, hot ? 70 : 28));
    p.drawEllipse(c, 20, 20);
    // The glyph is drawn unscaled, one box unit to a pixel, hence the shift by 12 to centre it.
    // The restore brings back the picture's own coordinates, in which the label is placed.
    p.save();
    p.translate(c.x() - 12, c.y() - 12);
    drawGlyph(p, g, QColor(255, 255, 255, hot ? 255 : 235));
    p.restore();
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(12);
    f.setBold(hot);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 46, w, 18), Qt::AlignCenter, label);
    return img;
}

QImage banner()
{
    const int w = 1200, h = 72;
    // No alpha channel: the banner is saved as a JPEG, which has none. The gradient covers the
    // whole picture, so no fill is needed before it.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x1B, 0x45, 0x7E));
    g.setColorAt(0.55, QColor(0x25, 0x6F, 0xB0));
    g.setColorAt(1, QColor(0x3C, 0xA3, 0xB8));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    const struct {
        qreal x, y, r;
        int a;
    } circles[] = {{420, 90, 110, 18}, {560, -40, 80, 14}, {760, 70, 140, 12}, {980, -60, 120, 16}, {1120, 60, 70, 20}};
    // The centres lie near or beyond the upper and lower edges, so the picture cuts the circles
    // off and only faint arcs remain.
    for (const auto &c : circles) {
        p.setBrush(QColor(255, 255, 255, c.a));
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    p.save();
    p.translate(24, 14);
    p.setBrush(QColor(255, 255, 255, 40));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.drawRoundedRect(QRectF(0, 0, 44, 44), 10, 10);
    // Centres the enlarged glyph in the square: 24 x 1.35 = 32.4 pixels, which leaves 5.8 on each
    // side of the 44. The square itself has 14 pixels above and below in the banner's 72.
    p.translate(22 - 12 * 1.35, 22 - 12 * 1.35);
    p.scale(1.35, 1.35);
    drawGlyph(p, Glyph::Grid, Qt::white);
    p.restore();
    QFont title;
    title.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(84, 10, 400, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("导航中心"));
    QFont sub = title;
    sub.setPixelSize(13);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRectF(85, 42, 500, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("采购 · 销售 · 仓库 · 生产 · 财务 · 报表，一处直达"));
    return img;
}

// A small tree icon drawn in colour (no badge).
QImage treeIcon(Glyph g, const QColor &color, bool filled)
{
    const int s = 16;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s / 24.0, s / 24.0);
    // The pale fill goes first, so that the outline lies on top of it. Both use the same scaled
    // box, 16 / 24 of a pixel to a unit.
    if (filled)
        p.fillPath(folderPath(), color.lighter(135));
    drawGlyph(p, g, color);
    return img;
}

bool save(const QImage &img, const QString &path)
{
    // Drops the file name, the last part after a slash, and makes the folders that are missing,
    // since QImage::save() does not create them.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    // The suffix of the path chooses the format, PNG or JPEG.
    if (!img.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, which chooses its platform plugin as it is
    // constructed; with this one the tool runs without a display. A QGuiApplication is needed
    // rather than a core one because the labels are drawn with fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is made, which takes Qt's own options out of argc.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_glyphs <Image folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    // Keyed by the lower-case name, so that a tile finds its menu item in any case. The values
    // point into the menu table, which has to outlive the hash; of two items with the same name
    // the later one stays.
    QHash<QString, const MenuItemDef *> menu;
    for (const MenuItemDef &d : mainMenuTable())
        if (*d.name)
            menu.insert(QString::fromUtf8(d.name).toLower(), &d);

    // Adds up the results of save(), 1 for a picture written and 0 for a failure, which has
    // already been reported there.
    int written = 0;
    for (const FrameDef &frame : AllFrameDefs()) {
        // Each backslash in the code becomes a folder level. The copy is needed because replace()
        // changes the string it is called on and the frame is const.
        const QString folder = out + QLatin1Char('/') + QString(frame.code).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The tile's position is its file name, so inserting or moving a tile in the table shifts
        // the pictures of those after it until the tool is run again.
        for (int i = 0; i < frame.tiles.size(); ++i) {
            const FrameTile &tile = frame.tiles[i];
            // Null when no menu item has the tile's name; the last branch below allows for that.
            const MenuItemDef *def = menu.value(tile.name.toLower());
            QColor color = colorOfCode(frame.code);
            Glyph glyph;
            // The choice goes from the particular to the general: a tile that opens an area takes
            // that area's colour and glyph, whichever frame it stands in; a tile with a caption of
            // its own gets one of three fixed glyphs; the others are judged by their menu item's
            // caption, in the colour of their frame.
            if (const Area *area = areaOfMenu(tile.name)) {
                color = QColor(area->color);
                glyph = area->glyph;
            } else if (!tile.caption.isEmpty()) {
                glyph = tile.caption == QStringLiteral("进销存") ? Glyph::Cycle
                        : tile.caption == QStringLiteral("资料管理") ? Glyph::Grid
                                                                     : Glyph::Chart;
            } else {
                const QString caption = def ? QString::fromUtf8(def->caption) : QString();
                // A tile with a detail page counts as a submenu even without a menu item, so it
                // falls back to the folder and not to the document.
                glyph = glyphForCaption(caption, (def && def->kind == MenuKind::Submenu) || !tile.detailCode.isEmpty());
            }
            written += save(badge(glyph, color, 48), folder + QLatin1Char('/') + QString::number(i) + QStringLiteral(".png"));
        }
    }

    const struct {
        const char *file;
        Glyph glyph;
        const char *label;
    } buttons[] = {{"NET", Glyph::Globe, "官网"}, {"bbs", Glyph::Chat, "论坛"}, {"QQ", Glyph::Headset, "客服"},
                   {"Help", Glyph::Help, "帮助"}, {"Color", Glyph::Palette, "配色"}};
    // Two files for each button: "NET.png" is the normal state and "NET1.png" the hot one.
    for (const auto &b : buttons) {
        const QString label = QString::fromUtf8(b.label);
        written += save(bannerButton(b.glyph, label, false), out + QLatin1Char('/') + QLatin1String(b.file) + QStringLiteral(".png"));
        written += save(bannerButton(b.glyph, label, true), out + QLatin1Char('/') + QLatin1String(b.file) + QStringLiteral("1.png"));
    }
    written += save(banner(), out + QStringLiteral("/MainTop.jpg"));

    // the side-bar groups in their order: 我的工作台 first, then the areas
    const Glyph groups[] = {Glyph::Grid, Glyph::Folder, Glyph::Shop, Glyph::Cart, Glyph::Tag, Glyph::Warehouse,
                            Glyph::People, Glyph::Money, Glyph::Chart, Glyph::Globe, Glyph::Phone, Glyph::Gear,
                            Glyph::Tools};
    // Paired with the glyphs above by position, in an order that differs from kAreas; a group
    // added to one list has to be added at the same place in the other, and the bound of the loop
    // raised.
    const char *groupMenus[] = {"", "NJB", "NQT", "NJH", "NXS", "NCK", "NKH", "NCW", "NReport", "Nwl", "NMobile", "NXT", "NFZ"};
    for (int i = 0; i < 13; ++i) {
        const Area *area = areaOfMenu(QString::fromLatin1(groupMenus[i]));
        const QColor color = area ? QColor(area->color) : QColor(0x3A6EA5);
        // The number has two digits: i = 3 pairs the cart with "NJH" and goes to "Dico/03.png".
        written += save(badge(groups[i], color, 24), out + QStringLiteral("/Dico/%1.png").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Pictures 0 and 1 are the same folder in the same colour and differ only in the pale fill; 2
    // is the document.
    written += save(treeIcon(Glyph::Folder, QColor(0xC9, 0x8A, 0x1B), false), out + QStringLiteral("/DTico/0.png"));
    written += save(treeIcon(Glyph::Folder, QColor(0xC9, 0x8A, 0x1B), true), out + QStringLiteral("/DTico/1.png"));
    written += save(treeIcon(Glyph::Doc, QColor(0x3A, 0x6E, 0xA5), false), out + QStringLiteral("/DTico/2.png"));
    std::printf("%d pictures written to %s\n", written, qPrintable(out));
    return 0;
}
