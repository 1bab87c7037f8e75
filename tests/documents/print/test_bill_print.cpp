// Every document prints: its default template (the rows of
// db/account/375_trade_print.sql, 388_stock_print.sql and
// 393_production_print.sql) is the bill printout made from its window:
// title, header fields, line columns, totals, the amount in capitals and the
// page numbers. A sales delivery printed through its print menu and through
// the print path without dialogs gives the operator a whole bill; a return
// prints under its type's name.
//
// The rows are made by this test: QUENDO_WRITE_DOC_TEMPLATES=<folder> writes the
// SQL of every document's template into those three files there instead of
// checking them (the production script with the production reports'
// printouts besides: the bill-of-materials tree's, the where-used and
// material-needs reports'), and the files of the documents the handheld terminals
// print (runtime/PDAPrint).
#include "documents/framework/BillPrint.h"
#include "documents/production/SCBom.h"
#include "documents/trade/CKJHOrder.h"
#include "documents/trade/SaleDelivery.h"
#include "frontdesk/pda/PDAPrint2.h"
#include "platform/report/ListPrint.h"
#include "platform/report/Output.h"
#include "shell/forms/RootReport.h"
#include "shell/menu/FormRegistry.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/SalesFixture.h"
#include "tests/support/Readers.h"

#include <QComboBox>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

class BillPrintTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        InstallPrinting();
        ProAndFunc::PrintPrivew = false;
    }
    void TearDown() override
    {
        ShellPrint::SetPrinterSetup(nullptr);
        TfrmRoot::setTemplatePrinter(nullptr);
        SalesTest::TearDown();
    }
    static QString sqlText(const QString &s)
    {
        return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    static QString templateRow(const QString &title, const QString &module, const qreport::Template &t)
    {
        return QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values (%1, %2, "
                              "'\\x%3'::bytea, 1);")
            .arg(sqlText(title), sqlText(module), QString::fromLatin1(t.toBytes().toHex()));
    }
    // The script a document's row ships in: the production documents' (they
    // are stock bills too), the stock and cash documents', the trade ones'.
    static QString scriptOf(const QObject &form)
    {
        if (form.inherits("TfrmProductionBill"))
            return QStringLiteral("393_production_print.sql");
        return QLatin1String(form.inherits("TfrmStockBill") ? "388_stock_print.sql" : "375_trade_print.sql");
    }
    // An audited delivery to 华联商场 from 总仓 with n lines: goods G1, G2, G3
    // and 钳子 in turn, line i of i pieces at 2.
    static QString delivery(int n)
    {
        const int amount = n * (n + 1);
        insert("CKXSCheck", {{"OrderNo", QStringLiteral("CK0001")}, {"OrderDate", QDate(2026, 12, 1)},
                             {"InOutTypeNo", 1}, {"ClientNo", QStringLiteral("C1")}, {"StoreNo", QStringLiteral("S1")},
                             {"Amount", amount}, {"CKAmount", amount}, {"Operator", QStringLiteral("张三")},
                             {"Memo", QStringLiteral("月底送货")}, {"CheckFlag", 1}, {"CheckMan", QStringLiteral("李四")},
                             {"CheckDate", QDate(2026, 12, 2)}});
        const char *goods[] = {"G1", "G2", "G3", "93"};
        for (int i = 1; i <= n; ++i)
            insert("CKXSCheckDetail", {{"OrderNo", QStringLiteral("CK0001")}, {"SerialNo", i},
                                       {"GoodsNo", QLatin1String(goods[(i - 1) % 4])}, {"Unit", QStringLiteral("个")},
                                       {"UnitRate", 1}, {"Quantity", i}, {"UnitQuantity", i}, {"OrigPrice", 2},
                                       {"Price", 2}, {"UnitPrice", 2}, {"DisCount", 100}, {"TaxRate", 0},
                                       {"SaleAmount", 2 * i}, {"TaxAmount", 0}, {"Amount", 2 * i}});
        return QStringLiteral("CK0001");
    }
};

TEST_F(BillPrintTest, EveryDocumentShipsItsBillTemplate)
{
    const QString writeTo = qEnvironmentVariable("QUENDO_WRITE_DOC_TEMPLATES");
    // the stock and cash documents' rows, the trade documents'
    QMap<QString, QStringList> sql;
    int documents = 0;
    QStringList names = FormRegistry::global().names();
    names.sort();
    for (const QString &name : names) {
        QWidget *w = FormRegistry::global().create(name, host.get());
        auto *form = qobject_cast<TfrmRootOrder *>(w);
        if (!form) {
            delete w;
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        form->Show();
        const qreport::Template t = doc::BillTemplate(*form);
        // the handheld terminals' print server prints some of them from
        // files of the program folder (runtime/PDAPrint), the same template
        const PdaKind *pda = PdaKindOf(form->strModuleNo);
        QFile frf(pda ? QStringLiteral(QUENDO_PDA_TEMPLATES "/") + pda->file : QString());
        if (pda && !writeTo.isEmpty()) {
            EXPECT_TRUE(frf.open(QIODevice::WriteOnly | QIODevice::Truncate) && frf.write(t.toBytes()) > 0);
        } else if (pda && frf.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(qreport::Template::fromBytes(frf.readAll()), t) << frf.fileName().toStdString();
        }
        if (!writeTo.isEmpty()) {
            sql[scriptOf(*form)] << templateRow(form->windowTitle(), form->strModuleNo, t);
            delete form;
            continue;
        }
        const qdb::Result row = db().query(
            QStringLiteral("select ReportNo, ReportName, Report from XTReport where ModuleNo=? and IsDefault=1"),
            {form->strModuleNo});
        // every document ships its printout: a new one needs its row written (QUENDO_WRITE_DOC_TEMPLATES)
        ++documents;
        ASSERT_EQ(row.rowCount(), 1) << "no default print template";
        EXPECT_EQ(row.value(0, 1).toString(), form->windowTitle());
        EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 2).toByteArray()), t);
        // offered in the print menu, and every name it prints is one of the window's
        bool offered = false;
        for (QAction *a : form->suiPrintMenu->actions())
            offered = offered || a->objectName() == QStringLiteral("Pm") + row.value(0, 0).toString();
        EXPECT_TRUE(offered);
        EXPECT_NO_THROW(ShellPrint::ReportForForm(*form, t, form->windowTitle()).prepare());
        delete form;
    }
    // the production reports: the bill-of-materials tree its explosion, the
    // where-used and material-needs reports the list of their columns
    struct Extra {
        QString title, module;
        qreport::Template t;
    };
    std::vector<Extra> extras{{QStringLiteral("物料清单"), QStringLiteral("frmSCBom"), TfrmSCBom::PrintTemplate()}};
    for (const char *name : {"frmQryMaterialAny", "frmSCCBOM"}) {
        auto *r = qobject_cast<TfrmRootReport *>(FormRegistry::global().create(QLatin1String(name), host.get()));
        ASSERT_NE(r, nullptr) << name;
        r->Show();
        r->suiBtQueryClick();
        extras.push_back({r->windowTitle(), QLatin1String(name),
                          qreport::ListTemplate(r->windowTitle(), r->dbgReport->printColumns(), true, true)});
        delete r;
    }
    if (!writeTo.isEmpty()) {
        for (const Extra &e : extras)
            sql[QStringLiteral("393_production_print.sql")] << templateRow(e.title, e.module, e.t);
        const QMap<QString, const char *> heads{
            {QStringLiteral("375_trade_print.sql"),
             "-- The default print template of every document: the bill printout made from its\n"
             "-- window (written by tests/documents/print/test_bill_print.cpp with\n"
             "-- QUENDO_WRITE_DOC_TEMPLATES, which also checks them against the documents).\n"},
            {QStringLiteral("388_stock_print.sql"),
             "-- The default print template of every stock and cash document: the bill printout\n"
             "-- made from its window (written by tests/documents/print/test_bill_print.cpp with\n"
             "-- QUENDO_WRITE_DOC_TEMPLATES, which also checks them against the documents).\n"},
            {QStringLiteral("393_production_print.sql"),
             "-- The default print template of every production document, the bill printout made\n"
             "-- from its window; of the bill-of-materials tree, its explosion line by line; of the\n"
             "-- where-used and material-needs reports, the list of their columns (written by\n"
             "-- tests/documents/print/test_bill_print.cpp with QUENDO_WRITE_DOC_TEMPLATES, which\n"
             "-- also checks them against the windows).\n"}};
        for (auto it = sql.cbegin(); it != sql.cend(); ++it) {
            QFile f(writeTo + QLatin1Char('/') + it.key());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(heads.value(it.key()));
            f.write(it.value().join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        return;
    }
    for (const Extra &e : extras) {
        const qdb::Result row =
            db().query(QStringLiteral("select ReportName, Report from XTReport where ModuleNo=? and IsDefault=1"), {e.module});
        ASSERT_EQ(row.rowCount(), 1) << e.module.toStdString();
        EXPECT_EQ(row.value(0, 0).toString(), e.title);
        EXPECT_EQ(qreport::Template::fromBytes(row.value(0, 1).toByteArray()), e.t) << e.module.toStdString();
    }
    EXPECT_GE(documents, 8);
}

// A delivery of 25 lines, printed from its print menu as the operator does:
// two pages, each with the column captions and its number; the first with the
// bill's name and header, the last with the totals, the amount in capitals and
// the auditor. The path without dialogs prints the same pages.
TEST_F(BillPrintTest, ADeliveryPrintsAsAWholeBill)
{
    const QString no = delivery(25);
    auto *f = open<TfrmCKXSOrder>(no);
    ASSERT_EQ(f->dbOrderNo->text(), no);
    QTemporaryDir dir;
    const QString menuPdf = dir.filePath(QStringLiteral("menu.pdf"));
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(menuPdf);
    });
    const int reportNo =
        scalar(QStringLiteral("select ReportNo from XTReport where ModuleNo='frmCKXSOrder' and IsDefault=1")).toInt();
    QAction *item = nullptr;
    for (QAction *a : f->suiPrintMenu->actions())
        if (a->objectName() == QStringLiteral("Pm%1").arg(reportNo))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString printed = readers::pdfText(menuPdf);
    EXPECT_EQ(printed.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), 2) << printed.toStdString();
    // the grid shows its blank lines again
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);

    // the same pages without the window's dialogs or event loop
    const qreport::PreparedReport direct = doc::PrepareBill(*f);
    ASSERT_EQ(direct.pages.size(), 2);
    const auto pageText = [&](int page) {
        QStringList texts;
        for (const qreport::PageItem &i : direct.pages[page].items)
            texts << i.text;
        return texts.join(QLatin1Char('|'));
    };
    const QString first = pageText(0), last = pageText(1);
    for (const char *text : {"销售出库单", "单据编号：CK0001", "单据日期：2026-12-01", "制单人：张三", "客户：华联商场",
                             "仓库：总仓", "备注：月底送货", "本单合计收款：0.00", "商品编号", "螺丝刀", "40.00",
                             "第1页 共2页"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.toStdString();
    for (const char *text : {"商品编号", "合计", "|650.00|", "金额大写：陆佰伍拾元整", "审核人：李四",
                             "审核日期：2026-12-02", "第2页 共2页"})
        EXPECT_TRUE(last.contains(QString::fromUtf8(text))) << text << "\n" << last.toStdString();
    EXPECT_FALSE(last.contains(QStringLiteral("客户："))) << "the header on the first page only";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("direct.pdf")));
    ASSERT_TRUE(doc::PrintBill(*f, printer));
    EXPECT_EQ(readers::pdfText(dir.filePath(QStringLiteral("direct.pdf"))), printed);
    if (const QString shots = qEnvironmentVariable("QUENDO_SHOT_DIR"); !shots.isEmpty())
        for (int p = 0; p < direct.pages.size(); ++p)
            qreport::renderPage(direct, p, 110).save(shots + QStringLiteral("/delivery-print-%1.png").arg(p + 1));
}

// A goods bill prints under its type: a return to the supplier or from a
// client is not printed as a receipt or a delivery, stored or being entered.
TEST_F(BillPrintTest, AReturnPrintsUnderTheNameOfItsType)
{
    const QString shots = qEnvironmentVariable("QUENDO_SHOT_DIR");
    const auto title = [&](TfrmRootOrder &f) {
        const qreport::PreparedReport r = doc::PrepareBill(f);
        if (!shots.isEmpty() && !r.pages.isEmpty())
            qreport::renderPage(r, 0, 110).save(shots + QStringLiteral("/bill-print-%1.png").arg(f.dbOrderNo->text()));
        return r.pages.isEmpty() || r.pages[0].items.isEmpty() ? QString() : r.pages[0].items[0].text;
    };
    const struct {
        const char *table, *no;
        int type;
        const char *title;
    } bills[] = {{"CKJHCheck", "RK1", 1, "采购入库单"}, {"CKJHCheck", "RK2", 2, "进货退回"},
                 {"CKXSCheck", "CK1", 1, "销售出库单"}, {"CKXSCheck", "CK2", 2, "销售退回"}};
    for (const auto &b : bills) {
        SCOPED_TRACE(b.no);
        fixture::tradeBill(db(), b.table, b.no, b.type, {{"G1", 2, 5}});
        TfrmTradeBill *f = QLatin1String(b.table) == QLatin1String("CKJHCheck")
                               ? static_cast<TfrmTradeBill *>(open<TfrmCKJHOrder>(QLatin1String(b.no)))
                               : open<TfrmCKXSOrder>(QLatin1String(b.no));
        EXPECT_EQ(title(*f), QString::fromUtf8(b.title));
        // a new bill of the type, printed before it is saved
        f->bAdd->trigger();
        f->suiCmbInStoreType->setCurrentIndex(b.type - 1);
        EXPECT_EQ(title(*f), QString::fromUtf8(b.title));
        f->bCancel->trigger();
        delete f;
    }
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
}

// Printing needs a bill and a template: the path without dialogs says which
// is missing and prints nothing.
TEST_F(BillPrintTest, WithoutABillOrATemplateNothingIsPrinted)
{
    auto *f = open<TfrmCKXSOrder>();
    EXPECT_THROW(doc::PrepareBill(*f), qreport::ReportError);
    f->ShowOrder(delivery(1));
    // the delivery's templates put aside, and back for the next test
    exec("create temp table kept_templates as select * from XTReport where ModuleNo='frmCKXSOrder'; "
         "delete from XTReport where ModuleNo='frmCKXSOrder'");
    try {
        doc::PrepareBill(*f);
        ADD_FAILURE() << "printed without a template";
    } catch (const qreport::ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("报表打印失败！原因：没有打印模板"));
    }
    exec("insert into XTReport overriding system value select * from kept_templates; drop table kept_templates");
}

} // namespace
