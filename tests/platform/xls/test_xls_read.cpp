// The .xls reader on books no spreadsheet program writes: hostile books
// refused with their reason or read exactly (what a book claims sizes
// nothing), dates of both date systems to 9999-12-31 as xlrd reads them, and
// books with a few bytes changed read or refused, never more.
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

// The records of a BOF of a kind (0x0010 a worksheet, 0x0020 a chart).
QByteArray bofRecord(quint16 kind)
{
    QByteArray data = QByteArray::fromHex("00060000bb0dcc070000000006000000");
    qToLittleEndian(kind, data.data() + 2);
    return sheetbook::record(biff::kBof, data);
}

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
        {"a directory name over 64 bytes", longName, damaged},
        {"two sheets in one place", samePlace, damaged + QStringLiteral("（工作表“T”的位置不对）")},
        {"a table of strings cut inside a count",
         recordBook({{QStringLiteral("S"), labelSstRecord(0, 0, 0)}}, {}, record(biff::kSst, sst) + record(biff::kContinue, rest)),
         damaged},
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
                              QStringLiteral("这是")};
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
