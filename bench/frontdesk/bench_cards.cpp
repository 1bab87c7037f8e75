// The front desk's back office against the bare statements of the same work,
// in turns first in every repetition (bench/support/Paired.h):
//  - the monthly retail summary over 1,000,000 receipt lines of one month
//    (200,000 receipts, three stores, 2,000 goods), "查 询" to the painted
//    grid, in both layouts ("竖排" by store, "横排" by goods), against the
//    bare GROUP BY of the same lines by key and day, fetched;
//  - a batch of 10,000 vouchers through the batch dialog, against one
//    multi-row INSERT of the same rows.
#include "bench/support/BenchLogin.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "frontdesk/retail/RetailReports.h"
#include "frontdesk/retail/Vouchers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "ui_TfrmAllAddVoucher.h"

#include "tests/support/TestDb.h"

#include <QLineEdit>
#include <cerrno>
#include <csignal>
#include <QRadioButton>
#include <benchmark/benchmark.h>

namespace {

qdb::Connection &db() { return DMFM.PADOConnetion1; }
using bench::settle;

// Takes the server's date, not this machine's, so that the seeded receipts and the queried period
// follow the same clock.
QDate monthStart()
{
    const QDate today = GetServerTime().date();
    return QDate(today.year(), today.month(), 1);
}

// Databases of this benchmark left by runs that were stopped (their program
// gone) are dropped.
void dropStaleCopies()
{
    // The pattern accepts just this benchmark's prefix followed by digits, and the database in use
    // is left out.
    const qdb::Result r = db().query(
        QStringLiteral("select datname from pg_database where datname ~ '^t_bench_cards_[0-9]+$' and datname <> ?"),
        {testdb::name()});
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString name = r.value(i, 0).toString();
        // The last part of the name is a process number: "t_bench_cards_4711" gives 4711. Text
        // that does not convert gives 0, which the test below rejects, because kill() with 0 would
        // address the program's own process group.
        const pid_t pid = pid_t(name.section(QLatin1Char('_'), -1).toLongLong());
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone counts as
        // gone; a process of another user answers EPERM, and its database is kept.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            testdb::serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    }
}

// Logging in comes first because the clean-up queries through db().
void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    dropStaleCopies();
    // Answers message boxes by itself, Ok where that is the one button and Yes otherwise, since a
    // box waiting for a click would stop the run.
    setMessageHandler([](const MessageRequest &r) { return r.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes; });
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    done = true;
}

// Kept apart from prepare() so that the voucher benchmark does not have to load a million lines.
void prepareLines()
{
    static bool done = false;
    if (done)
        return;
    prepare();
    const QString first = monthStart().toString(Qt::ISODate);
    db().executeBatch(QStringLiteral(
        "delete from QTSaleORderDetail; delete from QTSaleORder;"
        "insert into JBStore (StoreNo, StoreCode, StoreName) select 'BS' || i, 'BS' || i, '仓库' || i"
        " from generate_series(1, 3) i on conflict do nothing;"
        "insert into JBBrand (BrandNo, BrandCode, BrandName) select 'BB' || i, 'BB' || i, '品牌' || i"
        " from generate_series(1, 20) i on conflict do nothing;"
        "insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, AutoCode) select 'BT' || i, 'BT' || i,"
        " '类别' || i, lpad(i::text, 4, '0') from generate_series(1, 10) i on conflict do nothing;"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo, GoodsTypeNo) select 'BG' || i,"
        " 'BG' || lpad(i::text, 5, '0'), '商品' || i, 'BB' || (i % 20 + 1), 'BT' || (i % 10 + 1)"
        " from generate_series(1, 2000) i on conflict do nothing;"
        "insert into QTSaleORder (OrderNo, OrderDate, StoreNo, Amount, TotalFlag) select 'BR' || i,"
        " '%1'::date + ((i % 28) || ' days')::interval + interval '10 hours', 'BS' || (i % 3 + 1), 50, i % 2"
        " from generate_series(1, 200000) i;"
        "insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount)"
        " select 'BR' || r, s, 'BG' || ((r * 7 + s * 13) % 2000 + 1), 1, 10, 10"
        " from generate_series(1, 200000) r cross join generate_series(1, 5) s;"
        "analyze QTSaleORder; analyze QTSaleORderDetail; analyze JBGoods;")
                          .arg(first));
    done = true;
}

// The bare work: the same lines summed by key and day, fetched.
double bareGroupBy(const QString &key)
{
    // Read before the timer starts. The period runs from the first of the month up to, but not
    // including, the first of the next, so times during the last day are still counted.
    const QDate from = monthStart();
    return bench::timed([&] {
        // The key is a column name and cannot be bound, so it is spliced in; the callers pass
        // fixed names. "group by 1, 2" refers to the first two output columns, key and day.
        const qdb::Result r = db().query(
            QStringLiteral("select %1, a.OrderDate::date, sum(d.Amount) from QTSaleORderDetail d"
                           " join QTSaleORder a on a.OrderNo = d.OrderNo"
                           " left join JBGoods b on b.GoodsNo = d.GoodsNo left join JBStore s on s.StoreNo = a.StoreNo"
                           " where a.OrderDate >= ? and a.OrderDate < ? group by 1, 2")
                .arg(key),
            {from, from.addMonths(1)});
        benchmark::DoNotOptimize(r.rowCount());
    });
}

void BM_MonthlySummary(benchmark::State &state)
{
    prepareLines();
    bench::ModuleArea area;
    // Argument 1 picks the horizontal layout by goods, 0 the vertical one by store.
    const bool horizontal = state.range(0) == 1;
    auto *m = new TfrmQryHTSaleTotal(nullptr);
    m->Show();
    (horizontal ? m->rbHorizontal : m->rbVertical)->setChecked(true);
    (horizontal ? m->rbGoods : m->rbStore)->setChecked(true);
    int rows = 0;
    bench::alternate(
        state,
        [&] {
            // repaint() paints at once, where update() would only queue a paint event that falls
            // outside the timer.
            return bench::timed([&] {
                m->suiBtQueryClick();
                m->dbgReport->viewport()->repaint();
                rows = m->dtsReport->recordCount();
            });
        },
        [&] { return bareGroupBy(horizontal ? QStringLiteral("b.GoodsCode") : QStringLiteral("s.StoreName")); })
        .report(state, horizontal ? "horizontal" : "vertical", "group_by");
    state.counters["rows"] = rows;
    m->Close();
    settle();
    // The horizontal layout has a row per goods, so 2000. The vertical one is expected to have a
    // row for every day of the month, 31 in a long month, although the receipts fall on the first
    // 28 days.
    if (rows != (horizontal ? 2000 : monthStart().daysInMonth()))
        state.SkipWithError("the summary did not show its rows");
}
BENCHMARK(BM_MonthlySummary)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VoucherBatch10000(benchmark::State &state)
{
    prepare();
    const int kCount = 10000;
    // One dialog serves all repetitions without being shown; its fields are filled again each
    // time, so nothing left from the previous save matters.
    TfrmAllAddVoucher dlg;
    int stored = 0;
    bench::alternate(
        state,
        [&] {
            // Emptied before the timer starts, because both sides write the same voucher numbers
            // again in every repetition.
            db().execute(QStringLiteral("delete from QTVoucher"));
            dlg.ui()->suiEdit1->setText(QStringLiteral("GV000001"));
            dlg.ui()->suiNumberEdit1->setText(QString::number(kCount));
            dlg.ui()->suiNumberEdit2->setText(QStringLiteral("50"));
            dlg.ui()->suiDBBeginDate->setValue(QDate(2026, 12, 1));
            dlg.ui()->suiDBEndDate->setValue(QDate(2027, 3, 31));
            const double s = bench::timed([&] { dlg.suibtSaveClick(); });
            // Counted right after the dialog's save, before the other side can replace the rows.
            stored = db().scalar(QStringLiteral("select count(*) from QTVoucher")).toInt();
            return s;
        },
        [&] {
            db().execute(QStringLiteral("delete from QTVoucher"));
            return bench::timed([&] {
                // Building the text and the parameter list is inside the timer, so the bare side
                // pays for preparing its rows too.
                QString sql = QStringLiteral(
                    "Insert into QTVoucher(VoucherNo,VoucherCode,Amount,BeginDate,EndDate,IsBack,DownLogNo) values ");
                QVariantList params;
                // Six bound values per row, as IsBack is a literal 0, make 60,000 in all.
                // PostgreSQL's protocol allows 65,535 parameters in a statement, so with real
                // binding this count could not grow past 10,922 rows.
                params.reserve(kCount * 6);
                for (int i = 0; i < kCount; ++i) {
                    sql += i ? QStringLiteral(",(?,?,?,?,?,0,?)") : QStringLiteral("(?,?,?,?,?,0,?)");
                    // The first row is 1001000001 with code GV000001, the last 1001010000 with
                    // GV010000, which continues the start code typed into the dialog.
                    params << QString(QStringLiteral("1001") + QString::number(i + 1).rightJustified(6, QLatin1Char('0')))
                           << QString(QStringLiteral("GV") + QString::number(i + 1).rightJustified(6, QLatin1Char('0')))
                           << 50 << QDate(2026, 12, 1) << QDate(2027, 3, 31) << i + 1;
                }
                qdb::inTransaction(db(), [&] { db().execute(sql, params); });
            });
        })
        .report(state, "batch", "insert");
    // Tests the dialog's last batch, so that a refused or partial save is not reported as a time.
    if (stored != kCount)
        state.SkipWithError("the batch did not store 10,000 vouchers");
}
BENCHMARK(BM_VoucherBatch10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
