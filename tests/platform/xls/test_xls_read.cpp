// The .xls reader on books no spreadsheet program writes: hostile books
// refused with their reason and their place or read exactly (what a book
// claims sizes nothing, a sheet's records end where the next sheet begins),
// dates of both date systems to 9999-12-31 and the dates and times of a
// book's own formats as xlrd reads them, Excel 5/95 books in the code page
// they name, and books with a few bytes changed read or refused, never more.
#include "platform/xls/Biff.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/Readers.h"
#include "tests/support/SheetBooks.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace qxls;

namespace {

// A record's data from 16-bit values.
QByteArray words(std::initializer_list<quint16> values)
{
    QByteArray b;
    for (const quint16 v : values)
        b += char(v & 0xFF), b += char(v >> 8);
    return b;
}

class XlsReading : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

// Books no spreadsheet program writes, each refused with its reason or read
// exactly: what a book claims (the size of a sheet, the place of a sheet, the
// columns of a record, the result a formula stores) is checked against what
// it holds and sizes nothing.
TEST_F(XlsReading, HostileBooksAreRefusedWithTheirReasonOrReadExactly)
{
    using namespace sheetbook;
    const QString damaged = QStringLiteral("文件已损坏或不完整");
    const QString zeros = QStringLiteral("前半") + QChar(0) + QStringLiteral("后半");
    QString memo;
    for (int i = 0; i < 9000; ++i)
        memo += i % 1000 == 999 ? QChar(0) : QChar(0x5907 + i % 7);
    const QStringList strings{QStringLiteral("商品编号"), QString(5000, QChar(0x957F)), zeros, memo};
    const QByteArray sheetOne = dimensionsRecord(0, 2, 0, 1) + numberRecord(0, 0, 1) + numberRecord(1, 0, 2);
    const QByteArray good = recordBook({{QStringLiteral("S"), sheetOne}}, strings);
    // the directory entry of the stream: its name's length over 64 bytes
    QByteArray longName = good;
    const qsizetype entry = longName.indexOf(QByteArray(reinterpret_cast<const char *>(u"Workbook"), 16));
    ASSERT_GT(entry, 512);
    qToLittleEndian(quint16(0x50), longName.data() + entry + 0x40);
    // two sheets in one place: the second sheet's place that of the first
    QByteArray samePlace = recordBook({{QStringLiteral("S"), sheetOne}, {QStringLiteral("T"), sheetOne}});
    const QByteArray sheetEntry("\x85\x00\x09\x00", 4);
    const qsizetype first = samePlace.indexOf(sheetEntry), second = samePlace.indexOf(sheetEntry, first + 1);
    ASSERT_GT(second, first);
    samePlace.replace(second + 4, 4, samePlace.mid(first + 4, 4));
    // a text formula without the STRING record of its result
    const QByteArray textFormula = formulaRecords(0, 0, formula(str(QStringLiteral("x")), text(QStringLiteral("x"))));
    const QByteArray formulaAlone = textFormula.left(4 + qFromLittleEndian<quint16>(textFormula.constData() + 2));
    // the table of strings cut after 9 bytes, inside its first text's count
    QByteArray sst = words({1, 0, 1, 0}) + char(2);
    const QByteArray rest = QByteArray(1, '\0') + char(1) + words({0x5546, 0x54C1});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray eof = record(biff::kEof, {});
    // three sheets that open with a chart: closed in each sheet, or only at
    // the end of the book (the first sheet's chart runs into the second)
    const QByteArray chartOpens = bofRecord(0x0010) + bofRecord(0x0020) + numberRecord(0, 0, 9);
    QList<RecordSheet> chartsClosed, chartsOpen;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("S%1").arg(i + 1);
        chartsClosed << RecordSheet{name, bofRecord(0x0010) + numberRecord(0, 0, i + 1) + bofRecord(0x0020) +
                                              numberRecord(0, 0, 9) + eof + numberRecord(1, 0, 7) + eof};
        chartsOpen << RecordSheet{name, chartOpens};
    }
    chartsOpen.last().records += eof.repeated(6);
    // a sheet whose records stop after its second row: zeros where the rest was
    QByteArray cut = recordBook({{QStringLiteral("S"), sheetOne + numberRecord(2, 0, 3)}});
    const qsizetype lastCell = cut.lastIndexOf(numberRecord(2, 0, 3));
    ASSERT_GT(lastCell, 512);
    cut.replace(lastCell, 18, QByteArray(18, '\0'));

    const struct {
        const char *what;
        QByteArray bytes;
        QString refused;             // the reason; empty: read
        QList<QStringList> cells{};  // row, column, text of every cell read
        int rows = 0, columns = 0;
    } cases[] = {
        {"a second DIMENSIONS after the cells",
         recordBook({{QStringLiteral("S"), sheetOne + dimensionsRecord(0, 0x100000, 0, 1)}}), damaged + QStringLiteral("（工作表“S”的大小记录重复）")},
        {"DIMENSIONS of 1,000,000 rows × 255 columns",
         recordBook({{QStringLiteral("S"), dimensionsRecord(0, 1000000, 0, 255) + labelSstRecord(0, 1, 1)}}, strings),
         damaged + QStringLiteral("（工作表“S”的大小记录不对：1000000行255列，一个工作表最多65536行256列）")},
        {"DIMENSIONS of 0x7FFFFFFF rows", recordBook({{QStringLiteral("S"), dimensionsRecord(0, 0x7FFFFFFF, 0, 2)}}),
         damaged + QStringLiteral("（工作表“S”的大小记录不对：2147483647行2列，一个工作表最多65536行256列）")},
        {"one number at IV65536",
         recordBook({{QStringLiteral("S"), dimensionsRecord(0, 65536, 0, 256) + labelSstRecord(0, 0, 0) + numberRecord(65535, 255, 42)}},
                    strings),
         {}, {{"0", "0", "商品编号"}, {"65535", "255", "42"}}, 65536, 256},
        {"a cell before DIMENSIONS, one outside it",
         recordBook({{QStringLiteral("S"), numberRecord(0, 0, 1) + dimensionsRecord(0, 1, 0, 1) + numberRecord(5, 3, 2)}}),
         {}, {{"0", "0", "1"}, {"5", "3", "2"}}, 6, 4},
        {"a cell after a worksheet's BOF within the sheet",
         recordBook({{QStringLiteral("S"), sheetOne + bofRecord(0x0010) + numberRecord(2, 0, 3) + record(biff::kEof, {})}}),
         damaged + QStringLiteral("（工作表“S”中夹着另一个工作表的开头）")},
        {"a chart within the sheet: its cells its own",
         recordBook({{QStringLiteral("S"), numberRecord(0, 0, 1) + bofRecord(0x0020) + numberRecord(0, 0, 99) + record(biff::kEof, {}) +
                                               numberRecord(1, 0, 2)}}),
         {}, {{"0", "0", "1"}, {"1", "0", "2"}}, 2, 1},
        {"texts holding U+0000",
         recordBook({{QStringLiteral("S"), labelSstRecord(0, 0, 2) + labelSstRecord(1, 1, 3)}}, strings),
         {}, {{"0", "0", zeros}, {"1", "1", memo}}, 2, 2},
        {"a text formula without its STRING, then a number",
         recordBook({{QStringLiteral("S"), formulaAlone + numberRecord(1, 0, 1)}}),
         damaged + QStringLiteral("（工作表“S”第1行A列的公式没有存放结果）")},
        {"a text formula without its STRING, last",
         recordBook({{QStringLiteral("S"), numberRecord(0, 1, 1) + formulaAlone}}),
         damaged + QStringLiteral("（工作表“S”第1行A列的公式没有存放结果）")},
        {"a cell in column 257", recordBook({{QStringLiteral("S"), numberRecord(0, 256, 1)}}),
         damaged + QStringLiteral("（工作表“S”第1行第257列超出了一个工作表的256列）")},
        {"a MULRK naming a last column it does not hold",
         recordBook({{QStringLiteral("S"), record(0x00BD, words({0, 254, 15, 2, 0, 15, 2, 0, 258}))}}),
         damaged + QStringLiteral("（工作表“S”第1行的记录不完整）")},
        {"a MULRK past column 256",
         recordBook({{QStringLiteral("S"), record(0x00BD, words({0, 255, 15, 2, 0, 15, 2, 0, 256}))}}),
         damaged + QStringLiteral("（工作表“S”第1行第257列超出了一个工作表的256列）")},
        {"a number that is none", recordBook({{QStringLiteral("S"), numberRecord(0, 2, nan)}}),
         damaged + QStringLiteral("（工作表“S”第1行C列的数值无效）")},
        {"a directory name over 64 bytes", longName, damaged + QStringLiteral("（文件目录中第2项的名称不对）")},
        {"two sheets in one place", samePlace, damaged + QStringLiteral("（工作表“T”的位置不对）")},
        {"a table of strings cut inside a count",
         recordBook({{QStringLiteral("S"), labelSstRecord(0, 0, 0)}}, {}, record(biff::kSst, sst) + record(biff::kContinue, rest)),
         damaged + QStringLiteral("（共享文字表的第1个文字不完整）")},
        {"an EOF too many in a sheet: three cells, the last two after it",
         recordBook({{QStringLiteral("S"), numberRecord(0, 0, 1) + eof + numberRecord(1, 0, 2) + numberRecord(2, 1, 3)}}),
         damaged + QStringLiteral("（工作表“S”提前结束：它的结尾记录之后还有第2行A列的单元格）")},
        {"an EOF too many in the workbook part, the table of strings after it",
         recordBook({{QStringLiteral("S"), labelSstRecord(0, 0, 0)}}, {}, eof + record(biff::kSst, words({1, 0, 1, 0}) + char(1) + QByteArray(2, '\0') + "x")),
         damaged + QStringLiteral("（工作簿的开头部分提前结束：它的结尾记录之后还有它的记录）")},
        {"a sheet cut after its second row", cut, damaged + QStringLiteral("（工作表“S”在第2行之后有无效的记录）")},
        {"sheets opening with a chart that closes within each", streamBook(chartsClosed), {},
         {{"0", "0", "1"}, {"1", "0", "7"}}, 2, 1},
        {"sheets opening with a chart that closes only at the end of the book", streamBook(chartsOpen),
         damaged + QStringLiteral("（工作表“S1”中的图表没有结尾）")},
        {"a password", recordBook({{QStringLiteral("S"), sheetOne}}, {}, record(0x002F, words({0, 1, 1}))),
         QStringLiteral("文件有密码保护")},
        {"a newer book with a password", biff::compoundDocument(QStringLiteral("EncryptedPackage"), QByteArray(5000, 'e')),
         QStringLiteral("这是有密码保护（加密）的新版Excel工作簿(.xlsx)，不是Excel 97-2003工作簿(.xls)：只能读取Excel 97-2003工作簿(.xls)，"
                        "请在Excel中打开它，去掉密码并另存为“Excel 97-2003 工作簿”")},
        {"a book before Excel 5", biff::compoundDocument(QStringLiteral("Book"), record(0x0409, words({0, 0x10, 0})) + QByteArray(5000, '\0')),
         QStringLiteral("这是Excel 5以前的旧版工作簿：只能读取Excel 97-2003工作簿(.xls)，请在Excel中打开它并另存为“Excel 97-2003 工作簿”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("hostile.xls"));
        ASSERT_TRUE(save(file, c.bytes));
        try {
            const XlsSheet s = readSheet(file);
            EXPECT_TRUE(c.refused.isEmpty()) << "read";
            EXPECT_EQ(s.rowCount(), c.rows);
            EXPECT_EQ(s.columnCount, c.columns);
            for (const QStringList &cell : c.cells)
                EXPECT_EQ(s.text(cell[0].toInt(), cell[1].toInt()), cell[2]) << cell[0].toStdString() << "," << cell[1].toStdString();
            // nothing else held: the first hundred rows and the last
            const auto looked = [&](int r) { return r < 100 || r == s.rowCount() - 1; };
            int held = 0, listed = 0;
            for (int r = 0; r < s.rowCount(); ++r)
                for (int col = 0; looked(r) && col < s.columnCount; ++col)
                    held += !s.cell(r, col).isNull();
            for (const QStringList &cell : c.cells)
                listed += looked(cell[0].toInt());
            EXPECT_EQ(held, listed);
        } catch (const XlsError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("读取文件“%1”失败：").arg(file) + c.refused);
            EXPECT_FALSE(c.refused.isEmpty());
        }
    }
}

// Date cells as the book's date system counts them, each year by its own rule
// (2100 is no leap year, 2400 is), in both systems; a number past 9999-12-31
// stays a number, as a spreadsheet cannot show it as a date. xlrd reads the
// same days.
TEST_F(XlsReading, DatesReadAsTheBooksDateSystemCountsThem)
{
    using namespace sheetbook;
    const char *const days[] = {"1900-02-28", "1900-03-01", "1904-01-02", "2100-02-28",
                                "2100-03-01", "2199-12-31", "2400-02-29", "9999-12-31"};
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        QByteArray cells;
        QStringList expected;
        for (const char *day : days) {
            const QDate d = QDate::fromString(QLatin1String(day), Qt::ISODate);
            if (d < base)
                continue;
            // the 1900 system counts a 29th of February 1900 that was not
            const qint64 serial = base.daysTo(d) - (!date1904 && d < QDate(1900, 3, 1) ? 1 : 0);
            cells += numberRecord(int(expected.size()), 0, double(serial), true);
            expected << QLatin1String(day);
        }
        const qint64 past = base.daysTo(QDate(9999, 12, 31)) + 1;
        cells += numberRecord(int(expected.size()), 0, double(past), true);
        expected << QString::number(past);
        const QString file = path(QStringLiteral("dates.xls"));
        ASSERT_TRUE(save(file, recordBook({{QStringLiteral("S"), cells}}, {}, record(0x0022, words({date1904})))));
        const XlsSheet s = readSheet(file);
        ASSERT_EQ(s.rowCount(), expected.size());
        for (int r = 0; r < s.rowCount(); ++r)
            EXPECT_EQ(s.text(r, 0).toStdString(), expected[r].toStdString());

        const readers::Output py = readers::python(
            QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                           "def day(v):\n"
                           "  try: return '%04d-%02d-%02d'%xlrd.xldate_as_tuple(v,b.datemode)[:3]\n"
                           "  except xlrd.xldate.XLDateAmbiguous: return xlrd.xldate_as_datetime(v,b.datemode).strftime('%Y-%m-%d')\n"
                           "  except xlrd.xldate.XLDateTooLarge: return '%d'%v\n"
                           "print('|'.join(day(s.cell_value(r,0)) for r in range(s.nrows)))"),
            {file}, "xlrd", "python3-xlrd");
        ASSERT_TRUE(py.ok) << py.err.toStdString();
        EXPECT_EQ(py.out.trimmed().toStdString(), expected.join(QLatin1Char('|')).toStdString());
    }
}

// The formats a book stores win over the built-in ones of their numbers:
// Gnumeric keeps its own from 50 on (50 hh:mm:ss, 51 yyyy-mm-dd, 52 yyyy-mm-dd
// hh:mm:ss), a book may keep a time under 14; a built-in Chinese format is a
// time where it shows one (上午/下午h"时"mm"分"). xlrd takes each for a date
// and reads the same day and time of day.
TEST_F(XlsReading, ABooksOwnFormatsWinOverTheBuiltInOnes)
{
    using namespace sheetbook;
    const double day = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15));
    const QByteArray globals = formatRecord(50, QStringLiteral("hh:mm:ss")) + formatRecord(51, QStringLiteral("yyyy-mm-dd")) +
                               formatRecord(52, QStringLiteral("yyyy-mm-dd hh:mm:ss")) + formatRecord(14, QStringLiteral("h:mm")) +
                               formatRecord(164, QStringLiteral("上午/下午h\"时\"mm\"分\"")) + xfRecord(50) + xfRecord(51) +
                               xfRecord(52) + xfRecord(14) + xfRecord(164) + xfRecord(34) + xfRecord(31) + xfRecord(22);
    enum : quint16 { Time50 = 17, Day51, Both52, Time14, Time164, Time34, Day31, Both22 };
    const struct {
        quint16 xf;
        double value;
        const char *text;
    } cells[] = {
        {Time50, 1 / 86400.0, "00:00:01"},
        {Time50, 0.5, "12:00:00"},
        {Time50, 86399 / 86400.0, "23:59:59"},
        {Time50, (8 * 3600 + 30 * 60 + 15) / 86400.0, "08:30:15"},
        {Day51, day, "2026-12-15"},
        {Both52, day + 86399 / 86400.0, "2026-12-15 23:59:59"},
        {Time14, 0.75, "18:00:00"},
        {Time164, 0.5, "12:00:00"},
        {Time34, (13 * 3600 + 5 * 60) / 86400.0, "13:05:00"},
        {Day31, day, "2026-12-15"},
        {Both22, day + 0.25, "2026-12-15 06:00:00"},
    };
    QByteArray records;
    for (int r = 0; r < int(std::size(cells)); ++r)
        records += formattedNumberRecord(r, 0, cells[r].value, cells[r].xf);
    const QString file = path(QStringLiteral("formats.xls"));
    ASSERT_TRUE(save(file, recordBook({{QStringLiteral("S"), records}}, {}, globals)));
    const XlsSheet s = readSheet(file);
    ASSERT_EQ(s.rowCount(), int(std::size(cells)));
    const readers::Output py = readers::python(
        QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                       "print('|'.join('%04d-%02d-%02d %02d:%02d:%02d'%xlrd.xldate_as_tuple(c.value,b.datemode)"
                       " if c.ctype==xlrd.XL_CELL_DATE else 'number' for c in s.col(0)))"),
        {file}, "xlrd", "python3-xlrd");
    ASSERT_TRUE(py.ok) << py.err.toStdString();
    const QStringList xlrd = py.out.trimmed().split(QLatin1Char('|'));
    ASSERT_EQ(xlrd.size(), s.rowCount());
    for (int r = 0; r < s.rowCount(); ++r) {
        SCOPED_TRACE(cells[r].text);
        const QString text = s.text(r, 0);
        EXPECT_EQ(text.toStdString(), cells[r].text);
        // xlrd: the day and the time of day; a time alone on day 0
        EXPECT_TRUE(text.size() == 19 ? xlrd[r] == text : text.contains(QLatin1Char(':')) ? xlrd[r] == QStringLiteral("0000-00-00 ") + text
                                                                                          : xlrd[r].startsWith(text))
            << xlrd[r].toStdString();
    }
}

// An Excel 5/95 book's texts (cells and sheet names) are bytes of the code
// page its CODEPAGE record names: read in that page as xlrd reads them; a
// byte the page does not define reads as U+FFFD; a page the program has no
// table for refuses the book, naming it.
TEST_F(XlsReading, Excel5BooksReadInTheirCodePage)
{
    using namespace sheetbook;
    const struct {
        quint16 page;
        const char *name, *text; // the bytes, as hex
        QString nameRead, textRead;
    } books[] = {
        {1252, "536865657431", "8020972093209420852099", QStringLiteral("Sheet1"), QStringLiteral("€ — “ ” … ™")},
        {950, "a475a740aaed", "a4a4a4e5c163c5e9", QStringLiteral("工作表"), QStringLiteral("中文繁體")},
        {932, "8d488dec955c", "93fa967b8cea", QStringLiteral("工作表"), QStringLiteral("日本語")},
        {936, "b9a4d7f7b1ed", "d6d0cec4b7b1f377", QStringLiteral("工作表"), QStringLiteral("中文繁體")},
        {1251, "cff0e8e2e5f2", "cff0e8e2e5f2", QStringLiteral("Привет"), QStringLiteral("Привет")},
        {1250, "a3f3649f", "a3f3649f", QStringLiteral("Łódź"), QStringLiteral("Łódź")},
        {1253, "e5ebebe7ede9eadc", "e5ebebe7ede9eadc", QStringLiteral("ελληνικά"), QStringLiteral("ελληνικά")},
    };
    for (const auto &b : books) {
        SCOPED_TRACE(b.page);
        const QString file = path(QStringLiteral("excel5-%1.xls").arg(b.page));
        const QByteArray text = QByteArray::fromHex(b.text);
        ASSERT_TRUE(save(file, excel5Book(b.page, {{QByteArray::fromHex(b.name),
                                                     excel5LabelRecord(0, 0, text) + excel5LabelRecord(1, 1, "abc") +
                                                         numberRecord(2, 0, 1.5)}})));
        EXPECT_EQ(sheetNames(file), QStringList{b.nameRead});
        const XlsSheet s = readSheet(file);
        EXPECT_EQ(s.text(0, 0), b.textRead);
        EXPECT_EQ(s.text(1, 1), QStringLiteral("abc"));
        EXPECT_EQ(s.text(2, 0), QStringLiteral("1.5"));
        const readers::Output py = readers::python(
            QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                           "sys.stdout.buffer.write(('%s|%s|%s'%(s.name,s.cell_value(0,0),s.cell_value(1,1))).encode('utf-8'))"),
            {file}, "xlrd", "python3-xlrd");
        ASSERT_TRUE(py.ok) << py.err.toStdString();
        EXPECT_EQ(py.out, b.nameRead + QLatin1Char('|') + b.textRead + QStringLiteral("|abc"));
    }
    const QString file = path(QStringLiteral("excel5-undefined.xls"));
    ASSERT_TRUE(save(file, excel5Book(1252, {{"S", excel5LabelRecord(0, 0, QByteArray::fromHex("418142"))}})));
    EXPECT_EQ(readSheet(file).text(0, 0), QStringLiteral("A\uFFFDB"));
    ASSERT_TRUE(save(file, excel5Book(9999, {{"S", excel5LabelRecord(0, 0, "x")}})));
    try {
        readSheet(file);
        ADD_FAILURE() << "read";
    } catch (const XlsError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("读取文件“%1”失败：工作簿的文字是代码页9999的编码，本程序不能读取：请在Excel中打开它并另存为“Excel 97-2003 工作簿”").arg(file));
    }
}

// Books of the kinds above with a few bytes changed (a damaged disk, a crafted
// file): each is read, never past what a sheet holds, or refused with a
// reason in the operator's words. QUENDO_XLS_MUTATIONS sets how many (more
// under the sanitizers).
TEST_F(XlsReading, MutatedBooksAreReadOrRefused)
{
    using namespace sheetbook;
    Sheet formulas{QStringLiteral("公式"), {}};
    formulas.rows << QList<Cell>{text(QStringLiteral("a")), formula(num(2) + num(1.5) + add(), number(3.5)), number(45001, true)};
    formulas.rows << QList<Cell>{formula(str(QStringLiteral("F")) + str(QStringLiteral("003")) + concat(), text(QStringLiteral("F003"))),
                                 boolean(true), error(Div0)};
    formulas.rows << QList<Cell>{text(QString(9000, QChar(0x957F))), text(QStringLiteral("短"))};
    XlsBook exported;
    exported.setHeader({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("金额")});
    for (int i = 0; i < 40; ++i) {
        exported.addInteger(i * 1000);
        exported.addText(QStringLiteral("商品%1").arg(i));
        exported.addNumber(i / 3.0);
        exported.nextRow();
    }
    const QList<QByteArray> seeds{
        book({formulas}), exported.bytes(),
        recordBook({{QStringLiteral("S"), dimensionsRecord(0, 3, 0, 3) + labelSstRecord(0, 0, 0) + numberRecord(1, 1, 73110, true) +
                                              bofRecord(0x0020) + numberRecord(0, 0, 9) + record(biff::kEof, {}) +
                                              record(0x00BD, words({2, 0, 15, 2, 0, 15, 6, 0, 1}))}},
                   {QStringLiteral("前半") + QChar(0) + QStringLiteral("后半")}, record(0x0022, words({1})))};
    const QStringList reasons{QStringLiteral("文件已损坏或不完整"), QStringLiteral("文件中没有可读的工作簿"),
                              QStringLiteral("不是Excel 97-2003工作簿(.xls)文件"), QStringLiteral("文件有密码保护"),
                              QStringLiteral("这是"), QStringLiteral("工作簿的文字是代码页")};
    const int count = qEnvironmentVariableIsSet("QUENDO_XLS_MUTATIONS") ? qEnvironmentVariableIntValue("QUENDO_XLS_MUTATIONS") : 3000;
    std::mt19937 random(68);
    int read = 0, refused = 0;
    qsizetype chars = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = seeds[i % seeds.size()];
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            // mostly within the workbook stream, where the records are
            const qsizetype at = random() % 4 ? 512 + qsizetype(random() % quint32(std::min<qsizetype>(bytes.size() - 512, 8192)))
                                              : qsizetype(random() % quint32(bytes.size()));
            const quint32 how = random() % 4;
            bytes[at] = how == 0 ? '\0' : how == 1 ? char(0xFF) : how == 2 ? char(bytes[at] ^ (1 << (random() % 8))) : char(random());
        }
        try {
            walk::Book book = walk::walkBook(bytes);
            for (walk::SheetCells &cells : book.sheets) {
                const XlsSheet s = XlsSheet::fromCells(std::move(cells));
                ASSERT_LE(s.rowCount(), biff::kMaxRows) << i;
                ASSERT_LE(s.columnCount, biff::kMaxColumns) << i;
                for (int r = 0; r < std::min(s.rowCount(), 50); ++r)
                    for (int c = 0; c < s.columnCount; ++c)
                        chars += s.text(r, c).size();
            }
            ++read;
        } catch (const walk::Fault &f) {
            ++refused;
            const bool told = std::any_of(reasons.begin(), reasons.end(), [&](const QString &r) { return f.reason.startsWith(r); }) ||
                              (f.reason.startsWith(QStringLiteral("工作表“")) && f.reason.contains(QStringLiteral("超过了一个单元格最多能存的")));
            EXPECT_TRUE(told) << i << ": " << f.reason.toStdString();
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(chars, 0);
}
