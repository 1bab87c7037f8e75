#pragma once
// Our spreadsheet writer: Excel 97-2003 books (.xls, BIFF8) that spreadsheet
// programs and script libraries open.
//
// The book is a compound document with one stream "Workbook": the workbook
// part (BOF version 0x0600, CODEPAGE 1200, WINDOW1, the fonts, the cell
// formats, STYLE, one BOUNDSHEET per sheet, the shared string table SST with
// its CONTINUE records and EXTSST, EOF), then each sheet (BOF, DIMENSIONS, the
// cells, WINDOW2, EOF). Records are a 2-byte number, a 2-byte length and the
// data, little-endian; rows and columns count from 0; every cell uses the
// cell format 15.
//   LABELSST 0x00FD, 10: row, column, format, index into the SST (4)
//   NUMBER   0x0203, 14: row, column, format, the IEEE double
//   RK       0x027E, 10: row, column, format, value × 4 + 2 (integers of 30 bits)
// Texts are stored once each in the SST, in UTF-16 (Latin-1 texts in their
// one-byte form): every character is kept. An empty cell, or one of an
// empty text, has no record.
//
// Limits kept here so that no record is ever invalid: a sheet holds 65,536
// rows and 256 columns, and the book continues on a new sheet ("Sheet2", ...)
// with the header row repeated; a text holds at most 32,767 characters (the
// most a cell holds; never half a character pair); an integer outside 30
// signed bits is a NUMBER cell.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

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

constexpr quint16 kBof = 0x0809, kEof = 0x000A, kLabelSst = 0x00FD, kNumber = 0x0203, kRk = 0x027E,
                  kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293,
                  kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kExtSst = 0x00FF,
                  kDimensions = 0x0200, kWindow2 = 0x023E;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxTextChars = 32767;
// The most data one record carries (longer tables go on in CONTINUE records).
constexpr int kMaxRecordData = 8224;
// The cell format every cell uses (the first after the 15 style formats).
constexpr quint16 kCellXf = 15;
// The range of integers an RK cell holds (value × 4 + 2 in 32 bits).
constexpr qint64 kRkMin = -(qint64(1) << 29), kRkMax = (qint64(1) << 29) - 1;

// The cell records, appended to out.
void appendLabelSst(QByteArray &out, int row, int col, quint32 index);
void appendNumber(QByteArray &out, int row, int col, double value);
void appendRk(QByteArray &out, int row, int col, qint32 value);

// A text as a cell holds it: cut to 32,767 characters, never between the two
// halves of a character beyond the Basic Multilingual Plane.
QString cellText(const QString &text);

// A compound document holding one stream of the given name.
QByteArray compoundDocument(const QString &streamName, const QByteArray &stream);
// The same made in place: doc holds 512 bytes of room for the document's
// header, then the stream; the rest of the document is added after it.
void frameCompoundDocument(QByteArray &doc, const QString &streamName);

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
    // One sheet's records as the book holds them: BOF, DIMENSIONS, cells,
    // WINDOW2, EOF.
    QByteArray sheetStream(int index) const;
    // The texts of the book, in the order of their SST indexes.
    QStringList sharedStrings() const;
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
    quint32 stringIndex(const QString &text);
    // Whether string i of the table is text.
    bool sameString(quint32 i, QStringView text) const;
    // The SST and EXTSST records, appended to out, whose Workbook stream
    // starts at streamAt (positions are offsets in the stream).
    void appendSharedStrings(QByteArray &out, qsizetype streamAt) const;

    struct Sheet {
        QByteArray cells; // cell records, without BOF and EOF
        int rows = 0, columns = 0;
    };
    QList<Sheet> m_sheets;
    QList<QStringList> m_header;
    // The texts, each once, as the SST holds them (its count of characters,
    // its option byte, its characters), one after another in blocks that
    // are never moved once made; where each starts (its block's number
    // above 20 bits, the place in it below), its hash, and a table of their
    // numbers + 1 by their hashes (0: free; never more than half full) to
    // find a text again.
    std::vector<QByteArray> m_texts;
    std::vector<quint32> m_stringAt, m_stringHash, m_slots;
    const char *stringAt(quint32 i) const
    {
        return m_texts[m_stringAt[i] >> 20].constData() + (m_stringAt[i] & 0xFFFFF);
    }
    quint32 m_textCells = 0;
    int m_row = 0, m_col = 0;
    bool m_rowOpen = false;
};

} // namespace qxls
