// The base-data import of 100,000 goods rows from an .xls book (written once
// by tests/basedata/import/make_goods_xls.py): the whole import (the book read,
// 20 type names turned into keys, keys and DownLogNo drawn per batch under the
// table's lock, a savepoint per row, pinyin codes made) against the bare work
// in the same run (Paired.h): the same book read and the same rows inserted by
// one prepared, bound statement in transactions of 1,000 rows. Rows per
// second of each side; ratio is bare / import time.
#include "basedata/import/ImportBase.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/xls/XlsReader.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kRows = 100000;

QString book()
{
    static QTemporaryDir dir;
    static QString file;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("goods.xls"));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(QUENDO_SOURCE_DIR "/tests/basedata/import/make_goods_xls.py"), file,
                 QStringLiteral("--rows"), QString::number(kRows)});
        p.waitForFinished(300000);
    }
    return file;
}

// truncate (the tables of this database that refer to goods are empty): the
// delete guards would test every row against the bill tables
void emptyGoods() { testdb::conn().executeBatch(QStringLiteral("truncate JBGoods, JBGoodsType cascade")); }

// the book's two sheets of 50,000 rows (an .xls sheet holds 65,536)
const char *const kSheets[] = {"商品1", "商品2"};

void importWhole()
{
    auto source = imp::OpenXlsSource(book());
    const imp::TargetKind &goods = *imp::FindTargetKind(QStringLiteral("商品资料"));
    int imported = 0;
    for (const char *sheet : kSheets) {
        const QString name = QString::fromUtf8(sheet);
        const QList<imp::Mapping> mapping = imp::AutoMap(source->columns(name), imp::TargetFields(goods));
        imported += imp::RunImport(goods, *source, name, mapping, {}).imported;
    }
    if (imported != kRows)
        throw std::runtime_error("import incomplete");
}

void insertBare()
{
    qdb::Connection &c = testdb::conn();
    const QString sql = QStringLiteral("insert into JBGoods(GoodsCode,GoodsName,Model,BaseUnit,BarCode,BRefPrice,"
                                       "SRefPrice,GoodsNo) values(?,?,?,?,?,?,?,?)");
    int key = 0;
    for (int i = 0; i < 2; ++i) {
        const qxls::XlsSheet s = qxls::readSheet(book(), i);
        for (int start = 1; start < s.rowCount(); start += 1000) {
            c.begin();
            for (int r = start; r < qMin(s.rowCount(), start + 1000); ++r)
                c.execPrepared(sql, {s.text(r, 0), s.text(r, 1), s.text(r, 2), s.text(r, 3), s.text(r, 4),
                                     s.text(r, 7), s.text(r, 8), QStringLiteral("1001%1").arg(++key, 6, 10, QLatin1Char('0'))});
            c.commit();
        }
    }
}

void BM_ImportGoods(benchmark::State &state)
{
    BenchLogIn();
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::PinyinFlag = 2;
    book();
    bench::Paired p;
    int rep = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        const auto runA = [&] { emptyGoods(); a = bench::timed(importWhole); };
        const auto runB = [&] { emptyGoods(); b = bench::timed(insertBare); };
        if (rep++ % 2) {
            runB();
            runA();
        } else {
            runA();
            runB();
        }
        p.a.push_back(a);
        p.b.push_back(b);
    }
    p.report(state, "import", "bare");
    state.counters["import_rows_per_s"] = kRows / bench::median(p.a);
    state.counters["bare_rows_per_s"] = kRows / bench::median(p.b);
}
BENCHMARK(BM_ImportGoods)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
