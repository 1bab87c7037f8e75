// Printing and spreadsheet export: a 30-line document template to PDF, the
// generic printout of a 10,000-row list to PDF, the .xls export of 100,000
// rows × 10 columns against the bare write of the same file's bytes, and the
// export of a 100,000-row grid of 8 columns against the writer alone given the same cells
// (bench/support/Paired.h: both in every repetition, in turns first).
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "platform/report/Engine.h"
#include "platform/report/ListPrint.h"
#include "platform/report/Output.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"
#include "platform/xls/XlsExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qreport;
using qdb::DataSet;
using qdb::FieldType;

namespace {

// Lines of goods: code, name, spec, unit, quantity, price, amount, remark,
// line number, store: ten columns.
void fillLines(DataSet &ds, int rows)
{
    // The layout is fixed before any row exists: all ten fields, then createDataSet(), then the
    // rows. The loop below sets values by position, so its indexes 0 to 9 must follow the order of
    // these addField calls.
    ds.addField(QStringLiteral("GoodsCode"), FieldType::String);
    ds.addField(QStringLiteral("GoodsName"), FieldType::String);
    ds.addField(QStringLiteral("Model"), FieldType::String);
    ds.addField(QStringLiteral("Unit"), FieldType::String);
    ds.addField(QStringLiteral("Qty"), FieldType::Integer);
    ds.addField(QStringLiteral("Price"), FieldType::Decimal, 0, 4).displayFormat = QStringLiteral("0.00");
    ds.addField(QStringLiteral("Amount"), FieldType::Decimal, 0, 2).displayFormat = QStringLiteral("#,##0.00");
    ds.addField(QStringLiteral("Remark"), FieldType::String);
    ds.addField(QStringLiteral("SerialNo"), FieldType::Integer);
    ds.addField(QStringLiteral("StoreName"), FieldType::String);
    ds.createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        // Zero-padded to six digits, so row 42 gets the code 000042.
        ds.field(0).setValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        ds.field(1).setValue(QStringLiteral("不锈钢螺丝%1号").arg(i % 500));
        ds.field(2).setValue(QStringLiteral("M%1×20").arg(i % 12));
        ds.field(3).setValue(QStringLiteral("个"));
        ds.field(4).setValue(i % 97 + 1);
        // Price and amount are built from whole hundredths, so the amount is exactly quantity
        // times price with no rounding. Row 100 has quantity 100 % 97 + 1 = 4, price 225 units or
        // 2.25, and amount 4 * 225 = 900 units or 9.00. The largest product, 97 * 1124 = 109028,
        // fits an int easily.
        ds.field(5).setValue(QVariant::fromValue(qdb::Decimal::fromUnits(i % 1000 + 125, 2)));
        ds.field(6).setValue(QVariant::fromValue(qdb::Decimal::fromUnits((i % 97 + 1) * (i % 1000 + 125), 2)));
        // Filled in rows 0, 7, 14 and so on; the other six of every seven rows get an empty
        // remark.
        ds.field(7).setValue(i % 7 ? QString() : QStringLiteral("加急"));
        ds.field(8).setValue(i + 1);
        ds.field(9).setValue(i % 3 ? QStringLiteral("总仓") : QStringLiteral("东区分仓"));
        ds.post();
    }
    // The appends have moved the cursor, so it goes back to the first row before the data set is
    // handed to a benchmark.
    ds.first();
}

// Eight of the ten fields, without SerialNo and StoreName. The document, the list printout and the
// grid export all take their columns from here, so a change alters what all three measure.
QList<ListColumn> lineColumns()
{
    QList<ListColumn> cols;
    const struct {
        const char *field, *caption;
        int width;
        bool number;
    } c[] = {{"GoodsCode", "商品编号", 70, false}, {"GoodsName", "商品名称", 140, false}, {"Model", "规格", 70, false},
             {"Unit", "单位", 40, false},          {"Qty", "数量", 60, true},            {"Price", "单价", 70, true},
             {"Amount", "金额", 90, true},         {"Remark", "备注", 100, false}};
    for (const auto &x : c) {
        ListColumn lc;
        lc.fieldName = QLatin1String(x.field);
        lc.caption = QString::fromUtf8(x.caption);
        lc.width = x.width;
        lc.alignment = x.number ? Qt::AlignRight : Qt::AlignLeft;
        // Qty and Amount get a total. Price is aligned as a number but has no footer, since a sum
        // of unit prices means nothing.
        lc.footer = x.number && QLatin1String(x.field) != QLatin1String("Price") ? ListColumn::Sum : ListColumn::None;
        cols << lc;
    }
    return cols;
}

// A document: its title and header, 30 lines, the totals, page numbers.
Template documentTemplate()
{
    // Starts from the generic list layout and adds to its first band, so ListTemplate must return
    // at least one band.
    Template t = ListTemplate(QStringLiteral("出库单"), lineColumns(), false);
    ReportObject head;
    head.name = QStringLiteral("Head");
    // The part before the dot must match the name under which BM_DocumentToPdf registers the
    // header data set, and the part after it one of that set's fields.
    head.text = QStringLiteral("客户：[dtsMain.ClientName]    单号：[dtsMain.OrderNo]");
    head.y = 10;
    head.w = 190;
    t.bands[0].height = 18;
    t.bands[0].objects << head;
    ReportObject bar;
    bar.kind = ObjectKind::Barcode;
    bar.name = QStringLiteral("Bar");
    bar.text = QStringLiteral("[dtsMain.OrderNo]");
    bar.x = 140;
    bar.w = 50;
    bar.h = 10;
    t.bands[0].objects << bar;
    return t;
}

// Both data sets and the template are made once, ahead of the loop; each iteration pays for a new
// link and report, the layout in prepare() and the PDF written over the same file.
void BM_DocumentToPdf(benchmark::State &state)
{
    DataSet lines, head;
    fillLines(lines, 30);
    head.addField(QStringLiteral("ClientName"), FieldType::String);
    head.addField(QStringLiteral("OrderNo"), FieldType::String);
    head.createDataSet();
    head.append();
    head.field(0).setValue(QStringLiteral("华东五金商行"));
    head.field(1).setValue(QStringLiteral("CK-2026-000123"));
    head.post();
    const Template t = documentTemplate();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    qint64 pages = 0;
    for (auto _ : state) {
        // Declared before the report, which keeps its address, so the link is destroyed after it.
        DataLink link(&lines);
        Report r(t);
        r.link = &link;
        r.addDataSet(QStringLiteral("dtsMain"), &head);
        const PreparedReport out = r.prepare();
        exportPdf(out, file);
        pages += out.pages.size();
    }
    // kIsRate divides the total by the measured time: 600 pages in 3 seconds show as 200. The two
    // rates are equal when each document fits on one page.
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// The library picks the iteration count needed to fill at least three seconds.
BENCHMARK(BM_DocumentToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Takes the same path as the document benchmark, but with the list template unchanged and no
// second data set, so the row count dominates.
void BM_ListPrintoutToPdf(benchmark::State &state)
{
    DataSet lines;
    fillLines(lines, 10000);
    const Template t = ListTemplate(QStringLiteral("商品明细"), lineColumns(), true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    qint64 pages = 0;
    for (auto _ : state) {
        DataLink link(&lines);
        Report r(t);
        r.link = &link;
        const PreparedReport out = r.prepare();
        exportPdf(out, file);
        pages += out.pages.size();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    // An average per iteration, which is the length of one printout because every pass prints the
    // same rows: 3 passes of 200 pages give 600 / 3 = 200.
    state.counters["pages"] = double(pages) / double(state.iterations());
}
// Each repetition calls the function again, so the 10,000 rows are filled anew three times,
// outside the measured loop.
BENCHMARK(BM_ListPrintoutToPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// 100,000 rows × 10 columns: the export (A) against writing the same file's
// bytes, already encoded, in a plain loop (B).
void BM_XlsExportVsBareWrite(benchmark::State &state)
{
    DataSet ds;
    fillLines(ds, 100000);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xls")), b = dir.filePath(QStringLiteral("b.xls"));
    // Encoded once, before any timing, with the same flag and data set as the export. B therefore
    // pays for file output alone, and the ratio shows what reading and encoding the rows add.
    const QByteArray encoded = qxls::DataSetBook(true, ds).bytes();
    // There is no loop over state here: alternate() is given both sides as callables that return
    // their own time, and runs them.
    const bench::Paired p = bench::alternate(
        state, [&] { return bench::timed([&] { qxls::ExportDataSetToXls(a, true, ds); }); },
        [&] {
            return bench::timed([&] {
                QFile f(b);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                // The last block is whatever remains: 150,000 bytes would go out as 65,536, 65,536
                // and 18,928.
                for (qsizetype at = 0; at < encoded.size(); at += 65536)
                    f.write(encoded.constData() + at, std::min<qsizetype>(65536, encoded.size() - at));
                f.close();
            });
        });
    p.report(state, "export", "bare_write");
}
BENCHMARK(BM_XlsExportVsBareWrite)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// A 100,000-row grid of 8 columns exported as the operator sees it (A)
// against the same cells, taken from the grid beforehand, written by the
// writer alone (B): what the grid's walk over its rows costs.
void BM_GridExportVsWriter(benchmark::State &state)
{
    DataSet ds;
    fillLines(ds, 100000);
    // Declared after the data set it points to, so the grid is destroyed first.
    qui::TDBGrid grid;
    grid.setDataSet(&ds);
    std::vector<qui::GridColumn> cols;
    for (const ListColumn &c : lineColumns())
        cols.push_back({c.fieldName, c.caption, c.width});
    grid.setColumns(cols);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("grid.xls")), b = dir.filePath(QStringLiteral("cells.xls"));
    // the cells as the export writes them: texts as shown, numbers as numbers
    qxls::ExportGridToXls(grid, a);
    QStringList header;
    for (const qui::GridColumn &c : cols)
        header << c.caption;
    // Every cell is taken out here, before timing, so that side B touches neither the grid nor its
    // model.
    QList<QVariantList> cells;
    qui::DataSetModel *model = grid.dataModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < int(cols.size()); ++c) {
            const qdb::Field *f = model->field(c);
            // A column without a field is treated as text.
            const bool number = f && (f->type() == FieldType::Integer || f->type() == FieldType::Decimal);
            const QVariant v = model->value(r, c);
            // A numeric cell with no decimal value becomes an empty QVariant, which the writer
            // loop turns into a skipped cell. The others go through their plain text to a double,
            // so a price of 1.25 arrives as the number 1.25 and not as its formatted text.
            const std::optional<qdb::Decimal> d = number ? qdb::Decimal::fromVariant(v) : std::nullopt;
            row << (number ? (d ? QVariant(d->toPlainString().toDouble()) : QVariant()) : QVariant(model->displayText(r, c)));
        }
        cells << row;
    }
    const bench::Paired p = bench::alternate(
        state, [&] { return bench::timed([&] { qxls::ExportGridToXls(grid, a); }); },
        [&] {
            return bench::timed([&] {
                // A new book for each run, since its cells pile up as they are added; building it
                // belongs to the writer's cost.
                qxls::XlsBook book;
                book.setHeader(header);
                for (const QVariantList &row : std::as_const(cells)) {
                    for (const QVariant &v : row) {
                        // The null test comes first because an empty QVariant is not a Double and
                        // would otherwise be written as text. An empty remark is a QVariant that
                        // holds a string, so it is not null and still goes through addText.
                        if (v.isNull())
                            book.skipCell();
                        else if (v.typeId() == QMetaType::Double)
                            book.addNumber(v.toDouble());
                        else
                            book.addText(v.toString());
                    }
                    book.nextRow();
                }
                // Saving is inside the timed part because side A writes its file there too.
                book.save(b);
            });
        });
    p.report(state, "grid_export", "writer_alone");
    state.counters["rows"] = double(model->rowCount());
}
BENCHMARK(BM_GridExportVsWriter)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
