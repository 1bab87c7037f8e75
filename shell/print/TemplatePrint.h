#pragma once
// Template printing behind every form's print menu: a template item loads its
// XTReport row (by ReportNo, bound), the form sets its report variables, the
// report is titled with ReportName and shown in the preview or printed at
// once on the default printer (one copy, all pages) as the account set's
// option PrintPrivew says (with no printer installed, the preview).
// "报表设计器" opens the template manager of the form's module with the form's
// data link. A template fault is told in the box
// "报表打印失败！原因：..." and nothing is printed.
#include "platform/report/Engine.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;
class TfrmRoot;

namespace ShellPrint {

// What the print menu item ReportNo does (0: the template manager).
void PrintTemplate(TfrmRoot &form, int reportNo);

// A report of the form's data with a template: the form's data link, its named
// datasets, its report variables, the title.
qreport::Report ReportForForm(TfrmRoot &form, const qreport::Template &t, const QString &title);

// Tells what was left out of a printout or a picture ("以下条码没有印出：…"),
// in a warning box; nothing when problems is empty.
void TellLeftOut(const QStringList &problems, QWidget *parent);

// Shows the prepared report in the preview window (modal).
void ShowPreview(const qreport::PreparedReport &r, QWidget *owner);

// Prints a prepared report: with the print dialog first, or at once on the
// default printer with one copy. False when cancelled or the printer failed;
// a printer failure is told in a box, or, when failure is given, written
// there and told nobody (a print made for another party, no operator there).
bool PrintPrepared(const qreport::PreparedReport &r, QWidget *parent, bool withDialog, QString *failure = nullptr);

// How a printer is set up before it prints (tests print to a PDF file).
using PrinterSetup = std::function<void(QPrinter &)>;
PrinterSetup SetPrinterSetup(PrinterSetup setup);
// Whether the workstation has a printer to print on at once; without one a
// print item opens the preview whatever PrintPrivew says. Replaceable.
using PrinterCheck = std::function<bool()>;
PrinterCheck SetPrinterCheck(PrinterCheck check);
bool PrinterInstalled();
// The print dialog; true to print. Replaceable like the message boxes.
using PrintDialog = std::function<bool(QPrinter &, QWidget *parent)>;
PrintDialog SetPrintDialog(PrintDialog dialog);

} // namespace ShellPrint
