// The sweep over every report the program registers, on the fixture firm:
// each opens on March, its columns and the columns its definition names are
// fields of its rows, its footer sums are the server's, each criterion and
// find field runs, its first row drills to its detail or to a stub document
// on the row's bill; and, for an operator without the price rights, the masked
// columns show "******" in the cells and the footer.
#include "tests/reports/FirmFixture.h"
#include "tests/shell/reports/Sweep.h"

#include <QLineEdit>

class SweepTest : public ReportSweep<FirmTest> {};

TEST_F(SweepTest, EveryReportRunsOnTheFirm)
{
    documentBill = [](const QString &form) {
        if (const QString bill = TfrmStubDoc::billOf(form); !bill.isEmpty())
            return bill;
        // a document window the program links here (the front desk's receipt
        // viewer): the number it shows
        QWidget *doc = FindOpenForm(form);
        auto *number = doc ? doc->findChild<QLineEdit *>(QStringLiteral("dbOrderNo")) : nullptr;
        return number ? number->text() : QString();
    };
    ASSERT_GE(rpt::Reports().size(), 59u);
    for (const rpt::ReportDef *def : rpt::Reports())
        sweep(*def);
}

TEST_F(SweepTest, MaskedColumnsShowStarsWithoutTheRight)
{
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    // every report open to him, no price right
    exec("delete from XTOPRight where UserNo='002'");
    exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '002', ModuleId, 1 from XTModule"
         " where ModuleNo like 'frmQry%'");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    int masked = 0;
    for (const rpt::ReportDef *def : rpt::Reports()) {
        const QStringList columns = def->buyMasks + def->costMasks;
        if (columns.isEmpty())
            continue;
        SCOPED_TRACE(def->name.toStdString());
        auto *r = open(def->name);
        ASSERT_NE(r, nullptr);
        if (!def->params.empty()) {
            giveDates(r, *def);
            r->suiBtQueryClick();
        }
        if (r->dtsReport->recordCount() == 0) {
            // the current stock opens empty; the opening stock is February's
            if (auto *from = r->findChild<qui::DateEdit *>(QStringLiteral("dtBeginDate")))
                from->setValue(QDate(2026, 1, 1));
            r->suiBtQueryClick();
        }
        ASSERT_TRUE(r->dtsReport->active());
        ASSERT_GT(r->dtsReport->recordCount(), 0);
        for (const QString &f : columns) {
            const int col = r->dbgReport->columnByField(f);
            ASSERT_GE(col, 0) << f.toStdString();
            EXPECT_EQ(r->dbgReport->dataModel()->displayText(0, col), QStringLiteral("******")) << f.toStdString();
            if (def->sums.contains(f, Qt::CaseInsensitive)) {
                EXPECT_EQ(r->dbgReport->footerText(col), QStringLiteral("******")) << f.toStdString();
            }
        }
        ++masked;
        r->Close();
        settle();
    }
    EXPECT_GE(masked, 15);
    exec("delete from XTOPRight where UserNo='002'");
}
