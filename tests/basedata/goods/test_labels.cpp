// Labels and scale files: the five scale formats byte for byte and the three
// feed files from a list of two goods (3 labels and 1, one without barcode),
// the code and price checks, and the label dialog: the list, the label rows,
// the spreadsheet, the scale export through its chooser, and a label printed
// to PDF whose barcode reads back.
#include "tests/basedata/goods/GoodsFixture.h"

#include "basedata/goods/LabelFiles.h"
#include "basedata/goods/PrintBarcode.h"
#include "platform/ini/Gbk.h"
#include "platform/xls/XlsReader.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"
#include "tests/support/Readers.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using labels::LabelRow;
using qdb::Decimal;

namespace {

// Checks the label functions at two levels: the pure builders of scale files, price forms and feed
// files on rows made in memory, then the label dialog on goods stored in the database. twoGoods()
// and the dialog fixture describe the same goods, 苹果 with three labels and 香蕉 with one and no
// barcode, so both levels expect the same scale records. Export and print run without an operator:
// hooks answer the file and modal dialogs and send the printer to a PDF, which is then rendered
// and its barcodes read back.
Decimal dec(const char *s) { return Decimal::fromString(QLatin1String(s)).value(); }

// The prices carry eight decimals on purpose: the expected files show 12.5 and 3, so trailing
// zeros have to be dropped. Without a barcode, b covers the fallback paths.
QList<LabelRow> twoGoods()
{
    LabelRow a;
    a.code = QStringLiteral("00001");
    a.name = QStringLiteral("苹果");
    a.barCode = QStringLiteral("6901234567892");
    a.sPrice = dec("12.50000000");
    a.num = 3;
    LabelRow b;
    b.code = QStringLiteral("00002");
    b.name = QStringLiteral("香蕉");
    b.sPrice = dec("3.00000000");
    b.num = 1;
    return {a, b};
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// tests that expect no file ask QFile::exists instead.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LabelFiles, ScaleFormatsByteForByte)
{
    // One record per goods, whatever its label count. The price 12.5 appears as 12.5 in formats 0
    // and 3, as 0001250 in formats 1 and 2, and as 1250 in format 4. Each record ends in two
    // carriage returns and a line feed, which the byte comparison holds fixed.
    const struct {
        int format;
        const char *expected; // UTF-8 here, GBK in the file
    } cases[] = {
        {0, "00001,00001,0,12.5,0,0,0,0,0,0,0,0,0,苹果,\r\r\n00002,00002,0,3,0,0,0,0,0,0,0,0,0,香蕉,\r\r\n"},
        {1, "1,苹果,0,00001,0,0001250,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0\r\r\n"
            "2,香蕉,0,00002,0,0000300,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0\r\r\n"},
        {2, "0000010001250013900001000120000苹果@ @\r\r\n0000020000300013900002000030000香蕉@ @\r\r\n"},
        {3, "00001,3900001,苹果,12.5,0,0,0,0,0,22,0,0,0,0,0,????????\r\r\n"
            "00002,3900002,香蕉,3,0,0,0,0,0,22,0,0,0,0,0,????????\r\r\n"},
        {4, "00001,0,39,1250,0,00001,2,苹果\r\r\n00002,0,39,300,0,00002,2,香蕉\r\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        QByteArray bytes;
        ASSERT_TRUE(labels::ScaleFileBytes(c.format, twoGoods(), bytes));
        EXPECT_EQ(bytes, qini::toGbk(QString::fromUtf8(c.expected)));
    }
    QByteArray none;
    EXPECT_FALSE(labels::ScaleFileBytes(5, twoGoods(), none)); // "大华": no record format
    EXPECT_EQ(labels::ScaleFileFilter(1), QStringLiteral("Files (*.csv)|*.csv"));
    EXPECT_EQ(labels::ScaleFileFilter(2), QStringLiteral("Files (*.scl)|*.scl"));
    EXPECT_EQ(labels::ScaleFileFilter(4), QStringLiteral("Text files (*.txt)|*.txt"));
}

TEST(LabelFiles, PriceFormsAndChecks)
{
    // P7 is the price in hundredths on seven digits, I5 the whole part on five, T the plain
    // number, F the hundredths without padding or rounding. 12.345 is 1234.5 hundredths: F keeps
    // that, P7 rounds to 0001235. I5 does not round up to the next whole number: 99999.99 gives
    // 99999. That price is also the largest P7 can hold.
    const struct {
        const char *price, *p7, *i5, *t, *f;
    } prices[] = {
        {"12.5", "0001250", "00012", "12.5", "1250"},
        {"12.345", "0001235", "00012", "12.345", "1234.5"}, // two decimals rounded in P7 / I5
        {"99999.99", "9999999", "99999", "99999.99", "9999999"},
        {"0", "0000000", "00000", "0", "0"},
    };
    for (const auto &p : prices) {
        SCOPED_TRACE(p.price);
        EXPECT_EQ(labels::PriceP7(dec(p.price)), QLatin1String(p.p7));
        EXPECT_EQ(labels::PriceI5(dec(p.price)), QLatin1String(p.i5));
        EXPECT_EQ(labels::PriceT(dec(p.price)), QLatin1String(p.t));
        EXPECT_EQ(labels::PriceF(dec(p.price)), QLatin1String(p.f));
    }

    // 12A45 has five characters, so it passes the length check and reaches the digit check. 100000
    // would be 10000000 hundredths, one digit too many for P7.
    const struct {
        const char *code, *price;
        QString refused; // empty: accepted; else the start of the message
    } rows[] = {
        {"00001", "12.5", {}},
        {"0001", "12.5", QStringLiteral("0001 长度不为5位，不能导出！")},
        {"000001", "12.5", QStringLiteral("000001 长度不为5位，不能导出！")},
        {"12A45", "12.5", QStringLiteral("电子称导出必须为数字！")},
        {"00001", "100000", QStringLiteral("商品【梨】的参考销价 100000 超出")},
        {"00001", "99999.996", QStringLiteral("商品【梨】的参考销价 99999.996 超出")}, // rounds to 100000.00
        {"00001", "-1", QStringLiteral("商品【梨】的参考销价 -1 超出")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        LabelRow row;
        row.code = QLatin1String(r.code);
        row.name = QStringLiteral("梨");
        row.sPrice = dec(r.price);
        // A valid row goes first, so the check has to look past it to find the bad one.
        const QString refused = labels::CheckScaleRows({twoGoods()[1], row});
        // Only the start of a refusal is compared; an accepted list must give an empty string.
        if (r.refused.isEmpty())
            EXPECT_EQ(refused, QString());
        else
            EXPECT_TRUE(refused.startsWith(r.refused)) << refused.toStdString();
    }
}

TEST(LabelFiles, FeedFilesHaveOneLinePerLabel)
{
    QTemporaryDir dir;
    // Six old lines against four new ones: if the file were overwritten without being cut, the
    // rest would show.
    QFile old(dir.filePath(QStringLiteral("Price.txt"))); // replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\nold\r\nold\r\nold\r\nold\r\nold\r\n");
    old.close();
    // The count returned is of labels, 3 + 1, not of goods.
    EXPECT_EQ(labels::WriteFeedFiles(dir.path(), twoGoods()), 4);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Style.txt"))), QByteArray("00001\r\n00001\r\n00001\r\n00002\r\n"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Price.txt"))), QByteArray("12.5\r\n12.5\r\n12.5\r\n3\r\n"));
    // The goods without barcode still gets its empty line, so line n of the three files belongs to
    // the same label.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("BarCode.txt"))),
              QByteArray("6901234567892\r\n6901234567892\r\n6901234567892\r\n\r\n"));
    EXPECT_THROW(labels::WriteFeedFiles(dir.filePath(QStringLiteral("no/such")), twoGoods()), std::runtime_error);
}

// Opens the label dialog on the two goods of twoGoods(), with the label counts 3 and 1, and puts
// the print and file hooks back afterwards.
class LabelDialogTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("苹果"),
                 QStringLiteral("6901234567892"));
        addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("香蕉"));
        // Prices and units are set before the goods enter the dialog's list.
        exec("update JBGoods set SRefPrice=12.5, BRefPrice=10, BaseUnit='个' where GoodsNo='1001000001'");
        exec("update JBGoods set SRefPrice=3, BaseUnit='斤' where GoodsNo='1001000002'");
        form = new TfrmPrintBarcode(host.get());
        form->Show();
        form->AddGoodsByNo(QStringLiteral("1001000001"));
        form->AddGoodsByNo(QStringLiteral("1001000002"));
        // Adding leaves the list on the goods added last, so the count of 3 needs the move to the
        // first row.
        form->dtsList->first();
        form->dtsList->edit();
        form->dtsList->setValue(QStringLiteral("Num"), 3);
        form->dtsList->post();
    }
    void TearDown() override
    {
        // The askers the tests install refer to their local variables, so none may outlive its
        // test.
        FormServices::SetSaveFileAsker(nullptr);
        // Deleted before the base fixture is torn down, while its host still exists.
        delete form;
        GoodsTest::TearDown();
    }
    // Prints the labels with the template ReportNo no into a PDF file.
    void printLabels(const QString &no, const QString &pdf)
    {
        // The setup refers to the caller's pdf path and is taken off again below, once the
        // printing is done.
        ShellPrint::SetPrinterSetup([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        });
        // Preview is a global option: switched off so that the click prints straight to the file,
        // then put back.
        const bool preview = ProAndFunc::PrintPrivew;
        ProAndFunc::PrintPrivew = false;
        // Menu items carry the template's number in their object name: ReportNo 5 would be Pm5.
        QAction *item = nullptr;
        for (QAction *a : form->suiPrintMenu->actions())
            if (a->objectName() == QStringLiteral("Pm") + no)
                item = a;
        ASSERT_NE(item, nullptr);
        form->PrintMenuClick(item);
        ProAndFunc::PrintPrivew = preview;
        ShellPrint::SetPrinterSetup(nullptr);
    }
    TfrmPrintBarcode *form = nullptr;
    QTemporaryDir dir;
};

TEST_F(LabelDialogTest, ListLabelRowsAndSpreadsheet)
{
    qdb::DataSet &list = *form->dtsList;
    ASSERT_EQ(list.recordCount(), 2);
    EXPECT_EQ(list.valueAt(0, list.fieldIndex(QStringLiteral("i"))).toInt(), 2); // counted from 2
    EXPECT_EQ(list.valueAt(1, list.fieldIndex(QStringLiteral("i"))).toInt(), 3);
    // Follows the goods added last, although the fixture has since moved to the first row.
    EXPECT_EQ(form->strGoodsNo, QStringLiteral("1001000002"));
    // The count is refused when it is set, not only at post; the row keeps its 3, as the label
    // rows below show.
    EXPECT_THROW(list.setValue(QStringLiteral("Num"), 0), qdb::DbError);
    SaveShot(form, "labels");

    // one label row per count, the code standing in for a missing barcode, by barcode
    form->FillPrintRows();
    qdb::DataSet &p = *form->dtsPrint;
    QStringList bars;
    // 00002 sorts before 6901234567892 as text, so the single label of the second goods comes
    // first. Printing gives its pages in this order too.
    for (p.first(); !p.eof(); p.next())
        bars << p.value(QStringLiteral("BarCode")).toString();
    EXPECT_EQ(bars, (QStringList{QStringLiteral("00002"), QStringLiteral("6901234567892"),
                                 QStringLiteral("6901234567892"), QStringLiteral("6901234567892")}));

    // the spreadsheet: a row per label, the barcode as stored
    const QString xls = dir.filePath(QStringLiteral("labels"));
    // The path is returned without an extension; the export adds .xls, and the file is read back
    // under that name.
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &title, const QString &filter) {
        EXPECT_EQ(title, QStringLiteral("导出文件"));
        EXPECT_EQ(filter, QStringLiteral("Excel 97-2003 工作簿(*.xls)"));
        return xls;
    });
    form->ExportXls();
    const qxls::XlsSheet s = qxls::readSheet(xls + QStringLiteral(".xls"));
    // A heading and four labels, 3 + 1.
    ASSERT_EQ(s.rowCount(), 5);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("条形码"));
    EXPECT_EQ(s.text(0, 6), QStringLiteral("参考销价"));
    EXPECT_EQ(s.text(1, 0), QStringLiteral("6901234567892"));
    // Unlike the label rows, the sheet puts no code in place of a missing barcode, and it keeps
    // the list's order: 香蕉 comes last here.
    EXPECT_EQ(s.text(4, 0), QString());
    EXPECT_EQ(s.text(4, 4), QStringLiteral("香蕉"));

    // an empty list exports nothing
    form->DeleteRow();
    // Two goods, two deletions: the list is now empty.
    form->DeleteRow();
    messages.clear();
    form->ExportXls();
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据为空，不能导出")});
}

TEST_F(LabelDialogTest, ScaleExportThroughTheChooser)
{
    // Both hooks hold format and file by reference, so a later assignment changes what the next
    // export gets.
    int format = 0;
    FormServices::SetModalRunner([&](TfrmRoot &f) {
        auto *box = f.findChild<QComboBox *>(QStringLiteral("cmbType"));
        // The chooser has to open on its default each time, not on the format picked before.
        EXPECT_EQ(box->currentText(), QStringLiteral("托利多"));
        box->setCurrentIndex(format);
        return 1;
    });
    QString file = dir.filePath(QStringLiteral("scale.txt"));
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &) { return file; });

    format = 4;
    form->ExportScale();
    EXPECT_EQ(messages.last(), QStringLiteral("导出电子秤数据成功！"));
    // The same bytes as format 4 of ScaleFormatsByteForByte, here from goods read out of the
    // database.
    EXPECT_EQ(readAll(file), qini::toGbk(QStringLiteral("00001,0,39,1250,0,00001,2,苹果\r\r\n"
                                                       "00002,0,39,300,0,00002,2,香蕉\r\r\n")));

    // "大华": the failure box and no file
    format = 5;
    // A new name, so that the file of the successful export cannot be taken for this one.
    file = dir.filePath(QStringLiteral("other.txt"));
    form->ExportScale();
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("导出失败！")));
    EXPECT_FALSE(QFile::exists(file));

    // a price the records cannot hold stops it before the chooser
    exec("update JBGoods set SRefPrice=100000 where GoodsNo='1001000002'");
    // 香蕉 is the last row. It is taken out and added again so that the list gets the new price,
    // which is just above the limit of 99999.99.
    form->dtsList->last();
    form->dtsList->deleteRecord();
    form->AddGoodsByNo(QStringLiteral("1001000002"));
    form->ExportScale();
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("商品【香蕉】"))) << messages.last().toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(LabelDialogTest, DefaultLabelPrintsABarcodeThatReadsBack)
{
    // the shipped template is the one made here (QUENDO_WRITE_LABEL_TEMPLATE=<file>
    // writes its bytes for db/account instead)
    const QString writeTo = qEnvironmentVariable("QUENDO_WRITE_LABEL_TEMPLATE");
    // With the variable set, the test only writes the template and checks nothing. The \x and hex
    // digits are PostgreSQL's text form of a bytea value.
    if (!writeTo.isEmpty()) {
        QFile f(writeTo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\\x" + TfrmPrintBarcode::DefaultLabelTemplate().toBytes().toHex());
        return;
    }
    const qdb::Result row =
        db().query(QStringLiteral("select ReportNo, Report from XTReport where ModuleNo='frmPrintBarcode' and IsDefault=1"));
    ASSERT_EQ(row.rowCount(), 1);
    // Compared as parsed templates, not as bytes. A change to DefaultLabelTemplate() fails here
    // until the stored template is written anew.
    EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 1).toByteArray()), TfrmPrintBarcode::DefaultLabelTemplate());
    InstallPrinting();
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    printLabels(row.value(0, 0).toString(), pdf);

    // four labels, a page each; the first is the goods without barcode (its
    // code), read at the label printer's 203 dpi and at 300 dpi
    for (const int dpi : {203, 300}) {
        // Each resolution renders to its own file prefix, so the page images of the two runs do
        // not mix.
        SCOPED_TRACE(dpi);
        const QStringList pages = readers::pdfPages(pdf, dir.filePath(QStringLiteral("page%1").arg(dpi)), dpi);
        ASSERT_EQ(pages.size(), 4);
        EXPECT_EQ(readers::barcodes(pages.first()), QStringLiteral("CODE-128:00002"));
        EXPECT_EQ(readers::barcodes(pages.last()), QStringLiteral("CODE-128:6901234567892"));
    }
}

TEST_F(LabelDialogTest, ABarcodeItsSymbologyRefusesIsToldByItsGoods)
{
    // an EAN-13 label: 香蕉 has no barcode, its code 00002 is no EAN-13
    qreport::Template t = TfrmPrintBarcode::DefaultLabelTemplate();
    // The barcode is reached by its position, the third object of the first band; moving objects
    // in the default template moves this index.
    t.bands[0].objects[2].barcode = qreport::BarcodeKind::Ean13;
    // Stored as not default, so the shipped template stays the only default one. Its number is
    // read back by name, as printLabels needs it.
    exec("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('EAN标签', 'frmPrintBarcode', $1, 0)",
         {t.toBytes()});
    const QString no = scalar("select ReportNo from XTReport where ReportName='EAN标签'").toString();
    // The dialog built its menu in SetUp, before this template existed.
    form->IniPrintMenu();
    InstallPrinting();
    const QString pdf = dir.filePath(QStringLiteral("ean.pdf"));
    messages.clear();
    printLabels(no, pdf);
    // One message for the one label refused. 6901234567892 passes: its digits weighted 1 and 3 in
    // turn, without the last, add up to 26 + 102 = 128, and 2 more make 130, so the check digit is
    // 2.
    EXPECT_EQ(messages, QStringList{QStringLiteral("以下条码没有印出：\n商品【香蕉】：条码00002不是有效的EAN-13码")});
    // the label prints without its barcode; the others read back
    const QStringList pages = readers::pdfPages(pdf, dir.filePath(QStringLiteral("ean")), 203);
    ASSERT_EQ(pages.size(), 4);
    // The page is still there and holds no readable barcode; the name is looked for in the PDF's
    // text below.
    EXPECT_EQ(readers::barcodes(pages.first()), QString());
    EXPECT_EQ(readers::barcodes(pages.last()), QStringLiteral("EAN-13:6901234567892"));
    EXPECT_TRUE(readers::pdfText(pdf).contains(QStringLiteral("香蕉")));
}
