/*
 * Turns a stored report template and a form's live data into prepared pages, then hands them to
 * the preview or a printer. PrintTemplate drives the whole path: it reads the template row, has
 * ReportForForm bind the form's data, prepares the report, and passes the result to ShowPreview or
 * PrintPrepared. Template faults end the run in a message box before any page goes out. The
 * printer setup, print dialog and printer check can each be replaced; the replacements are shared
 * by the whole process and stay until set again.
 */
#include "shell/print/TemplatePrint.h"

#include "platform/report/Output.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Root.h"
#include "shell/print/ReportDesign.h"
#include "shell/print/ReportPreview.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ShellPrint {

namespace {

// An empty function means the built-in behaviour: no extra setup, Qt's own print dialog, and Qt's
// list of printers.
struct Hooks {
    PrinterSetup setup;
    PrintDialog dialog;
    PrinterCheck installed;
};

Hooks &hooks()
{
    static Hooks h;
    return h;
}

void tellFailure(const QString &message, QWidget *parent)
{
    // The text made from an empty reason serves as the prefix to look for, so a message that
    // already carries it is not wrapped twice.
    const QString text = message.startsWith(qreport::printFailure(QString())) ? message : qreport::printFailure(message);
    ShowMessageBox({QStringLiteral("错误"), text, MsgIcon::Error}, parent);
}

} // namespace

void TellLeftOut(const QStringList &problems, QWidget *parent)
{
    if (!problems.isEmpty())
        ShowMessageBox({QStringLiteral("警告！"), QStringLiteral("以下条码没有印出：\n") + problems.join(QLatin1Char('\n')),
                        MsgIcon::Warning},
                       parent);
}

// Hands back the hook it replaces, so a caller can restore it afterwards; the other two setters do
// the same.
PrinterSetup SetPrinterSetup(PrinterSetup setup)
{
    PrinterSetup old = std::move(hooks().setup);
    hooks().setup = std::move(setup);
    return old;
}

PrinterCheck SetPrinterCheck(PrinterCheck check)
{
    PrinterCheck old = std::move(hooks().installed);
    hooks().installed = std::move(check);
    return old;
}

bool PrinterInstalled()
{
    // A replaced check decides alone, even when a setup hook is present.
    if (hooks().installed)
        return hooks().installed();
    // a printer set up to print elsewhere (a file) counts as one
    return bool(hooks().setup) || !QPrinterInfo::availablePrinterNames().isEmpty();
}

PrintDialog SetPrintDialog(PrintDialog dialog)
{
    PrintDialog old = std::move(hooks().dialog);
    hooks().dialog = std::move(dialog);
    return old;
}

qreport::Report ReportForForm(TfrmRoot &form, const qreport::Template &t, const QString &title)
{
    qreport::Report r(t);
    r.title = title;
    r.link = form.frDBDataSet1;
    // The search covers nested children too; a dataset without an object name is left out, as it
    // has no name to be registered under.
    for (qdb::DataSet *ds : form.findChildren<qdb::DataSet *>())
        if (!ds->objectName().isEmpty())
            r.addDataSet(ds->objectName(), ds);
    form.SetReportVariables(r.variables);
    for (auto it = form.reportFunctions.cbegin(); it != form.reportFunctions.cend(); ++it)
        r.functions.insert(it.key(), it.value());
    return r;
}

bool PrintPrepared(const qreport::PreparedReport &r, QWidget *parent, bool withDialog, QString *failure)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    // Runs after the defaults, so the hook can override copies and range, and before the dialog,
    // which then starts from its settings.
    if (hooks().setup)
        hooks().setup(printer);
    if (withDialog) {
        // A report of 3 pages offers the range 1 to 3.
        printer.setFromTo(1, int(r.pages.size()));
        const bool ok = hooks().dialog ? hooks().dialog(printer, parent) : [&] {
            QPrintDialog dlg(&printer, parent);
            dlg.setMinMax(1, int(r.pages.size()));
            return dlg.exec() == QDialog::Accepted;
        }();
        // Cancelling leaves failure untouched, so a caller that passed an empty string can tell it
        // from a printer fault.
        if (!ok)
            return false;
    }
    // a barcode that fits its box only at a finer printer than this one
    TellLeftOut(qreport::printProblems(r, printer.resolution()), parent);
    if (!qreport::printReport(r, printer)) {
        const QString text = QStringLiteral("打印失败！请检查打印机。");
        if (failure)
            *failure = text;
        else
            ShowMessageBox({QStringLiteral("错误"), text, MsgIcon::Error}, parent);
        return false;
    }
    return true;
}

void ShowPreview(const qreport::PreparedReport &r, QWidget *owner)
{
    TfrmReportPreview preview(owner);
    preview.setReport(r);
    FormServices::RunModal(preview);
}

void PrintTemplate(TfrmRoot &form, int reportNo)
{
    if (reportNo == 0) {
        TfrmReportDesign design(&form);
        design.strPrintModule = form.strModuleNo;
        // The template manager gets its own link onto the same dataset the form's link uses.
        design.frDBDataSet1->setDataSet(form.frDBDataSet1->dataSet());
        design.sourceForm = &form;
        FormServices::RunModal(design);
        return;
    }
    const qdb::Result row = DMFM.PADOConnetion1.query(
        QStringLiteral("select ReportName, Report from XTReport where ReportNo=?"), {reportNo});
    // A report number without a row ends quietly, with no box.
    if (row.rowCount() == 0)
        return;
    const QString title = row.value(0, 0).toString();
    // Declared outside the try because the pages are still needed after the template and report
    // are gone.
    qreport::PreparedReport prepared;
    try {
        const qreport::Template t = qreport::Template::fromBytes(row.value(0, 1).toByteArray());
        qreport::Report r = ReportForForm(form, t, title);
        prepared = r.prepare();
    } catch (const qreport::ReportError &e) {
        tellFailure(e.message(), &form);
        return;
    }
    TellLeftOut(prepared.problems, &form);
    // without a printer the preview opens instead: a PDF can be saved there
    if (ProAndFunc::PrintPrivew || !PrinterInstalled())
        ShowPreview(prepared, &form);
    else
        PrintPrepared(prepared, &form, false);
}

} // namespace ShellPrint
