#pragma once
// Reading Excel 97-2003 and Excel 5 sheets (.xls) by our own walk over the
// book's records (BookWalk.h): the document-line import, the recipient import
// and the base-data import wizard read a sheet through here. Every cell comes
// as text or number; dates come as their text (yyyy-MM-dd, with the time when
// the cell has one); a formula as the result the book stores with it; a
// boolean as TRUE or FALSE; an error value (#DIV/0!, #N/A, ...) marked as one;
// a text as every character it holds (U+0000 too: whoever stores it decides).
// A sheet holds the cells the book has and nothing for the empty ones, however
// far its last cell is. A damaged book, a text longer than a cell holds and a
// file that is not such a book are refused, named in words for the operator
// (XlsError from Biff.h).
#include "platform/xls/Biff.h"
#include "platform/xls/BookWalk.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace qxls {

// A cell that holds an error value, typed or a formula's result: its text as
// a spreadsheet shows it ("#DIV/0!").
struct CellError {
    QString text;
};

class XlsSheet {
public:
    QString name;
    // The columns up to the last one that holds a cell.
    int columnCount = 0;
    // The rows up to the last one that holds a cell.
    int rowCount() const { return m_rowCount; }
    // A cell: an empty one is a null QVariant, a number a double (or int for an
    // integer cell), a boolean a bool, an error value a CellError, everything
    // else a QString.
    QVariant cell(int row, int col) const;
    // A cell as text: a number as numberText writes it ("12.5", "3",
    // "1000000000"), a boolean "TRUE" or "FALSE", an error value as shown
    // ("#DIV/0!"), an empty cell as "".
    QString text(int row, int col) const;
    // Whether the cell holds an error value.
    bool isError(int row, int col) const;
    // The cells the sheet holds, in order of place (row, then column): a walk
    // over what it holds, never over the empty cells between.
    const std::vector<walk::Cell> &cells() const { return m_cells; }
    // A cell's value as text() writes it.
    static QString valueText(const QVariant &v);

    // The sheet of the cells a walk read (the last of two for one place wins).
    static XlsSheet fromCells(walk::SheetCells cells);

private:
    std::vector<walk::Cell> m_cells; // by place
    int m_rowCount = 0;
};

// A number cell's text, never with an exponent: a whole number below 2^53 with
// all its digits (1000000000, 6900000000000, a 16-digit code), any other number
// with the 15 significant digits a spreadsheet keeps (0.1 + 0.2 reads "0.3",
// an 18-digit code typed into a spreadsheet "123456789012345000").
QString numberText(double value);

// The names of a book's worksheets, in order.
QStringList sheetNames(const QString &fileName);
// One worksheet by position (0 = the first). Throws XlsError.
XlsSheet readSheet(const QString &fileName, int index = 0);
// Every worksheet of the book, in order. Throws XlsError.
QList<XlsSheet> readBook(const QString &fileName);

} // namespace qxls

Q_DECLARE_METATYPE(qxls::CellError)
