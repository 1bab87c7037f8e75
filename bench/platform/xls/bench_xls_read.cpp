// The .xls reader on two books, the time and the peak memory of reading the
// whole book in every repetition (median, least and greatest): 70,000 goods
// rows of eight cells over two sheets (texts, numbers, dates), as the writer
// makes them; and a sheet of two cells, A1 and IV65536 (its last cell), whose
// reading must not cost what a grid of the whole sheet would.
#include "bench/support/Paired.h"
#include "bench/support/PeakMemory.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/SheetBooks.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

QString goodsBook()
{
    static QString file;
    if (file.isEmpty()) {
        qxls::XlsBook book;
        book.setHeader({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                        QStringLiteral("类别"), QStringLiteral("参考进价"), QStringLiteral("库存"), QStringLiteral("建档日期")});
        for (int i = 0; i < 70000; ++i) {
            book.addText(QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')));
            book.addText(QStringLiteral("商品名称%1").arg(i));
            book.addText(QStringLiteral("型号%1").arg(i % 50));
            book.addText(QStringList{QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("kg")}[i % 3]);
            book.addText(QStringLiteral("类别%1").arg(i % 20));
            book.addNumber(12.5 + i % 90 / 4.0);
            book.addInteger(i % 700);
            book.addText(QStringLiteral("2026-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            book.nextRow();
        }
        file = dir().filePath(QStringLiteral("goods.xls"));
        book.save(file);
    }
    return file;
}

QString farCellBook()
{
    static QString file;
    if (file.isEmpty()) {
        using namespace sheetbook;
        file = dir().filePath(QStringLiteral("far.xls"));
        save(file, recordBook({{QStringLiteral("Sheet1"), dimensionsRecord(0, 65536, 0, 256) + labelSstRecord(0, 0, 0) +
                                                              numberRecord(65535, 255, 42)}},
                              {QStringLiteral("商品编号")}));
    }
    return file;
}

void report(benchmark::State &state, const std::vector<double> &seconds, const std::vector<double> &bytes)
{
    state.counters["ms"] = bench::median(seconds) * 1000;
    state.counters["ms_min"] = *std::min_element(seconds.begin(), seconds.end()) * 1000;
    state.counters["ms_max"] = *std::max_element(seconds.begin(), seconds.end()) * 1000;
    state.counters["peak_mb"] = bench::median(bytes) / 1048576;
    state.counters["peak_mb_min"] = *std::min_element(bytes.begin(), bytes.end()) / 1048576;
    state.counters["peak_mb_max"] = *std::max_element(bytes.begin(), bytes.end()) / 1048576;
}

void readWhole(benchmark::State &state, const QString &file)
{
    std::vector<double> seconds, bytes;
    for (auto _ : state) {
        double s = 0;
        bytes.push_back(bench::peakBytes([&] {
            s = bench::timed([&] { benchmark::DoNotOptimize(qxls::readBook(file).size()); });
        }));
        seconds.push_back(s);
        state.SetIterationTime(s);
    }
    report(state, seconds, bytes);
}

void BM_ReadGoods70000(benchmark::State &state) { readWhole(state, goodsBook()); }
BENCHMARK(BM_ReadGoods70000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadFarCell(benchmark::State &state) { readWhole(state, farCellBook()); }
BENCHMARK(BM_ReadFarCell)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
