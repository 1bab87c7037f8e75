// The .xls writer and reader: the record bytes of the cell kinds, Excel
// 97-2003 books read back by another reader (xlrd; LibreOffice where
// installed) and by FreeXL, every character and every cell of 100,001 rows,
// the sheet and text limits, number cells read as their digits, Excel 5
// books as earlier versions exported them, a failed export that leaves the
// old file, and the reader's refusals.
#include "platform/db/DataSet.h"
#include "platform/ini/Gbk.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/Readers.h"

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

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Goods rows: a text, an integer, a floating number (null in the second row).
void fillGoods(DataSet &ds)
{
    ds.addField(QStringLiteral("GoodsName"), FieldType::String).displayLabel = QStringLiteral("商品名称");
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Float);
    ds.createDataSet();
    const struct {
        const char *name;
        QVariant qty, price;
    } rows[] = {{"螺丝钉", 5, 12.5}, {"垫片", -3, QVariant()}};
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
    EXPECT_EQ(header.sharedStrings(), (QStringList{QStringLiteral("名称"), QStringLiteral("Qty")}));

    DataSet goods;
    fillGoods(goods);
    const QByteArray s = DataSetBook(false, goods).sheetStream(0);
    // 5 is stored as 22, -3 as -10; the null price as a floating 0
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0000 0100 0f00 1600 0000")));
    EXPECT_TRUE(s.contains(hex("7e02 0a00 0100 0100 0f00 f6ff ffff")));
    EXPECT_TRUE(s.contains(hex("0302 0e00 0100 0200 0f00 0000 0000 0000 0000")));
}

TEST(XlsRecords, TextsKeepEveryCharacter)
{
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(biff::cellText(c.text), c.kept);
    }
}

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
    for (qint64 v : {biff::kRkMax, biff::kRkMax + 1, biff::kRkMin, biff::kRkMin - 1, qint64(1) << 40})
        book.addInteger(v);
    const QByteArray s = book.sheetStream(0);
    int rk = 0, number = 0;
    for (int at = 0; at + 4 <= s.size();) {
        const quint16 id = quint16(uchar(s[at]) | uchar(s[at + 1]) << 8);
        rk += id == biff::kRk;
        number += id == biff::kNumber;
        at += 4 + int(uchar(s[at + 2]) | uchar(s[at + 3]) << 8);
    }
    EXPECT_EQ(rk, 2);
    EXPECT_EQ(number, 3);
}

class XlsFiles : public ::testing::Test {
protected:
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
    const QVariantList rows[] = {{QStringLiteral("螺丝钉"), 5, 12.5, qint64(1) << 40, QByteArray("ab")},
                                 {QStringLiteral("垫片 M6"), -3, QVariant(), -7, QVariant()}};
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    ds.setRecNo(1);
    const QString file = path(QStringLiteral("goods.xls"));
    ExportDataSetToXls(file, true, ds);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_FALSE(ds.controlsDisabled());

    const XlsSheet sheet = readSheet(file);
    ASSERT_EQ(sheet.rowCount(), 3);
    ASSERT_EQ(sheet.columnCount, 5);
    const QStringList expected[] = {{"商品名称", "Qty", "Price", "Serial", "Photo"},
                                    {"螺丝钉", "5", "12.5", "1099511627776", "ab"},
                                    {"垫片 M6", "-3", "0", "-7", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sheet.text(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(sheet.cell(1, 2).typeId(), QMetaType::Double);

    // a second reader
    const readers::Output py = readers::python(
        QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1])\ns=b.sheet_by_index(0)\n"
                       "print(b.biff_version);print(s.nrows);print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) "
                       "for c in range(s.ncols)))"),
        {file}, "xlrd", "python3-xlrd");
    const QStringList out = py.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(out.size(), 3) << py.err.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("80")); // Excel 97-2003
    EXPECT_EQ(out[1], QStringLiteral("3"));
    EXPECT_EQ(out[2], QStringLiteral("商品名称|Qty|Price|Serial|Photo|螺丝钉|5.0|12.5|1099511627776.0|ab|垫片 "
                                     "M6|-3.0|0.0|-7.0|"));
}

TEST_F(XlsFiles, RowsPastASheetContinueOnTheNext)
{
    XlsBook book;
    book.setHeader({QStringLiteral("序号"), QStringLiteral("名称")});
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
    ASSERT_EQ(two.rowCount(), rows - (biff::kMaxRows - 1) + 1);
    EXPECT_EQ(two.text(0, 0), QStringLiteral("序号"));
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
    const QStringList special{QStringLiteral("€"), QStringLiteral("刘䶮"), QStringLiteral("𠀀"), QStringLiteral("😀 笑"),
                              longText, longest, QStringLiteral("a'b\"c\\d"), QString()};
    const char *money[] = {"12.34", "-0.05", "1234.567", "-98765.4321", "0.1", "100"};
    const int rows = 100001;
    struct Cell {
        enum Kind { Empty, Text, Number } kind = Empty;
        QString text;
        double number = 0;
    };
    const auto expectedRow = [&](int r) {
        QList<Cell> row(4);
        row[0] = {Cell::Number, {}, double(r - 50000)};
        row[1] = {Cell::Text, r % 1000 < special.size() ? special[r % 1000] : QStringLiteral("商品%1").arg(r)};
        if (row[1].text.isEmpty()) // an empty text is an empty cell
            row[1].kind = Cell::Empty;
        if (row[1].text.size() > 32767)
            row[1].text.truncate(32767);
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
        book.addText(r % 1000 < special.size() ? special[r % 1000] : row[1].text);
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
    ASSERT_TRUE(py.ok) << py.err.toStdString();
    const qsizetype nl = py.out.indexOf(QLatin1Char('\n'));
    EXPECT_EQ(py.out.left(nl), QStringLiteral("80"));
    const QJsonArray sheets = QJsonDocument::fromJson(py.out.mid(nl + 1).toUtf8()).array();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toArray()[0].toString(), QStringLiteral("Sheet1"));
    const QJsonArray one = sheets[0].toArray()[1].toArray(), two = sheets[1].toArray()[1].toArray();
    ASSERT_EQ(one.size(), biff::kMaxRows);
    ASSERT_EQ(two.size(), rows - (biff::kMaxRows - 1) + 1);
    int wrong = 0;
    const auto check = [&](const QJsonArray &row, const QList<Cell> &want, const QString &where) {
        for (int c = 0; c < 4 && wrong < 10; ++c) {
            const QJsonArray cell = c < row.size() ? row[c].toArray() : QJsonArray{0, QString()};
            const int type = cell[0].toInt(); // 0 empty, 1 text, 2 number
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
    for (const QJsonArray &sheet : {one, two}) {
        const QJsonArray head = sheet[0].toArray();
        EXPECT_EQ(head[1].toArray()[1].toString(), QStringLiteral("名称"));
        EXPECT_EQ(head[3].toArray()[1].toString(), QStringLiteral("备注"));
    }
    for (int r = 0; r < rows && wrong < 10; ++r) {
        const bool first = r < biff::kMaxRows - 1;
        const QJsonArray row = first ? one[r + 1].toArray() : two[r - (biff::kMaxRows - 1) + 1].toArray();
        check(row, expectedRow(r), QStringLiteral("row %1").arg(r));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(py.out.contains(QLatin1Char('?'))); // no character replaced

    // our own reader (FreeXL) agrees on the special texts; it reads no text
    // that runs over more than two records (about 8,000 Chinese characters)
    XlsBook small;
    for (const QString &t : special)
        if (t.size() < 8000) {
            small.addText(t);
            small.addNumber(-98765.4321);
            small.nextRow();
        }
    const QString smallFile = path(QStringLiteral("small.xls"));
    small.save(smallFile);
    const XlsSheet ours = readSheet(smallFile, 0);
    int r = 0;
    for (const QString &t : special)
        if (t.size() < 8000) {
            EXPECT_EQ(ours.text(r, 0), t) << r;
            EXPECT_EQ(ours.text(r++, 1), QStringLiteral("-98765.4321"));
        }
}

TEST_F(XlsFiles, OfficeSuiteReadsTheBookWhereInstalled)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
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
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(readFile(path(QStringLiteral("office.csv")))).trimmed(),
              QStringLiteral("名称,金额\n刘䶮 €,-12.345\n𠀀😀,0.05"));
}

TEST_F(XlsFiles, FailedExportLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("old.xls"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    DataSet ds;
    fillGoods(ds);
    ds.setRecNo(1);
    ds.afterScroll = [](DataSet &d) {
        if (d.recNo() == 1 && d.controlsDisabled())
            throw qdb::DbError(QStringLiteral("字段读取失败"));
    };
    EXPECT_THROW(ExportDataSetToXls(file, true, ds), qdb::DbError);
    ds.afterScroll = nullptr;
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(readFile(file), QByteArray("old contents"));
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
    ds.addField(QStringLiteral("Cost"), FieldType::Float).displayFormat = QStringLiteral("******");
    ds.createDataSet();
    qui::TDBGrid grid;
    grid.setDataSet(&ds);
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("编号"), 60},
                     {QStringLiteral("Name"), QStringLiteral("商品|名称"), 90},
                     {QStringLiteral("Qty"), QStringLiteral("数量"), 60},
                     {QStringLiteral("Cost"), QStringLiteral("成本"), 60}});
    const QString file = path(QStringLiteral("grid.xls"));
    EXPECT_FALSE(ExportGridToXls(grid, file)); // no rows: nothing written
    EXPECT_FALSE(QFileInfo::exists(file));

    for (const QVariantList &r : {QVariantList{"A1", "螺丝", 2.5, 1.25}, QVariantList{"A2", "螺母", QVariant(), 3}}) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i).setValue(r[i]);
        ds.post();
    }
    grid.setColumnVisible(0, false);
    grid.moveColumn(3, 1); // Cost before Name
    ASSERT_TRUE(ExportGridToXls(grid, file));
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), 3);
    ASSERT_EQ(s.columnCount, 3);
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
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"random", QByteArray(3000, '\x5A'), "不是Excel"},
        {"cut", good.left(700), "损坏"},
        {"bare", book.sheetStream(0), "失败"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".xls"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            readSheet(file);
            ADD_FAILURE() << "read";
        } catch (const XlsError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
    EXPECT_THROW(readSheet(path(QStringLiteral("missing.xls"))), XlsError);
    const QString ok = path(QStringLiteral("ok.xls"));
    book.save(ok);
    EXPECT_THROW(readSheet(ok, 1), XlsError);
    EXPECT_EQ(readSheet(ok).text(0, 0), QStringLiteral("x"));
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
    const auto number = [&](int row, int col, double v) -> QByteArray {
        QByteArray b = u16({quint16(row), quint16(col), 0});
        const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(v));
        return b + QByteArray(reinterpret_cast<const char *>(&bits), 8);
    };
    const auto label = [&](int row, int col, const QString &text) -> QByteArray {
        const QByteArray gbk = qini::toGbk(text);
        return u16({quint16(row), quint16(col), 0, quint16(gbk.size())}) + gbk;
    };
    QByteArray stream;
    record(stream, biff::kBof, u16({0x0500, 0x0005, 0, 0}));
    record(stream, biff::kCodePage, u16({936}));
    const qsizetype sheetAt = stream.size() + 4;
    record(stream, biff::kBoundSheet, QByteArray(4, '\0') + QByteArray("\0\0\x06Sheet1", 9));
    record(stream, biff::kEof, {});
    const quint32 at = qToLittleEndian(quint32(stream.size()));
    stream.replace(sheetAt, 4, reinterpret_cast<const char *>(&at), 4);
    record(stream, biff::kBof, u16({0x0500, 0x0010, 0, 0}));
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
    f.write(biff::compoundDocument(QStringLiteral("Book"), stream));
    f.close();

    EXPECT_EQ(sheetNames(file), QStringList{QStringLiteral("Sheet1")});
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), 3);
    const QStringList expected[] = {{"商品编号", "商品名称"}, {"1000000000", "不锈钢螺丝 M6"}, {"G-01", "-12.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(s.text(r, c), expected[r][c]) << r << "," << c;
}
