// One sweep over every report the program defines (here: the test reports
// and the document summary of the shell) on the base's fixture firm; the
// reports of every area are swept on theirs (tests/reports).
#include "tests/shell/reports/ReportFixture.h"
#include "tests/shell/reports/Sweep.h"

class SweepTest : public ReportSweep<ReportTest> {};

TEST_F(SweepTest, EveryReportRunsAndItsFooterAddsUp)
{
    documentBill = [](const QString &form) {
        auto *doc = dynamic_cast<testrep::TfrmTestDoc *>(FindOpenForm(form));
        return doc ? doc->bill : QString();
    };
    ASSERT_GE(rpt::Reports().size(), 4u);
    for (const rpt::ReportDef *def : rpt::Reports())
        sweep(*def);
}
