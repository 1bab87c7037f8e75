// The .xls reader on two books, the time and the peak memory of reading the
// whole book in every repetition (median, least and greatest): 70,000 goods
// rows of eight cells over two sheets (texts, numbers, dates), as the writer
// makes them; and a sheet of two cells, A1 and IV65536 (its last cell), whose
// reading must not cost what a grid of the whole sheet would.
//
// Books of many sheets that each open with an embedded chart's BOF, at
// 10,000, 20,000 and 40,000 sheets: the charts closing only at the end of the
// book (every EOF there: a damaged book) and each chart closing within its
// sheet. The time must grow as the book does. And the base-data import's walk
// over a sheet's rows (what "下一步" and the import read) on the far-cell book
// and on a book of 65,536 rows under a header row of 256 columns.
#include "bench/support/Paired.h"
#include "bench/support/PeakMemory.h"
#include "basedata/import/ImportSources.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsReader.h"
#include "tests/support/SheetBooks.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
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

// N worksheets that each open with a chart's BOF; closedInSheet: the chart
// and the sheet end there (EOF, EOF), else every EOF stands at the end of the
// book.
QString chartsBook(int sheets, bool closedInSheet)
{
    static std::map<std::pair<int, bool>, QString> files;
    QString &file = files[{sheets, closedInSheet}];
    if (file.isEmpty()) {
        using namespace sheetbook;
        const QByteArray eof = record(qxls::biff::kEof, {});
        const QByteArray opening = bofRecord(0x0010) + bofRecord(0x0020);
        QList<RecordSheet> list;
        for (int i = 0; i < sheets; ++i)
            list << RecordSheet{QStringLiteral("S%1").arg(i + 1), closedInSheet ? opening + eof + eof : opening};
        if (!closedInSheet)
            list.last().records += eof.repeated(2 * sheets);
        file = dir().filePath(QStringLiteral("charts%1%2.xls").arg(sheets).arg(closedInSheet ? "closed" : "open"));
        save(file, streamBook(list));
    }
    return file;
}

// 65,536 rows: a header row of 256 columns, then a code and a number on
// every row.
QString wideHeaderBook()
{
    static QString file;
    if (file.isEmpty()) {
        qxls::XlsBook book;
        QStringList header;
        for (int c = 0; c < 256; ++c)
            header << QStringLiteral("列%1").arg(c + 1);
        book.setHeader(header);
        for (int r = 1; r < 65536; ++r) {
            book.addText(QStringLiteral("G%1").arg(r));
            book.addInteger(r % 700);
            book.nextRow();
        }
        file = dir().filePath(QStringLiteral("wide.xls"));
        book.save(file);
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

// The whole book read, or refused: either way its time.
void readOrRefuse(benchmark::State &state, const QString &file)
{
    std::vector<double> seconds, bytes;
    for (auto _ : state) {
        double s = 0;
        bytes.push_back(bench::peakBytes([&] {
            s = bench::timed([&] {
                try {
                    benchmark::DoNotOptimize(qxls::readBook(file).size());
                } catch (const qxls::XlsError &) {
                }
            });
        }));
        seconds.push_back(s);
        state.SetIterationTime(s);
    }
    report(state, seconds, bytes);
    state.counters["book_mb"] = double(QFileInfo(file).size()) / 1048576;
}

void BM_ChartsOpenToTheEnd(benchmark::State &state) { readOrRefuse(state, chartsBook(int(state.range(0)), false)); }
BENCHMARK(BM_ChartsOpenToTheEnd)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChartsClosedInEachSheet(benchmark::State &state) { readOrRefuse(state, chartsBook(int(state.range(0)), true)); }
BENCHMARK(BM_ChartsClosedInEachSheet)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The import's source opened (the book read) and every row of the sheet
// walked, as the import reads them.
void importWalk(benchmark::State &state, const QString &file, const QString &sheet)
{
    std::vector<double> seconds, bytes;
    int rows = 0;
    for (auto _ : state) {
        double s = 0;
        bytes.push_back(bench::peakBytes([&] {
            s = bench::timed([&] {
                rows = 0;
                auto source = imp::OpenXlsSource(file);
                source->readRows(sheet, [&](const imp::SourceRow &) { return ++rows > 0; });
            });
        }));
        seconds.push_back(s);
        state.SetIterationTime(s);
    }
    report(state, seconds, bytes);
    state.counters["rows"] = rows;
}

void BM_ImportWalkFarCell(benchmark::State &state) { importWalk(state, farCellBook(), QStringLiteral("Sheet1")); }
BENCHMARK(BM_ImportWalkFarCell)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportWalkWideHeader(benchmark::State &state) { importWalk(state, wideHeaderBook(), QStringLiteral("Sheet1")); }
BENCHMARK(BM_ImportWalkWideHeader)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadGoods70000(benchmark::State &state) { readWhole(state, goodsBook()); }
BENCHMARK(BM_ReadGoods70000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadFarCell(benchmark::State &state) { readWhole(state, farCellBook()); }
BENCHMARK(BM_ReadFarCell)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
