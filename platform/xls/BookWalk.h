#pragma once
// Our own walk over the records of an Excel 97-2003 (or Excel 5) book, beside
// FreeXL (XlsReader.cpp), for what FreeXL does not do:
//
// - The book must read through: the compound document's tables and the
//   workbook stream whole, at the size its directory gives; the workbook part
//   and every sheet record by record from their BOF to their EOF, each record
//   within the stream, none of type 0 (a run of zeros), the shared string
//   table exactly its strings. Anything else is a damaged file.
// - A text longer than a cell holds (32,767 characters) is named by its sheet,
//   row and column.
// - A book with a text that goes on over more CONTINUE records of the shared
//   string table than FreeXL reads (it cuts such a text and misreads the ones
//   after it, or fails): every cell read here, FreeXL not asked.
// - The cells FreeXL reads as empty or as plain numbers: the result a formula
//   stores beside itself (a number, a date when its format is one, a text in
//   the STRING record that follows, a boolean or an error value), and the
//   typed booleans and error values (BOOLERR).
// - A file that is not a compound document is named for what it is (a newer
//   zipped book, a text file such as CSV) with the kind of file that is read.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace qxls::walk {

// What makes a book unreadable, in the operator's words.
struct Fault {
    QString reason;
};

struct SheetCells {
    QString name;
    // The cells read here, by row << 8 | column: double (int for a whole
    // number the book keeps as one), QString (a date as its text), bool or
    // qxls::CellError (XlsReader.h).
    QHash<quint32, QVariant> values;
    int rows = 0, columns = 0; // as the sheet's DIMENSIONS give them
};

struct Book {
    bool walked = false; // false: a book before Excel 5, left to FreeXL alone
    bool whole = false;  // every cell read here (a text FreeXL cannot read)
    QList<SheetCells> sheets; // in the order of the book's sheet list
};

// Walks a file's bytes; throws Fault.
Book walkBook(const QByteArray &file);

// "A", "B", ... "Z", "AA", ...: a column as a spreadsheet heads it.
QString columnName(int col);

} // namespace qxls::walk
