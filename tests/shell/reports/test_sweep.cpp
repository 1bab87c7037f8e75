// One sweep over every report the program defines (and the test reports):
// each opens on the fixture firm, its columns are fields of its rows, its
// footer sums are the server's sums of the same rows, every criterion with a
// value and every field of its advanced find give a condition the server
// runs. A report issue adds its reports to the program; this sweep covers
// them without a line more.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/db/Dialect.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/FilterString.h"
#include "shell/framework/ModuleMeta.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// A value of a find field's kind, and its comparison.
void sampleRow(qdb::DataSet &rows, const QString &field, int dataType)
{
    rows.append();
    rows.setValue(QStringLiteral("FieldsName"), field);
    rows.setValue(QStringLiteral("CFieldName"), field);
    rows.setValue(QStringLiteral("DataType"), dataType);
    const char *op = dataType == 1 ? "包含" : dataType == 3 ? "属于" : "等于";
    rows.setValue(QStringLiteral("Operator"), QString::fromUtf8(op));
    const QString value = dataType == 2 || dataType == 6 ? QStringLiteral("1")
                          : dataType == 3                ? QStringLiteral("2026-03-01")
                          : dataType == 4                ? QStringLiteral("1001")
                                                         : QStringLiteral("x");
    rows.setValue(QStringLiteral("CValue1"), value);
    rows.setValue(QStringLiteral("CValue2"), QStringLiteral("2026-03-31"));
    rows.setValue(QStringLiteral("CValue"), value);
    rows.post();
}

} // namespace

class SweepTest : public ReportTest {};

TEST_F(SweepTest, EveryReportRunsAndItsFooterAddsUp)
{
    ASSERT_GE(rpt::Reports().size(), 4u);
    for (const rpt::ReportDef *def : rpt::Reports()) {
        SCOPED_TRACE(def->name.toStdString());
        messages.clear();
        auto *r = open(def->name);
        ASSERT_NE(r, nullptr);
        if (!def->params.empty()) {
            // a parameterised report waits for its dates and its first "查 询"
            EXPECT_FALSE(r->dtsReport->active());
            for (const rpt::Param &p : def->params)
                if (p.kind == rpt::Param::Kind::Date)
                    if (auto *d = r->findChild<qui::DateEdit *>(p.control))
                        d->setValue(p.name.contains(QLatin1String("End"), Qt::CaseInsensitive) ? QDate(2026, 3, 31)
                                                                                             : QDate(2026, 3, 1));
            r->suiBtQueryClick();
        }
        ASSERT_TRUE(r->dtsReport->active());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

        // every column row names a field of the rows
        qdb::DataSet fields(&DMFM.PADOConnetion1);
        ASSERT_TRUE(OpenModuleFields(r->strMDataSQL, fields));
        for (const QString &f : column(fields, QStringLiteral("SqFieldName")))
            EXPECT_NE(r->dtsReport->findField(f), nullptr) << f.toStdString();

        // the footer: "合计", and sums that are the server's sums of the same rows
        for (int i = 0; i < r->slstSumFields.size(); ++i) {
            const QString f = r->slstSumFields[i];
            const int col = r->dbgReport->columnByField(f);
            ASSERT_GE(col, 0) << f.toStdString();
            const QString shown = r->dbgReport->footerText(col);
            if (i == 0) {
                EXPECT_EQ(shown, QStringLiteral("合计"));
                continue;
            }
            const QVariant sum = db().scalar(QStringLiteral("select coalesce(sum(") + f + QStringLiteral("),0) from (") +
                                             r->dtsReport->commandText() + QStringLiteral(") t"),
                                             r->dtsReport->params());
            QString plain = shown;
            plain.remove(QLatin1Char(','));
            EXPECT_EQ(qdb::Decimal::fromString(plain), qdb::Decimal::fromVariant(sum)) << f.toStdString();
        }

        // every criterion filled: the query runs
        QStringList numbers;
        for (const rpt::Param &p : def->params)
            if (p.kind == rpt::Param::Kind::Number)
                numbers << p.control;
        for (QWidget *w : r->CriteriaControls()) {
            const int tag = w->property("Tag").toInt();
            const QString sample =
                (tag >= 11 && tag <= 16) || numbers.contains(w->objectName()) ? QStringLiteral("1") : QStringLiteral("x");
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                e->setText(sample);
                r->strGoodsTypeNo = r->strClientTypeNo = r->strSupplierTypeNo = QStringLiteral("1001");
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                c->setCurrentText(sample);
            }
        }
        EXPECT_NO_THROW(r->suiBtQueryClick());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

        // every field of its advanced find gives a condition the server runs
        const qdb::Result find = db().query(
            QStringLiteral("select FieldsName, DataType from XTFCondition where ModuleNo=? order by FilterID"),
            {def->name});
        for (int i = 0; i < find.rowCount(); ++i) {
            SCOPED_TRACE(find.value(i, 0).toString().toStdString());
            qdb::DataSet rows;
            PrepareFilterRows(rows);
            sampleRow(rows, find.value(i, 0).toString(), find.value(i, 1).toInt());
            QString condition, explain;
            MakeFilterString(rows, condition, explain);
            FormServices::SetFilterDialog([c = StripLeadingConnective(condition)](TfrmRoot &, QString &where, QString &) {
                where = c;
                return true;
            });
            EXPECT_NO_THROW(r->OpenAdvancedQuery());
        }
        r->Close();
        settle();
    }
}
