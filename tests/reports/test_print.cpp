// Every report prints: its default template (the rows of
// db/account/383_reports_print.sql) is the generic printout of its columns
// (titles of two levels spanning their columns), its footer and the line
// "查询条件" under the title; it shows in the report's print menu and prints
// the rows with the condition in words, as another program reads the PDF.
//
// The rows are made by this test: QUENDO_WRITE_REPORT_TEMPLATES=<file> writes
// the SQL of every report's template instead of checking them.
#include "tests/reports/FirmFixture.h"
#include "tests/shell/reports/Sweep.h"
#include "tests/support/Readers.h"

#include "platform/report/ListPrint.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"

#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The reports of the areas (the shell's own lists and summary print as they did).
bool areaReport(const rpt::ReportDef &def)
{
    return def.name.startsWith(QLatin1String("frmQry")) && def.name != QLatin1String("frmQryAllOrderMsg");
}

} // namespace

class PrintTest : public ReportSweep<FirmTest> {};

TEST_F(PrintTest, EveryReportPrintsItsDefaultTemplateWithItsCondition)
{
    InstallPrinting();
    const QString writeTo = qEnvironmentVariable("QUENDO_WRITE_REPORT_TEMPLATES");
    QStringList sql;
    QTemporaryDir dir;
    QString printedTo;
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        printedTo = dir.filePath(QStringLiteral("report.pdf"));
        p.setOutputFileName(printedTo);
    });
    const bool preview = ProAndFunc::PrintPrivew;
    ProAndFunc::PrintPrivew = false;
    std::vector<const rpt::ReportDef *> defs(rpt::Reports().begin(), rpt::Reports().end());
    std::sort(defs.begin(), defs.end(), [](auto *a, auto *b) { return a->name < b->name; });
    int printed = 0;
    for (const rpt::ReportDef *def : defs) {
        if (!areaReport(*def))
            continue;
        SCOPED_TRACE(def->name.toStdString());
        auto *r = open(def->name);
        ASSERT_NE(r, nullptr);
        // its columns come with its rows
        if (!def->params.empty()) {
            giveDates(r, *def);
            r->suiBtQueryClick();
        } else if (r->dtsReport->recordCount() == 0) {
            r->suiBtQueryClick();
        }
        const qreport::Template t = qreport::ListTemplate(r->windowTitle(), r->dbgReport->printColumns(), true, true);
        if (!writeTo.isEmpty()) {
            sql << QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values (%1, %2, "
                                  "'\\x%3'::bytea, 1);")
                       .arg(sqlText(r->windowTitle()), sqlText(def->name), QString::fromLatin1(t.toBytes().toHex()));
            r->Close();
            settle();
            continue;
        }
        const qdb::Result row = db().query(
            QStringLiteral("select ReportNo, Report from XTReport where ModuleNo=? and IsDefault=1"), {def->name});
        if (row.rowCount() == 0) { // a report added after the rows were made
            r->Close();
            settle();
            continue;
        }
        ++printed;
        EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 1).toByteArray()), t);
        QAction *item = nullptr;
        for (QAction *a : r->suiPrintMenu->actions())
            if (a->objectName() == QStringLiteral("Pm") + row.value(0, 0).toString())
                item = a;
        ASSERT_NE(item, nullptr);
        printedTo.clear();
        messages.clear();
        r->strQueryExplain = QStringLiteral("【打印测试】");
        item->trigger();
        if (r->dtsReport->isEmpty()) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("没有可打印的数据！")});
        } else {
            ASSERT_FALSE(printedTo.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            const QString text = readers::pdfText(printedTo);
            if (const QString shots = qEnvironmentVariable("QUENDO_SHOTS"); !shots.isEmpty() && def->multiTitle)
                QFile::copy(printedTo, shots + QLatin1Char('/') + def->name + QStringLiteral(".pdf"));
            EXPECT_TRUE(text.contains(QStringLiteral("查询条件：【打印测试】"))) << text.toStdString();
            EXPECT_TRUE(text.contains(r->windowTitle())) << text.left(200).toStdString();
            // a title spanning its columns prints once, above theirs
            for (const qreport::ListColumn &c : r->dbgReport->printColumns())
                if (!c.span.isEmpty()) {
                    EXPECT_TRUE(text.contains(c.span)) << c.span.toStdString();
                }
        }
        r->Close();
        settle();
    }
    ShellPrint::SetPrinterSetup(nullptr);
    ProAndFunc::PrintPrivew = preview;
    if (!writeTo.isEmpty()) {
        QFile f(writeTo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("-- The default print template of every report: the generic printout of its\n"
                "-- columns (titles of two levels spanning their columns), its footer and the\n"
                "-- line \"查询条件\" under the title (written by tests/reports/test_print.cpp with\n"
                "-- QUENDO_WRITE_REPORT_TEMPLATES, which also checks them against the reports).\n");
        f.write(sql.join(QLatin1Char('\n')).toUtf8() + '\n');
        return;
    }
    EXPECT_GE(printed, 59);
}
