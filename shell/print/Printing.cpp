#include "shell/print/Printing.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"

namespace {

bool exportGrid(qui::TDBGrid &grid, const QString &fileName)
{
    qdb::DataSet *ds = grid.dataSet();
    if (!ds || !ds->active() || ds->isEmpty()) {
        ShowInfo(QStringLiteral("没有可导出的数据"));
        return false;
    }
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
    FormServices::SetExporters(exportGrid, [](qdb::DataSet &ds, const QString &fileName) {
        qxls::ExportDataSetToXls(fileName, true, ds);
    });
}
