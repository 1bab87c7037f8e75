/*
 * Small helpers the planning dialogs call: one parses column specs, others tick, collect or format
 * what an open dataset holds, and one draws a bill number on the caller's connection. The field
 * name btSelect is what Columns, Ticked and TickAll have to agree on.
 */
#include "documents/production/PlanningForms.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "shell/framework/BillNo.h"

namespace planning {

std::vector<qui::GridColumn> Columns(const QStringList &specs)
{
    std::vector<qui::GridColumn> out;
    for (const QString &spec : specs) {
        const QStringList p = spec.split(QLatin1Char('|'));
        qui::GridColumn c;
        c.fieldName = p.value(0);
        c.caption = p.value(1);
        // A spec without a width gives 0, as value() returns an empty string past the end.
        c.width = p.value(2).toInt();
        c.checkBox = c.fieldName == QLatin1String("btSelect");
        c.readOnly = !c.checkBox && p.value(3) != QLatin1String("e");
        out.push_back(c);
    }
    return out;
}

std::vector<int> Ticked(qdb::DataSet &rows)
{
    std::vector<int> out;
    if (!rows.active())
        return out;
    rows.checkBrowseMode();
    const int c = rows.fieldIndex(QStringLiteral("btSelect"));
    // Without a btSelect field c is below 0 and the list stays empty.
    for (int r = 0; c >= 0 && r < rows.recordCount(); ++r)
        if (rows.valueAt(r, c).toInt() == 1)
            out.push_back(r);
    return out;
}

void TickAll(qdb::DataSet &rows, bool on)
{
    if (!rows.active())
        return;
    rows.disableControls();
    for (rows.first(); !rows.eof(); rows.next()) {
        rows.edit();
        rows.fieldByName(QStringLiteral("btSelect")).setValue(on ? 1 : 0);
        rows.post();
    }
    // The walk ends past the last row, so the cursor goes to the first row, not back to where it
    // was.
    rows.first();
    rows.enableControls();
}

void ShowDays(qdb::DataSet &rows)
{
    for (int i = 0; i < rows.fieldCount(); ++i)
        if (rows.field(i).type() == qdb::FieldType::DateTime)
            rows.field(i).displayFormat = QStringLiteral("yyyy-MM-dd");
}

QString DrawNumber(qdb::Connection &conn, const QString &billName)
{
    // (the numbering tells a missing row in a box of its own)
    if (conn.query(QStringLiteral("select 1 from JBBill where BillName=?"), {billName}).rowCount() == 0)
        throw qdb::DbError(QStringLiteral("存取单号时失败！"));
    const QString no = GetBillNo(conn, billName, true);
    if (no.isEmpty())
        throw qdb::DbError(QStringLiteral("存取单号时失败！"));
    return no;
}

} // namespace planning
