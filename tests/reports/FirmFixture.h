#pragma once
// The reports' tests on the fixture firm (ReportFirm.h): laid down once per
// test program and read on its day; every document a report opens is a stub
// that records the bill it was made on.
#include "tests/reports/ReportFirm.h"
#include "tests/shell/reports/ReportWindowTest.h"

#include "platform/ui/DataControls.h"
#include "shell/forms/RootMDI.h"

// A document window as a report opens it: it takes the bill handed over when
// it is made; refuseClose keeps it open when asked to close (unsaved edits).
class TfrmStubDoc : public TfrmRootMDI {
    Q_OBJECT
public:
    TfrmStubDoc(const QString &name, QWidget *owner);
    QString bill;
    bool refuseClose = false;
    static inline int made = 0;
    // The bill the open document of a Name was made on (empty: none open).
    static QString billOf(const QString &name);

protected:
    bool FormCloseQuery() override;
};

class FirmTest : public ReportWindowTest {
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        static bool loaded = false;
        if (!loaded) {
            firm::Load(db());
            loaded = true;
        }
        SetServerDate(firm::Today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"));
        TfrmStubDoc::made = 0;
    }

    // A report queried on a period.
    TfrmRootReport *openOn(const QString &name, const QDate &begin, const QDate &end)
    {
        auto *r = open(name);
        control<qui::DateEdit>(r, "dtBeginDate")->setValue(begin);
        control<qui::DateEdit>(r, "dtEndDate")->setValue(end);
        r->suiBtQueryClick();
        EXPECT_TRUE(r->dtsReport->active());
        return r;
    }
    // A number a grid's footer shows, without its thousands separators.
    static qdb::Decimal footerValue(TfrmRootReport *r, const QString &field)
    {
        QString t = r->dbgReport->footerText(r->dbgReport->columnByField(field));
        t.remove(QLatin1Char(','));
        return qdb::Decimal::fromString(t).value_or(qdb::Decimal::nan());
    }
    // The exact value of a column in row r.
    static qdb::Decimal dec(TfrmRootReport *rep, int r, const QString &field)
    {
        return qdb::Decimal::fromVariant(rep->dtsReport->valueAt(r, rep->dtsReport->fieldIndex(field)))
            .value_or(qdb::Decimal());
    }
    static qdb::Decimal dec(const QString &sql, const QVariantList &params = {})
    {
        return qdb::Decimal::fromVariant(db().scalar(sql, params)).value_or(qdb::Decimal());
    }
};
