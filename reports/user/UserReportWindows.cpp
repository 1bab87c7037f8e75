/*
 * Builds the windows of user-defined reports from database rows and runs their queries. Each
 * constructor first turns the report's rows into a definition for the base window, then the shared
 * part lays out the criteria boxes by name. The dated window afterwards looks up its date boxes
 * and fills them and the starting filter from one period. Opening hands the report's SQL and the
 * filter to the runner together with the dataset to fill. The constructors and the opening work
 * over the same shared connection.
 */
#include "reports/user/UserReportWindows.h"

#include "platform/db/DataSet.h"
#include "reports/user/ConfinedRunner.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterString.h"
#include "platform/ui/DataControls.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <tuple>

namespace udr {

// Null flags take defaults: no SumFlag means not summed, no ClientVisibleFlag means visible. With
// visible columns A, B, C and B and C summed, the result is A, B, C; with A summed as well it is
// A, A, B, C. A summed column counts even when it is not visible.
QStringList SumFields(qdb::Connection &c, const QString &dataNo)
{
    const qdb::Result r = c.query(QStringLiteral("select SqFieldName, coalesce(SumFlag, 0), coalesce(ClientVisibleFlag, 1)"
                                                 " from XTSqlField where DataNo = $1 order by SerialNo"),
                                  {dataNo});
    QString first;
    QStringList sums;
    for (int i = 0; i < r.rowCount(); ++i) {
        if (first.isEmpty() && r.value(i, 2).toInt() == 1)
            first = r.value(i, 0).toString();
        if (r.value(i, 1).toInt() == 1)
            sums << r.value(i, 0).toString();
    }
    if (sums.isEmpty() || first.isEmpty())
        return {};
    // a first column that is summed too comes again among the sums: its
    // footer ends as a sum (the later setting wins), not as "合计"
    return QStringList{first} + sums;
}

namespace {

// Runs while the arguments of the base constructor are evaluated, before any part of the window
// exists, so it must take everything from its parameters and the connection.
rpt::ReportDef definitionOf(const QString &name, const QString &dataNo, bool dated)
{
    qdb::Connection &c = DMFM.PADOConnetion1;
    rpt::ReportDef def;
    def.name = name;
    def.sql = dataNo;
    def.caption = c.scalar(QStringLiteral("select Name from XTSqlData where DataNo = $1"), {dataNo}).toString();
    def.sums = SumFields(c, dataNo);
    def.hide = QStringList{QStringLiteral("suitbPrint")};
    if (dated)
        def.hide << QStringLiteral("bbtCC");
    return def;
}

// The memo must equal one of the words once trimmed; an empty or unknown text gives the current
// month. word is set on both paths, so the caller can always name the period it got.
rpt::Period periodOf(const QString &memo, QString *word)
{
    static const std::pair<const char *, rpt::Period> periods[] = {
        {"今天", rpt::Period::Today},         {"本周", rpt::Period::ThisWeek}, {"上周", rpt::Period::LastWeek},
        {"本月", rpt::Period::ThisMonth},     {"上月", rpt::Period::LastMonth}, {"本年", rpt::Period::ThisYear},
        {"上年", rpt::Period::LastYear},
    };
    for (const auto &p : periods)
        if (memo.trimmed() == QString::fromUtf8(p.first)) {
            *word = QString::fromUtf8(p.first);
            return p.second;
        }
    *word = QStringLiteral("本月");
    return rpt::Period::ThisMonth;
}

} // namespace

// Uses the same row test as the TfrmText constructor (DateFlag 1, StopFlag 0 or null), so the
// choice of window and the period read there rest on the same rows. Keep the two conditions alike.
bool HasDateRow(const QString &dataNo)
{
    return DMFM.PADOConnetion1
        .scalar(QStringLiteral("select exists (select from XTJDQry where ModuleId = $1 and coalesce(DateFlag, 0) = 1"
                               " and coalesce(StopFlag, 0) = 0)"),
                {dataNo})
        .toBool();
}

} // namespace udr

// OpenUserReport finds an open window by comparing "Hint" with the DataNo, so it must hold the
// plain number. The criteria are placed here because the derived constructor already looks up the
// date boxes.
TfrmUserReport::TfrmUserReport(const rpt::ReportDef &def, const QString &dataNo, bool dated, QWidget *parent)
    : TfrmRootReport(def, parent)
{
    setProperty("Hint", dataNo);
    strModuleNo = dataNo;
    placeCriteria(dataNo, dated);
}

void TfrmUserReport::placeCriteria(const QString &dataNo, bool dated)
{
    auto *grid = new QGridLayout(pnlCriteria);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    // Counts cells across both loops, three to a row: place 4 is row 1, column 1. After two dates
    // the first triple gets place 2, the end of the first row.
    int place = 0;
    auto cell = [&](QWidget *w) {
        grid->addWidget(w, place / 3, place % 3);
        ++place;
    };
    auto newCell = [this] {
        auto *w = new QWidget(pnlCriteria);
        auto *lay = new QHBoxLayout(w);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(3);
        return w;
    };
    if (dated) {
        // the dates take two places of the first row
        for (const auto &[name, caption, tag] : {std::tuple{"dtBeginDate", "开始日期：", 31}, std::tuple{"dtEndDate", "结束日期：", 32}}) {
            QWidget *w = newCell();
            w->layout()->addWidget(new QLabel(QString::fromUtf8(caption), w));
            auto *d = new qui::DateEdit(w);
            d->setObjectName(QLatin1String(name));
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
            d->setProperty("Hint", QStringLiteral("OrderDate"));
            // Drops the full-width colon, so "开始日期：" is kept as "开始日期".
            d->setProperty("HelpKeyword", QString::fromUtf8(caption).chopped(1));
            d->setProperty("Tag", tag);
            d->setProperty("HelpContext", 0);
            w->layout()->addWidget(d);
            cell(w);
        }
    }
    // the criteria rows that are not stopped, by QryId; rows beyond the last triple are ignored
    const qdb::Result rows = DMFM.PADOConnetion1.query(
        QStringLiteral("select FileName, Helpkeyword, Tag, coalesce(btFlag, 0), HelpContext from XTJDQry"
                       " where ModuleId = $1 and coalesce(StopFlag, 0) = 0 and coalesce(DateFlag, 0) = 0 order by QryId"),
        {dataNo});
    // Two dates and seven triples fill nine cells, three full rows; without dates the eight
    // triples end at place 7, row 2, column 1.
    const int triples = dated ? 7 : 8;
    for (int n = 1; n <= triples; ++n) {
        QWidget *w = newCell();
        auto *lbl = new QLabel(w);
        lbl->setObjectName(QStringLiteral("lbl%1").arg(n));
        auto *edit = new QLineEdit(w);
        edit->setObjectName(QStringLiteral("suiEdt%1").arg(n));
        edit->setMinimumWidth(120);
        auto *bt = new QToolButton(w);
        bt->setObjectName(QStringLiteral("bt%1").arg(n));
        bt->setText(QStringLiteral("......."));
        for (QWidget *c : {static_cast<QWidget *>(lbl), static_cast<QWidget *>(edit), static_cast<QWidget *>(bt)})
            w->layout()->addWidget(c);
        cell(w);
        // A triple without a row is still created, named and given its cell, only hidden, so a
        // lookup by name finds it however few rows the report has.
        if (n > rows.rowCount()) {
            w->hide();
            continue;
        }
        const int i = n - 1;
        lbl->setText(rows.value(i, 1).toString());
        edit->setProperty("Hint", rows.value(i, 0).toString());
        edit->setProperty("HelpKeyword", rows.value(i, 1).toString());
        edit->setProperty("Tag", rows.value(i, 2).toInt());
        edit->setProperty("HelpContext", rows.value(i, 4).toInt());
        bt->setProperty("HelpContext", rows.value(i, 4).toInt());
        bt->setVisible(rows.value(i, 3).toInt() == 1);
    }
    pnlCriteria->setVisible(dated || rows.rowCount() > 0);
}

TfrmText1::TfrmText1(const QString &dataNo, QWidget *parent)
    : TfrmUserReport(udr::definitionOf(QStringLiteral("frmText1"), dataNo, false), dataNo, false, parent)
{
}

TfrmText::TfrmText(const QString &dataNo, QWidget *parent)
    : TfrmUserReport(udr::definitionOf(QStringLiteral("frmText"), dataNo, true), dataNo, true, parent)
{
    const QString memo = DMFM.PADOConnetion1
                             .scalar(QStringLiteral("select dtMemo from XTJDQry where ModuleId = $1 and coalesce(DateFlag, 0) = 1"
                                                    " and coalesce(StopFlag, 0) = 0 order by QryId limit 1"),
                                     {dataNo})
                             .toString();
    QDate begin, end;
    QString explain, word;
    // The arguments are evaluated before the call, so word is set by the time the explanation
    // below uses it. The range is reckoned from the server's date, not the workstation's clock.
    rpt::PeriodRange(udr::periodOf(memo, &word), GetServerTime().date(), begin, end, explain);
    for (const char *name : {"dtBeginDate", "dtEndDate"}) {
        const QDate d = QByteArray(name) == "dtBeginDate" ? begin : end;
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        // qui::DateEdit is tried first, as that is what placeCriteria creates; a name not found
        // gives null and both casts skip it.
        if (auto *de = qobject_cast<qui::DateEdit *>(w))
            de->setValue(d);
        else if (auto *dt = qobject_cast<QDateEdit *>(w))
            dt->setDate(d);
    }
    // Built from the same begin and end as the boxes, so the starting filter agrees with the dates
    // shown.
    strQuerystr = DateRangeCondition(QStringLiteral("OrderDate"), begin.toString(QStringLiteral("yyyy-MM-dd")),
                                     end.toString(QStringLiteral("yyyy-MM-dd")));
    // the default period named as the base names the month's
    strQueryExplain = QStringLiteral("【 时间段:") + word + QStringLiteral(" 】");
}

void TfrmUserReport::OpenReport(const QString &where)
{
    if (strReportSQL.trimmed().isEmpty())
        return; // told by the base: "该模块没有SQL语句！"
    QString cut;
    try {
        // A RunError is shown and ends the opening; other exceptions pass to the caller. An empty
        // return means there is nothing to tell the user.
        cut = udr::Run(DMFM.PADOConnetion1, strReportSQL, where, *dtsReport);
    } catch (const udr::RunError &e) {
        ShowError(e.message());
        return;
    }
    if (!cut.isEmpty())
        ShowInfo(cut);
}
