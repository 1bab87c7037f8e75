/*
 * Fills a bill being entered from its source bill. A caller makes a Filling, which silences the
 * handlers and empties the lines, calls open to read the source header and copy its columns, then
 * appends goods lines with CopyGoodsLine; the destructor pads the grid and lets the handlers run
 * again. Because nothing recalculates meanwhile, CopyGoodsLine works out the amounts itself.
 */
#include "documents/trade/TradeCopy.h"

#include "platform/db/DataSet.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"

namespace trade {

using qdb::Decimal;

// The handlers are switched off before ClearLines, so that emptying the lines sets off no
// recalculation.
Filling::Filling(TfrmRootOrderBill &form) : m_form(form)
{
    m_quiet.emplace(std::initializer_list<qdb::DataSet *>{form.dtsMain, form.dtsDetail});
    form.dtsDetail->disableControls();
    form.ClearLines();
}

// Runs on every way out, a failed open included. The padding comes first, while the grid is still
// frozen and the handlers are off, so the empty rows neither flicker nor recalculate. The unit
// handler is set last and holds the form's address, not this object's, because it runs after this
// object is gone.
Filling::~Filling()
{
    PadDataSetRows(*m_form.dtsDetail, m_side ? m_side->fillRows : 30);
    m_form.dtsDetail->enableControls();
    m_quiet.reset();
    // a side whose filled lines recalculate the mixed unit at once
    if (qdb::Field *unit = m_form.dtsDetail->findField(QStringLiteral("Unit")); unit && m_side && m_side->fillUnitMix)
        unit->onChange = [f = &m_form](qdb::Field &u) { f->CalcMixUnit(u); };
}

bool Filling::open(const TradeSide &side, const QString &dataNo, const QString &orderNo, const QStringList &extra)
{
    // Set before the source is read, so that even when no row is found the destructor pads to this
    // side's fillRows.
    m_side = &side;
    if (!OpenSource(source, dataNo, orderNo))
        return false;
    qdb::DataSet &h = *m_form.dtsMain;
    h.edit();
    QStringList columns{side.bills().party,        side.bills().partyName,     QStringLiteral("StoreNo"),
                        QStringLiteral("StoreCode"), QStringLiteral("StoreName"), QStringLiteral("DepartmentNo"),
                        QStringLiteral("DepartmentName"), QStringLiteral("EmployeeNo"), QStringLiteral("EmployeeName")};
    columns << extra;
    // A column is copied only when both headers have it; otherwise the bill keeps its value. The
    // header is left in edit, not posted.
    for (const QString &c : columns)
        if (qdb::Field *to = h.findField(c); to && source.findField(c))
            to->setValue(source.fieldByName(c).value());
    return true;
}

// The module's text must call the bill's table a and end where a Where can follow, since the
// condition is simply appended.
bool OpenSource(qdb::DataSet &ds, const QString &dataNo, const QString &orderNo)
{
    const QString sql = GetModuleSQL(dataNo);
    if (sql.isEmpty())
        return false;
    ds.setConnection(&fw::sharedConn());
    ds.open(sql + QStringLiteral(" Where a.OrderNo=?"), {orderNo});
    return !ds.isEmpty();
}

namespace {

int scaleOf(const qdb::Field *f, int fallback) { return f && f->scale() >= 0 ? f->scale() : fallback; }

} // namespace

void CopyGoodsLine(TfrmRootOrderBill &form, qdb::DataSet &source, const Decimal &qty, const QString &amountColumn,
                   const std::optional<Decimal> &cost)
{
    qdb::DataSet &line = *form.dtsDetail;
    line.append();
    // Quantity is not in this list: the caller passes qty, which may differ from the source
    // line's.
    for (const char *c : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                          "SmallUnitQty", "BigUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "DisCount",
                          "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice"}) {
        const qdb::Field *from = source.findField(QLatin1String(c));
        qdb::Field *to = line.findField(QLatin1String(c));
        if (from && to)
            to->setValue(from->value());
    }
    const auto field = [&](const QString &n) { return line.findField(n); };
    const auto set = [&](const QString &n, const Decimal &v) {
        if (qdb::Field *f = field(n))
            f->setValue(QVariant::fromValue(v));
    };
    // One scale serves all the amounts below: that of the Amount column, or 2 when it gives none.
    const int money = scaleOf(field(QStringLiteral("Amount")), 2);
    const Decimal price = field(QStringLiteral("Price")) ? field(QStringLiteral("Price"))->asDecimal() : Decimal();
    const Decimal rate = field(QStringLiteral("TaxRate")) ? field(QStringLiteral("TaxRate"))->asDecimal() : Decimal();
    const Decimal before = Decimal::mul(qty, price, money);
    // The product keeps extra digits and only the division rounds to money. With qty 3, Price 9.99
    // and TaxRate 17, before is 29.97, tax is 509.49 / 100 = 5.09 and Amount is 35.06.
    const Decimal tax = Decimal::div(Decimal::mul(rate, before, Decimal::kMaxScale / 2), 100, money);
    set(QStringLiteral("Quantity"), qty);
    set(amountColumn, before);
    set(QStringLiteral("TaxAmount"), tax);
    set(QStringLiteral("Amount"), before + tax);
    // Only a missing cost falls back to the price; a given cost of zero stays zero.
    const Decimal ck = cost.value_or(price);
    set(QStringLiteral("CKPrice"), ck);
    set(QStringLiteral("CKAmount"), Decimal::mul(ck, qty, money));
    // the unit quantity and the mixed-unit text follow the base quantity
    if (qdb::Field *q = field(QStringLiteral("Quantity")))
        form.CalcMixUnit(*q);
    line.post();
}

// Empty columns are skipped, so a header with only store 02 gives a.StoreNo='02'. The result is
// never empty, so a caller can join it with And. The picker's query must call the bill's table a.
QString PartyStoreCondition(qdb::DataSet &header, const QString &partyColumn)
{
    QStringList parts;
    const auto add = [&](const QString &column) {
        const qdb::Field *f = header.findField(column);
        if (f && !f->asString().isEmpty())
            parts << QStringLiteral(" a.") + column + QStringLiteral("=") + qdb::quoteLiteral(f->asString()) +
                         QStringLiteral(" ");
    };
    add(partyColumn);
    add(QStringLiteral("StoreNo"));
    return parts.isEmpty() ? QStringLiteral(" 1=1 ") : parts.join(QStringLiteral(" And "));
}

} // namespace trade
