#pragma once
// Our spreadsheet writer: .xls files that spreadsheet programs and FreeXL open.
//
// A sheet is a stream of cell records (each a 2-byte record number, a 2-byte
// length and the data, little-endian; rows and columns from 0, format index 0):
//   BOF    0x0809, 8 bytes: version 0, type 0x0010 (worksheet), two zero words
//   LABEL  0x0204, 8 + n: row, column, 0, n, n bytes of GBK text
//   NUMBER 0x0203, 14: row, column, 0, the IEEE double
//   RK     0x027E, 10: row, column, 0, value × 4 + 2 (integers of 30 bits)
//   EOF    0x000A, 0
// A bare record stream is no file readers open, so the book wraps its sheets
// in a compound document with one stream "Book" that starts with the workbook
// part: its BOF, CODEPAGE 936 (the labels are GBK), one BOUNDSHEET per sheet
// and EOF, and a DIMENSIONS record after each sheet's BOF.
//
// Limits kept here so that no record is ever invalid: a row number has two
// bytes and so has the row count of DIMENSIONS, so a sheet holds 65,535 rows
// and the book continues on a new sheet ("Sheet2", ...) with the header row
// repeated; a text is cut to 255
// characters (never half a GBK character) and a character without a GBK form
// is written as "?"; an integer outside 30 signed bits is a NUMBER cell.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace qxls {

// A failure to write (the file cannot be made, the disk is full): message for
// the operator.
class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

namespace biff {

constexpr quint16 kBof = 0x0809, kLabel = 0x0204, kNumber = 0x0203, kRk = 0x027E, kEof = 0x000A,
                  kCodePage = 0x0042, kBoundSheet = 0x0085, kDimensions = 0x0200;
constexpr int kMaxRows = 65535;
constexpr int kMaxColumns = 256;
constexpr int kMaxTextChars = 255;
// The range of integers an RK cell holds (value × 4 + 2 in 32 bits).
constexpr qint64 kRkMin = -(qint64(1) << 29), kRkMax = (qint64(1) << 29) - 1;

// The records, appended to out.
void appendBof(QByteArray &out, quint16 version = 0, quint16 type = 0x0010);
void appendEof(QByteArray &out);
// The used range of a sheet (rows and columns as counts; FreeXL needs it on
// books of several sheets).
void appendDimensions(QByteArray &out, int rows, int columns);
void appendLabel(QByteArray &out, int row, int col, const QByteArray &gbk);
// The same for a text, encoded as labelText does, straight into out.
void appendLabelText(QByteArray &out, int row, int col, const QString &text);
void appendNumber(QByteArray &out, int row, int col, double value);
void appendRk(QByteArray &out, int row, int col, qint32 value);
// A text as a LABEL holds it: cut to 255 characters, GBK, "?" for characters
// without a GBK form.
QByteArray labelText(const QString &text);

// A compound document holding one stream of the given name.
QByteArray compoundDocument(const QString &streamName, const QByteArray &stream);

} // namespace biff

// A book written row by row. Cells go to the current row from column 0 on;
// nextRow() starts the following one. A row past a sheet's last one starts a
// new sheet, whose first row repeats the header (setHeader).
class XlsBook {
public:
    XlsBook();

    // The row written at the top of every sheet (also written at once on the
    // current sheet when it is still empty).
    void setHeader(const QStringList &captions);
    // Several rows so (titles of two levels: the spanning titles above the
    // columns' own); an empty caption leaves its cell empty.
    void setHeaderRows(const QList<QStringList> &rows);

    void addText(const QString &text);
    void addNumber(double value);
    void addInteger(qint64 value); // RK, or NUMBER outside 30 bits
    void skipCell();
    void nextRow();

    int sheetCount() const { return int(m_sheets.size()); }
    // One sheet's records as the book holds them: BOF, DIMENSIONS, cells, EOF.
    QByteArray sheetStream(int index) const;
    // The whole file.
    QByteArray bytes() const;
    // Writes the file beside fileName and puts it in place only when complete:
    // on failure an existing file stays as it was and no fragment is left.
    // Throws XlsError.
    void save(const QString &fileName) const;

private:
    void ensureRow();
    QByteArray &cells(); // of the current sheet, counting the current column
    void writeHeaderRows();

    struct Sheet {
        QByteArray cells; // cell records, without BOF and EOF
        int rows = 0, columns = 0;
    };
    QList<Sheet> m_sheets;
    QList<QStringList> m_header;
    int m_row = 0, m_col = 0;
    bool m_rowOpen = false;
};

} // namespace qxls
