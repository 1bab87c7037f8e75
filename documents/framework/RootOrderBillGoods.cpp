// A header that names one goods and the lines made from rows: the assembly
// and dismantling bills, the production plan, order and receipt. The goods
// are looked up among a condition (the combination goods); the lines come
// from its components, from the lines of another bill, and follow the header
// quantity in proportion.
#include "documents/framework/RootOrderBill.h"

#include "shell/calc/Calc.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/Lookups.h"
#include "shell/framework/DataSetUtils.h"

using qdb::Decimal;

namespace {

// Writes a field just where the dataset has it, so bills whose tables lack a column such as
// CKPrice or Model go through the same code.
void setIf(qdb::DataSet &ds, const QString &name, const QVariant &v)
{
    if (qdb::Field *f = ds.findField(name))
        f->setValue(v);
}

// The fallback serves both for a missing field and for one that reports a negative scale.
int scaleOf(const qdb::Field *f, int fallback) { return f && f->scale() >= 0 ? f->scale() : fallback; }

} // namespace

// Returns the chosen goods number, or an empty string when nothing was picked. The header is
// rewritten either way, so a failed lookup leaves no trace of the previous goods.
QString TfrmRootOrderBill::FillHeaderGoods(const QString &field, const QString &typed, const QString &condition)
{
    qdb::Field &goodsName = dtsMain->fieldByName(QStringLiteral("GoodsName"));
    qdb::Field &quantity = dtsMain->fieldByName(QStringLiteral("Quantity"));
    // Held until the method returns, so neither the names nor the quantity set below run their
    // field handlers and start another lookup or a rescale.
    const qdb::FieldEventsOff quiet{&goodsName, &quantity, dtsMain->findField(QStringLiteral("GoodsCode"))};
    qdb::DataSet found(&DMFM.PADOConnetion1);
    const bool chosen = RunLookup(LookupKind::Goods, field, typed, condition, found) && found.active() && !found.isEmpty();
    dtsMain->edit();
    QString goods;
    if (chosen) {
        goods = found.fieldByName(QStringLiteral("GoodsNo")).asString();
        for (const char *n : {"GoodsNo", "GoodsCode", "GoodsName", "BaseUnit", "Model"})
            setIf(*dtsMain, QLatin1String(n), found.fieldByName(QLatin1String(n)).value());
        setIf(*dtsMain, QStringLiteral("CKPrice"),
              QVariant::fromValue(ProAndFunc::GetGoodsPrice(goods, ProAndFunc::GoodsCostPrice)));
    } else {
        // Number and cost go back to null, while the text fields become empty strings.
        setIf(*dtsMain, QStringLiteral("GoodsNo"), QVariant());
        setIf(*dtsMain, QStringLiteral("CKPrice"), QVariant());
        for (const char *n : {"GoodsCode", "GoodsName", "BaseUnit", "Model"})
            setIf(*dtsMain, QLatin1String(n), QString());
        // Blank input just clears the header; only text that matched nothing is reported.
        if (!typed.trimmed().isEmpty())
            RefuseTyped(QStringLiteral("商品"), typed.trimmed());
    }
    quantity.setValue(1);
    return goods;
}

// The line counter restarts together with the lines; clearing the dataset alone would let intSeria
// run on from the old ones.
void TfrmRootOrderBill::ClearLines()
{
    ClearDataSet(*dtsDetail);
    intSeria = 0;
}

// Appends one line per row. Each pair in more names the line's field first and the row's column
// second.
void TfrmRootOrderBill::FillLinesFrom(qdb::DataSet &rows, const QString &goodsColumn, bool replace,
                                      const std::vector<std::pair<QString, QString>> &more)
{
    dtsDetail->disableControls();
    {
        // Quantity is left out of this list because its handler has to run for every line. The
        // block ends the guard before the controls are enabled again.
        const qdb::FieldEventsOff quiet{dtsDetail->findField(QStringLiteral("GoodsName")),
                                        dtsDetail->findField(QStringLiteral("GoodsCode")),
                                        dtsDetail->findField(QStringLiteral("Unit")),
                                        dtsDetail->findField(QStringLiteral("UnitQuantity"))};
        if (replace) {
            ClearLines();
        } else {
            // Rows without goods go first, so the new lines follow directly on the filled ones.
            DeleteEmptyRows(*dtsDetail, QStringLiteral("GoodsNo"));
        }
        const bool units = dtsDetail->findField(QStringLiteral("Unit")) != nullptr;
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString goods = rows.fieldByName(goodsColumn).asString();
            const QString base = rows.fieldByName(QStringLiteral("BaseUnit")).asString();
            dtsDetail->append();
            setIf(*dtsDetail, QStringLiteral("GoodsNo"), goods);
            for (const char *n : {"GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit"})
                if (const qdb::Field *f = rows.findField(QLatin1String(n)))
                    setIf(*dtsDetail, QLatin1String(n), f->value());
            setIf(*dtsDetail, QStringLiteral("CKPrice"),
                  QVariant::fromValue(ProAndFunc::GetGoodsPrice(goods, ProAndFunc::GoodsCostPrice)));
            // A new line starts in its base unit at rate 1: with base unit 个, MixUnit reads "1个".
            if (units) {
                setIf(*dtsDetail, QStringLiteral("Unit"), base);
                setIf(*dtsDetail, QStringLiteral("UnitRate"), 1);
                setIf(*dtsDetail, QStringLiteral("MixUnit"), QString(QStringLiteral("1") + base));
            }
            // These go in before Quantity, so its handler already finds them on the line.
            for (const auto &[line, row] : more)
                setIf(*dtsDetail, line, rows.fieldByName(row).value());
            // the cost follows the quantity as it does when typed
            setIf(*dtsDetail, QStringLiteral("Quantity"), rows.fieldByName(QStringLiteral("Quantity")).value());
            dtsDetail->post();
        }
        PadDataSetRows(*dtsDetail, 30);
    }
    dtsDetail->enableControls();
}

// Multiplies each line by to/from: when the header goes from 2 to 5, a line of 3 becomes 7.5. A
// zero from gives no proportion, so the lines then stay as they are.
void TfrmRootOrderBill::ScaleLines(const Decimal &to, const Decimal &from)
{
    if (from.isZero() || !dtsDetail->active())
        return;
    qdb::Field &lineQty = dtsDetail->fieldByName(QStringLiteral("Quantity"));
    qdb::Field *cost = dtsDetail->findField(QStringLiteral("CKAmount"));
    const int scale = scaleOf(&lineQty, 4);
    // Quantity and cost are both computed here, so their handlers stay off during the loop.
    const qdb::FieldEventsOff quiet{&lineQty, cost};
    dtsDetail->disableControls();
    const qdb::DataSet::Bookmark at = dtsDetail->bookmark();
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        if (dtsDetail->fieldByName(QStringLiteral("GoodsCode")).asString().isEmpty())
            continue;
        dtsDetail->edit();
        // Multiplying before dividing keeps thirds exact: from 3 to 1, a line of 3 gives 3/3 = 1,
        // whereas a ratio rounded to 0.3333 would give 0.9999. The product is held at twice the
        // field's scale.
        lineQty.setValue(
            QVariant::fromValue(Decimal::div(Decimal::mul(to, lineQty.asDecimal(), 2 * scale), from, scale)));
        // Uses the quantity just stored, already rounded: 7.5 at a price of 2.10 costs 15.75.
        if (cost)
            cost->setValue(QVariant::fromValue(Decimal::mul(
                lineQty.asDecimal(), dtsDetail->fieldByName(QStringLiteral("CKPrice")).asDecimal(), scaleOf(cost, 2))));
        if (dtsDetail->findField(QStringLiteral("Unit")))
            CalcMixUnit(lineQty);
        dtsDetail->post();
    }
    // Returns to the line that was current before the loop, if its bookmark still holds.
    if (dtsDetail->bookmarkValid(at))
        dtsDetail->gotoBookmark(at);
    dtsDetail->enableControls();
}
