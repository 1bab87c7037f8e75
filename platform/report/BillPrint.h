#pragma once
// The generic bill printout: a template made from a document's parts, so that
// every document ships a default template that follows its window. The bill's
// name and its header fields on the first page, the line columns' captions on
// every page over one framed row per line of the form's data link, after the
// last line the footer's totals, the bill's amount in capitals and who made
// and audited it, and "第N页 共M页" at the foot. The template declares the
// variable "StortStr" empty: a copy may name a line column there to print the
// lines in its order. Lines are laid out as ListTemplate lays out a list.
#include "platform/report/ListPrint.h"

namespace qreport {

// A field of the bill's header as "caption：value".
struct BillField {
    QString caption;    // as the window labels it ("客户")
    QString expression; // "[dtsMain.ClientName]"
    QString format;     // display format ("yyyy-MM-dd"); empty: the field's own
};

struct BillParts {
    QString title;
    QList<BillField> header;
    QList<ListColumn> lines; // empty: a bill without lines
    // The expression of the amount printed in capitals ("[dtsMain.Amount]");
    // empty: none.
    QString amount;
    QList<BillField> signOff; // after the totals: operator, auditor ...
};

// A4 across, as the line grids are wide.
Template BillTemplate(const BillParts &bill);

} // namespace qreport
