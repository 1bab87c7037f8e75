// Printing as the program installs it: a document-like template rendered to
// PDF and read back (texts, sums, capitals, barcodes), the print menu and its
// option PrintPrivew, the template manager's rules, templates that cannot be
// printed, and the spreadsheet export behind "导出".
#include "tests/shell/forms/FormsFixture.h"
#include "tests/support/Readers.h"

#include "platform/report/Output.h"
#include "platform/report/PageView.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/XlsReader.h"
#include "shell/calc/Calc.h"
#include "shell/forms/FormServices.h"
#include "shell/print/Printing.h"
#include "shell/print/ReportDesign.h"
#include "shell/print/ReportDesigner.h"
#include "shell/print/ReportPreview.h"
#include "shell/print/TemplatePrint.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qreport;

namespace {

// A module window that prints: a bill header (dtsMain) and its lines, the
// lines bound to the report data link.
class PrintForm : public TfrmRootMDI {
public:
    // canPrint is the answer CanPrint() gives to the menu. maskPrice swaps the display format of
    // Price for asterisks while the stored values stay the same, so the masked and the plain run
    // differ only in what may be shown.
    explicit PrintForm(bool canPrint = true, bool maskPrice = false)
        : TfrmRootMDI(QStringLiteral("frmTestPrint")), m_canPrint(canPrint)
    {
        dtsMain = new qdb::DataSet(this);
        dtsMain->setObjectName(QStringLiteral("dtsMain"));
        dtsMain->addField(QStringLiteral("OrderNo"), qdb::FieldType::String);
        dtsMain->addField(QStringLiteral("ClientName"), qdb::FieldType::String);
        dtsMain->createDataSet();
        dtsMain->append();
        dtsMain->setValue(QStringLiteral("OrderNo"), QStringLiteral("QD-2026-0001"));
        dtsMain->setValue(QStringLiteral("ClientName"), QStringLiteral("华东五金商行"));
        dtsMain->post();
        dtsDetail = new qdb::DataSet(this);
        dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
        dtsDetail->addField(QStringLiteral("Client"), qdb::FieldType::String);
        dtsDetail->addField(QStringLiteral("GoodsName"), qdb::FieldType::String);
        dtsDetail->addField(QStringLiteral("Qty"), qdb::FieldType::Integer);
        dtsDetail->addField(QStringLiteral("Price"), qdb::FieldType::Float).displayFormat =
            maskPrice ? QStringLiteral("******") : QStringLiteral("0.00");
        dtsDetail->createDataSet();
        // Thirty lines with quantities 1 to 30, each priced 1.5. The sums checked later follow
        // from this: 465 pieces in all, so 465 * 1.5 = 697.50. Changing the count, the quantities
        // or the price changes the expected totals and the page count.
        for (int i = 0; i < 30; ++i) {
            dtsDetail->append();
            // The lines of one client stand together, 1 to 15 and then 16 to 30, because the group
            // bands break on [Client]. Mixed clients would give more than the two group footers
            // the masked count allows for.
            dtsDetail->setValue(QStringLiteral("Client"), i < 15 ? QStringLiteral("甲仓") : QStringLiteral("乙仓"));
            dtsDetail->setValue(QStringLiteral("GoodsName"), QStringLiteral("不锈钢螺丝%1号").arg(i + 1));
            dtsDetail->setValue(QStringLiteral("Qty"), i + 1);
            dtsDetail->setValue(QStringLiteral("Price"), 1.5);
            dtsDetail->post();
        }
        // Goes back to the first line after the appends, before the data set is handed to the
        // report link.
        dtsDetail->first();
        frDBDataSet1->setDataSet(dtsDetail);
        // a template function of its own, besides the program's
        reportFunctions.insert(QStringLiteral("BillTitle"), [](const QList<Value> &a) {
            // value(0) gives a default Value when the template passes no argument, where an index
            // would run past the end of the list.
            return Value::string(QStringLiteral("单据：") + a.value(0).display());
        });
    }
    // Decides whether the print menu's items do anything for this form; the menu test passes false
    // to see them ignored.
    bool CanPrint() override { return m_canPrint; }
    qdb::DataSet *dtsMain, *dtsDetail;

private:
    bool m_canPrint;
};

// Places a text object in millimetres within its band. The kind is left at its default, so a
// caller that wants something else, such as a barcode, sets it afterwards.
ReportObject memo(const QString &name, const QString &text, double x, double y, double w, double h = 6)
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    return o;
}

// Only a group header needs the last argument, the expression whose change starts a new group;
// other bands leave it empty.
Band band(BandKind k, double h, QList<ReportObject> objs, const QString &group = QString())
{
    Band b;
    b.kind = k;
    b.height = h;
    b.objects = std::move(objs);
    b.group = group;
    return b;
}

// The delivery note of the rendering test: every kind of object and band.
Template deliveryNote()
{
    Template t;
    // With margins of 10 on each side 128 mm are left for the width. Thirty lines of 7 mm make 210
    // mm, the full height of the sheet before any other band is counted, so a second page is
    // certain.
    t.page.width = 148; // A5: the lines need more than one page
    t.page.height = 210;
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(QColor(0x1E, 0x64, 0xC8));
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved below.
    QPainter(&logo).fillRect(10, 8, 40, 14, Qt::white);
    QByteArray png;
    QBuffer buf(&png);
    // The picture object holds encoded image bytes and not a QImage, so the logo is written as PNG
    // into memory.
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.name = QStringLiteral("Logo");
    picture.picture = png;
    picture.x = 0;
    picture.w = 20;
    picture.h = 10;
    ReportObject title = memo(QStringLiteral("Title"), QStringLiteral("[dtsMain.ClientName]出库单"), 22, 0, 80, 10);
    title.font.size = 16;
    title.font.bold = true;
    title.align = Qt::AlignCenter;
    ReportObject code128;
    code128.kind = ObjectKind::Barcode;
    code128.name = QStringLiteral("OrderBar");
    code128.barcode = BarcodeKind::Code128;
    code128.text = QStringLiteral("[dtsMain.OrderNo]");
    code128.x = 0;
    code128.y = 12;
    code128.w = 60;
    code128.h = 16;
    // Copies the first barcode to keep its height and position from the top. At y 12 and 16 high
    // both end at 28 mm, inside the title band of 30.
    ReportObject ean = code128;
    ean.name = QStringLiteral("GoodsBar");
    ean.barcode = BarcodeKind::Ean13;
    // Twelve digits only; the thirteenth, the check digit, is left to the barcode drawing. The
    // rendering test expects it as 2 when the picture is scanned.
    ean.text = QStringLiteral("690123456789");
    ean.x = 68;
    ean.w = 50;
    // A framed table cell, as high as its band. The column header and the data band use the same
    // positions and widths, 60 + 20 + 24 + 24 = 128, so that their frames line up and fill the
    // width between the margins.
    auto cell = [](const QString &name, const QString &text, double x, double w, Qt::Alignment a = Qt::AlignLeft) {
        ReportObject o = memo(name, text, x, 0, w, 7);
        o.frame = FrameAll;
        o.align = a | Qt::AlignVCenter;
        return o;
    };
    // The order matters to the tests as well: the data band is number 4, counted from 0, and its
    // object 1 is the Qty cell, which the test of bad templates replaces by index.
    t.bands = {
        band(BandKind::ReportTitle, 30, {picture, title, code128, ean}),
        band(BandKind::PageHeader, 7,
             {memo(QStringLiteral("Op"), QStringLiteral("操作员：[操作员]"), 0, 0, 60),
              memo(QStringLiteral("PageNo"), QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页"), 80, 0, 48)}),
        band(BandKind::ColumnHeader, 7,
             {cell(QStringLiteral("H1"), QStringLiteral("商品名称"), 0, 60), cell(QStringLiteral("H2"), QStringLiteral("数量"), 60, 20),
              cell(QStringLiteral("H3"), QStringLiteral("单价"), 80, 24), cell(QStringLiteral("H4"), QStringLiteral("金额"), 104, 24)}),
        band(BandKind::GroupHeader, 7, {memo(QStringLiteral("GH"), QStringLiteral("仓库：[Client]"), 0, 0, 60)},
             QStringLiteral("[Client]")),
        band(BandKind::MasterData, 7,
             {cell(QStringLiteral("Name"), QStringLiteral("[GoodsName]"), 0, 60),
              cell(QStringLiteral("Qty"), QStringLiteral("[Qty]"), 60, 20, Qt::AlignRight),
              cell(QStringLiteral("Price"), QStringLiteral("[Price]"), 80, 24, Qt::AlignRight),
              cell(QStringLiteral("Amount"), QStringLiteral("[Qty * Price]"), 104, 24, Qt::AlignRight)}),
        band(BandKind::GroupFooter, 7, {memo(QStringLiteral("GF"), QStringLiteral("[Client]小计：[SUM([Qty] * [Price])]"), 60, 0, 68)}),
        band(BandKind::Summary, 14,
             {memo(QStringLiteral("Total"), QStringLiteral("合计金额：[SUM(Qty * Price)]"), 0, 0, 128),
              memo(QStringLiteral("Capitals"), QStringLiteral("大写：[ChangeToCh(SUM(Qty * Price))]"), 0, 7, 128)}),
        band(BandKind::PageFooter, 7,
             {memo(QStringLiteral("Foot"), QStringLiteral("打印日期 [DATE]"), 0, 0, 60),
              memo(QStringLiteral("Bill"), QStringLiteral("[BillTitle(dtsMain.OrderNo)]"), 64, 0, 64)}),
    };
    t.page.left = t.page.right = 10;
    // The sums get two decimals here, so that 180 is printed as 180.00. The data cells keep their
    // own formats, which leaves the masked price to the field.
    for (Band &b : t.bands)
        if (b.kind == BandKind::Summary || b.kind == BandKind::GroupFooter)
            for (ReportObject &o : b.objects)
                o.format = QStringLiteral("0.00");
    return t;
}

// Runs a tool and returns what it wrote to standard output. A tool that is not installed or takes
// longer than 60 seconds gives an empty string, so the caller's check of the text fails. The exit
// code is not looked at.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Sends print jobs to PDF files in a temporary folder and counts them. GoogleTest makes a new
// fixture object for each test, so the folder is empty and the count is 0 at the start of each
// one.
class PrintTest : public FormsTest {
protected:
    void SetUp() override
    {
        // The base comes first: the login and the database statement below rely on what it sets
        // up.
        FormsTest::SetUp();
        InstallPrinting();
        loginAs(QStringLiteral("P1"), QStringLiteral("printer"), QStringLiteral("张三"));
        // Templates live in the database and may outlast a test. Left over rows would add items to
        // the menu and break the exact captions and counts.
        exec("delete from XTReport where ModuleNo like 'frmTest%'");
        ProAndFunc::PrintPrivew = false;
        // Called for a print job before it starts. The count goes up first, so the first job
        // writes printed1.pdf and `printed` is also the number of the latest file.
        ShellPrint::SetPrinterSetup([this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(dir.filePath(QStringLiteral("printed%1.pdf").arg(++printed)));
        });
    }
    void TearDown() override
    {
        // These hooks are static and hold lambdas that refer to this fixture or to locals of the
        // test body. They must be cleared here, or the next user would call into objects that are
        // gone.
        ShellPrint::SetPrinterSetup(nullptr);
        FormServices::SetModalRunner(nullptr);
        FormServices::SetSaveFileAsker(nullptr);
        FormServices::SetOpenFileAsker(nullptr);
        ProAndFunc::PrintPrivew = false;
        FormsTest::TearDown();
    }
    // Stores a template row and returns its ReportNo. The menu names its item "Pm" followed by
    // that number, which is how the tests find it. isDefault 1 marks a system template.
    int addTemplate(const QString &module, const QString &name, const QByteArray &bytes, int isDefault = 0)
    {
        return scalar(QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values (?,?,?,?) "
                                     "returning ReportNo"),
                      {name, module, bytes, isDefault})
            .toInt();
    }
    // Looks a menu item up by object name and not by caption, since captions can change or repeat.
    // Returns null when there is none.
    static QAction *item(TfrmRoot &f, const QString &name)
    {
        for (QAction *a : f.suiPrintMenu->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // The captions in menu order. A separator is listed as "-" plus its text, so an expected plain
    // "-" also demands that the separator has no text.
    static QStringList captions(TfrmRoot &f)
    {
        QStringList out;
        for (QAction *a : f.suiPrintMenu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") + a->text() : a->text()); // a separator shows no text
        return out;
    }
    QTemporaryDir dir;
    int printed = 0;
};

} // namespace

TEST_F(PrintTest, DeliveryNoteToPdfReadsBack)
{
    // Stored once and printed by both rounds, so the masking can only come from the field's
    // display format and not from the template.
    const int no = addTemplate(QStringLiteral("frmTestPrint"), QStringLiteral("出库单"), deliveryNote().toBytes());
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked price" : "price shown");
        // The count runs on through both rounds: the first writes printed1.pdf and the second
        // printed2.pdf.
        const int before = printed;
        PrintForm form(true, masked);
        form.IniPrintMenu();
        QAction *a = item(form, QStringLiteral("Pm%1").arg(no));
        ASSERT_TRUE(a);
        a->trigger();
        // Must hold before the file is read, since the path is made from the count. The messages
        // are shown on failure because a refused print tells its reason there.
        ASSERT_EQ(printed, before + 1) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString pdf = dir.filePath(QStringLiteral("printed%1.pdf").arg(printed));
        const QString text = readers::pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(QStringLiteral("华东五金商行出库单")));
        EXPECT_TRUE(text.contains(QStringLiteral("操作员：张三")));
        EXPECT_TRUE(text.contains(QStringLiteral("不锈钢螺丝1号")));
        EXPECT_TRUE(text.contains(QStringLiteral("不锈钢螺丝30号")));
        EXPECT_TRUE(text.contains(QStringLiteral("第1页 共2页")));
        EXPECT_TRUE(text.contains(QStringLiteral("第2页 共2页")));
        if (!masked) {
            EXPECT_TRUE(text.contains(QStringLiteral("单据：QD-"))); // the form's own function
            // Quantities 1 to 15 add up to 120, times 1.5 is 180.00. The second group, 16 to 30,
            // adds up to 345, which gives 517.50.
            EXPECT_TRUE(text.contains(QStringLiteral("甲仓小计：180.00")));
            EXPECT_TRUE(text.contains(QStringLiteral("乙仓小计：517.50")));
            EXPECT_TRUE(text.contains(QStringLiteral("合计金额：697.50")));
            // 69750 units with 2 decimals are 697.50, the same total as above, so the capitals are
            // compared with the program's own conversion of an exact decimal.
            EXPECT_TRUE(text.contains(QStringLiteral("大写：") + ProAndFunc::MoneyInCapitals(qdb::Decimal::fromUnits(69750, 2)))) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("******")), 0);
        } else {
            // the price, the amounts made of it and every sum of them stay masked
            EXPECT_FALSE(text.contains(QStringLiteral("697.5")));
            EXPECT_TRUE(text.contains(QStringLiteral("合计金额：******")));
            EXPECT_TRUE(text.contains(QStringLiteral("甲仓小计：******")));
            EXPECT_EQ(text.count(QStringLiteral("******")), 30 * 2 + 2 + 2); // lines, group sums, total, capitals
        }
        // the pages as pictures, kept beside the test program; both barcodes read back
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        const QString prefix = artefacts + (masked ? QStringLiteral("/delivery_masked") : QStringLiteral("/delivery"));
        // pdftoppm adds the page number to the prefix, giving -1.png and -2.png for two pages.
        // From ten pages on it would pad the number, and the name used for the scan below would no
        // longer match.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf, prefix});
        // Only the first page is scanned: both barcodes are in the report title, which is printed
        // once.
        const QString codes = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + QStringLiteral("-1.png")});
        EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:QD-2026-0001"))) << codes.toStdString();
        // The scanned code has the check digit added to the twelve digits of the template. The
        // digits weighted 1 and 3 in turn give 26 + 3 * 34 = 128, and 2 more reach the next
        // multiple of ten.
        EXPECT_TRUE(codes.contains(QStringLiteral("EAN-13:6901234567892"))) << codes.toStdString();
        // Printing walks through the lines, and the form's grids must follow the data set again
        // afterwards.
        EXPECT_FALSE(form.dtsDetail->controlsDisabled());
    }
}

TEST_F(PrintTest, PrintMenu)
{
    PrintForm form;
    form.IniPrintMenu();
    // no templates: the separator and the designer only
    ASSERT_EQ(form.suiPrintMenu->actions().size(), 2);
    EXPECT_TRUE(form.suiPrintMenu->actions()[0]->isSeparator());
    EXPECT_EQ(form.suiPrintMenu->actions()[1]->text(), QStringLiteral("报表设计器"));

    const int no = addTemplate(QStringLiteral("frmTestPrint"), QStringLiteral("出库单"), deliveryNote().toBytes());
    // A second call rebuilds the menu instead of adding to it: one template, one separator and one
    // designer item, not a second pair of the last two.
    form.IniPrintMenu();
    EXPECT_EQ(captions(form), (QStringList{QStringLiteral("出库单"), QStringLiteral("-"), QStringLiteral("报表设计器")}));

    QStringList shown;
    // Stands in for the modal loop, so a window that would wait for the user is only noted by name
    // and returns at once. A preview must already hold both pages of the note when it is shown.
    FormServices::SetModalRunner([&](TfrmRoot &f) {
        shown << f.objectName();
        if (auto *p = qobject_cast<TfrmReportPreview *>(&f)) {
            EXPECT_EQ(p->pvPages->pageCount(), 2);
        }
        return 0;
    });
    // PrintPrivew off: printed once, no preview
    item(form, QStringLiteral("Pm%1").arg(no))->trigger();
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(shown.isEmpty());
    // on: the preview, nothing printed
    ProAndFunc::PrintPrivew = true;
    // The same action as before behaves differently, so the option is read when the item is chosen
    // and not when the menu is built.
    item(form, QStringLiteral("Pm%1").arg(no))->trigger();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmReportPreview")});
    // off, but no printer installed: the preview (a PDF is saved there), no failure told
    ProAndFunc::PrintPrivew = false;
    ShellPrint::SetPrinterCheck([] { return false; });
    messages.clear();
    item(form, QStringLiteral("Pm%1").arg(no))->trigger();
    // TearDown does not clear this hook, so it is put back right after its single use.
    ShellPrint::SetPrinterCheck(nullptr);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmReportPreview"), QStringLiteral("frmReportPreview")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // a form that may not print ignores every item, the designer's too
    PrintForm silent(false);
    // Same module name, so the same template row applies to this form. The modal runner is still
    // in place and would note any preview or designer that opened.
    silent.IniPrintMenu();
    shown.clear();
    for (QAction *a : silent.suiPrintMenu->actions())
        a->trigger();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(printed, 1);
}

TEST_F(PrintTest, ManagerChangesShowInTheMenuAtOnce)
{
    PrintForm form;
    // Built while the module has no templates. The test never calls this again, so the captions at
    // the end can only come from the refresh that follows the manager.
    form.IniPrintMenu();
    const int kept = addTemplate(QStringLiteral("frmTestPrint"), QStringLiteral("旧样式"), deliveryNote().toBytes());
    const int gone = addTemplate(QStringLiteral("frmTestPrint"), QStringLiteral("作废样式"), deliveryNote().toBytes());
    QTemporaryDir files;
    const QString imported = files.filePath(QStringLiteral("导入样式.FRF"));
    {
        // The inner block closes the file, and so flushes it, before the import reads it.
        QFile f(imported);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(deliveryNote().toBytes());
    }
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return imported; });
    // One runner serves nested dialogs: the manager's clicks open the name box and the designer,
    // which come back through this same function before the click returns. A dialog without a
    // branch here gets 0, as if nothing had been chosen.
    FormServices::SetModalRunner([&](TfrmRoot &f) {
        const QString n = f.objectName();
        if (n == QLatin1String("frmReportDesign")) {
            auto &d = static_cast<TfrmReportDesign &>(f);
            d.suitbAddClick();                                       // "新样式", saved from the designer
            // The manager's buttons work on the current row, so each click is preceded by a move
            // to the row it is meant for.
            d.dtsRept->locate(QStringLiteral("ReportNo"), kept);
            d.suitbPrintClick();                                     // renamed
            d.dtsRept->locate(QStringLiteral("ReportNo"), gone);
            d.suitbDeleteOrderClick();                               // deleted
            d.suitbQueryClick();                                     // imported
        } else if (n == QLatin1String("frmRepNameInPut")) {
            // The blanks around the name are there on purpose: the designer and the menu must both
            // show it trimmed.
            f.findChild<QLineEdit *>(QStringLiteral("suiEdtName"))->setText(QStringLiteral("  新样式 "));
            f.findChild<QPushButton *>(QStringLiteral("suibtOk"))->click();
        } else if (n == QLatin1String("frmUpdateRptName")) {
            f.findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("改名样式"));
            f.findChild<QPushButton *>(QStringLiteral("suibtOk"))->click();
        } else if (n == QLatin1String("frmReportDesigner")) {
            auto &d = static_cast<TfrmReportDesigner &>(f);
            EXPECT_EQ(d.reportName(), QStringLiteral("新样式"));
            // The object lands in the report title band, where the last check counts it. A new
            // template thus opens with bands in place, while an entirely empty one would get a
            // data band first.
            d.AddObject(ObjectKind::Text);
            d.Save();
        }
        return 0;
    });
    messages.clear();
    // Answers Yes to each message, so a question asked before deleting does not stop the run.
    setMessageHandler([this](const MessageRequest &r) {
        messages << r.text;
        return MsgResult::Yes;
    });
    item(form, QStringLiteral("Designer"))->trigger();
    // Read straight after the action returns. The deleted template is gone, the renamed one keeps
    // its place, and the new and the imported one follow in the order they were added.
    EXPECT_EQ(captions(form), (QStringList{QStringLiteral("改名样式"), QStringLiteral("新样式"), QStringLiteral("导入样式"),
                                           QStringLiteral("-"), QStringLiteral("报表设计器")}));
    // the new template holds the design saved from the designer
    const QByteArray saved =
        scalar(QStringLiteral("select Report from XTReport where ReportName='新样式'")).toByteArray();
    EXPECT_EQ(Template::fromBytes(saved).band(BandKind::ReportTitle)->objects.size(), 1);
}

TEST_F(PrintTest, ManagerRules)
{
    const QByteArray bytes = deliveryNote().toBytes();
    const int system = addTemplate(QStringLiteral("frmTestMgr"), QStringLiteral("系统样式"), bytes, 1);
    QTemporaryDir files;
    QString openName, saveName;
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return openName; });
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &) { return saveName; });
    // Writes a file into the temporary folder and returns its full path. The file is closed when
    // the helper returns, so the import sees all of it.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    // The runner below reads these by reference, so each step sets them before its click.
    // chosenModel is a ReportNo as text; empty means that the model list is cancelled.
    QString typedName, chosenModel;
    bool saveInDesigner = false;
    int designerShown = 0;
    FormServices::SetModalRunner([&](TfrmRoot &f) {
        const QString n = f.objectName();
        if (n == QLatin1String("frmRepNameInPut")) {
            f.findChild<QLineEdit *>(QStringLiteral("suiEdtName"))->setText(typedName);
            f.findChild<QPushButton *>(QStringLiteral("suibtOk"))->click();
            // Ok on a blank name only brings the message and leaves the box without a result, so
            // it is then left through Cancel, as a user would.
            if (typedName.trimmed().isEmpty())
                f.findChild<QPushButton *>(QStringLiteral("suibtCancel"))->click();
        } else if (n == QLatin1String("frmReptModel")) {
            auto &m = static_cast<TfrmReptModel &>(f);
            // locate also moves the list to the model, and Ok takes the row it stands on. A number
            // that is not found ends in Cancel.
            if (!chosenModel.isEmpty() && m.dtsModel->locate(QStringLiteral("ReportNo"), chosenModel.toInt()))
                m.suibtOk->click();
            else
                m.suibtCancel->click();
        } else if (n == QLatin1String("frmUpdateRptName")) {
            f.findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("新名称"));
            f.findChild<QPushButton *>(QStringLiteral("suibtOk"))->click();
        } else if (n == QLatin1String("frmReportDesigner")) {
            ++designerShown;
            auto &d = static_cast<TfrmReportDesigner &>(f);
            if (chosenModel.isEmpty()) {
                EXPECT_TRUE(d.report().band(BandKind::MasterData)->objects.isEmpty()); // blank, not the last one
            }
            if (saveInDesigner)
                d.Save();
        }
        return 0;
    });
    setMessageHandler([this](const MessageRequest &r) {
        messages << r.text;
        return MsgResult::Yes;
    });
    TfrmReportDesign d;
    // The module under which the system template was stored, so that the manager lists it.
    d.strPrintModule = QStringLiteral("frmTestMgr");
    d.Show();
    // Not just a test for existence: it makes the row current, and the next button click acts on
    // it.
    auto row = [&](const QString &name) { return d.dtsRept->locate(QStringLiteral("ReportName"), name); };

    // system templates refuse edit, rename and delete, each with its words
    ASSERT_TRUE(d.dtsRept->locate(QStringLiteral("ReportNo"), system));
    messages.clear();
    d.suitbEditClick();
    // The handler's name says print, but the button renames, as its refusal shows. Likewise
    // suitbQueryClick imports and suitbSaveClick exports.
    d.suitbPrintClick();
    d.suitbDeleteOrderClick();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ "),
                                     QStringLiteral("系统默认样式不能改名！ "), QStringLiteral("系统默认样式不能删除！ ")}));
    EXPECT_EQ(designerShown, 0);

    // an empty name writes nothing
    typedName = QStringLiteral("   ");
    messages.clear();
    d.suitbAddClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("名称不能为空！")});
    // Still only the system template: no row is left behind by the refused name.
    EXPECT_EQ(d.dtsRept->recordCount(), 1);

    // a copy of the system template: its design, no system mark, and it may be
    // edited, renamed and deleted
    typedName = QStringLiteral("副本");
    chosenModel = QString::number(system);
    saveInDesigner = true;
    d.suitbAddClick();
    ASSERT_TRUE(row(QStringLiteral("副本")));
    // The copy went through the designer and was saved there, so equal bytes also show that
    // loading and saving an untouched design does not alter it.
    EXPECT_EQ(d.dtsRept->value(QStringLiteral("Report")).toByteArray(), bytes);
    EXPECT_NE(d.dtsRept->value(QStringLiteral("IsDefault")).toInt(), 1);
    EXPECT_EQ(d.dtsRept->value(QStringLiteral("SysDefault")).toString(), QStringLiteral("否"));
    d.suitbEditClick();
    // Once for the add and once for this edit. The refused edit and the add with a blank name
    // opened no designer.
    EXPECT_EQ(designerShown, 2);
    d.suitbPrintClick();
    // Also puts the list on the renamed row, which the delete below then removes.
    EXPECT_TRUE(row(QStringLiteral("新名称")));
    d.suitbDeleteOrderClick();
    EXPECT_FALSE(row(QStringLiteral("新名称")));

    // an add without a model that the designer leaves unsaved: the named row, empty
    typedName = QStringLiteral("空白样式");
    chosenModel.clear();
    saveInDesigner = false;
    // The row is written before the designer opens, so leaving without saving keeps the name with
    // a null Report instead of dropping the row.
    d.suitbAddClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from XTReport where ReportName='空白样式' and Report is null")).toInt(),
              1);

    // "X.FRF" imports as "X" with its bytes and exports as "X.frf"
    openName = write(QStringLiteral("发货单.FRF"), bytes);
    d.suitbQueryClick();
    ASSERT_TRUE(row(QStringLiteral("发货单")));
    EXPECT_EQ(d.dtsRept->value(QStringLiteral("Report")).toByteArray(), bytes);
    // Given without an extension; the export adds ".frf" itself, and the file is looked for under
    // that name below.
    saveName = files.filePath(QStringLiteral("发货单"));
    messages.clear();
    d.suitbSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("导出成功！")});
    QFile exported(files.filePath(QStringLiteral("发货单.frf")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), bytes);

    // files that are not our templates are refused and write nothing
    const int rows = scalar(QStringLiteral("select count(*) from XTReport")).toInt();
    // The length 24 is needed because the data has a zero byte after "FRF2", where a plain string
    // constructor would stop. The second file is a real template cut in half.
    for (const auto &[name, data] : {std::pair{QStringLiteral("旧格式.frf"), QByteArray("FRF2\x00\x01 old engine stream", 24)},
                                     std::pair{QStringLiteral("损坏.frf"), bytes.left(bytes.size() / 2)}}) {
        SCOPED_TRACE(name.toStdString());
        openName = write(name, data);
        messages.clear();
        d.suitbQueryClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("导入失败！原因："))) << messages[0].toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from XTReport")).toInt(), rows);
    d.Close();
}

TEST_F(PrintTest, BadTemplatesAreRefusedAndTheFormGoesOn)
{
    Template unknown = deliveryNote();
    // Object 1 of the data band, the Qty cell. The template itself stays well formed, so it loads
    // and fails only when the expression is worked out.
    unknown.bands[4].objects[1].text = QStringLiteral("[Quantity]");
    const QByteArray good = deliveryNote().toBytes();
    // Made by a formula, so the bytes look random but are the same in each run: the first is 0 and
    // the second is the low byte of 7919, hex EF.
    QByteArray random(600, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919) ^ (i >> 3));
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"truncated", good.left(good.size() - 20), "不完整"},
        {"random bytes", random, "不是本系统"},
        {"unknown field", unknown.toBytes(), "对象“Qty”：未知的字段或变量“Quantity”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int no = addTemplate(QStringLiteral("frmTestPrint"), QString::fromLatin1(c.name), c.bytes);
        PrintForm form;
        form.IniPrintMenu();
        // A line in the middle, neither the first nor the last, so that a cursor left at either
        // end by the failed print is noticed.
        form.dtsDetail->setRecNo(7);
        messages.clear();
        item(form, QStringLiteral("Pm%1").arg(no))->trigger();
        // Exactly one message, and the index below needs it to exist.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("报表打印失败！原因：")));
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << messages[0].toStdString();
        // The count covers all cases so far, so no bad template reached the printer.
        EXPECT_EQ(printed, 0);
        EXPECT_FALSE(form.dtsDetail->controlsDisabled());
        EXPECT_EQ(form.dtsDetail->recNo(), 7);
    }
}

// The preview's "导出图片" draws at 150 dpi: a label's barcode that fits its
// box only at a finer printer is left out of the picture, and the export says
// which, as printing does; one that fits is simply exported.
TEST_F(PrintTest, PictureExportTellsTheBarcodesLeftOut)
{
    // At 150 dpi a box of 70 mm has about 413 dots and one of 50 mm about 295. The same code fits
    // the first and is left out of the second.
    for (const double width : {70.0, 50.0}) {
        SCOPED_TRACE(width);
        ReportObject bar = memo(QStringLiteral("Bar"), QStringLiteral("QD-2026-0001"), 2, 2, width, 15);
        bar.kind = ObjectKind::Barcode;
        bar.barcode = BarcodeKind::Code128;
        Template t;
        t.page.width = 80;
        t.page.height = 30;
        t.page.left = t.page.right = t.page.top = t.page.bottom = 2;
        t.bands = {band(BandKind::ReportTitle, 20, {bar})};
        // A title band alone needs no data set, so the report is prepared without a form.
        Report r(t);
        r.title = QStringLiteral("条码打印");
        const PreparedReport prepared = r.prepare();
        TfrmReportPreview preview(host.get());
        preview.setReport(prepared);
        const QString file = dir.filePath(QStringLiteral("label%1.png").arg(width));
        FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &) { return file; });
        messages.clear();
        preview.btnPictureClick();
        // The picture is written in both rounds: a barcode that is left out does not stop the
        // export.
        ASSERT_TRUE(QFile::exists(file));
        if (width > 60) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("导出成功！")});
            continue;
        }
        ASSERT_EQ(messages.size(), 2);
        // Built with the same function, resolution and kind of dots as the export uses, so the
        // list is compared without repeating its wording. The next check pins the parts a user
        // must be able to read.
        EXPECT_EQ(messages[0], QStringLiteral("以下条码没有印出：\n") +
                                   qreport::printProblems(prepared, 150, qreport::DotsOf::Picture).join(QLatin1Char('\n')));
        // the picture's resolution, no printer's
        EXPECT_TRUE(messages[0].contains(QStringLiteral("QD-2026-0001")) && messages[0].contains(QStringLiteral("（图片150 dpi）")) &&
                    !messages[0].contains(QStringLiteral("打印机")))
            << messages[0].toStdString();
        // The problems come first and the success after them, as two separate messages.
        EXPECT_EQ(messages[1], QStringLiteral("导出成功！"));
    }
}

TEST_F(PrintTest, ExportBehindTheListButton)
{
    qdb::DataSet ds;
    ds.addField(QStringLiteral("Name"), qdb::FieldType::String);
    ds.addField(QStringLiteral("Qty"), qdb::FieldType::Float);
    ds.createDataSet();
    // Declared after the data set it shows, so it is destroyed before it.
    qui::TDBGrid grid;
    grid.setDataSet(&ds);
    const QString file = dir.filePath(QStringLiteral("list.xls"));
    messages.clear();
    // An empty list is refused with a message, and the answer is false as for a failed write.
    EXPECT_FALSE(FormServices::ExportGridToXls(grid, file));
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有可导出的数据")});
    ds.append();
    ds.setValue(QStringLiteral("Name"), QStringLiteral("品牌甲"));
    ds.setValue(QStringLiteral("Qty"), 2.5);
    ds.post();
    EXPECT_TRUE(FormServices::ExportGridToXls(grid, file));
    const qxls::XlsSheet s = qxls::readSheet(file);
    // Rows and columns count from 0: the only record is in row 1, below the top row.
    EXPECT_EQ(s.text(1, 0), QStringLiteral("品牌甲"));
    EXPECT_EQ(s.text(1, 1), QStringLiteral("2.5"));
    EXPECT_EQ(messages.last(), QStringLiteral("已导出到") + QDir::toNativeSeparators(file));
    // a writer error answers false without a message
    messages.clear();
    // The folder does not exist, so the file cannot be opened. Telling the user is left to the
    // caller, unlike the empty list above.
    EXPECT_FALSE(FormServices::ExportGridToXls(grid, dir.filePath(QStringLiteral("no/such/list.xls"))));
    EXPECT_TRUE(messages.isEmpty());
}

// The folder of the last file saved is kept in the workstation's own
// settings, where the save dialog starts the next time.
TEST_F(PrintTest, TheLastFolderSavedToIsKeptPerWorkstation)
{
    // The path is static and shared by the whole program, so it is kept and put back before the
    // test ends. The checks between are EXPECT, which do not leave the function, so the restore is
    // reached even when one fails.
    const QString oldIni = ProAndFunc::ConfigIniFile;
    ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("workstation.ini"));
    // The settings file does not exist yet, which reads as no folder and not as an error.
    EXPECT_EQ(FormServices::LastSaveFolder(), QString());
    // Takes the path of the saved file and keeps only its folder. Nothing here creates "exports",
    // so the folder need not exist to be remembered.
    FormServices::RememberSaveFolder(dir.filePath(QStringLiteral("exports/a.xls")));
    FormServices::RememberSaveFolder(QString()); // a cancelled dialog changes nothing
    EXPECT_EQ(FormServices::LastSaveFolder(), dir.filePath(QStringLiteral("exports")));
    ProAndFunc::ConfigIniFile = oldIni;
    EXPECT_NE(FormServices::LastSaveFolder(), dir.filePath(QStringLiteral("exports"))); // another workstation's file
}

TEST_F(PrintTest, DesignerEditsBandsAndObjects)
{
    PrintForm form;
    TfrmReportDesigner d(&form);
    // The link and the form feed the field picker checked below: the link gives the fields of the
    // lines, the form its variables.
    d.previewLink = form.frDBDataSet1;
    d.sourceForm = &form;
    Template saved;
    // Receives the design that Save hands over, in place of writing it to the database.
    d.onSaveReport = [&](const Template &t, const QString &) { saved = t; };
    d.setReport(Template(), QStringLiteral("新样式"));
    d.show();
    // an object needs a band: the first one is a data band
    d.AddObject(ObjectKind::Text);
    ASSERT_EQ(d.report().bands.size(), 1);
    EXPECT_EQ(d.report().bands[0].kind, BandKind::MasterData);
    d.AddBand(BandKind::ReportTitle); // goes before the data band
    EXPECT_EQ(d.report().bands[0].kind, BandKind::ReportTitle);
    // Band 1, object 0: the title band now stands at 0 and has pushed the data band with its
    // object to 1.
    d.Select(1, 0);
    ASSERT_TRUE(d.currentObject());
    EXPECT_EQ(d.currentObject()->name, QStringLiteral("Memo1"));
    // arrow keys move, Shift+arrows resize, in half millimetres (Up and Down
    // too: the form's keyboard leaves them to the canvas)
    QApplication::setActiveWindow(&d);
    d.canvas->setFocus();
    QTest::keyClick(d.canvas, Qt::Key_Right);
    QTest::keyClick(d.canvas, Qt::Key_Down);
    QTest::keyClick(d.canvas, Qt::Key_Right, Qt::ShiftModifier);
    // One key press each. The new object started at 0, 0 with a width of 30, so Right and Down
    // give 0.5 and Shift+Right gives 30.5.
    EXPECT_DOUBLE_EQ(d.currentObject()->x, 0.5);
    EXPECT_DOUBLE_EQ(d.currentObject()->y, 0.5);
    EXPECT_DOUBLE_EQ(d.currentObject()->w, 30.5);
    // the mouse drags it by 10 mm
    const QRectF r = d.canvas->objectRect(1, 0);
    const QPoint from = r.center().toPoint(), to = from + QPoint(qRound(10 * d.canvas->scale()), 0);
    QTest::mousePress(d.canvas, Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the left button as held down, which makes it a drag
    // and not a mere hover.
    QMouseEvent move(QEvent::MouseMove, to, d.canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.canvas, &move);
    QTest::mouseRelease(d.canvas, Qt::LeftButton, {}, to);
    // It starts at 0.5 and moves by 10. The tolerance takes up the rounding to pixels and one step
    // of the half millimetre grid.
    EXPECT_NEAR(d.currentObject()->x, 10.5, 0.5);
    // the field picker offers the link's fields and the form's variables
    EXPECT_TRUE(d.pickerNames().contains(QStringLiteral("GoodsName")));
    EXPECT_TRUE(d.pickerNames().contains(QStringLiteral("操作员")));
    d.currentObject()->text = QStringLiteral("[GoodsName]");
    // Delete removes the object, then the empty band
    QTest::keyClick(d.canvas, Qt::Key_Delete);
    EXPECT_TRUE(d.report().bands[1].objects.isEmpty());
    // The first Delete leaves the band selected, so the same key now removes the band itself and
    // only the report title remains.
    QTest::keyClick(d.canvas, Qt::Key_Delete);
    EXPECT_EQ(d.report().bands.size(), 1);
    d.Save();
    // Save hands over the design as it stands now, after the deletions, and clears the modified
    // mark.
    EXPECT_EQ(saved, d.report());
    EXPECT_FALSE(d.modified());
    d.close();
}
