#pragma once
// Printing a bill. Every document ships a default template (IsDefault 1 in
// XTReport, db/account/375_trade_print.sql, 388_stock_print.sql,
// 393_production_print.sql) made from its window by
// BillTemplate: the bill's name, the header fields its window shows with their
// labels, the line grid's columns and footer, the amount in capitals, who
// audited it and the page numbers. PrepareBill and PrintBill are the print
// menu's path without its dialogs and preview, for callers that print a bill
// themselves: no event loop of the window runs.
#include "platform/report/BillPrint.h"
#include "platform/report/Engine.h"

class QPrinter;
class TfrmRootOrder;

namespace doc {

// The default template of a document, from its shown window. Its title is the
// window's, or the header's BillTitle where the header has one (a goods bill
// prints under its type: a return is not printed as a delivery).
qreport::Template BillTemplate(TfrmRootOrder &form);

// The shown bill laid out with a template of the module (reportNo 0: the
// module's default template), the blank lines left out and the lines in the
// template's order as the print menu prints them. Throws qreport::ReportError
// ("报表打印失败！原因：...") when the template cannot print it.
qreport::PreparedReport PrepareBill(TfrmRootOrder &form, int reportNo = 0);

// Prints the shown bill on printer as PrepareBill lays it out. False, with
// nothing printed, when the template fails or the printer refused.
bool PrintBill(TfrmRootOrder &form, QPrinter &printer, int reportNo = 0);

} // namespace doc
