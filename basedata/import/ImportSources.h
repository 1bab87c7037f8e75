#pragma once
// The sources the base-data import reads: an Excel 97 book (.xls, through
// platform/xls; each worksheet a table, its first row the column names), an Access
// database (.mdb, through libmdb; its tables without the system ones) and a
// table of another PostgreSQL database. Every value comes as text; an empty
// cell is an empty text; a cell of an Excel sheet holding an error value
// (#DIV/0!, #N/A, typed or a formula's result) is marked as one. Opening a
// source that cannot be read throws std::runtime_error with the reason for the
// operator.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace imp {

// One row of a source table.
struct SourceRow {
    // its number as the operator finds it in the source (a sheet's row
    // number, the header being row 1; a table's record number from 1)
    int number = 0;
    // one text per column, up to the row's last cell where a sheet holds
    // fewer (the columns after it are empty: read them with value())
    QStringList values;
    QList<int> errorColumns; // the columns whose cell holds an error value
};

class ImportSource {
public:
    virtual ~ImportSource() = default;
    virtual QStringList tables() = 0;
    virtual QStringList columns(const QString &table) = 0;
    // Every row of the table in order (of a sheet, those that hold a cell that
    // is not blank); row returns false to stop.
    using RowReader = std::function<bool(const SourceRow &row)>;
    virtual void readRows(const QString &table, const RowReader &row) = 0;
};

std::unique_ptr<ImportSource> OpenXlsSource(const QString &file);
// libmdb does not check a database password: none is asked for.
std::unique_ptr<ImportSource> OpenMdbSource(const QString &file);
// server as operators type it ("." the local server, "host:port").
std::unique_ptr<ImportSource> OpenPgSource(const QString &server, const QString &user, const QString &password,
                                           const QString &database);

} // namespace imp
