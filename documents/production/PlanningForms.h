#pragma once
// What the planning dialogs share: grid columns from compact specs, the rows
// ticked in a "选择" column, and a bill number drawn inside a transaction.
#include "platform/ui/DBGrid.h"

#include <QStringList>

namespace qdb {
class Connection;
class DataSet;
} // namespace qdb

namespace planning {

// Columns from "field|caption|width" specs; "field|caption|width|e" is
// editable, a field named btSelect is the "选择" check box.
std::vector<qui::GridColumn> Columns(const QStringList &specs);
// The rows whose btSelect is ticked (row indexes, first to last).
std::vector<int> Ticked(qdb::DataSet &rows);
// Ticks (or clears) every row.
void TickAll(qdb::DataSet &rows, bool on);
// The date and time fields of an open dataset shown as days (the planning
// dialogs plan by day).
void ShowDays(qdb::DataSet &rows);
// A number of billName drawn for good in the open transaction; refused with
// "存取单号时失败！" when the numbering has no row for it (or gives none).
QString DrawNumber(qdb::Connection &conn, const QString &billName);

} // namespace planning
