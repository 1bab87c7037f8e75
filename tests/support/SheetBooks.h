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
// Writes bytes to the file; false when it cannot.
bool save(const QString &fileName, const QByteArray &bytes);

} // namespace sheetbook
