/*
 * Fills an XlsBook from a dataset or a grid and saves it. Both routes first settle the header and
 * a CellKind per column, then add the cells row by row and end a row with nextRow. The dataset
 * route moves the dataset's own cursor, so ReadGuard brackets its loop. The grid route asks the
 * model for a row and a logical column instead, and takes its column order and visibility from the
 * view.
 */
#include "platform/xls/XlsExport.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/Biff.h"

#include <charconv>

namespace qxls {

namespace {

enum class CellKind { Integer, Number, Text };

// Types not named here, dates among them, fall to Text, so a new numeric field type exports as
// text until it gets a case.
CellKind kindOf(qdb::FieldType t)
{
    switch (t) {
    case qdb::FieldType::Integer:
    case qdb::FieldType::LargeInt:
        return CellKind::Integer;
    case qdb::FieldType::Float:
    case qdb::FieldType::Decimal:
        return CellKind::Number;
    default:
        return CellKind::Text;
    }
}

// Keeps a dataset's controls disabled and its current row for a scope.
class ReadGuard {
public:
    // The bookmark is taken in the initializer list, before the body disables the controls and
    // before the caller's loop moves the cursor.
    explicit ReadGuard(qdb::DataSet &ds) : m_ds(ds), m_mark(ds.bookmark()) { ds.disableControls(); }
    ~ReadGuard()
    {
        // An exception leaving a destructor ends the program, hence the catch-all around the
        // return to the row. If the bookmark is no longer valid, the cursor stays where the loop
        // left it.
        m_ds.enableControls();
        try {
            if (m_ds.bookmarkValid(m_mark))
                m_ds.gotoBookmark(m_mark);
        } catch (...) {
            // the row's own handlers refused: the error being reported stays
        }
    }

private:
    qdb::DataSet &m_ds;
    qdb::DataSet::Bookmark m_mark;
};

// A NUMBER cell holds an IEEE double: the exact decimal goes in by its text.
double cellNumber(const QVariant &v)
{
    if (v.metaType() == qdb::Decimal::metaType()) {
        char buf[qdb::Decimal::kMaxChars];
        // toChars returns the length, and from_chars takes that range without needing a
        // terminating zero or looking at the locale.
        const int n = v.value<qdb::Decimal>().toChars(buf);
        double d = 0;
        std::from_chars(buf, buf + n, d);
        return d;
    }
    return v.toDouble();
}

} // namespace

XlsBook DataSetBook(bool WithHeader, qdb::DataSet &DataSet)
{
    XlsBook book;
    const int n = DataSet.fieldCount();
    std::vector<CellKind> kinds;
    QStringList header;
    for (int i = 0; i < n; ++i) {
        const qdb::Field &f = DataSet.field(i);
        kinds.push_back(kindOf(f.type()));
        header << (f.displayLabel.isEmpty() ? f.name() : f.displayLabel);
    }
    if (WithHeader)
        book.setHeader(header);
    {
        // The inner block ends the guard, and so restores the row, before the book is returned.
        ReadGuard guard(DataSet);
        for (DataSet.first(); !DataSet.eof(); DataSet.next()) {
            for (int i = 0; i < n; ++i) {
                const qdb::Field &f = DataSet.field(i);
                switch (kinds[size_t(i)]) {
                case CellKind::Integer:
                    // A null has to be caught here to become 0; the grid export below skips the
                    // cell instead.
                    book.addInteger(f.isNull() ? 0 : f.asLargeInt());
                    break;
                case CellKind::Number:
                    book.addNumber(f.isNull() ? 0.0 : cellNumber(f.value()));
                    break;
                case CellKind::Text:
                    book.addText(f.asString());
                    break;
                }
            }
            book.nextRow();
        }
    }
    return book;
}

void ExportDataSetToXls(const QString &FileName, bool WithHeader, qdb::DataSet &DataSet)
{
    DataSetBook(WithHeader, DataSet).save(FileName);
}

bool ExportGridToXls(qui::TDBGrid &Grid, const QString &FileName)
{
    qui::DataSetModel *model = Grid.dataModel();
    const int rows = model->rowCount();
    if (rows == 0)
        return false;
    QList<int> cols;
    QStringList header, spans;
    QString previousSpan;
    const QHeaderView *h = Grid.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // v is the place on screen, l the model's column. With column 2 dragged to the front and
        // column 1 hidden, cols becomes 2, 0.
        const int l = h->logicalIndex(v);
        if (Grid.isColumnHidden(l))
            continue;
        cols << l;
        if (Grid.multiTitle()) {
            const qui::TitleLevels levels = qui::titleLevels(Grid.column(l).caption);
            // a spanning title in the first cell of the columns that share it
            spans << (levels.span != previousSpan ? levels.span : QString());
            // Compared with the last visible column only: spans A, A, B give A, empty, B, while A,
            // B, A writes A twice.
            previousSpan = levels.span;
            header << levels.own;
        } else {
            header << qui::captionLines(Grid.column(l).caption);
        }
    }
    XlsBook book;
    // A multi-title grid in which no visible column has a span still gets a single header row.
    bool twoLevels = false;
    for (const QString &s : std::as_const(spans))
        twoLevels = twoLevels || !s.isEmpty();
    if (twoLevels)
        book.setHeaderRows({spans, header});
    else
        book.setHeader(header);
    std::vector<CellKind> kinds;
    for (int l : cols) {
        const qdb::Field *f = model->field(l);
        // A column without a field or with a masked one is made Text, so the loop below takes its
        // displayText and never its value.
        kinds.push_back(f && !f->masked() ? kindOf(f->type()) : CellKind::Text);
    }
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < cols.size(); ++i) {
            const int l = cols[i];
            const CellKind k = kinds[size_t(i)];
            if (k == CellKind::Text) {
                book.addText(model->displayText(r, l));
                continue;
            }
            const QVariant v = model->value(r, l);
            if (v.isNull())
                book.skipCell();
            else if (k == CellKind::Integer)
                book.addInteger(v.toLongLong());
            else
                book.addNumber(cellNumber(v));
        }
        book.nextRow();
    }
    book.save(FileName);
    return true;
}

} // namespace qxls
