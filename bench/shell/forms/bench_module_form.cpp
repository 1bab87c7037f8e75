// Opening a module window on a 10,000-row list until its grid is painted
// (rights, opening log, SQL text and columns from the metadata, the rows, the
// footer sums), against the bare query of the same text in the same run.
#include "bench/support/BenchLogin.h"
#include "bench/support/ListWindow.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/RootMDI.h"
#include "shell/framework/ModuleMeta.h"
#include "tests/support/TestDb.h"

#include <QVBoxLayout>
#include <benchmark/benchmark.h>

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
        " Unit citext, Quantity numeric(18,4), CostPrice numeric(18,4), Amount numeric(18,2),"
        " InDate timestamp, StopFlag smallint);"
        "insert into uibench select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 5, '0'), '商品名称' || i,"
        " '规格' || (i % 50), '个', i % 97, round((i % 1000) / 7.0, 4), round((i % 97) * (i % 1000) / 7.0, 2),"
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

// The machine is shared: each iteration runs the bare query and the opening
// back to back, in turns first (bench/support/ListWindow.h).
void BM_OpenModuleForm10k(benchmark::State &state)
{
    prepare();
    const bench::ListWindow w{[] { return new BenchList; },
                              [](TfrmRootMDI *f) { return static_cast<BenchList *>(f)->grid; }};
    bench::compareWithBareQuery(state, w, kRows);
}
BENCHMARK(BM_OpenModuleForm10k)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
