#pragma once
// Our walk over the records of an Excel 97-2003 (or Excel 5) book: every cell
// of every worksheet, read from the file's bytes alone (XlsReader.h gives them
// to the program).
//
// - The book must read through: the compound document's tables and the
//   workbook stream whole, at the size its directory gives; the workbook part
//   and every sheet record by record from their BOF to their EOF, each record
//   within the stream, none of type 0 (a run of zeros), the shared string
//   table exactly its strings, every text exactly its characters.
// - What the book claims is checked against what it holds, never trusted to
//   size anything: a sheet's place in the stream, its one DIMENSIONS record
//   within a sheet's limits, a cell within 256 columns, the columns a MULRK
//   names, the STRING record that brings a text formula's result. A cell
//   outside what DIMENSIONS claims is read all the same (some programs write
//   it wrong). Anything else is a damaged file, told with its place.
// - A text longer than a cell holds (32,767 characters) is named by its sheet,
//   row and column.
// - A formula reads as the result the book stores beside it (a number, a date
//   when its format is one, a text in the STRING record that follows, a
//   boolean or an error value); typed booleans and error values (BOOLERR) as
//   such.
// - A file that is not such a book is named for what it is (a newer zipped
//   book, one with a password, a text file such as CSV) with the kind of file
//   that is read.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace qxls::walk {

// What makes a book unreadable, in the operator's words.
struct Fault {
    QString reason;
};

// A cell that holds something, by row << 8 | column.
struct Cell {
    quint32 key;
    QVariant value; // double (int for a whole number the book keeps as
                    // one), QString (a date as its text), bool or
                    // qxls::CellError (XlsReader.h)
};

struct SheetCells {
    QString name;
    std::vector<Cell> cells; // in the order of their records
};

struct Book {
    QList<SheetCells> sheets; // the worksheets, in the order of the book's sheet list
};

// Walks a file's bytes; throws Fault.
Book walkBook(const QByteArray &file);

// "A", "B", ... "Z", "AA", ...: a column as a spreadsheet heads it.
QString columnName(int col);

} // namespace qxls::walk
