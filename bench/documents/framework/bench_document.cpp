// The document window (the fixture document of tests/documents/framework) on
// a firm of 100,000 goods: opening a 30-line bill to its painted grid,
// saving a 30-line bill, an audit round trip, entering one line by its typed
// code, importing 1,000 lines from an .xls sheet. The first three against the
// bare statements that do the same work, in turns first in every repetition
// (bench/support/Paired.h). The bare sides of the opening and the saving send
// their statements in one round trip, the least a distant server allows; run
// with QUENDO_BENCH_RTT_MS (bench/support/Latency.h) each side's round trips
// are reported beside its time.
#include "bench/support/AuditPair.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/KeptMetadata.h"
#include "bench/support/Latency.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "documents/framework/Postings.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MdiHost.h"
#include "platform/xls/Biff.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/UserLog.h"
#include "tests/documents/framework/FixtureOrder.h"
#include "tests/support/TestDb.h"
#include "ui_TfrmRootOrder.h"
#include "ui_TfrmTestOrder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

const int kGoods = 100000;
const int kLines = 30;

qdb::Connection &db() { return DMFM.PADOConnetion1; }

using bench::settle;

void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    InstallTestOrderTexts();
    db().executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, BarCode, BaseUnit, BRefPrice, SRefPrice,"
        " CostPrice, StopFlag) select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '商品' || i,"
        " 'sp' || i, '69' || lpad(i::text, 11, '0'), '个', 10 + i % 90, 20 + i % 90, 8 + i % 90, 0"
        " from generate_series(1, 100000) i;"
        "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P1', 'P1', '供应商一');"
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1', 'S1', '总仓');"
        "insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) values ('A1', 'A1', '现金一')"
        " on conflict do nothing;"
        "delete from JBBill where BillName='CKJHCheck';"
        "insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKJHCheck', 'RK', 0, 0, 0);"
        // the bill the opening and the audit work on
        "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CollateType, RePayType, Amount,"
        " CKAmount, CheckFlag, CheckMan) values ('B30', now(), 'P1', 'S1', 1, 0, 'A1', 0, 0, 0, '');"
        "insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, OrigPrice,"
        " DisCount, Price, BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount)"
        " select 'B30', i, '1001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 12.5, 100, 12.5, 25, 0, 0, 25,"
        " 12.5, 25 from generate_series(1, 30) i;"
        "update CKJHCheck set Amount=750, CKAmount=750 where OrderNo='B30';"
        "analyze JBGoods; analyze CKJHCheckDetail;"));
    ProAndFunc::GetBillType = 1;
    ProAndFunc::OrderNoLength = 6;
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::BuyPriceType = 0;
    done = true;
}

using Area = bench::ModuleArea;

TfrmTestOrder *openOn(const QString &no)
{
    ProAndFunc::DrillOrderNo = no;
    auto *f = new TfrmTestOrder;
    f->Show();
    return f;
}

void close(TfrmTestOrder *f)
{
    f->Close();
    settle();
    // the closing log line goes without waiting for its answer: taken here
    // (no statement sent), so that its round trip is counted with the closing
    db().raw();
}

// ---------------------------------------------------------------- opening

// The two statements a document window opened on a bill needs: its header
// and its lines, as the fixture's texts read them.
const QString kHeadSql = QStringLiteral(
    "Select a.*, s.SupplierName, t.StoreCode, t.StoreName, r.AccSubjectName As RePayName From CKJHCheck a Left "
    "Join JBSupplier s On s.SupplierNo=a.SupplierNo Left Join JBStore t On t.StoreNo=a.StoreNo Left Join "
    "JBAccountDetail r On r.AccSubjectNo=a.RePayType where OrderNo=$1");
const QString kLinesSql = QStringLiteral(
    "Select a.OrderNo, a.SerialNo, a.GoodsNo, a.Unit, a.UnitRate, a.UnitQuantity, a.UnitPrice, a.MixUnit, "
    "a.Quantity, a.OrigPrice, a.DisCount, a.Price, a.BuyAmount, a.TaxRate, a.TaxAmount, a.Amount, a.CKPrice, "
    "a.CKAmount, a.Memo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, g.SmallUnit, g.SmallUnitQty, g.BigUnit, "
    "g.BigUnitQty From CKJHCheckDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo where OrderNo=$1 Order By "
    "SerialNo");

// The grid painted into a picture, as the screen would show it.
void paintGrid(qui::TDBGrid *grid)
{
    static QPixmap target;
    if (target.size() != grid->size())
        target = QPixmap(grid->size());
    grid->render(&target);
    benchmark::DoNotOptimize(target);
}

// The document window opened on the 30-line bill to its painted grid (timed),
// then closed (its round trips counted apart). lines: the rows it shows.
double openDocument(int64_t &trips, int64_t &closeTrips, int &lines)
{
    TfrmTestOrder *f = nullptr;
    const double s = bench::timedTrips(trips, [&] {
        f = openOn(QStringLiteral("B30"));
        paintGrid(f->dbgDetail);
    });
    lines = f->dtsDetail->recordCount();
    const bench::RoundTrips closing;
    close(f);
    closeTrips = closing.taken();
    return s;
}

void BM_OpenBill30(benchmark::State &state)
{
    prepare();
    Area area;
    close(openOn(QStringLiteral("B30"))); // fonts, styles, statements
    int shown = 0;
    int64_t trips = 0, closeTrips = 0, bareTrips = 0;
    bench::alternate(
        state, [&] { return openDocument(trips, closeTrips, shown); },
        [&] {
            return bench::timedTrips(bareTrips, [&] {
                const auto r = db().queryAll({{kHeadSql, {QStringLiteral("B30")}}, {kLinesSql, {QStringLiteral("B30")}}});
                benchmark::DoNotOptimize(r[0].rowCount() + r[1].rowCount());
            });
        })
        .report(state, "open", "bare");
    bench::reportTrips(state, "open", trips);
    bench::reportTrips(state, "close", closeTrips);
    bench::reportTrips(state, "bare", bareTrips);
    if (shown != 30)
        state.SkipWithError("the bill does not show 30 lines");
}
BENCHMARK(BM_OpenBill30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same opening with the metadata kept by the workstation against reading
// it all as before.
void BM_OpenBill30Kept(benchmark::State &state)
{
    prepare();
    Area area;
    close(openOn(QStringLiteral("B30")));
    static QPixmap target;
    bench::compareKeptMetadata(state, [&] {
        TfrmTestOrder *f = nullptr;
        const double s = bench::timed([&] {
            f = openOn(QStringLiteral("B30"));
            if (target.size() != f->dbgDetail->size())
                target = QPixmap(f->dbgDetail->size());
            f->dbgDetail->render(&target);
            benchmark::DoNotOptimize(target);
        });
        if (f->dtsDetail->recordCount() != 30)
            state.SkipWithError("the bill does not show 30 lines");
        close(f);
        return s;
    });
}
BENCHMARK(BM_OpenBill30Kept)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of widget construction and painting: a plain window made of the
// document window's own forms (its frame, toolbar, footer and the fixture's
// header layout) and a grid of the same columns, put in the same module area,
// its header and grid filled from the same two statements in one round trip,
// the grid painted; no metadata, rights, log line or bill logic.
double openBareWindow(Area &area, const std::vector<qui::GridColumn> &columns, int &lines)
{
    return bench::timed([&] {
        auto *w = new QWidget;
        Ui::TfrmRootOrder frame;
        frame.setupUi(w);
        Ui::TfrmTestOrder header;
        auto *headerWidget = new QWidget(frame.pnlHead);
        header.setupUi(headerWidget);
        frame.pnlHead->layout()->addWidget(headerWidget);
        const auto r = db().queryAll({{kHeadSql, {QStringLiteral("B30")}}, {kLinesSql, {QStringLiteral("B30")}}});
        auto *head = new qdb::DataSet(w), *detail = new qdb::DataSet(w);
        head->openResult(r[0]);
        detail->openResult(r[1]);
        qui::bindFromLayout(w, head);
        frame.dbgDetail->setColumns(columns);
        frame.dbgDetail->setDataSet(detail);
        QMdiSubWindow *sub = area.host.addSubWindow(w);
        sub->show();
        paintGrid(frame.dbgDetail);
        lines = detail->recordCount();
        sub->close();
        sub->deleteLater();
        settle();
    });
}

// The document window against that floor (report: ratio, goal 1.5).
void BM_OpenBill30AgainstBareWindow(benchmark::State &state)
{
    prepare();
    Area area;
    std::vector<qui::GridColumn> columns;
    {
        TfrmTestOrder *f = openOn(QStringLiteral("B30")); // fonts, styles, statements
        columns = f->dbgDetail->dataModel()->columns();
        close(f);
    }
    int shown = 0, bareShown = 0;
    int64_t trips = 0, closeTrips = 0;
    bench::alternate(
        state, [&] { return openDocument(trips, closeTrips, shown); },
        [&] { return openBareWindow(area, columns, bareShown); })
        .report(state, "open", "bare_window");
    if (shown != 30 || bareShown != 30)
        state.SkipWithError("a window does not show 30 lines");
}
BENCHMARK(BM_OpenBill30AgainstBareWindow)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- saving

// A new bill of 30 lines entered in the form (not timed).
TfrmTestOrder *enterBill()
{
    TfrmTestOrder *f = openOn(QString());
    f->bAdd->trigger();
    qdb::DataSet &h = *f->dtsMain;
    h.fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
    h.fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
    qdb::DataSet &l = *f->dtsDetail;
    l.first();
    for (int i = 0; i < kLines; ++i, l.next()) {
        l.edit();
        l.fieldByName(QStringLiteral("GoodsNo")).setValue(QStringLiteral("1001%1").arg(i * 41 + 7, 6, 10, QLatin1Char('0')));
        for (const char *n : {"Quantity", "UnitQuantity"})
            l.fieldByName(QLatin1String(n)).setValue(3);
        for (const char *n : {"Price", "OrigPrice", "UnitPrice"})
            l.fieldByName(QLatin1String(n)).setValue(QStringLiteral("10.5"));
        for (const char *n : {"BuyAmount", "Amount"})
            l.fieldByName(QLatin1String(n)).setValue(QStringLiteral("31.5"));
        l.post();
    }
    return f;
}

void removeBills()
{
    db().execute(QStringLiteral("delete from CKJHCheckDetail where OrderNo<>'B30'"));
    db().execute(QStringLiteral("delete from CKJHCheck where OrderNo<>'B30'"));
}

// The same header and lines as plain inserts in one transaction, sent with
// its COMMIT in one round trip.
double bareInserts(int serial, int64_t &trips)
{
    const QString no = QStringLiteral("X%1").arg(serial);
    const double s = bench::timedTrips(trips, [&] {
                qdb::inTransaction(db(), [&] {
                    db().executeLater(QStringLiteral("insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, "
                                                "InOutTypeNo, CollateType, Operator, Amount, CKAmount) values "
                                                "($1, now(), 'P1', 'S1', 1, 0, '系统管理员', 945, 945)"),
                                 {no});
                    for (int i = 0; i < kLines; ++i)
                        db().executeLater(QStringLiteral("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, "
                                                    "UnitRate, UnitQuantity, Quantity, OrigPrice, DisCount, Price, "
                                                    "UnitPrice, BuyAmount, Amount) values ($1,$2,$3,'个',1,3,3,10.5,"
                                                    "100,10.5,10.5,31.5,31.5)"),
                                     {no, i + 1, QStringLiteral("1001%1").arg(i * 41 + 7, 6, 10, QLatin1Char('0'))});
                });
            });
    db().execute(QStringLiteral("delete from CKJHCheckDetail where OrderNo=?"), {no});
    db().execute(QStringLiteral("delete from CKJHCheck where OrderNo=?"), {no});
    return s;
}

void BM_SaveBill30(benchmark::State &state)
{
    prepare();
    Area area;
    int serial = 0;
    int64_t trips = 0, bareTrips = 0;
    bench::alternate(
        state,
        [&] {
            TfrmTestOrder *f = enterBill();
            const double s = bench::timedTrips(trips, [&] { f->bSave->trigger(); });
            if (f->bSave->isEnabled())
                state.SkipWithError("the save failed");
            close(f);
            removeBills();
            return s;
        },
        [&] { return bareInserts(++serial, bareTrips); })
        .report(state, "save", "inserts");
    bench::reportTrips(state, "save", trips);
    bench::reportTrips(state, "bare", bareTrips);
}
BENCHMARK(BM_SaveBill30)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// A later save of the same window: the bill saved once, then every line's
// quantity changed and saved again.
void BM_ResaveBill30(benchmark::State &state)
{
    prepare();
    Area area;
    int serial = 0, quantity = 3;
    int64_t trips = 0, bareTrips = 0;
    TfrmTestOrder *f = enterBill();
    f->bSave->trigger();
    bench::alternate(
        state,
        [&] {
            f->bEdit->trigger();
            qdb::DataSet &l = *f->dtsDetail;
            ++quantity;
            for (l.first(); !l.eof(); l.next()) {
                if (l.fieldByName(QStringLiteral("GoodsNo")).asString().isEmpty())
                    continue;
                l.edit();
                l.fieldByName(QStringLiteral("Quantity")).setValue(quantity);
                l.fieldByName(QStringLiteral("UnitQuantity")).setValue(quantity);
                l.post();
            }
            QString told;
            const MessageHandler before = setMessageHandler([&](const MessageRequest &r) {
                told = r.text;
                return MsgResult::Ok;
            });
            const double s = bench::timedTrips(trips, [&] { f->bSave->trigger(); });
            setMessageHandler(before);
            if (f->bSave->isEnabled())
                state.SkipWithError(qPrintable(QStringLiteral("the save failed: ") + told));
            return s;
        },
        [&] { return bareInserts(++serial, bareTrips); })
        .report(state, "save", "inserts");
    bench::reportTrips(state, "save", trips);
    bench::reportTrips(state, "bare", bareTrips);
    close(f);
    removeBills();
}
BENCHMARK(BM_ResaveBill30)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- audit

void BM_AuditRoundTrip(benchmark::State &state)
{
    prepare();
    Area area;
    TfrmTestOrder *f = openOn(QStringLiteral("B30"));
    posting::Postings post(db(), false, ProAndFunc::UserName);
    const QString no = QStringLiteral("B30"), table = QStringLiteral("CKJHCheck");
    const auto unaudit = [&] {
        qdb::inTransaction(db(), [&] {
            post.UpdateCKStock(no, table, posting::InOut::Out, true, posting::JX::Purchase, posting::Marks::Keep, QString());
            post.UpdateJHPay(no, {0, 0, 1, 0, 0}, ProAndFunc::UserName);
        });
    };
    // What the audit sends, in one round trip with the COMMIT: the bill
    // locked, its log line, the bill and its lines read with the server's
    // clock, the two postings, the window's reads of the audited bill.
    std::vector<qdb::Connection::Statement> all = posting::Postings::LockStatements(table, no);
    all.push_back(UserLogInsert(ProAndFunc::UserName, QStringLiteral("审核[测试入库单 ]完毕,单据编号为(B30)")));
    all.push_back({QStringLiteral("select * from CKJHCheck where OrderNo=?"), {no}});
    all.push_back({QStringLiteral("select * from CKJHCheckDetail where OrderNo=? and GoodsNo is not null and GoodsNo<>'' "
                                  "order by SerialNo"),
                   {no}});
    all.push_back({QStringLiteral("select GetDate()"), {}});
    all.push_back(post.UpdateCKStockStatement(no, table, posting::InOut::In, true, posting::JX::Purchase,
                                              posting::Marks::Keep, QString()));
    all.push_back(post.UpdateJHPayStatement(no, {0, 0, 0, 1, 0}, ProAndFunc::UserName));
    all.push_back({f->strMsql + QStringLiteral(" where OrderNo=?"), {no}});
    all.push_back({QStringLiteral("select string_agg(xmin::text, ',' order by SerialNo) from CKJHCheckDetail "
                                  "where OrderNo=?"),
                   {no}});
    const auto bare = [&] {
        for (const qdb::Connection::Statement &st : all)
            db().executeLater(st.sql, st.params);
    };
    bench::auditAgainstBare(state, *f, no, db(), bare, unaudit).report(state, "audit", "statements");
    close(f);
}
BENCHMARK(BM_AuditRoundTrip)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- entering a line

void BM_EnterLineByCode(benchmark::State &state)
{
    prepare();
    Area area;
    TfrmTestOrder *f = openOn(QString());
    f->bAdd->trigger();
    f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
    f->dtsMain->fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
    qui::TDBGrid *g = f->dbgDetail;
    const int code = g->columnByField(QStringLiteral("GoodsCode"));
    int n = 0;
    for (auto _ : state) {
        const int row = n % kLines;
        const QModelIndex ix = g->model()->index(row, code);
        const QString typed = QStringLiteral("%1").arg((n * 7919) % kGoods + 1, 6, 10, QLatin1Char('0'));
        const double s = bench::timed([&] { g->model()->setData(ix, typed); });
        state.SetIterationTime(s);
        if (f->dtsDetail->fieldByName(QStringLiteral("GoodsCode")).asString() != typed)
            state.SkipWithError("the line was not filled");
        ++n;
    }
    f->bCancel->trigger();
    close(f);
}
BENCHMARK(BM_EnterLineByCode)->Iterations(201)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- import

void BM_ImportXls1000(benchmark::State &state)
{
    prepare();
    Area area;
    const QString file = QDir::temp().filePath(QStringLiteral("bench_import_%1.xls").arg(QCoreApplication::applicationPid()));
    qxls::XlsBook book;
    book.setHeader({QStringLiteral("商品编号"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("备注")});
    for (int i = 0; i < 1000; ++i) {
        book.addText(QStringLiteral("%1").arg(i * 97 + 3, 6, 10, QLatin1Char('0')));
        book.addInteger(i % 9 + 1);
        book.addText(QStringLiteral("12.5"));
        book.addText(QStringLiteral("导入"));
        book.nextRow();
    }
    book.save(file);
    TfrmTestOrder *f = openOn(QString());
    for (auto _ : state) {
        f->bAdd->trigger();
        const double s = bench::timed([&] { f->ImportLines(file); });
        state.SetIterationTime(s);
        if (f->dtsDetail->recordCount() != 1000)
            state.SkipWithError("not every line was imported");
        f->bCancel->trigger();
    }
    close(f);
    QFile::remove(file);
}
BENCHMARK(BM_ImportXls1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
