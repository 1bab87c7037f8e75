#pragma once
// Reading Excel 97 sheets (.xls) through FreeXL: the document-line import, the
// recipient import and the base-data import wizard read a sheet through here.
// Every cell comes as text or number; dates come as their text (yyyy-MM-dd,
// with the time when the cell has one). Errors are named in words for the
// operator (XlsError from Biff.h).
#include "platform/xls/Biff.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qxls {

struct XlsSheet {
    QString name;
    int columnCount = 0;
    // One list per row, columnCount cells each: an empty cell is a null
    // QVariant, a number a double (or int for an integer cell), everything
    // else a QString.
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    QVariant cell(int row, int col) const;
    // A cell as text: numbers in their shortest exact form ("12.5", "3"),
    // empty cells as "".
    QString text(int row, int col) const;
};

// The names of a book's worksheets, in order.
QStringList sheetNames(const QString &fileName);
// One worksheet by position (0 = the first). Throws XlsError.
XlsSheet readSheet(const QString &fileName, int index = 0);

// The words for a FreeXL result code.
QString freexlErrorText(int code);

} // namespace qxls
