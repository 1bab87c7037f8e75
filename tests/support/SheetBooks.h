#pragma once
// Excel 97-2003 books made as a spreadsheet program stores them, for the tests
// of what reads them: texts in the shared string table, numbers, typed
// booleans and error values, and formulas with the result the program
// computed stored beside them (a number; a text in the STRING record that
// follows; a boolean; an error value). The formulas are real token strings:
// another reader (xlrd) shows the same results.
#include <QByteArray>
#include <QList>
#include <QString>

namespace sheetbook {

// Error values as a book codes them.
enum ErrorCode : quint8 { Null = 0x00, Div0 = 0x07, Value = 0x0F, Ref = 0x17, Name = 0x1D, Num = 0x24, NA = 0x2A };

struct Cell {
    enum Kind { Empty, Text, Number, Boolean, Error } kind = Empty;
    QString text;
    double number = 0;
    bool boolean = false;
    quint8 error = 0;
    bool date = false;      // a number shown as a date (format 14)
    QByteArray formula;     // the tokens of a formula; empty: a constant
};

Cell text(const QString &t);
Cell number(double v, bool date = false);
Cell boolean(bool v);
Cell error(ErrorCode e);
// A formula and the result stored with it.
Cell formula(const QByteArray &tokens, Cell result);

// Formula tokens, in the order they are evaluated: formula(num(2) + num(1.5)
// + add(), number(3.5)) is =2+1.5.
QByteArray num(double v);
QByteArray str(const QString &t);
QByteArray add();
QByteArray multiply();
QByteArray divide();
QByteArray concat();

struct Sheet {
    QString name;
    QList<QList<Cell>> rows;
};

// The whole file.
QByteArray book(const QList<Sheet> &sheets);

// Books made record by record, for what no spreadsheet program writes: the
// records are as given.
//
// One record: its type, its length, its data.
QByteArray record(quint16 id, const QByteArray &data);
// Cell records (a number shown as a date takes format 14).
QByteArray numberRecord(int row, int col, double v, bool date = false);
QByteArray labelSstRecord(int row, int col, quint32 index);
// A formula's records as book() writes them: FORMULA, then STRING for a text
// result.
QByteArray formulaRecords(int row, int col, const Cell &c);
// DIMENSIONS: the first row and the row after the last, the same of the
// columns.
QByteArray dimensionsRecord(quint32 firstRow, quint32 rowsEnd, quint16 firstCol, quint16 colsEnd);

struct RecordSheet {
    QString name;
    QByteArray records; // what stands between the sheet's BOF and its EOF
};
// The whole file: the workbook part as book() writes it, its shared strings
// those given, with the records of globals before its EOF (DATEMODE, a table
// of strings of its own ...); then the sheets.
QByteArray recordBook(const QList<RecordSheet> &sheets, const QStringList &strings = {},
                      const QByteArray &globals = {});
// The same with the sheets' records given whole, from their BOF on (an EOF
// where the caller puts one, or none): for sheets that do not close where
// they should.
QByteArray streamBook(const QList<RecordSheet> &sheets, const QByteArray &globals = {});
// A BOF of a kind (0x0010 a worksheet, 0x0020 a chart).
QByteArray bofRecord(quint16 kind);
// A FORMAT record: the format string the book stores under a number.
QByteArray formatRecord(quint16 id, const QString &format);
// A cell format (XF) of the format number; the first one a book's globals
// add is cell format 17 (after the 15 style formats, 15 and the date 16).
QByteArray xfRecord(quint16 format);
// A NUMBER cell of a cell format.
QByteArray formattedNumberRecord(int row, int col, double v, quint16 xf);

// Excel 5/95 books (BIFF7, the stream "Book"): texts are bytes of the book's
// code page, as the CODEPAGE record names it.
struct Excel5Sheet {
    QByteArray name;    // in the code page
    QByteArray records; // between the sheet's BOF and its EOF
};
// A LABEL cell: its text as the code page's bytes.
QByteArray excel5LabelRecord(int row, int col, const QByteArray &bytes);
QByteArray excel5Book(quint16 codePage, const QList<Excel5Sheet> &sheets);

// Writes bytes to the file; false when it cannot.
bool save(const QString &fileName, const QByteArray &bytes);

} // namespace sheetbook
