// Every base-data list prints: its default template (the rows of
// db/account/235_basedata_print.sql) is the generic printout of the list's
// columns, shows in its print menu and prints its rows; a registered list
// without its row fails. A list's printout never cuts a text.
//
// The rows are made by this test: QUENDO_WRITE_LIST_TEMPLATES=<file> writes
// the SQL of every list's template instead of checking them.
#include "tests/basedata/forms/BaseDataFixture.h"
#include "tests/support/Readers.h"

#include "platform/report/ListPrint.h"
#include "platform/report/TextLayout.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootBaseInfo.h"
#include "shell/menu/FormRegistry.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"

#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Both tests take a list from the form registry, get its report template and follow the print
// menu's action to a PDF whose text is read back. The first goes through each registered form that
// is a base list and either writes the templates out as SQL or compares them with the stored rows
// and prints. The second fills the client list with long texts, measures each laid-out text
// against its cell, then looks for the values in the PDF. Output reaches a file through the
// callback given to SetPrinterSetup, which has to be in place before an action is triggered.
class ListPrintTest : public BaseDataTest {};

// The generated file is plain SQL with no bound parameters, so quotes are doubled here: L'01
// becomes 'L''01'.
QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

} // namespace

TEST_F(ListPrintTest, EveryListPrintsItsDefaultTemplate)
{
    InstallPrinting();
    exec("insert into JBBrand (BrandNo, BrandCode, BrandName) values ('B1','01','红星牌')");
    const QString writeTo = qEnvironmentVariable("QUENDO_WRITE_LIST_TEMPLATES");
    QStringList sql;
    QTemporaryDir dir;
    QString printedTo;
    // printedTo is set only when printing asks for its printer, so a path in it shows that a print
    // got that far.
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        printedTo = dir.filePath(QStringLiteral("list.pdf"));
        p.setOutputFileName(printedTo);
    });
    ProAndFunc::PrintPrivew = false;
    int lists = 0;
    QStringList names = FormRegistry::global().names();
    // Sorted so that the generated SQL keeps the same order from run to run.
    names.sort();
    for (const QString &name : names) {
        QWidget *w = FormRegistry::global().create(name, host.get());
        auto *list = qobject_cast<TfrmRootBaseInfo *>(w);
        // The registry also creates forms that are not base lists; these are deleted unshown.
        if (!list) {
            delete w;
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        list->Show();
        // Built the same way for writing and for checking, so a changed caption or printed column
        // makes the stored row differ until it is written again.
        qreport::Template t = qreport::ListTemplate(list->windowTitle(), list->dbgBaseInfo->printColumns(), true);
        qreport::fitToContent(t);
        if (!writeTo.isEmpty()) {
            // The template goes in as a bytea hex literal, so bytes 01 AB become '\x01ab'. The
            // three-argument arg() fills all places in one pass, so a %1 inside a title stays as
            // it is.
            sql << QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values (%1, %2, "
                                  "'\\x%3'::bytea, 1);")
                       .arg(sqlText(list->windowTitle()), sqlText(list->strModuleNo),
                            QString::fromLatin1(t.toBytes().toHex()));
            list->Close();
            continue;
        }
        const qdb::Result row = db().query(
            QStringLiteral("select ReportNo, Report from XTReport where ModuleNo=? and IsDefault=1"), {list->strModuleNo});
        // Fails without ending the test, so one run names every list that lacks its row.
        if (row.rowCount() == 0) { // every list ships its template: make the rows again
            ADD_FAILURE() << "no default print template for " << list->strModuleNo.toStdString()
                          << ": run this test with QUENDO_WRITE_LIST_TEMPLATES=db/account/235_basedata_print.sql";
            list->Close();
            continue;
        }
        ++lists;
        EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 1).toByteArray()), t);
        QAction *item = nullptr;
        // A template's menu entry is found by its object name, "Pm" and the report number:
        // ReportNo 12 gives Pm12.
        for (QAction *a : list->suiPrintMenu->actions())
            if (a->objectName() == QStringLiteral("Pm") + row.value(0, 0).toString())
                item = a;
        ASSERT_NE(item, nullptr);
        // Cleared for each list, so the path or messages of the list before cannot satisfy the
        // checks below.
        printedTo.clear();
        messages.clear();
        item->trigger();
        if (list->dtsBaseData->isEmpty()) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("没有可打印的数据！")});
        } else {
            ASSERT_FALSE(printedTo.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            // the page numbers and the first row's code as the list shows it
            const QString printed = readers::pdfText(printedTo);
            const QString code = list->dbgBaseInfo->displayedTable().rows.value(0).value(0);
            EXPECT_TRUE(printed.contains(QStringLiteral("第1页 共1页"))) << printed.toStdString();
            EXPECT_TRUE(printed.contains(code)) << code.toStdString() << printed.toStdString();
        }
        list->Close();
    }
    // The callback refers to this test's dir and printedTo, so it is taken off while they still
    // exist.
    ShellPrint::SetPrinterSetup(nullptr);
    if (!writeTo.isEmpty()) {
        QFile f(writeTo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("-- The default print template of every base-data list: the generic list printout\n"
                "-- of its columns (written by tests/basedata/forms/test_list_print.cpp with\n"
                "-- QUENDO_WRITE_LIST_TEMPLATES, which also checks them against the lists).\n");
        f.write(sql.join(QLatin1Char('\n')).toUtf8() + '\n');
        return;
    }
    // Guards against a loop that passes because it found hardly any base lists.
    EXPECT_GT(lists, 5);
}

TEST_F(ListPrintTest, TheClientListPrintsEveryTextWhole)
{
    // 150 clients with names of 2 to 24 characters, phone numbers, addresses
    // and pinyin codes longer than any column of the page
    InstallPrinting();
    const QString streets[] = {QStringLiteral("上海市浦东新区张江高科技园区碧波路690号3号楼5层"),
                               QStringLiteral("北京市海淀区中关村南大街5号"), QStringLiteral("广州市天河区体育西路189号城建大厦2101室")};
    QStringList values;
    for (int i = 0; i < 150; ++i) {
        // The length cycles with i: 0 gives the first 2 characters, 5 gives 7, and 23 starts again
        // at 2.
        const QString name = QStringLiteral("华东精密五金机电设备贸易有限公司第%1分公司").arg(i).left(2 + i % 23);
        const QString phone = QStringLiteral("021-6000%1").arg(7900 + i);
        exec("insert into JBClient (ClientNo, ClientCode, ClientName, TelePhone, MobilePhone, Address, SendAddress,"
             " PinyinCode, LinkMan) values ($1, $2, $3, $4, $5, $6, $7, $8, '王经理')",
             {QStringLiteral("1001%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')),
              name, phone, QStringLiteral("1380013%1").arg(i, 4, 10, QLatin1Char('0')), streets[i % 3], streets[(i + 1) % 3],
              QStringLiteral("HDJMWJJDSBMYYXGS%1").arg(i)});
        values << name << phone << streets[i % 3];
    }
    auto *list = qobject_cast<TfrmRootBaseInfo *>(FormRegistry::global().create(QStringLiteral("frmClientInfo"), host.get()));
    ASSERT_NE(list, nullptr);
    list->Show();
    const qdb::Result row = db().query(
        QStringLiteral("select ReportNo, Report from XTReport where ModuleNo='frmClientInfo' and IsDefault=1"));
    ASSERT_EQ(row.rowCount(), 1);

    // the engine's own measure: every text of the printout within its cell
    qreport::Report r = ShellPrint::ReportForForm(*list, qreport::Template::fromBytes(row.value(0, 1).toByteArray()),
                                                  list->windowTitle());
    const qreport::PreparedReport out = r.prepare();
    int texts = 0;
    for (const qreport::PreparedPage &page : out.pages)
        for (const qreport::PageItem &it : page.items) {
            if (it.kind != qreport::PageItem::Text || it.text.isEmpty())
                continue;
            ++texts;
            // The width less 1.0, times 100 to match measureText: a cell 30 wide leaves 2900. The
            // checks below allow 1 more for rounding.
            const double inner = (it.rect.width() - 1.0) * 100;
            const qreport::TextExtent e =
                qreport::measureText(it.text, qreport::Report::qfont(it.font), inner, it.wordWrap);
            EXPECT_LE(e.width, inner + 1) << it.text.toStdString();
            EXPECT_LE(e.height, it.rect.height() * 100 + 1) << it.text.toStdString();
            // Without a floor, a text could pass the two checks above just by being shrunk.
            EXPECT_GE(it.font.size, 6.0) << it.text.toStdString();
        }
    // More than ten texts per client on average, so skipped or missing cells cannot make the loop
    // pass empty.
    EXPECT_GT(texts, 150 * 10);

    // and a reader of the PDF finds every value whole
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("clients.pdf"));
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    ProAndFunc::PrintPrivew = false;
    QAction *item = nullptr;
    for (QAction *a : list->suiPrintMenu->actions())
        if (a->objectName() == QStringLiteral("Pm") + row.value(0, 0).toString())
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ShellPrint::SetPrinterSetup(nullptr);
    // in the order drawn, a cell's lines one after the other
    QString printed = readers::pdfText(pdf, false);
    // A wrapped value is read back with line breaks inside it. Dropping all whitespace joins it
    // again, which works because the expected values contain none.
    printed.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString &v : std::as_const(values))
        EXPECT_TRUE(printed.contains(v)) << v.toStdString();
    list->Close();
}
