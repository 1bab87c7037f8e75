/*
 * Builds the bytes of .xls workbooks for tests. Cells or ready-made records are gathered into a
 * workbook stream, which is then wrapped in a compound document. Books of cells and books of
 * records meet in assemble, while the older Excel 5 layout writes its own workbook part; both end
 * in withSheets. The workbook part has to come first with blank sheet positions, because a sheet's
 * place is known only once everything before it is written. No state is kept between calls: the
 * helpers append to a byte array they are given or return a new one.
 */
#include "tests/support/SheetBooks.h"

#include "platform/xls/Biff.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstring>

namespace sheetbook {

Cell text(const QString &t)
{
    Cell c;
    c.kind = Cell::Text;
    c.text = t;
    return c;
}

Cell number(double v, bool date)
{
    Cell c;
    c.kind = Cell::Number;
    c.number = v;
    c.date = date;
    return c;
}

Cell boolean(bool v)
{
    Cell c;
    c.kind = Cell::Boolean;
    c.boolean = v;
    return c;
}

Cell error(ErrorCode e)
{
    Cell c;
    c.kind = Cell::Error;
    c.error = e;
    return c;
}

// The cell keeps the kind and value of its result; non-empty tokens are what mark it as a formula,
// so book must test them before the kind.
Cell formula(const QByteArray &tokens, Cell result)
{
    result.formula = tokens;
    return result;
}

namespace {

// Low byte first, as BIFF stores numbers: 0x1234 becomes 34 12. The other writers build on this,
// so the output does not depend on the machine's byte order.
void put16(QByteArray &out, quint16 v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Copies the bit pattern rather than converting the value; the low half goes first, in keeping
// with put32.
void putDouble(QByteArray &out, double v)
{
    quint64 bits;
    memcpy(&bits, &v, 8);
    put32(out, quint32(bits & 0xFFFFFFFF));
    put32(out, quint32(bits >> 32));
}

// The length field has 16 bits and nothing is split here, so data must already fit one record;
// text that may be longer goes through Continued.
void record(QByteArray &out, quint16 id, const QByteArray &data)
{
    put16(out, id);
    put16(out, quint16(data.size()));
    out += data;
}

// True when each character fits one byte, which selects the compressed form; an empty text counts
// as compressed.
bool latin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A text as a record holds it: its count, its option byte, its characters.
QByteArray unicodeText(const QString &s)
{
    // The count is of UTF-16 units, not bytes: "ab" gives 02 00 00 61 62, and the single character
    // U+91D1 gives 01 00 01 D1 91.
    QByteArray out;
    put16(out, quint16(s.size()));
    const bool compressed = latin1(s);
    out += char(compressed ? 0 : 1);
    for (const QChar c : s)
        compressed ? void(out += char(c.unicode())) : put16(out, c.unicode());
    return out;
}

// Records that go on in CONTINUE records where the first is full: a text's
// characters go on after an option byte of their own.
class Continued {
public:
    // The head takes up room in the first part, so the shared string table's two counts leave 8
    // bytes less there for text.
    Continued(quint16 id, QByteArray head) : m_id(id) { m_parts << head; }
    void text(const QString &s)
    {
        const bool compressed = latin1(s);
        const int unit = compressed ? 1 : 2;
        // The three bytes of count and option must stay together with the first character, so a
        // new part starts when fewer than 4 bytes (5 for two-byte characters) are left. This part
        // has no option byte in front, since a whole text begins in it.
        if (room() < 3 + unit)
            m_parts << QByteArray();
        put16(m_parts.last(), quint16(s.size()));
        m_parts.last() += char(compressed ? 0 : 1);
        for (const QChar c : s) {
            // Here the break falls inside a text, so the new part repeats the option byte to tell
            // the reader the width of the remaining characters. Testing for a whole unit keeps a
            // two-byte character from being cut in half.
            if (room() < unit) {
                m_parts << QByteArray(1, char(compressed ? 0 : 1));
            }
            compressed ? void(m_parts.last() += char(c.unicode())) : put16(m_parts.last(), c.unicode());
        }
    }
    void appendTo(QByteArray &out) const
    {
        for (int i = 0; i < m_parts.size(); ++i)
            record(out, i == 0 ? m_id : qxls::biff::kContinue, m_parts[i]);
    }

private:
    int room() const { return qxls::biff::kMaxRecordData - int(m_parts.last().size()); }
    quint16 m_id;
    QList<QByteArray> m_parts;
};

// Row, column and format index, the start shared by the cell records. Index 15 is the plain cell
// format and 16 the date format, by the order in which assemble writes them; excel5Book stops at
// 15, so a date cell has no format there.
QByteArray cellHead(int row, int col, const Cell &c)
{
    QByteArray out;
    put16(out, quint16(row));
    put16(out, quint16(col));
    put16(out, c.date ? 16 : 15);
    return out;
}

// A formula's record, and the STRING record of a text result.
void appendFormula(QByteArray &out, int row, int col, const Cell &c)
{
    QByteArray data = cellHead(row, col, c);
    // A result that is not a number fills the same 8 bytes as a double; the closing FF FF tells
    // the two apart. TRUE is written as 01 00 01 00 00 00 FF FF.
    const auto special = [&](quint8 type, quint8 value) {
        data += char(type);
        data += char(0);
        data += char(value);
        data += QByteArray(3, '\0');
        put16(data, 0xFFFF);
    };
    switch (c.kind) {
    case Cell::Number:
        putDouble(data, c.number);
        break;
    case Cell::Text:
        // Type 0 promises a STRING record after the formula, type 3 means an empty text with none;
        // the condition at the end of this method must agree with this choice.
        special(c.text.isEmpty() ? 3 : 0, 0);
        break;
    case Cell::Boolean:
        special(1, c.boolean ? 1 : 0);
        break;
    default:
        special(2, c.error);
        break;
    }
    put16(data, 0x0002); // calculated on load
    put32(data, 0);
    put16(data, quint16(c.formula.size()));
    data += c.formula;
    record(out, 0x0006, data);
    // Has to follow its formula record directly, since it carries no row or column of its own.
    if (c.kind == Cell::Text && !c.text.isEmpty()) {
        Continued s(0x0207, QByteArray());
        s.text(c.text);
        s.appendTo(out);
    }
}

QByteArray token(char id) { return QByteArray(1, id); }

} // namespace

QByteArray num(double v)
{
    QByteArray out = token(0x1F);
    putDouble(out, v);
    return out;
}

// The length is a single byte, so the text may have at most 255 UTF-16 units: "ab" gives 17 02 00
// 61 62.
QByteArray str(const QString &t)
{
    QByteArray out = token(0x17);
    out += char(t.size());
    const bool compressed = latin1(t);
    out += char(compressed ? 0 : 1);
    for (const QChar c : t)
        compressed ? void(out += char(c.unicode())) : put16(out, c.unicode());
    return out;
}

// Operators come after their operands: num(2) + num(3) + add() stands for 2+3.
QByteArray add() { return token(0x03); }
QByteArray multiply() { return token(0x05); }
QByteArray divide() { return token(0x06); }
QByteArray concat() { return token(0x08); }

namespace {

// The sheets after the workbook part in stream: each one's place written into
// its BOUNDSHEET (whose place of the sheet's position offsetAt gives), its
// records between a BOF of the workbook BOF's version and an EOF (whole: as
// they are given); then the stream out of the compound document's
// small-stream area, as spreadsheet programs keep it, in a compound document.
QByteArray withSheets(QByteArray stream, const QList<qsizetype> &offsetAt, const QList<QByteArray> &sheets,
                      const QByteArray &bof, bool whole, const QString &streamName)
{
    using namespace qxls::biff;
    // The stream's size before a sheet is added is that sheet's position, written low byte first
    // over the blank field: 0x1234 becomes 34 12 00 00. offsetAt and sheets must be in the same
    // order.
    for (int i = 0; i < sheets.size(); ++i) {
        const quint32 at = quint32(stream.size());
        for (int b = 0; b < 4; ++b)
            stream[offsetAt[i] + b] = char(at >> (8 * b));
        if (whole) {
            stream += sheets[i];
            continue;
        }
        // Bytes 2 and 3 of a BOF tell what it opens: 05 00 the workbook part, 10 00 a worksheet.
        // The version in the first two bytes stays as it was.
        QByteArray sheetBof = bof;
        sheetBof[2] = 0x10;
        record(stream, kBof, sheetBof);
        stream += sheets[i];
        record(stream, kEof, {});
    }
    // A stream of 3000 bytes gets 1096 zeros after its last record; one of 4096 or more is left
    // alone.
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    return compoundDocument(streamName, stream);
}

// The workbook part around the shared strings (its SST and CONTINUE records)
// and the records of globals, then the sheets (whole: each as given, from its
// BOF on; else between a BOF and an EOF of its own).
QByteArray assemble(const QList<RecordSheet> &sheets, const QByteArray &globals, bool whole = false)
{
    using namespace qxls::biff;
    QByteArray stream;
    const QByteArray bof = QByteArray::fromHex("00060500bb0dcc070000000006000000");
    record(stream, kBof, bof);
    QByteArray cp;
    put16(cp, 1200);
    record(stream, kCodePage, cp);
    record(stream, kWindow1, QByteArray::fromHex("e0015a00cf3f4e2a38000000000001005802"));
    QByteArray font = QByteArray::fromHex("c8000000ff7f9001000000000100") + QByteArray("\x05\x00" "Arial", 7);
    for (int i = 0; i < 5; ++i)
        record(stream, kFont, font);
    // These take indexes 0 to 14, which makes the next two formats 15 and 16, the numbers cellHead
    // relies on. Adding or removing one here would shift the format of the cells.
    for (int i = 0; i < 15; ++i)
        record(stream, kXf, QByteArray::fromHex("00000000f5ff200000f40000000000000000c020"));
    record(stream, kXf, QByteArray::fromHex("000000000100200000000000000000000000c020"));
    record(stream, kXf, QByteArray::fromHex("00000e000100200000000000000000000000c020")); // 16: a date
    record(stream, kStyle, QByteArray::fromHex("008000ff"));
    QList<qsizetype> offsetAt;
    for (const RecordSheet &s : sheets) {
        // Four bytes for the sheet's position, filled in later by withSheets, and two zero bytes
        // of options.
        QByteArray data(6, '\0');
        data += char(s.name.size());
        // A sheet name has a one-byte count, written just above, so the two-byte count of
        // unicodeText is cut off and its option byte and characters are kept.
        data += unicodeText(s.name).mid(2);
        // Taken before the record is appended: skipping its id and length, 4 bytes, leads to the
        // position field.
        offsetAt << stream.size() + 4;
        record(stream, kBoundSheet, data);
    }
    // Must stand before the EOF to belong to the workbook part. Formats given here are numbered
    // from 17 on.
    stream += globals;
    record(stream, kEof, {});
    QList<QByteArray> records;
    for (const RecordSheet &s : sheets)
        records << s.records;
    return withSheets(stream, offsetAt, records, bof, whole, QStringLiteral("Workbook"));
}

// The shared string table of the strings, textCells the count of the cells
// that use them.
QByteArray sharedStrings(const QStringList &strings, int textCells)
{
    // Total uses first, then distinct strings: cells "a", "b", "a" give 3 and 2.
    QByteArray head;
    put32(head, quint32(textCells));
    put32(head, quint32(strings.size()));
    Continued sst(qxls::biff::kSst, head);
    for (const QString &s : strings)
        sst.text(s);
    QByteArray out;
    sst.appendTo(out);
    return out;
}

} // namespace

QByteArray record(quint16 id, const QByteArray &data)
{
    QByteArray out;
    record(out, id, data);
    return out;
}

QByteArray numberRecord(int row, int col, double v, bool date)
{
    QByteArray data = cellHead(row, col, number(v, date));
    putDouble(data, v);
    return record(qxls::biff::kNumber, data);
}

// The record holds no text, just the place of a string in the book's shared table, counted from 0.
QByteArray labelSstRecord(int row, int col, quint32 index)
{
    QByteArray data = cellHead(row, col, Cell());
    put32(data, index);
    return record(qxls::biff::kLabelSst, data);
}

QByteArray formulaRecords(int row, int col, const Cell &c)
{
    QByteArray out;
    appendFormula(out, row, col, c);
    return out;
}

// Both ends are one past the last used: 3 rows of 2 columns are 0, 3, 0, 2. The values are not
// compared with the cells, so a caller can declare a range that differs from them.
QByteArray dimensionsRecord(quint32 firstRow, quint32 rowsEnd, quint16 firstCol, quint16 colsEnd)
{
    QByteArray dim;
    put32(dim, firstRow);
    put32(dim, rowsEnd);
    put16(dim, firstCol);
    put16(dim, colsEnd);
    put16(dim, 0);
    return record(qxls::biff::kDimensions, dim);
}

// Without strings no table is written at all; otherwise the use count is the number of strings,
// however many cells refer to them.
QByteArray recordBook(const QList<RecordSheet> &sheets, const QStringList &strings, const QByteArray &globals)
{
    return assemble(sheets, (strings.isEmpty() ? QByteArray() : sharedStrings(strings, int(strings.size()))) + globals);
}

// Goes over the cells twice: first to number the distinct texts, then to write records that refer
// to those numbers. Formula texts stay out of the table because their results are stored beside
// the formula.
QByteArray book(const QList<Sheet> &sheets)
{
    using namespace qxls::biff;
    // the shared strings of the constant texts
    QStringList strings;
    QHash<QString, int> index;
    int textCells = 0;
    for (const Sheet &s : sheets)
        for (const auto &row : s.rows)
            for (const Cell &c : row)
                if (c.kind == Cell::Text && c.formula.isEmpty()) {
                    ++textCells;
                    if (!index.contains(c.text)) {
                        index.insert(c.text, int(strings.size()));
                        strings << c.text;
                    }
                }

    QList<RecordSheet> out;
    for (const Sheet &s : sheets) {
        QByteArray stream;
        int columns = 0;
        for (const auto &row : s.rows)
            columns = std::max(columns, int(row.size()));
        stream += dimensionsRecord(0, quint32(s.rows.size()), 0, quint16(columns));
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const Cell &cell = s.rows[r][c];
                if (!cell.formula.isEmpty()) {
                    appendFormula(stream, r, c, cell);
                    continue;
                }
                QByteArray data = cellHead(r, c, cell);
                switch (cell.kind) {
                // An empty cell leaves no record; the cells after it keep their columns, since
                // each record names its own.
                case Cell::Empty:
                    break;
                case Cell::Text:
                    stream += labelSstRecord(r, c, quint32(index.value(cell.text)));
                    break;
                case Cell::Number:
                    stream += numberRecord(r, c, cell.number, cell.date);
                    break;
                case Cell::Boolean:
                case Cell::Error:
                    // The value is followed by a flag saying whether it is an error: TRUE gives 01
                    // 00, error code 7 gives 07 01.
                    data += char(cell.kind == Cell::Boolean ? cell.boolean : cell.error);
                    data += char(cell.kind == Cell::Error);
                    record(stream, 0x0205, data);
                    break;
                }
            }
        record(stream, kWindow2, QByteArray::fromHex("b60600000000400000000000000000000000"));
        out << RecordSheet{s.name, stream};
    }
    return assemble(out, sharedStrings(strings, textCells));
}

// For sheets passed to streamBook, which must bring their own BOF. The kind goes low byte first
// into bytes 2 and 3, so 0x0010 opens a worksheet.
QByteArray bofRecord(quint16 kind)
{
    QByteArray data = QByteArray::fromHex("00060000bb0dcc070000000006000000");
    data[2] = char(kind & 0xFF);
    data[3] = char(kind >> 8);
    return record(qxls::biff::kBof, data);
}

// The id is what an xfRecord names to use this format; both belong in the globals.
QByteArray formatRecord(quint16 id, const QString &format)
{
    QByteArray data;
    put16(data, id);
    data += unicodeText(format);
    return record(0x041E, data);
}

QByteArray xfRecord(quint16 format)
{
    QByteArray data = QByteArray::fromHex("000000000100200000000000000000000000c020");
    data[2] = char(format & 0xFF);
    data[3] = char(format >> 8);
    return record(qxls::biff::kXf, data);
}

// Takes the format index directly where numberRecord chooses between 15 and 16; the first xfRecord
// in the globals is 17.
QByteArray formattedNumberRecord(int row, int col, double v, quint16 xf)
{
    QByteArray data;
    put16(data, quint16(row));
    put16(data, quint16(col));
    put16(data, xf);
    putDouble(data, v);
    return record(qxls::biff::kNumber, data);
}

// Sheets are copied unchanged, so each must hold its own BOF and EOF; a shared string table, if
// cells need one, has to be in globals.
QByteArray streamBook(const QList<RecordSheet> &sheets, const QByteArray &globals)
{
    return assemble(sheets, globals, true);
}

// The bytes must already be in the book's code page; the count is in bytes and no option byte
// follows it.
QByteArray excel5LabelRecord(int row, int col, const QByteArray &bytes)
{
    QByteArray data = cellHead(row, col, Cell());
    put16(data, quint16(bytes.size()));
    data += bytes;
    return record(0x0204, data);
}

// Differs from assemble in its shorter BOF and format records, in names stored as code page bytes
// without an option byte, and in the stream name "Book".
QByteArray excel5Book(quint16 codePage, const QList<Excel5Sheet> &sheets)
{
    using namespace qxls::biff;
    QByteArray stream;
    const QByteArray bof = QByteArray::fromHex("00050500bb0dcc07");
    record(stream, kBof, bof);
    QByteArray cp;
    put16(cp, codePage);
    record(stream, kCodePage, cp);
    // 15 style formats and the one cell format, all "General"
    for (int i = 0; i < 15; ++i)
        record(stream, kXf, QByteArray::fromHex("00000000f5ff00000000000000000000"));
    record(stream, kXf, QByteArray::fromHex("00000000010000000000000000000000"));
    QList<qsizetype> offsetAt;
    for (const Excel5Sheet &s : sheets) {
        QByteArray data(6, '\0');
        data += char(s.name.size());
        data += s.name;
        offsetAt << stream.size() + 4;
        record(stream, kBoundSheet, data);
    }
    record(stream, kEof, {});
    QList<QByteArray> records;
    for (const Excel5Sheet &s : sheets)
        records << s.records;
    return withSheets(stream, offsetAt, records, bof, false, QStringLiteral("Book"));
}

// Replaces an existing file's content; false when the file can't be opened or fewer bytes are
// taken than given.
bool save(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace sheetbook
