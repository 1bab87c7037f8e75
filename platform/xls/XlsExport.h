#pragma once
// The two spreadsheet exports of the system.
//
// ExportDataSetToXls: every row of a dataset, one cell per field in field
// order (a header of display labels on request): integer fields as RK cells
// (NUMBER beyond 30 bits), floating and decimal fields as NUMBER cells, null
// numbers as 0, every other field (byte fields included) as a text cell with
// the field's text. The current row is kept and the dataset's controls are
// enabled again, also after an error.
//
// ExportGridToXls: the grid as the operator sees it: the visible columns in
// display order with their captions as the first row (a grid of two-level
// titles: two rows, each spanning title in the first cell of the columns that
// share it, the columns' own titles below), every row of the grid, numbers as
// numbers, other cells and masked prices as their displayed text.
//
// Both write beside the file and replace it only when complete; errors throw
// XlsError (the file) or qdb::DbError (a field).
#include <QString>

namespace qdb {
class DataSet;
}
namespace qui {
class TDBGrid;
}

namespace qxls {

class XlsBook;

void ExportDataSetToXls(const QString &FileName, bool WithHeader, qdb::DataSet &DataSet);
// The book ExportDataSetToXls writes.
XlsBook DataSetBook(bool WithHeader, qdb::DataSet &DataSet);
// False (and nothing written) when the grid has no rows.
bool ExportGridToXls(qui::TDBGrid &Grid, const QString &FileName);

} // namespace qxls
