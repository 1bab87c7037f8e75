// Every base-data list prints: its default template (the rows of
// db/account/235_basedata_print.sql) is the generic printout of the list's
// columns, shows in its print menu and prints its rows.
//
// The rows are made by this test: QUENDO_WRITE_LIST_TEMPLATES=<file> writes
// the SQL of every list's template instead of checking them.
#include "tests/basedata/forms/BaseDataFixture.h"
#include "tests/support/PdfText.h"

#include "platform/report/ListPrint.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootBaseInfo.h"
#include "shell/menu/FormRegistry.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"

#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

class ListPrintTest : public BaseDataTest {};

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
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        printedTo = dir.filePath(QStringLiteral("list.pdf"));
        p.setOutputFileName(printedTo);
    });
    ProAndFunc::PrintPrivew = false;
    int lists = 0;
    QStringList names = FormRegistry::global().names();
    names.sort();
    for (const QString &name : names) {
        QWidget *w = FormRegistry::global().create(name, host.get());
        auto *list = qobject_cast<TfrmRootBaseInfo *>(w);
        if (!list) {
            delete w;
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        list->Show();
        const qreport::Template t =
            qreport::ListTemplate(list->windowTitle(), list->dbgBaseInfo->printColumns(), true);
        if (!writeTo.isEmpty()) {
            sql << QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values (%1, %2, "
                                  "'\\x%3'::bytea, 1);")
                       .arg(sqlText(list->windowTitle()), sqlText(list->strModuleNo),
                            QString::fromLatin1(t.toBytes().toHex()));
            list->Close();
            continue;
        }
        const qdb::Result row = db().query(
            QStringLiteral("select ReportNo, Report from XTReport where ModuleNo=? and IsDefault=1"), {list->strModuleNo});
        if (row.rowCount() == 0) { // a list added after the rows were made
            list->Close();
            continue;
        }
        ++lists;
        EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 1).toByteArray()), t);
        QAction *item = nullptr;
        for (QAction *a : list->suiPrintMenu->actions())
            if (a->objectName() == QStringLiteral("Pm") + row.value(0, 0).toString())
                item = a;
        ASSERT_NE(item, nullptr);
        printedTo.clear();
        messages.clear();
        item->trigger();
        if (list->dtsBaseData->isEmpty()) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("没有可打印的数据！")});
        } else {
            ASSERT_FALSE(printedTo.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            // the page numbers and the first row's code as the list shows it
            const QString printed = pdfText(printedTo);
            const QString code = list->dbgBaseInfo->displayedTable().rows.value(0).value(0);
            EXPECT_TRUE(printed.contains(QStringLiteral("第1页 共1页"))) << printed.toStdString();
            EXPECT_TRUE(printed.contains(code)) << code.toStdString() << printed.toStdString();
        }
        list->Close();
    }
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
    EXPECT_GT(lists, 5);
}
