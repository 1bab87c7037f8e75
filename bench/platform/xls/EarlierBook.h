#pragma once
// The .xls writer as it was before the books became BIFF8 (git history of
// platform/xls/Biff.cpp): BIFF5 sheets whose texts are LABEL records in GBK,
// written straight into the cell records through a table made once. Kept
// here only as the baseline of bench_xls: the same cells written by the
// writer of today against it.
#include <QByteArray>
#include <QString>

namespace earlier {

class XlsBook {
public:
    void addText(const QString &text);
    void addNumber(double value);
    void addInteger(qint64 value);
    void nextRow();
    // The whole file (one sheet: the baseline's cells fit in one).
    QByteArray bytes() const;

private:
    QByteArray m_cells;
    int m_row = 0, m_col = 0, m_rows = 0, m_columns = 0;
};

} // namespace earlier
