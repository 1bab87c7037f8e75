// The .xls writer on 10,000 rows of 12 cells, the whole book made in memory,
// against the writer it replaced (EarlierBook.h) on the same cells, in turns
// first in every repetition (bench/support/Paired.h). Argument 0: a goods
// list's mix (codes, names, models, units, types and dates as texts, most of
// them repeating, beside six numbers); 1: every cell a text, none repeating.
#include "bench/platform/xls/EarlierBook.h"
#include "bench/support/Paired.h"
#include "platform/xls/Biff.h"

#include <QList>
#include <QVariant>
#include <benchmark/benchmark.h>

namespace {

const int kRows = 10000, kColumns = 12;

// The cells, as an export hands them to the writer: texts and numbers.
QList<QVariantList> cells(int kind)
{
    QList<QVariantList> rows;
    for (int i = 0; i < kRows; ++i) {
        QVariantList row;
        if (kind == 0) {
            row << QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')) << QStringLiteral("商品名称%1").arg(i)
                << QStringLiteral("型号%1").arg(i % 50) << QString(QStringList{"个", "箱", "kg"}[i % 3])
                << QStringLiteral("类别%1").arg(i % 20) << QStringLiteral("2026-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1)
                << qlonglong(i % 700) << 12.5 + i % 90 << (12.5 + i % 90) * (i % 700) << 8.25 + i % 60
                << qlonglong(i) << 0.13;
        } else {
            for (int c = 0; c < kColumns; ++c)
                row << QStringLiteral("第%1行第%2列 cell %1.%2").arg(i).arg(c);
        }
        rows << row;
    }
    return rows;
}

template <class Book>
QByteArray write(const QList<QVariantList> &rows)
{
    Book book;
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row) {
            if (v.typeId() == QMetaType::QString)
                book.addText(v.toString());
            else if (v.typeId() == QMetaType::LongLong)
                book.addInteger(v.toLongLong());
            else
                book.addNumber(v.toDouble());
        }
        book.nextRow();
    }
    return book.bytes();
}

void BM_XlsWriterAgainstEarlier(benchmark::State &state)
{
    const QList<QVariantList> rows = cells(int(state.range(0)));
    write<earlier::XlsBook>(rows); // (the earlier writer's code-page table, made once)
    qsizetype bytes = 0;
    bench::alternate(
        state, [&] { return bench::timed([&] { bytes = write<qxls::XlsBook>(rows).size(); }); },
        [&] { return bench::timed([&] { benchmark::DoNotOptimize(write<earlier::XlsBook>(rows).size()); }); })
        .report(state, "writer", "earlier");
    state.counters["kb"] = double(bytes) / 1024;
}
BENCHMARK(BM_XlsWriterAgainstEarlier)->Arg(0)->Arg(1)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
