// Opening a module window on a 10,000-row list until its grid is painted
// (rights, opening log, SQL text and columns from the metadata, the rows, the
// footer sums), against the bare query of the same text in the same run.
#include "bench/support/BenchLogin.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/RootMDI.h"
#include "shell/framework/ModuleMeta.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QPixmap>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const int kRows = 10000;
const QString kDataNo = QStringLiteral("frmBenchGoods");

void prepare()
{
    static bool done = false;
    if (done)
        return;
    qdb::Connection &c = testdb::conn();
    c.executeBatch(QStringLiteral(
        "create table uibench (GoodsNo citext primary key, GoodsCode citext, GoodsName citext, Spec citext,"
        " Unit citext, Quantity double precision, CostPrice double precision, Amount double precision,"
        " InDate timestamp, StopFlag smallint);"
        "insert into uibench select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 5, '0'), '商品名称' || i,"
        " '规格' || (i % 50), '个', i % 97, (i % 1000) / 7.0, (i % 97) * (i % 1000) / 7.0,"
        " timestamp '2026-01-01' + i * interval '1 minute', i % 2 from generate_series(1, 10000) i;"
        "analyze uibench;"
        "insert into XTSqlData(DataNo, Name, DataType, DataSql) values"
        " ('frmBenchGoods', '商品列表', '基本资料', 'select * from uibench where %s');"
        "insert into XTSqlField(DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, KeyFlag, CClientName,"
        " ClientWidth, ClientVisibleFlag) values"
        " ('frmBenchGoods',1,'GoodsNo','编号',80,1,'编号',80,0),"
        " ('frmBenchGoods',2,'GoodsCode','商品编码',70,0,'商品编码',70,1),"
        " ('frmBenchGoods',3,'GoodsName','商品名称',150,0,'商品名称',150,1),"
        " ('frmBenchGoods',4,'Spec','规格',80,0,'规格',80,1),"
        " ('frmBenchGoods',5,'Unit','单位',40,0,'单位',40,1),"
        " ('frmBenchGoods',6,'Quantity','数量',60,0,'数量',60,1),"
        " ('frmBenchGoods',7,'CostPrice','成本价',70,0,'成本价',70,1),"
        " ('frmBenchGoods',8,'Amount','金额',80,0,'金额',80,1),"
        " ('frmBenchGoods',9,'InDate','入库日期',120,0,'入库日期',120,1),"
        " ('frmBenchGoods',10,'StopFlag','停用',40,0,'停用',40,1);"));
    BenchLogIn();
    done = true;
}

// A list module: its text and columns from the metadata, footer sums.
class BenchList : public TfrmRootMDI {
public:
    BenchList() : TfrmRootMDI(kDataNo)
    {
        setWindowTitle(QStringLiteral("商品列表"));
        grid = new qui::TDBGrid(this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid);
        rows = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        grid->setDataSet(rows);
        grid->setReadOnly(true);
    }
    void IniForm() override
    {
        TfrmRootMDI::IniForm();
        QString sql = GetModuleSQL(strMDataSQL);
        rows->open(sql.replace(QStringLiteral("%s"), QStringLiteral("1=1")));
        initDbGrid(grid, strMDataSQL);
        grid->setFrozenCols(2);
        DrawRowNoTitle(grid);
        grid->setFooterVisible(true);
        grid->setFooter(QStringLiteral("GoodsCode"), qui::FooterKind::Text, QStringLiteral("合计"));
        grid->setFooter(QStringLiteral("Quantity"), qui::FooterKind::Sum);
        grid->setFooter(QStringLiteral("Amount"), qui::FooterKind::Sum);
    }
    qui::TDBGrid *grid;
    qdb::DataSet *rows;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double bareQuery()
{
    const auto t0 = Clock::now();
    PGresult *r = PQexec(testdb::conn().raw(), "select * from uibench where 1=1");
    size_t bytes = 0;
    const int n = PQntuples(r), f = PQnfields(r);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < f; ++j)
            bytes += strlen(PQgetvalue(r, i, j));
    benchmark::DoNotOptimize(bytes);
    PQclear(r);
    return seconds(t0, Clock::now());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One opening: the form shown in the module area and its grid painted.
// Returns the seconds to the painted grid and, in paint, those of the paint.
double openOnce(double &paint, bool &rowsOk)
{
    const auto t0 = Clock::now();
    auto *f = new BenchList;
    f->Show();
    const auto t1 = Clock::now();
    // into a picture kept between openings, as a window's backing store is
    static QPixmap target;
    if (target.size() != f->grid->size())
        target = QPixmap(f->grid->size());
    f->grid->render(&target);
    benchmark::DoNotOptimize(target);
    const auto t2 = Clock::now();
    paint = seconds(t1, t2);
    rowsOk = f->rows->recordCount() == kRows;
    f->Close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds(t0, t2);
}

// The machine is shared: each iteration runs the bare query and the opening
// back to back, and the figures are the medians over the iterations (after
// one opening that warms the caches of fonts, styles and statements).
void BM_OpenModuleForm10k(benchmark::State &state)
{
    prepare();
    qui::MdiHost host;
    host.resize(1024, 700);
    host.show();
    TfrmRootMDI::setMainHost(&host);
    double paint = 0;
    bool rowsOk = true;
    openOnce(paint, rowsOk);
    std::vector<double> bare, open, paints;
    for (auto _ : state) {
        bare.push_back(bareQuery());
        open.push_back(openOnce(paint, rowsOk));
        paints.push_back(paint);
        if (!rowsOk)
            state.SkipWithError("wrong row count");
        state.SetIterationTime(open.back());
    }
    TfrmRootMDI::setMainHost(nullptr);
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["open_ms"] = median(open) * 1000;
    state.counters["paint_ms"] = median(paints) * 1000; // footer sums and the first paint
    state.counters["ratio"] = median(open) / median(bare);
}
BENCHMARK(BM_OpenModuleForm10k)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
