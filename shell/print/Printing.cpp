/*
 * Connects the forms to printing and export by installing callbacks; nothing is printed or written
 * until a form or a template calls one of them. The grid exporter checks for rows first and turns
 * writer and database errors into a false result.
 */
#include "shell/print/Printing.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/report/Expression.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"
#include "shell/core/Messages.h"
#include "shell/calc/Calc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Root.h"
#include "shell/print/TemplatePrint.h"

namespace {

bool exportGrid(qui::TDBGrid &grid, const QString &fileName)
{
    qdb::DataSet *ds = grid.dataSet();
    // The order matters: the pointer is tested before it is used, and rows are asked for when the
    // set is known to be open.
    if (!ds || !ds->active() || ds->isEmpty()) {
        ShowInfo(QStringLiteral("没有可导出的数据"));
        return false;
    }
    // Exceptions of other types pass through to the caller.
    try {
        return qxls::ExportGridToXls(grid, fileName);
    } catch (const qxls::XlsError &) {
        return false;
    } catch (const qdb::DbError &) {
        return false;
    }
}

} // namespace

void InstallPrinting()
{
    TfrmRoot::setTemplatePrinter([](TfrmRoot &form, int reportNo) { ShellPrint::PrintTemplate(form, reportNo); });
    // the amount in capitals, offered to every template
    qreport::setTemplateFunction(QStringLiteral("ChangeToCh"), [](const QList<qreport::Value> &args) {
        // QList::value gives a default Value when a template calls the function without an
        // argument, so the index cannot run out of range.
        const qreport::Number n = args.value(0).toNumber();
        return qreport::Value::string(ProAndFunc::MoneyInCapitals(n));
    });
    FormServices::SetExporters(exportGrid, [](qdb::DataSet &ds, const QString &fileName) {
        qxls::ExportDataSetToXls(fileName, true, ds);
    });
}
