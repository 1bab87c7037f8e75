/*
 * Turns the colour texts of the settings into QColor and back. ColorFromText tries the forms in
 * turn: "#" texts, the table of classic names, a number, and last the names QColor itself knows;
 * the first form that fits decides. The helpers report failure as an invalid QColor, and
 * ColorFromText alone replaces that by the caller's fallback. The tables are built on first use
 * and not changed afterwards.
 */
#include "shell/guide/ColorText.h"

#include <QHash>

namespace {

// Red sits in the lowest byte and blue in the third: 0xF0CAA6 gives red 0xA6, green 0xCA, blue
// 0xF0. The top byte is ignored here; fromNumber has dealt with it before.
QColor fromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Colours of the classic desktop scheme, by system colour index.
QColor systemColor(int index)
{
    // These entries are in red-green-blue order, unlike the numbers fromBgr takes: entry 26,
    // 0x0066CC, is red 0x00, green 0x66, blue 0xCC. Passing them through fromBgr would swap red
    // and blue.
    static const quint32 rgb[] = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, // 0-7
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, // 8-15
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, // 16-23
        0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,           // 24-30
    };
    if (index < 0 || index >= int(std::size(rgb)))
        return QColor();
    return QColor(QRgb(rgb[index]));
}

const QHash<QString, QColor> &namedColors()
{
    static const QHash<QString, QColor> names = [] {
        QHash<QString, QColor> h;
        const struct {
            const char *name;
            quint32 bgr;
        } fixed[] = {
            {"clblack", 0x000000},   {"clmaroon", 0x000080},     {"clgreen", 0x008000},  {"clolive", 0x008080},
            {"clnavy", 0x800000},    {"clpurple", 0x800080},     {"clteal", 0x808000},   {"clgray", 0x808080},
            {"clsilver", 0xC0C0C0},  {"clred", 0x0000FF},        {"cllime", 0x00FF00},   {"clyellow", 0x00FFFF},
            {"clblue", 0xFF0000},    {"clfuchsia", 0xFF00FF},    {"claqua", 0xFFFF00},   {"clltgray", 0xC0C0C0},
            {"cldkgray", 0x808080},  {"clwhite", 0xFFFFFF},      {"clmoneygreen", 0xC0DCC0},
            {"clskyblue", 0xF0CAA6}, {"clcream", 0xF0FBFF},      {"clmedgray", 0xA4A0A0},
        };
        for (const auto &c : fixed)
            h.insert(QString::fromLatin1(c.name), fromBgr(c.bgr));
        const struct {
            const char *name;
            int index;
        } system[] = {
            {"clscrollbar", 0},      {"clbackground", 1},        {"clactivecaption", 2},
            {"clinactivecaption", 3}, {"clmenu", 4},             {"clwindow", 5},
            {"clwindowframe", 6},    {"clmenutext", 7},          {"clwindowtext", 8},
            {"clcaptiontext", 9},    {"clactiveborder", 10},     {"clinactiveborder", 11},
            {"clappworkspace", 12},  {"clhighlight", 13},        {"clhighlighttext", 14},
            {"clbtnface", 15},       {"clbtnshadow", 16},        {"clgraytext", 17},
            {"clbtntext", 18},       {"clinactivecaptiontext", 19}, {"clbtnhighlight", 20},
            {"cl3ddkshadow", 21},    {"cl3dlight", 22},          {"clinfotext", 23},
            {"clinfobk", 24},        {"clhotlight", 26},         {"clgradientactivecaption", 27},
            {"clgradientinactivecaption", 28}, {"clmenuhighlight", 29}, {"clmenubar", 30},
        };
        for (const auto &c : system)
            h.insert(QString::fromLatin1(c.name), systemColor(c.index));
        return h;
    }();
    return names;
}

QColor fromNumber(qint64 value)
{
    // Cutting to 32 bits makes a negative decimal equal to its hexadecimal form: -2147483633 and
    // "$8000000F" both become 0x8000000F, whose top byte selects system colour 15. A small
    // negative such as -16 becomes 0xFFFFFFF0, asks for index 240 and yields an invalid colour.
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0xFF000000u || (v & 0xFF000000u) == 0x80000000u)
        return systemColor(int(v & 0xFF));
    if (v & 0xFF000000u) // clNone, clDefault and other special values
        return QColor();
    return fromBgr(v);
}

} // namespace

QColor ColorFromText(const QString &text, const QColor &fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    if (t.startsWith(QLatin1Char('#'))) {
        const QColor c = QColor::fromString(t);
        return c.isValid() ? c : fallback;
    }
    // The table's keys are lower case, so the text must be too.
    const QString lower = t.toLower();
    if (const auto it = namedColors().constFind(lower); it != namedColors().constEnd())
        return it->isValid() ? *it : fallback;
    bool ok = false;
    // 64 bits wide, so that "$8000000F" parses as a positive number instead of overflowing.
    qint64 number = 0;
    if (lower.startsWith(QLatin1Char('$')))
        number = lower.mid(1).toLongLong(&ok, 16);
    else if (lower.startsWith(QStringLiteral("0x")))
        number = lower.mid(2).toLongLong(&ok, 16);
    else
        number = lower.toLongLong(&ok, 10);
    if (ok) {
        const QColor c = fromNumber(number);
        return c.isValid() ? c : fallback;
    }
    const QColor named = QColor::fromString(t); // "white", "steelblue" ...
    return named.isValid() ? named : fallback;
}

// The "#rrggbb" form drops any transparency; ColorFromText reads it back through its "#" branch.
QString ColorToText(const QColor &color) { return color.name(); }
