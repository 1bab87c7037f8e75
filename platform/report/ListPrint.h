#pragma once
// The generic list printout: a template made from a grid's columns, so that
// any list prints without a stored template. The title on the first page, the
// column captions on every page, one framed line per row, the footer's sums,
// counts and texts after the last row, and "第N页 共M页" at the foot. Columns
// keep their order and their widths (96 dpi pixels), shrunk together to the
// page's width when wider (fitToContent: from what they print); numbers are
// right-aligned unless the column says; masked prices print their mask, in
// the lines and the sums.
#include "platform/report/Template.h"

#include <QList>
#include <QString>

namespace qreport {

struct ListColumn {
    enum Footer { None, Sum, Count, Text };
    QString fieldName;
    QString caption; // line breaks for titles of several lines
    QString span;    // a title of two levels: the title spanning the neighbours that share it
    int width = 90;  // pixels
    Qt::Alignment alignment = Qt::AlignLeft;
    Footer footer = None;
    QString footerText;
    QString format; // of the values and their sum ("0.00"); empty: the field's own
};

// landscape: A4 across (the grid printouts' default). conditionLine: a line
// "查询条件：[查询条件]" under the title (a report's condition in words, the
// variable its printing sets). Neighbouring columns with the same span print
// it once above their captions.
Template ListTemplate(const QString &title, const QList<ListColumn> &columns, bool landscape = true,
                      bool conditionLine = false);

// A list's printout that never cuts a text (the base-data lists' templates,
// a grid's printout): the columns take their widths from what they print,
// within the page's width, and a text that still does not fit wraps to a
// second line, then shrinks its font (6 points at the least), then takes
// more lines.
void fitToContent(Template &t);

} // namespace qreport
