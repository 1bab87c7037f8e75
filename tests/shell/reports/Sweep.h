#pragma once
// The sweep over every registered report, shared by the report base's tests
// (the test reports) and the reports' own (the program's reports on their
// fixture firm). For one definition: the report opens (a parameterised one
// once its dates are given and its "查 询" pressed), its text runs, its
// XTSqlField rows name fields of its rows, every column the definition names
// (footer, chart, drill keys and fills, masks, document kind and number,
// running balance) is a field of its rows, the footer's sums are the server's
// sums of the same rows, every criterion filled and every field of its
// advanced find give a condition the server runs, and the first row's drill
// reaches its detail report or its document; its chart is made only when its
// page shows, and draws no more than its few items.
#include "platform/db/Decimal.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootReport.h"
#include "shell/framework/ModuleMeta.h"

#include <QComboBox>
#include <QLineSeries>
#include <QPieSeries>
#include <QLineEdit>
#include <gtest/gtest.h>

template <class Base>
class ReportSweep : public Base {
protected:
    // The dates a parameterised report is asked for (begin, end).
    QDate sweepBegin = QDate(2026, 3, 1), sweepEnd = QDate(2026, 3, 31);
    // The bill the open document of a Name was made on (the program's stub
    // documents record it); unset: a drill to a document is not checked.
    std::function<QString(const QString &form)> documentBill;

    void sweep(const rpt::ReportDef &def)
    {
        SCOPED_TRACE(def.name.toStdString());
        this->messages.clear();
        auto *r = this->template open<TfrmRootReport>(def.name);
        ASSERT_NE(r, nullptr);
        if (!def.params.empty()) {
            // a parameterised report waits for its dates and its first "查 询"
            EXPECT_FALSE(r->dtsReport->active());
            giveDates(r, def);
            r->suiBtQueryClick();
        }
        ASSERT_TRUE(r->dtsReport->active());
        EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join(QLatin1Char('|')).toStdString();
        if (qEnvironmentVariableIsSet("QUENDO_SWEEP_ROWS"))
            qInfo("%s %d", qPrintable(def.name), r->dtsReport->recordCount());

        // every column row, and every column the definition names, is a field of the rows
        qdb::DataSet fields(&DMFM.PADOConnetion1);
        ASSERT_TRUE(OpenModuleFields(r->strMDataSQL, fields));
        QStringList named = this->column(fields, QStringLiteral("SqFieldName"));
        named << def.sums << def.buyMasks << def.costMasks << def.chartX << def.chartY << def.document.typeField;
        if (!def.document.typeField.isEmpty() || !def.document.form.isEmpty())
            named << def.document.billField;
        for (const auto &[column, field] : def.detail.keys)
            named << field;
        for (const auto &[field, edit] : def.detail.fill)
            named << field;
        if (!def.balance.column.isEmpty())
            named << def.balance.party << def.balance.column << def.balance.typeField << def.balance.plus
                  << def.balance.minus;
        for (const QString &f : named)
            if (!f.isEmpty()) {
                EXPECT_NE(r->dtsReport->findField(f), nullptr) << f.toStdString();
            }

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
            if (f == def.balance.column)
                continue; // worked out on the rows
            const QVariant sum = this->db().scalar(QStringLiteral("select coalesce(sum(") + f +
                                                       QStringLiteral("),0) from (") + r->dtsReport->commandText() +
                                                       QStringLiteral(") t"),
                                                   r->dtsReport->params());
            QString plain = shown;
            plain.remove(QLatin1Char(','));
            EXPECT_EQ(qdb::Decimal::fromString(plain), qdb::Decimal::fromVariant(sum)) << f.toStdString();
        }

        // the first row drills where the definition says
        if (r->dtsReport->recordCount() > 0)
            drillFirstRow(r, def);

        // every criterion filled: the query runs
        QStringList numbers;
        for (const rpt::Param &p : def.params)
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
        EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join(QLatin1Char('|')).toStdString();

        // every field of its advanced find gives a condition the server runs
        const qdb::Result find = this->db().query(
            QStringLiteral("select FieldsName, DataType from XTFCondition where ModuleNo=? order by FilterID"), {def.name});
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
            // (a read's failure is told, not thrown)
            EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join(QLatin1Char('|')).toStdString();
            this->messages.clear();
        }
        FormServices::SetFilterDialog(nullptr);

        // nothing of the chart is made until its page shows; then it draws a few items
        r->dbgReport->titleClick(0);
        EXPECT_EQ(r->dbChartLine, nullptr) << "a chart made while its page was hidden";
        if (!r->ChartXvalue.isEmpty() && !r->ChartYvalue.isEmpty()) {
            r->NChartShowClick();
            ASSERT_NE(r->LineSeries1, nullptr);
            EXPECT_LE(r->LineSeries1->count(), r->ChartMostBars);
            EXPECT_LE(r->Pieseris->count(), rptchart::kMostSlices);
        }
        r->Close();
        this->settle();
    }

    void giveDates(TfrmRootReport *r, const rpt::ReportDef &def)
    {
        for (const rpt::Param &p : def.params)
            if (p.kind == rpt::Param::Kind::Date)
                if (auto *d = r->findChild<qui::DateEdit *>(p.control))
                    d->setValue(p.name.contains(QLatin1String("End"), Qt::CaseInsensitive) ? sweepEnd : sweepBegin);
    }

private:
    void drillFirstRow(TfrmRootReport *r, const rpt::ReportDef &def)
    {
        r->dtsReport->first();
        if (!def.detail.report.isEmpty()) {
            r->dbgReportDblClick();
            this->settle();
            auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(def.detail.report));
            ASSERT_NE(detail, nullptr) << def.detail.report.toStdString();
            EXPECT_TRUE(detail->dtsReport->active());
            EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join(QLatin1Char('|')).toStdString();
            detail->Close();
            this->settle();
            return;
        }
        if (def.document.typeField.isEmpty() && def.document.form.isEmpty())
            return;
        // the first row with a bill number opens its document
        const int bill = r->dtsReport->fieldIndex(def.document.billField);
        for (int i = 0; i < r->dtsReport->recordCount(); ++i) {
            const QString no = r->dtsReport->valueAt(i, bill).toString();
            if (no.trimmed().isEmpty())
                continue;
            r->dtsReport->setRecNo(i);
            QString form = def.document.form;
            if (form.isEmpty()) {
                const QString kind = r->dtsReport->value(def.document.typeField).toString().trimmed();
                for (const auto &[type, name] : TfrmRootReport::OrderForms())
                    if (type == kind)
                        form = name;
                EXPECT_FALSE(form.isEmpty()) << kind.toStdString();
            }
            r->dbgReportDblClick();
            this->settle();
            if (documentBill && FormRegistry::global().contains(form)) {
                EXPECT_EQ(documentBill(form), no) << form.toStdString();
            }
            if (QWidget *doc = FindOpenForm(form))
                doc->close();
            this->settle();
            EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
            return;
        }
    }

    // A value of a find field's kind, and its comparison.
    static void sampleRow(qdb::DataSet &rows, const QString &field, int dataType)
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
};
