// The .xls writer and reader: the record bytes of the cell kinds, Excel
// 97-2003 books read back by another reader (xlrd; LibreOffice where
// installed) and by ours, every character and every cell of 100,001 rows,
// the sheet and text limits, number cells read as their digits, Excel 5
// books as earlier versions exported them, a failed export that leaves the
// old file, and the reader's refusals; books as spreadsheet programs store
// them: formulas read as the results stored with them (as xlrd reads them),
// damaged books refused wherever their zeros are, and a text over a cell's
// length named by its place.
#include "platform/db/DataSet.h"
#include "platform/ini/Gbk.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/Readers.h"
#include "tests/support/SheetBooks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <bit>
#include <gtest/gtest.h>

using namespace qxls;
using qdb::DataSet;
using qdb::FieldType;

namespace {

// fromHex skips characters that are not hex digits, so the spaces merely group the bytes for
// reading.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Goods rows: a text, an integer, a floating number (null in the second row).
void fillGoods(DataSet &ds)
{
    // Only this field gets a display label; the header of the other columns falls back to the
    // field name.
    ds.addField(QStringLiteral("GoodsName"), FieldType::String).displayLabel = QStringLiteral("商品名称");
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Float);
    ds.createDataSet();
    const struct {
        const char *name;
        QVariant qty, price;
    } rows[] = {{"螺丝钉", 5, 12.5}, {"垫片", -3, QVariant()}};
    // The invalid QVariant in the second row makes its price null, the case where a writer must
    // choose what to store.
    for (const auto &r : rows) {
        ds.append();
        ds.setValue(QStringLiteral("GoodsName"), QString::fromUtf8(r.name));
        ds.setValue(QStringLiteral("Qty"), r.qty);
        ds.setValue(QStringLiteral("Price"), r.price);
        ds.post();
    }
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file, so callers compare
    // with contents that are not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(XlsRecords, CellKindsAsTheRecordsSpellThem)
{
    DataSet empty;
    empty.addField(QStringLiteral("Name"), FieldType::String).displayLabel = QStringLiteral("名称");
    empty.addField(QStringLiteral("Qty"), FieldType::Integer);
    empty.createDataSet();
    // header only: BOF, DIMENSIONS, one header row (label, then the field
    // name, as strings 0 and 1 of the shared table), WINDOW2, EOF
    const XlsBook header = DataSetBook(true, empty);
    EXPECT_EQ(header.sheetStream(0).toHex(),
              hex("0908 1000 0006 1000 bb0d cc07 0000 0000 0600 0000"
                  "0002 0e00 0000 0000 0100 0000 0000 0200 0000"
                  "fd00 0a00 0000 0000 0f00 0000 0000"
                  "fd00 0a00 0000 0100 0f00 0100 0000"
                  "3e02 1200 b606 0000 0000 4000 0000 0000 0000 0000 0000"
                  "0a00 0000")
                  .toHex());
    // The header cells refer to their texts by position in this list, so its order has to match
    // the order in which the cells were added.
    EXPECT_EQ(header.sharedStrings(), (QStringList{QStringLiteral("名称"), QStringLiteral("Qty")}));

    DataSet goods;
    fillGoods(goods);
    // Without a header the goods start at row 0, so the two quantities stand in rows 0 and 1 of
    // column 1.
    const QByteArray s = DataSetBook(false, goods).sheetStream(0);
    // 5 is stored as 22, -3 as -10; the null price as a floating 0
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0000 0100 0f00 1600 0000")));
    // A small whole number is stored as its value times four plus two, the low bits marking an
    // integer: 5 gives 22 and -3 gives -10, which is fffffff6 in 32 bits and is written low byte
    // first.
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0100 0100 0f00 f6ff ffff")));
    EXPECT_TRUE(s.contains(hex("0302 0e00 0100 0200 0f00 0000 0000 0000 0000")));
}

TEST(XlsRecords, TextsKeepEveryCharacter)
{
    // QString counts UTF-16 units, so this one character has size 2 and a cut by size can fall in
    // its middle.
    const QString pair = QStringLiteral("\U0001F600"); // one character, two halves
    const struct {
        QString text, kept;
    } cases[] = {
        {QStringLiteral("a\u20ACb"), QStringLiteral("a\u20ACb")},
        {QStringLiteral("刘\u4DAE \U00020000"), QStringLiteral("刘\u4DAE \U00020000")},
        {QString(300, QChar(0x4E2D)), QString(300, QChar(0x4E2D))},
        {QString(40000, QLatin1Char('a')), QString(32767, QLatin1Char('a'))},
        // the limit falls between the halves of a pair: the pair goes
        {QString(32766, QLatin1Char('a')) + pair, QString(32766, QLatin1Char('a'))},
        {QString(32765, QLatin1Char('a')) + pair, QString(32765, QLatin1Char('a')) + pair},
    };
    // The limit is 32767 units. With 32766 letters the pair would end at 32768, and keeping its
    // first half would leave a broken character, so 32766 units remain. With 32765 letters the
    // pair ends exactly at 32767 and stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(biff::cellText(c.text), c.kept);
    }
}

// Codes and barcodes often sit in number cells, so a whole number must come back with all its
// digits and no exponent, even 1e20. Fractions lose the noise of binary arithmetic: 0.1 + 0.2 is
// 0.30000000000000004 at 17 digits and has to read as 0.3.
TEST(XlsReader, NumberCellsReadAsTheirDigits)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1000000000, "1000000000"},   {6900000000000, "6900000000000"}, {6901234567892, "6901234567892"},
        {1234567890123456, "1234567890123456"}, {123456789012345000.0, "123456789012345000"},
        {12.5, "12.5"},               {-12.5, "-12.5"},                 {0.1 + 0.2, "0.3"},
        {12.3456, "12.3456"},         {-0.000125, "-0.000125"},         {1e20, "100000000000000000000"},
        {0, "0"},                     {-3, "-3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), QLatin1String(c.text));
    }
}

TEST(XlsBook, IntegersBeyondThirtyBitsAreNumbers)
{
    XlsBook book;
    // The compact integer form leaves 30 bits for the value. Both limits themselves still fit and
    // count as RK; one step beyond either limit, and 2 to the power of 40, have to become NUMBER
    // records, which makes two and three.
    for (qint64 v : {biff::kRkMax, biff::kRkMax + 1, biff::kRkMin, biff::kRkMin - 1, qint64(1) << 40})
        book.addInteger(v);
    // nextRow was not called, so the stream must also include the row still being filled.
    const QByteArray s = book.sheetStream(0);
    int rk = 0, number = 0;
    // Walks the stream record by record: two bytes of id, two bytes of length, then the data. The
    // loop needs four bytes left to read a header.
    for (int at = 0; at + 4 <= s.size();) {
        const quint16 id = quint16(uchar(s[at]) | uchar(s[at + 1]) << 8);
        rk += id == biff::kRk;
        number += id == biff::kNumber;
        // Steps over the header and the data. Searching for the id bytes instead could also hit
        // the same bytes inside a record's data.
        at += 4 + int(uchar(s[at + 2]) | uchar(s[at + 3]) << 8);
    }
    EXPECT_EQ(rk, 2);
    EXPECT_EQ(number, 3);
}

class XlsFiles : public ::testing::Test {
protected:
    // Each test gets a fixture of its own, so its files lie in a fresh folder that is removed
    // afterwards.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(XlsFiles, DataSetExportReadsBack)
{
    DataSet ds;
    ds.addField(QStringLiteral("GoodsName"), FieldType::String).displayLabel = QStringLiteral("商品名称");
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Float);
    ds.addField(QStringLiteral("Serial"), FieldType::LargeInt);
    ds.addField(QStringLiteral("Photo"), FieldType::Blob);
    ds.createDataSet();
    // The rows cover a whole number too large for the compact form, a blob, and nulls in a
    // floating and a blob column.
    const QVariantList rows[] = {{QStringLiteral("螺丝钉"), 5, 12.5, qint64(1) << 40, QByteArray("ab")},
                                 {QStringLiteral("垫片 M6"), -3, QVariant(), -7, QVariant()}};
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    // Puts the data set on its last record, so the check after the export shows that the position
    // is restored and not merely left at the start.
    ds.setRecNo(1);
    const QString file = path(QStringLiteral("goods.xls"));
    ExportDataSetToXls(file, true, ds);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_FALSE(ds.controlsDisabled());

    const XlsSheet sheet = readSheet(file);
    ASSERT_EQ(sheet.rowCount(), 3);
    ASSERT_EQ(sheet.columnCount, 5);
    // The null price reads back as 0 because the writer stores it as a number, while the null blob
    // gives an empty cell.
    const QStringList expected[] = {{"商品名称", "Qty", "Price", "Serial", "Photo"},
                                    {"螺丝钉", "5", "12.5", "1099511627776", "ab"},
                                    {"垫片 M6", "-3", "0", "-7", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sheet.text(r, c), expected[r][c]) << r << "," << c;
    // The text alone would not tell a number cell from a text cell holding the same digits, so the
    // type is checked as well.
    EXPECT_EQ(sheet.cell(1, 2).typeId(), QMetaType::Double);

    // a second reader
    const readers::Output py = readers::python(
        QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1])\ns=b.sheet_by_index(0)\n"
                       "print(b.biff_version);print(s.nrows);print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) "
                       "for c in range(s.ncols)))"),
        {file}, "xlrd", "python3-xlrd");
    const QStringList out = py.out.trimmed().split(QLatin1Char('\n'));
    // The script prints the version, the row count and the joined cells on one line each. The
    // assertion stops the test before the indexes below run past a short output, and shows the
    // script's errors.
    ASSERT_EQ(out.size(), 3) << py.err.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("80")); // Excel 97-2003
    EXPECT_EQ(out[1], QStringLiteral("3"));
    // xlrd returns every number as a Python float, hence 5.0 and -7.0 where our reader gives 5 and
    // -7.
    EXPECT_EQ(out[2], QStringLiteral("商品名称|Qty|Price|Serial|Photo|螺丝钉|5.0|12.5|1099511627776.0|ab|垫片 "
                                     "M6|-3.0|0.0|-7.0|"));
}

TEST_F(XlsFiles, RowsPastASheetContinueOnTheNext)
{
    XlsBook book;
    book.setHeader({QStringLiteral("序号"), QStringLiteral("名称")});
    // Chosen to need more than one sheet but fewer than three.
    const int rows = 100001;
    for (int r = 0; r < rows; ++r) {
        book.addInteger(r);
        book.addText(QStringLiteral("行"));
        book.nextRow();
    }
    const QString file = path(QStringLiteral("big.xls"));
    book.save(file);
    EXPECT_EQ(sheetNames(file), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
    const XlsSheet one = readSheet(file, 0), two = readSheet(file, 1);
    // header and 65,534 rows, then the header again and the rest
    ASSERT_EQ(one.rowCount(), biff::kMaxRows);
    // With a limit of 65535 rows and a header on each sheet, the first takes 65534 of the numbered
    // rows and leaves 34467, so the second has 34468 rows with its header.
    ASSERT_EQ(two.rowCount(), rows - (biff::kMaxRows - 1) + 1);
    EXPECT_EQ(two.text(0, 0), QStringLiteral("序号"));
    // The numbers run on across the break: the first sheet ends with 65533, the second starts with
    // 65534 below its header and ends with 100000. A row lost or written twice at the break would
    // shift them.
    EXPECT_EQ(one.text(biff::kMaxRows - 1, 0), QString::number(biff::kMaxRows - 2));
    EXPECT_EQ(two.text(1, 0), QString::number(biff::kMaxRows - 1));
    EXPECT_EQ(two.text(two.rowCount() - 1, 0), QString::number(rows - 1));
}

TEST_F(XlsFiles, AnotherReaderSeesEveryCell)
{
    // 100,001 rows over two sheets, texts of every kind, money of 2 to 4
    // decimals, negatives, empty cells and a text of each special row
    const QString longText = QString(300, QChar(0x8D27)); // 货
    const QString longest = QString(40000, QChar(0x6587)); // 文: cut to 32,767
    // The list covers characters outside GBK, surrogate pairs, texts longer than one record,
    // quotes with a backslash, and an empty text. Its position in the list decides the rows that
    // carry a text.
    const QStringList special{QStringLiteral("€"), QStringLiteral("刘䶮"), QStringLiteral("𠀀"), QStringLiteral("😀 笑"),
                              longText, longest, QStringLiteral("a'b\"c\\d"), QString()};
    const char *money[] = {"12.34", "-0.05", "1234.567", "-98765.4321", "0.1", "100"};
    const int rows = 100001;
    // What a reader should report for one cell. The default is Empty, so a column that expectedRow
    // leaves alone is expected to be empty.
    struct Cell {
        enum Kind { Empty, Text, Number } kind = Empty;
        QString text;
        double number = 0;
    };
    // Computes a row from its number alone, so the writing loop and the check build the same rows
    // without keeping 100,001 of them. Row 0, for example, is -50000, the euro sign, 12.34 and a
    // remark ending in 0.
    const auto expectedRow = [&](int r) {
        QList<Cell> row(4);
        row[0] = {Cell::Number, {}, double(r - 50000)};
        // The first eight rows of every thousand carry the special texts, so they turn up on both
        // sheets; the others get a text with their own number, which shows a row that was mixed up
        // with another.
        row[1] = {Cell::Text, r % 1000 < special.size() ? special[r % 1000] : QStringLiteral("商品%1").arg(r)};
        if (row[1].text.isEmpty()) // an empty text is an empty cell
            row[1].kind = Cell::Empty;
        if (row[1].text.size() > 32767)
            row[1].text.truncate(32767);
        // Rows ending in 3 have no amount and odd rows no remark, so there are gaps both inside a
        // row and at its end.
        if (r % 10 != 3)
            row[2] = {Cell::Number, {}, QString::fromLatin1(money[r % 6]).toDouble()};
        if (r % 2 == 0)
            row[3] = {Cell::Text, QStringLiteral("备注%1").arg(r % 50)};
        return row;
    };
    XlsBook book;
    book.setHeader({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("备注")});
    for (int r = 0; r < rows; ++r) {
        const QList<Cell> row = expectedRow(r);
        book.addInteger(qint64(row[0].number));
        // Passes the special text uncut, unlike the expected row, so that the cut to 32767 is the
        // writer's work and not the test's.
        book.addText(r % 1000 < special.size() ? special[r % 1000] : row[1].text);
        // skipCell keeps the columns in step; without it the remark would slide into the column of
        // the amount.
        row[2].kind == Cell::Empty ? book.skipCell() : book.addNumber(row[2].number);
        row[3].kind == Cell::Empty ? book.skipCell() : book.addText(row[3].text);
        book.nextRow();
    }
    const QString file = path(QStringLiteral("every.xls"));
    book.save(file);

    // every cell as the reader has it: [sheet name, [[type, value] ...] per row]
    const readers::Output py = readers::python(
        QStringLiteral("import sys,json,xlrd\nb=xlrd.open_workbook(sys.argv[1])\n"
                       "out=[[s.name,[[[s.cell_type(r,c),s.cell_value(r,c)] for c in range(s.ncols)] for r in range(s.nrows)]]"
                       " for s in b.sheets()]\nprint(b.biff_version);print(json.dumps(out,ensure_ascii=False))"),
        {file}, "xlrd", "python3-xlrd");
    // Stops here if the script failed, since the output would then not be the version line
    // followed by JSON.
    ASSERT_TRUE(py.ok) << py.err.toStdString();
    // The first line is the version; everything after the line break is one JSON text.
    const qsizetype nl = py.out.indexOf(QLatin1Char('\n'));
    EXPECT_EQ(py.out.left(nl), QStringLiteral("80"));
    const QJsonArray sheets = QJsonDocument::fromJson(py.out.mid(nl + 1).toUtf8()).array();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toArray()[0].toString(), QStringLiteral("Sheet1"));
    const QJsonArray one = sheets[0].toArray()[1].toArray(), two = sheets[1].toArray()[1].toArray();
    ASSERT_EQ(one.size(), biff::kMaxRows);
    ASSERT_EQ(two.size(), rows - (biff::kMaxRows - 1) + 1);
    // Counts the cells that differ. Both loops stop at ten, so a general mistake gives a readable
    // report instead of hundreds of thousands of failures.
    int wrong = 0;
    const auto check = [&](const QJsonArray &row, const QList<Cell> &want, const QString &where) {
        for (int c = 0; c < 4 && wrong < 10; ++c) {
            // A row shorter than four columns counts as empty cells for the rest, written as the
            // pair xlrd gives for an empty cell.
            const QJsonArray cell = c < row.size() ? row[c].toArray() : QJsonArray{0, QString()};
            const int type = cell[0].toInt(); // 0 empty, 1 text, 2 number
            // The type has to agree as well as the value: a number stored as text fails even when
            // its digits are right. The numbers are compared exactly, as a stored double must come
            // back bit for bit.
            const bool same = want[c].kind == Cell::Empty   ? type == 0
                              : want[c].kind == Cell::Text ? type == 1 && cell[1].toString() == want[c].text
                                                           : type == 2 && cell[1].toDouble() == want[c].number;
            if (!same) {
                ++wrong;
                ADD_FAILURE() << where.toStdString() << " column " << c << ": "
                              << QJsonDocument(cell).toJson(QJsonDocument::Compact).left(80).toStdString();
            }
        }
    };
    // The second sheet has to repeat the header, so both are checked the same way.
    for (const QJsonArray &sheet : {one, two}) {
        const QJsonArray head = sheet[0].toArray();
        EXPECT_EQ(head[1].toArray()[1].toString(), QStringLiteral("名称"));
        EXPECT_EQ(head[3].toArray()[1].toString(), QStringLiteral("备注"));
    }
    for (int r = 0; r < rows && wrong < 10; ++r) {
        // Row r stands one place lower because of the header. Row 65533 is the last on the first
        // sheet, at index 65534; row 65534 is at index 1 of the second.
        const bool first = r < biff::kMaxRows - 1;
        const QJsonArray row = first ? one[r + 1].toArray() : two[r - (biff::kMaxRows - 1) + 1].toArray();
        check(row, expectedRow(r), QStringLiteral("row %1").arg(r));
    }
    EXPECT_EQ(wrong, 0);
    // None of the texts written contains a question mark, so one in the output would come from a
    // character lost in a conversion.
    EXPECT_FALSE(py.out.contains(QLatin1Char('?'))); // no character replaced

    // our own reader agrees on the special texts, the longest too (one that
    // runs over more than two records)
    XlsBook small;
    // Numbers follow each text in its row, so a reader that loses its place after a long text
    // shows it in the next cells too.
    for (const QString &t : special) {
        small.addText(t);
        small.addNumber(-98765.4321);
        small.addInteger(-7);
        small.nextRow();
    }
    const QString smallFile = path(QStringLiteral("small.xls"));
    small.save(smallFile);
    const XlsSheet ours = readSheet(smallFile, 0);
    int r = 0;
    for (const QString &t : special) {
        EXPECT_EQ(ours.text(r, 0), t.left(32767)) << r;
        EXPECT_EQ(ours.text(r, 1), QStringLiteral("-98765.4321"));
        // The row number advances inside this last check of the row, so the order of the three
        // checks matters.
        EXPECT_EQ(ours.cell(r++, 2), QVariant(-7));
    }
}

TEST_F(XlsFiles, OfficeSuiteReadsTheBookWhereInstalled)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Not every machine has the office suite, so the test is skipped there instead of failing.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    XlsBook book;
    book.setHeader({QStringLiteral("名称"), QStringLiteral("金额")});
    for (const auto &[name, amount] : {std::pair{"刘䶮 €", -12.345}, std::pair{"𠀀😀", 0.05}}) {
        book.addText(QString::fromUtf8(name));
        book.addNumber(amount);
        book.nextRow();
    }
    const QString file = path(QStringLiteral("office.xls"));
    book.save(file);
    QProcess p;
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), dir.path(),
                      file});
    // Starting the suite can be slow, so the wait is up to two minutes; the result lands in the
    // same folder under the same base name.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(readFile(path(QStringLiteral("office.csv")))).trimmed(),
              QStringLiteral("名称,金额\n刘䶮 €,-12.345\n𠀀😀,0.05"));
}

TEST_F(XlsFiles, FailedExportLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("old.xls"));
    {
        // The inner block closes the file, so the old contents are on disk before the export tries
        // to replace them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    DataSet ds;
    fillGoods(ds);
    ds.setRecNo(1);
    // Throws when the data set reaches record 1 while its controls are disabled, which is the
    // state during an export. The failure therefore comes after the first record, when the export
    // is already under way.
    ds.afterScroll = [](DataSet &d) {
        if (d.recNo() == 1 && d.controlsDisabled())
            throw qdb::DbError(QStringLiteral("字段读取失败"));
    };
    EXPECT_THROW(ExportDataSetToXls(file, true, ds), qdb::DbError);
    // The handler has to go before the second export below, which is expected to fail with the
    // writer's own error and not with this one.
    ds.afterScroll = nullptr;
    // The error must not leave the data set changed: controls enabled again and the position back
    // at record 1, as before the call.
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(readFile(file), QByteArray("old contents"));
    // The old file is the sole entry, so the failed export left no half-written or temporary file
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xls")});

    // a folder that does not exist: the writer's error, nothing written
    EXPECT_THROW(ExportDataSetToXls(path(QStringLiteral("no/such.xls")), true, ds), XlsError);
}

TEST_F(XlsFiles, GridAsTheOperatorSeesIt)
{
    DataSet ds;
    ds.addField(QStringLiteral("Code"), FieldType::String);
    ds.addField(QStringLiteral("Name"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Float).displayFormat = QStringLiteral("0.00");
    // A format without digit places hides the value, so every amount in this column shows as the
    // same stars.
    ds.addField(QStringLiteral("Cost"), FieldType::Float).displayFormat = QStringLiteral("******");
    ds.createDataSet();
    qui::TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("编号"), 60},
                     {QStringLiteral("Name"), QStringLiteral("商品|名称"), 90},
                     {QStringLiteral("Qty"), QStringLiteral("数量"), 60},
                     {QStringLiteral("Cost"), QStringLiteral("成本"), 60}});
    const QString file = path(QStringLiteral("grid.xls"));
    // An empty grid is reported by the return value and not by an exception, and no file is
    // created.
    EXPECT_FALSE(ExportGridToXls(grid, file)); // no rows: nothing written
    EXPECT_FALSE(QFileInfo::exists(file));

    for (const QVariantList &r : {QVariantList{"A1", "螺丝", 2.5, 1.25}, QVariantList{"A2", "螺母", QVariant(), 3}}) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    grid.setColumnVisible(0, false);
    // The indexes still count the hidden column: Code stays at 0 and Cost moves from 3 to 1, ahead
    // of Name.
    grid.moveColumn(3, 1); // Cost before Name
    ASSERT_TRUE(ExportGridToXls(grid, file));
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), 3);
    ASSERT_EQ(s.columnCount, 3);
    // The bar in a title becomes a line break and the hidden column is left out. The masked cost
    // is exported as its stars, so the amounts do not leak. The quantity is written as the number
    // 2.5 and not in its display form 2.50, and a null quantity gives an empty cell, unlike the 0
    // of the data set export.
    const QStringList expected[] = {{"成本", "商品\n名称", "数量"}, {"******", "螺丝", "2.5"}, {"******", "螺母", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s.text(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(s.cell(1, 2).typeId(), QMetaType::Double);
}

TEST_F(XlsFiles, ReaderNamesWhatIsWrong)
{
    XlsBook book;
    book.addText(QStringLiteral("x"));
    const QByteArray good = book.bytes();
    QByteArray random(3000, '\0');
    // A formula instead of a random generator gives the same bytes on every run, so a failure can
    // be repeated.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919) ^ (i >> 3));
    const QString readable = QStringLiteral("只能读取Excel 97-2003工作簿(.xls)");
    const QByteArray csv = QStringLiteral("商品编号,商品名称,参考进价\r\n10001,可口可乐,2.5\r\n").toUtf8();
    // Each case pairs the bytes of a file with the start of the reason the operator should see.
    // They run from bytes of no known format, a book cut short and records without their
    // container, over text and zipped files, to a proper container that holds no workbook.
    const struct {
        const char *name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"random", random, QStringLiteral("不是Excel 97-2003工作簿(.xls)文件：") + readable},
        {"cut", good.left(700), QStringLiteral("文件已损坏或不完整")},
        {"bare", book.sheetStream(0), QStringLiteral("不是Excel 97-2003工作簿(.xls)文件：") + readable},
        {"csv-gbk", qini::toGbk(QString::fromUtf8(csv)), QStringLiteral("这是文本文件（如CSV），不是Excel 97-2003工作簿(.xls)：") + readable},
        {"csv-utf8-bom", QByteArray("\xEF\xBB\xBF") + csv, QStringLiteral("这是文本文件（如CSV），不是Excel 97-2003工作簿(.xls)：") + readable},
        {"zipped", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0'),
         QStringLiteral("这是新版Excel工作簿(.xlsx)或其他压缩文件，不是Excel 97-2003工作簿(.xls)：") + readable},
        {"word", biff::compoundDocument(QStringLiteral("WordDocument"), QByteArray(5000, 'w')),
         QStringLiteral("文件中没有可读的工作簿")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".xls"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            // The next line is reached when the reader accepts the file, which is a failure for
            // all of these cases.
            readSheet(file);
            ADD_FAILURE() << "read";
        } catch (const XlsError &e) {
            // Compares the beginning of the message, the file's path included, so that more detail
            // may follow the reason.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("读取文件“%1”失败：").arg(file) + c.reason))
                << e.message().toStdString();
        }
    }
    EXPECT_THROW(readSheet(path(QStringLiteral("missing.xls"))), XlsError);
    const QString ok = path(QStringLiteral("ok.xls"));
    book.save(ok);
    // Sheets are counted from 0 and this book has one, so index 1 must be refused; the same file
    // then reads well, which shows that the index was the cause.
    EXPECT_THROW(readSheet(ok, 1), XlsError);
    EXPECT_EQ(readSheet(ok).text(0, 0), QStringLiteral("x"));
}

// A book as a spreadsheet program stores it: each formula with the result it
// computed (a number, a date, a text in the STRING record that follows, a
// boolean, an error value), typed booleans and error values. Our reader reads
// what another reader reads.
TEST_F(XlsFiles, FormulasReadAsTheResultsTheBookStores)
{
    using namespace sheetbook;
    const QString longText = QString(6000, QChar(0x8D27)); // 货: its STRING record goes on in a CONTINUE
    // Each case gives a cell, its text and its type. A null text stands for longText, which cannot
    // be written as a literal here.
    const struct {
        const char *what;
        Cell cell;
        const char *text; // as our reader gives it
        int type;         // QMetaType of the cell; -1: an error value
    } cases[] = {
        {"=2+1.5", formula(num(2) + num(1.5) + add(), number(3.5)), "3.5", QMetaType::Double},
        {"=10*5", formula(num(10) + num(5) + multiply(), number(50)), "50", QMetaType::Double},
        {"a date", formula(num(45000) + num(1) + add(), number(45001, true)), "2023-03-16", QMetaType::QString},
        {"=\"公式\"&\"名\"", formula(str(QStringLiteral("公式")) + str(QStringLiteral("名")) + concat(), text(QStringLiteral("公式名"))),
         "公式名", QMetaType::QString},
        {"=\"F\"&\"003\"", formula(str(QStringLiteral("F")) + str(QStringLiteral("003")) + concat(), text(QStringLiteral("F003"))),
         "F003", QMetaType::QString},
        {"a long text", formula(str(QStringLiteral("货")), text(longText)), nullptr, QMetaType::QString},
        {"an empty text", formula(str(QString()), text(QString())), "", QMetaType::UnknownType},
        {"=1/0", formula(num(1) + num(0) + divide(), error(Div0)), "#DIV/0!", -1},
        {"=1=1", formula(num(1) + num(1) + QByteArray(1, 0x0B), boolean(true)), "TRUE", QMetaType::Bool},
        {"typed FALSE", boolean(false), "FALSE", QMetaType::Bool},
        {"typed #N/A", error(NA), "#N/A", -1},
        {"a plain number", number(12.5), "12.5", QMetaType::Double},
        {"a typed date", number(45001, true), "2023-03-16", QMetaType::QString},
        {"a day and its time shown as the day", number(45001.75, true), "2023-03-16", QMetaType::QString},
    };
    Sheet sheet{QStringLiteral("公式"), {}};
    // Column 0 holds the description and column 1 the cell under test, so a case's index is also
    // its row.
    for (const auto &c : cases)
        sheet.rows << QList<Cell>{text(QString::fromUtf8(c.what)), c.cell};
    const QString file = path(QStringLiteral("formulas.xls"));
    ASSERT_TRUE(save(file, book({sheet})));

    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), int(std::size(cases)));
    for (int r = 0; r < s.rowCount(); ++r) {
        const auto &c = cases[r];
        SCOPED_TRACE(c.what);
        // Dates come back as text in year-month-day form: 45001 is 2023-03-16, and 45001.75, three
        // quarters through that day, reads the same because its format shows the day alone.
        EXPECT_EQ(s.text(r, 1), c.text ? QString::fromUtf8(c.text) : longText);
        EXPECT_EQ(s.isError(r, 1), c.type < 0);
        // For error values only the text and the error flag are checked, not the type. An empty
        // text result counts as an empty cell, hence the unknown type in its case.
        if (c.type >= 0) {
            EXPECT_EQ(s.cell(r, 1).typeId(), c.type);
        }
    }

    // xlrd: the same results (dates as their numbers, errors by their codes)
    const readers::Output py = readers::python(
        QStringLiteral("import sys,json,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                       "print(json.dumps([[s.cell_type(r,1),s.cell_value(r,1)] for r in range(s.nrows)],ensure_ascii=False))"),
        {file}, "xlrd", "python3-xlrd");
    ASSERT_TRUE(py.ok) << py.err.toStdString();
    const QJsonArray cells = QJsonDocument::fromJson(py.out.toUtf8()).array();
    ASSERT_EQ(cells.size(), s.rowCount());
    // One entry per row as type and value, where xlrd's types are 1 text, 2 number, 3 date, 4
    // boolean and 5 error. So =1/0 is 5:7, error code 7, and the null entry again stands for the
    // long text.
    const char *seen[] = {"2:3.5",  "2:50", "3:45001", "1:公式名", "1:F003", nullptr,   "1:",
                          "5:7",    "4:1",  "4:0",     "5:42",     "2:12.5", "3:45001", "3:45001.75"};
    for (int r = 0; r < cells.size(); ++r) {
        const QJsonArray cell = cells[r].toArray();
        // Booleans and error codes arrive as JSON numbers too. Seventeen digits are enough to tell
        // any two doubles apart, so a result that is slightly off would show.
        const QString value = cell[1].isDouble() ? QString::number(cell[1].toDouble(), 'g', 17) : cell[1].toString();
        EXPECT_EQ(QString::number(cell[0].toInt()) + QLatin1Char(':') + value,
                  seen[r] ? QString::fromUtf8(seen[r]) : QStringLiteral("1:") + longText)
            << cases[r].what;
    }

    // a shared text that goes on over several CONTINUE records: every other
    // cell the same
    sheet.rows << QList<Cell>{text(QStringLiteral("长")), text(QString(9000, QChar(0x957F)))};
    const QString whole = path(QStringLiteral("whole.xls"));
    ASSERT_TRUE(save(whole, book({sheet})));
    const XlsSheet w = readSheet(whole);
    ASSERT_EQ(w.rowCount(), s.rowCount() + 1);
    // The added text spans records, and a reader that lost its place there would disturb other
    // strings, so every earlier cell is compared with the first reading, by text and by type.
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(w.text(r, c), s.text(r, c)) << r << "," << c;
            EXPECT_EQ(w.cell(r, c).typeId(), s.cell(r, c).typeId()) << r << "," << c;
        }
    EXPECT_EQ(w.text(s.rowCount(), 1), QString(9000, QChar(0x957F)));
}

// A book of 3,000 goods whose bytes are zeros from some place on, or for 4 KB
// somewhere (a copy never finished, a damaged disk): refused as damaged
// wherever the zeros are, never read in part.
TEST_F(XlsFiles, DamagedBooksAreRefusedWhereverTheZerosAre)
{
    using namespace sheetbook;
    Sheet goods{QStringLiteral("商品"), {{text(QStringLiteral("商品编号")), text(QStringLiteral("商品名称")), text(QStringLiteral("参考进价"))}}};
    for (int i = 1; i <= 3000; ++i)
        goods.rows << QList<Cell>{text(QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))), text(QStringLiteral("商品%1").arg(i)),
                                  number(1 + i % 100 / 4.0)};
    const QByteArray whole = book({goods});
    // The undamaged book is read first, so that a refusal below can be put down to the zeros and
    // not to the book itself.
    const QString sound = path(QStringLiteral("sound.xls"));
    ASSERT_TRUE(save(sound, whole));
    ASSERT_EQ(readSheet(sound).rowCount(), 3001);
    // the parts of the file: the header, the stream (its shared strings early,
    // its cells after), then the directory and the FAT
    const auto sectorAt = [&](int headerAt) { return (qFromLittleEndian<quint32>(whole.constData() + headerAt) + 1) * 512; };
    // The search for the shared strings starts behind the header, where the same two bytes could
    // stand by chance.
    const qsizetype size = whole.size(), sst = whole.indexOf(QByteArray("\xFC\x00", 2), 512);
    const qsizetype directory = sectorAt(0x30), fat = sectorAt(0x4C);
    // indexOf gives -1 when nothing is found, and the positions below would then point at the
    // wrong part; the next check does the same for the directory.
    ASSERT_GT(sst, 512);
    ASSERT_GT(directory, size / 2);
    // Where the zeros start and how many there are. Some starts are odd offsets, so the damage
    // also begins in the middle of a sector and of a record.
    const struct {
        const char *where;
        qsizetype from, length;
    } zeros[] = {
        {"the last part", size * 6 / 10, size - size * 6 / 10},
        {"the end of the cells", directory - 4096, 4096},
        {"4 KB in the middle", size / 2 + 3, 4096},
        {"4 KB in the cells", size * 3 / 4 + 1, 4096},
        {"4 KB in the shared strings", sst + 1000, 4096},
        {"the workbook part", 512, 4096},
        {"the directory", directory, 512},
        {"the FAT", fat, 512},
    };
    for (const auto &z : zeros) {
        SCOPED_TRACE(z.where);
        QByteArray bytes = whole;
        // Replaces as many bytes as it removes, so the size of the file gives no hint and the
        // reader has to notice the contents.
        bytes.replace(z.from, z.length, QByteArray(z.length, '\0'));
        ASSERT_EQ(bytes.size(), whole.size());
        const QString file = path(QStringLiteral("zeros.xls"));
        ASSERT_TRUE(save(file, bytes));
        try {
            // A reader that stops at the first zeros would return the rows read so far; the
            // failure message gives their count.
            const XlsSheet s = readSheet(file);
            ADD_FAILURE() << "read " << s.rowCount() << " rows";
        } catch (const XlsError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("文件已损坏或不完整"))) << e.message().toStdString();
        }
    }
    // a directory that gives the stream more bytes than its sectors hold
    QByteArray longer = whole;
    // Directory entries are 128 bytes each and the root comes first, so this is the second entry,
    // here the stream's.
    const qsizetype entry = directory + 128;
    // The stream's size stands at offset 0x78 of its entry. Adding 2048 claims four more sectors
    // of 512 bytes than before, so the chain of sectors ends too early.
    const quint32 claimed = qFromLittleEndian<quint32>(longer.constData() + entry + 0x78) + 2048;
    qToLittleEndian(claimed, longer.data() + entry + 0x78);
    const QString file = path(QStringLiteral("longer.xls"));
    ASSERT_TRUE(save(file, longer));
    EXPECT_THROW(readSheet(file), XlsError);
}

// A text longer than a cell holds is named by its sheet, row and column with
// the limit; the book's other sheets are not read either.
TEST_F(XlsFiles, ATextOverACellsLengthIsNamedByItsPlace)
{
    using namespace sheetbook;
    const QString file = path(QStringLiteral("long.xls"));
    // The first sheet is in order; the text that is too long is in the third row and second column
    // of the second sheet.
    ASSERT_TRUE(save(file, book({{QStringLiteral("说明"), {{text(QStringLiteral("短"))}}},
                                 {QStringLiteral("商品"),
                                  {{text(QStringLiteral("商品编号")), text(QStringLiteral("商品名称"))},
                                   {text(QStringLiteral("G1")), text(QStringLiteral("好"))},
                                   {text(QStringLiteral("G2")), text(QString(40000, QChar(0x6587)))}}}})));
    // Asking for sheet 0 must fail with the same message, which names the other sheet, so a book
    // is refused as a whole whichever sheet is wanted.
    for (const int sheet : {0, 1}) {
        try {
            readSheet(file, sheet);
            ADD_FAILURE() << "read";
        } catch (const XlsError &e) {
            // Row index 2 and column index 1 are given as the user sees them, row 3 and column B,
            // together with the actual length and the limit.
            EXPECT_EQ(e.message(), QStringLiteral("读取文件“%1”失败：工作表“商品”第3行B列的文字有40000个字符，"
                                                  "超过了一个单元格最多能存的32767个字符")
                                       .arg(file));
        }
    }
}

TEST_F(XlsFiles, ExcelFiveBooksStillRead)
{
    // a book as earlier versions exported it: stream "Book", BOF 0x0500, code
    // page 936, texts as GBK bytes in LABEL records
    const auto record = [](QByteArray &out, quint16 id, const QByteArray &data) {
        const quint16 head[2] = {qToLittleEndian(id), qToLittleEndian(quint16(data.size()))};
        out += QByteArray(reinterpret_cast<const char *>(head), 4) + data;
    };
    const auto u16 = [](std::initializer_list<quint16> values) -> QByteArray {
        QByteArray b;
        for (quint16 v : values)
            b += char(v & 0xFF), b += char(v >> 8);
        return b;
    };
    // The data of a NUMBER record: row, column, a zero format index and the eight bytes of the
    // double in little-endian order.
    const auto number = [&](int row, int col, double v) -> QByteArray {
        QByteArray b = u16({quint16(row), quint16(col), 0});
        const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(v));
        return b + QByteArray(reinterpret_cast<const char *>(&bits), 8);
    };
    // The length counts GBK bytes and not characters, so the four characters of 商品编号 give 8.
    // Counting characters would cut the text in half.
    const auto label = [&](int row, int col, const QString &text) -> QByteArray {
        const QByteArray gbk = qini::toGbk(text);
        return u16({quint16(row), quint16(col), 0, quint16(gbk.size())}) + gbk;
    };
    QByteArray stream;
    record(stream, biff::kBof, u16({0x0500, 0x0005, 0, 0}));
    record(stream, biff::kCodePage, u16({936}));
    // The sheet's entry begins with the position of its first record, which is not known yet. This
    // remembers where that field will lie, four bytes on, behind the header of the record about to
    // be added.
    const qsizetype sheetAt = stream.size() + 4;
    // The length 9 is given because the literal contains zero bytes, which would otherwise end it
    // at once: two zeros, the name's length 6 and the six letters.
    record(stream, biff::kBoundSheet, QByteArray(4, '\0') + QByteArray("\0\0\x06Sheet1", 9));
    record(stream, biff::kEof, {});
    const quint32 at = qToLittleEndian(quint32(stream.size()));
    // The stream now ends where the sheet's first record will start, so the four zeros are
    // overwritten with this position; it has to happen before that record is added.
    stream.replace(sheetAt, 4, reinterpret_cast<const char *>(&at), 4);
    record(stream, biff::kBof, u16({0x0500, 0x0010, 0, 0}));
    // Announces three rows and two columns, the extent of the cells that follow.
    record(stream, biff::kDimensions, u16({0, 3, 0, 2, 0}));
    record(stream, 0x0204, label(0, 0, QStringLiteral("商品编号")));
    record(stream, 0x0204, label(0, 1, QStringLiteral("商品名称")));
    record(stream, biff::kNumber, number(1, 0, 1000000000));
    record(stream, 0x0204, label(1, 1, QStringLiteral("不锈钢螺丝 M6")));
    record(stream, 0x0204, label(2, 0, QStringLiteral("G-01")));
    record(stream, biff::kNumber, number(2, 1, -12.5));
    record(stream, biff::kEof, {});
    const QString file = path(QStringLiteral("excel5.xls"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Older books keep their records in a stream of another name, so the reader has to look for
    // this name as well.
    f.write(biff::compoundDocument(QStringLiteral("Book"), stream));
    f.close();

    EXPECT_EQ(sheetNames(file), QStringList{QStringLiteral("Sheet1")});
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), 3);
    // Numbers and texts are mixed in both columns, so the kind of record and not the column
    // decides how a cell is read; the large code keeps its ten digits without an exponent.
    const QStringList expected[] = {{"商品编号", "商品名称"}, {"1000000000", "不锈钢螺丝 M6"}, {"G-01", "-12.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(s.text(r, c), expected[r][c]) << r << "," << c;
}
