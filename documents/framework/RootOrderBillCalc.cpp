// The line recalculation wired to the line fields' events: each handler reads
// the current line into a calc::Line, lets LineCalc.h work out what follows,
// and writes back what changed with the events of the fields it writes
// detached, so that its own writes start no other handler (a unit change
// writes its unit price and unit quantity with their events on, so that they
// are carried on as typed ones are). Also the unit dialog, the "结款" box and
// the amounts paid now.
#include "documents/framework/LineCalc.h"
#include "documents/framework/RootOrderBill.h"
#include "documents/framework/DocHelpers.h"
#include "documents/framework/SelectUnit.h"

#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/Rights.h"

#include <QCheckBox>

using doc::calc::Decimal;

namespace {

// The line fields the recalculation reads and writes.
const char *const kNumbers[] = {"Quantity",  "RealQuantity", "UnitRate",  "UnitQuantity", "UnitPrice", "OrigPrice",
                                "Discount",  "Price",        "BuyAmount", "SaleAmount",   "TaxRate",   "TaxAmount",
                                "Amount",    "CKPrice",      "CKAmount",  "NowCollated",  "Adjust", "AccountQuantity"};

// The index is a position in kNumbers, so this array must list the Line members in exactly the
// order and number of those names: index 2 is "UnitRate" there and &l.UnitRate here. A name added
// or moved in one list alone would pair fields with the wrong members or read past the end. The
// pointer returned points into l and is good only while l lives.
std::optional<Decimal> *slot(doc::calc::Line &l, int i)
{
    std::optional<Decimal> *fields[] = {&l.Quantity,  &l.RealQuantity, &l.UnitRate,  &l.UnitQuantity, &l.UnitPrice,
                                       &l.OrigPrice, &l.Discount,     &l.Price,     &l.BuyAmount,    &l.SaleAmount,
                                       &l.TaxRate,   &l.TaxAmount,    &l.Amount,    &l.CKPrice,      &l.CKAmount,
                                       &l.NowCollated, &l.Adjust,     &l.AccountQuantity};
    return fields[i];
}

// A field the data set lacks gives the same empty text as a blank one, so callers cannot tell the
// two apart.
QString text(qdb::DataSet &ds, const char *name)
{
    const qdb::Field *f = ds.findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

// Reads the current row. A number, Unit or MixUnit whose field does not exist is left without a
// value, and writeLine skips such members, so documents with fewer columns share the same
// recalculation.
doc::calc::Line readLine(qdb::DataSet &ds)
{
    doc::calc::Line l;
    for (int i = 0; i < int(std::size(kNumbers)); ++i)
        if (const qdb::Field *f = ds.findField(QLatin1String(kNumbers[i])))
            *slot(l, i) = f->asDecimal();
    if (const qdb::Field *f = ds.findField(QStringLiteral("Unit")))
        l.Unit = f->asString();
    if (const qdb::Field *f = ds.findField(QStringLiteral("MixUnit")))
        l.MixUnit = f->asString();
    l.BaseUnit = text(ds, "BaseUnit");
    l.SmallUnit = text(ds, "SmallUnit");
    l.BigUnit = text(ds, "BigUnit");
    if (const qdb::Field *f = ds.findField(QStringLiteral("SmallUnitQty")))
        l.SmallUnitQty = f->asDecimal();
    if (const qdb::Field *f = ds.findField(QStringLiteral("BigUnitQty")))
        l.BigUnitQty = f->asDecimal();
    return l;
}

// Writes what the recalculation changed (values compared exactly).
void writeLine(qdb::DataSet &ds, const doc::calc::Line &before, const doc::calc::Line &after)
{
    // Copied because slot takes a Line it may change, while both arguments are const.
    doc::calc::Line b = before, a = after;
    // The row is put into edit only at the first real difference, so a recalculation that changes
    // nothing leaves a browsed row in browse. A row already being edited or inserted keeps its
    // state.
    const auto write = [&](qdb::Field &f, const QVariant &v) {
        if (ds.state() == qdb::DataSet::Browse)
            ds.edit();
        f.setValue(v);
    };
    for (int i = 0; i < int(std::size(kNumbers)); ++i) {
        const std::optional<Decimal> &now = *slot(a, i);
        qdb::Field *f = ds.findField(QLatin1String(kNumbers[i]));
        // A value equal to the one read is skipped, but a null field is written even then. With
        // Quantity 5 before and after nothing is written; with a null Amount worked out as 0 the
        // field becomes 0.
        if (!f || !now || (!f->isNull() && *slot(b, i) && **slot(b, i) == *now))
            continue;
        write(*f, QVariant::fromValue(*now));
    }
    if (qdb::Field *f = ds.findField(QStringLiteral("MixUnit")); f && a.MixUnit && a.MixUnit != b.MixUnit)
        write(*f, *a.MixUnit);
    if (qdb::Field *f = ds.findField(QStringLiteral("Unit")); f && a.Unit && a.Unit != b.Unit)
        write(*f, *a.Unit);
}

// The same, from a row of the lines without making it current.
doc::calc::Line readLineAt(const qdb::DataSet &ds, int row, const std::vector<int> &numbers, const std::vector<int> &texts)
{
    // numbers holds one column per name in kNumbers, in that order, and texts the seven columns in
    // the order SetCounts builds them; -1 stands for a column the lines do not have. Looking the
    // columns up beforehand spares a search by name for each row.
    doc::calc::Line l;
    const auto number = [&](int col) {
        const QVariant v = ds.valueAt(row, col);
        // A null cell and one that does not convert to a number both count as zero here, so the
        // recalculation works with a number wherever the column exists. SetCounts looks at the
        // cell itself again to tell null from zero.
        return v.isNull() ? Decimal() : Decimal::fromVariant(v).value_or(Decimal());
    };
    const auto text = [&](int col) {
        return col < 0 ? QString() : qdb::Field::formatValue(ds.valueAt(row, col), ds.field(col).type(), QString());
    };
    for (int i = 0; i < int(numbers.size()); ++i)
        if (numbers[size_t(i)] >= 0)
            *slot(l, i) = number(numbers[size_t(i)]);
    if (texts[0] >= 0)
        l.Unit = text(texts[0]);
    if (texts[1] >= 0)
        l.MixUnit = text(texts[1]);
    l.BaseUnit = text(texts[2]);
    l.SmallUnit = text(texts[3]);
    l.BigUnit = text(texts[4]);
    if (texts[5] >= 0)
        l.SmallUnitQty = number(texts[5]);
    if (texts[6] >= 0)
        l.BigUnitQty = number(texts[6]);
    return l;
}

// An outcome may carry both texts; the error is then shown before the information.
void tell(const doc::calc::Outcome &out)
{
    if (!out.error.isEmpty())
        ShowError(out.error);
    if (!out.info.isEmpty())
        ShowInfo(out.info);
}

// A unit the line's goods cannot be counted in (nothing chosen, not one of the
// goods' units, or one without a positive packing quantity) is refused: the
// line gets back the unit it had before, with its rate, quantities and
// amounts, and a unit typed is named in an error box. True when refused.
bool refuseUnit(qdb::DataSet &ds, qdb::Field &unit, const doc::calc::GoodsUnits &g, const QString &before,
                const doc::calc::Options &o)
{
    // The field already holds the new unit at this point, so the earlier one has to come in as a
    // parameter. The callers detach the Unit handler first, as putting the old unit back would
    // otherwise start the change handling again.
    const QString typed = unit.asString();
    const QString refusal = doc::calc::UnitRefusal(
        g, QLatin1Char('[') + text(ds, "GoodsCode") + QLatin1Char(']') + text(ds, "GoodsName"), typed, o);
    if (refusal.isEmpty())
        return false;
    ds.edit();
    // A line that had no unit goes back to null, not to an empty text.
    unit.setValue(before.isEmpty() ? QVariant() : QVariant(before));
    // An empty unit, as after a cancelled unit dialog, is put back without a message.
    if (!typed.isEmpty())
        ShowError(refusal);
    return true;
}

} // namespace

// Rounding follows the columns of this document: if Price has a scale of 4, prices are worked out
// to 4 places. A missing field or a negative scale keeps the default that Options starts with.
doc::calc::Options TfrmRootOrderBill::calcOptions() const
{
    doc::calc::Options o;
    o.stockTaking = def().stockTaking;
    const auto scale = [this](const char *field, int fallback) {
        const qdb::Field *f = dtsDetail->findField(QLatin1String(field));
        return f && f->scale() >= 0 ? f->scale() : fallback;
    };
    o.scales.money = scale("Amount", o.scales.money);
    o.scales.price = scale("Price", o.scales.price);
    o.scales.qty = scale("Quantity", o.scales.qty);
    o.scales.rate = scale("UnitRate", o.scales.rate);
    return o;
}

void TfrmRootOrderBill::BindCalcEvents()
{
    // Documents with money lines get none of these handlers, not even the one that records the
    // unit before a write.
    if (def().moneyLines)
        return;
    // One handler serves all these fields and learns from the field passed to it which one was
    // changed. A name the document does not have is passed over.
    for (const char *n :
         {"Quantity", "OrigPrice", "UnitQuantity", "UnitPrice", "Price", "Discount", "BuyAmount", "SaleAmount", "Amount"})
        if (qdb::Field *f = dtsDetail->findField(QLatin1String(n)))
            f->onChange = [this](qdb::Field &field) { LineAmountChanged(field); };
    // the count of a stock-taking line; the cost amount of a transfer line
    // (replaced by the product as its amount is)
    if (def().stockTaking)
        if (qdb::Field *f = dtsDetail->findField(QStringLiteral("RealQuantity")))
            f->onChange = [this](qdb::Field &field) { LineAmountChanged(field); };
    if (def().transferPrice)
        if (qdb::Field *f = dtsDetail->findField(QStringLiteral("CKAmount")))
            f->onChange = [this](qdb::Field &field) { LineAmountChanged(field); };
    for (const char *n : {"TaxRate", "TaxAmount"})
        if (qdb::Field *f = dtsDetail->findField(QLatin1String(n)))
            f->onChange = [this](qdb::Field &field) { TaxChanged(field); };
    // the unit a line had before each write, for a unit change that is refused
    if (qdb::Field *f = dtsDetail->findField(QStringLiteral("Unit")))
        f->onValidate = [this](qdb::Field &unit, const QVariant &) { m_unitBefore = unit.asString(); };
}

void TfrmRootOrderBill::LineAmountChanged(qdb::Field &field)
{
    // The handlers of these fields stay detached until this object goes out of scope, which covers
    // the writes in writeLine below. Without it, each amount written back would start this method
    // again. A field that writeLine may write and that has a handler bound to this method belongs
    // in the list.
    const qdb::FieldEventsOff off(*dtsDetail, {"Quantity", "UnitQuantity", "UnitPrice", "OrigPrice", "Price", "Discount",
                                     "TaxRate", "TaxAmount", "BuyAmount", "SaleAmount", "Amount", "Unit",
                                     "RealQuantity", "CKAmount"});
    doc::calc::Options o = calcOptions();
    // the transfer's and the stock-taking's own rules
    if (def().transferPrice || def().stockTaking) {
        // When both flags are set the transfer's rules win. The return below also means that these
        // documents skip the discount flag and the highest purchase price.
        const doc::calc::Line before = readLine(*dtsDetail);
        doc::calc::Line l = before;
        tell(def().transferPrice ? doc::calc::TransferChanged(l, field.name(), o)
                                 : doc::calc::CountChanged(l, field.name(), o));
        writeLine(*dtsDetail, before, l);
        return;
    }
    // the discount flag and the highest purchase price as the goods' read
    // gave them, where they count
    const bool discount = field.name().compare(QLatin1String("Discount"), Qt::CaseInsensitive) == 0;
    // The goods are looked up only when the discount was changed or the document watches the
    // purchase price; other changes work with empty facts that nothing below uses.
    const doc::GoodsFacts goods =
        discount || def().maxBuyPrice ? GoodsFactsOf(text(*dtsDetail, "GoodsNo")) : doc::GoodsFacts{};
    if (discount)
        o.noDiscount = goods.noDiscount;
    const doc::calc::Line before = readLine(*dtsDetail);
    doc::calc::Line l = before;
    const doc::calc::Outcome out = doc::calc::LineAmountChanged(l, field.name(), o);
    // A stopped outcome writes nothing back, so the other fields keep their values and only the
    // message appears.
    if (!out.stopped)
        writeLine(*dtsDetail, before, l);
    tell(out);
    if (def().maxBuyPrice && !out.stopped && l.Price) {
        // Zero means that no highest price is set. With a highest price of 10, a price of 12
        // brings the message and 10 does not; the price has been written by then and stays as it
        // is.
        const Decimal &most = goods.maxBuyPrice;
        if (!most.isZero() && *l.Price > most)
            ShowInfo(QStringLiteral("价格大于最高进价,最高进价为：") + doc::calc::plainText(most));
    }
}

void TfrmRootOrderBill::TaxChanged(qdb::Field &field)
{
    const qdb::FieldEventsOff off(*dtsDetail, {"Quantity", "OrigPrice", "UnitQuantity", "UnitPrice", "Price", "Discount",
                                     "TaxRate", "TaxAmount", "Amount", "BuyAmount", "SaleAmount"});
    // The state before is kept beside the working copy so that writeLine can tell which fields the
    // tax rules changed. The field's name tells those rules whether the rate or the amount was
    // entered.
    const doc::calc::Line before = readLine(*dtsDetail);
    doc::calc::Line l = before;
    tell(doc::calc::TaxChanged(l, field.name(), calcOptions()));
    writeLine(*dtsDetail, before, l);
}

// The field that started this is not looked at: the result comes from the line's present values
// alone, so it is the same whichever of them changed.
void TfrmRootOrderBill::CollateChanged(qdb::Field &)
{
    const qdb::FieldEventsOff off(*dtsDetail, {"NowCollated", "Adjust", "Amount"});
    const doc::calc::Line before = readLine(*dtsDetail);
    doc::calc::Line l = before;
    doc::calc::CollateChanged(l);
    writeLine(*dtsDetail, before, l);
}

void TfrmRootOrderBill::CalcMixUnit(qdb::Field &field)
{
    // Taken as a copy before anything writes the unit, since the validate handler puts a new value
    // into m_unitBefore when Unit is written.
    const QString unitBefore = m_unitBefore;
    const qdb::FieldEventsOff off(*dtsDetail, {"UnitRate", "UnitQuantity", "UnitPrice", "MixUnit", "Unit"});
    const doc::calc::Line before = readLine(*dtsDetail);
    const doc::calc::Options o = calcOptions();
    // a unit typed (where the unit recalculates without the dialog) is one the
    // goods of the line can be counted in
    if (field.name().compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0 &&
        refuseUnit(*dtsDetail, field,
                   {before.BaseUnit, before.SmallUnit, before.BigUnit, before.SmallUnitQty, before.BigUnitQty},
                   unitBefore, o))
        return;
    // The refusal check above compares against the units stored on the line itself, not a fresh
    // read of the goods, so the line must carry its BaseUnit, SmallUnit, BigUnit and their
    // quantities for a typed unit to be accepted.
    doc::calc::Line l = before;
    doc::calc::CalcMixUnit(l, o);
    writeLine(*dtsDetail, before, l);
}

void TfrmRootOrderBill::UnitChanged(qdb::Field &field)
{
    // Only the Unit handler is detached for the whole method. The handlers of UnitPrice and
    // UnitQuantity have to stay attached, because the last two writes rely on them to carry the
    // price, discount and amounts along.
    const qdb::FieldEventsOff off(*dtsDetail, {"Unit"});
    // the unit the line had before this change (recorded by the field's validate handler)
    const QString before = m_unitBefore;
    // the goods' units and their prices as the goods' read gave them
    const doc::GoodsFacts goods = GoodsFactsOf(text(*dtsDetail, "GoodsNo"));
    // Without the goods there are no units to offer or check, so the line is left as it stands and
    // no dialog opens.
    if (!goods.found)
        return;
    const doc::calc::GoodsUnits &units = goods.units;
    const doc::calc::Options o = calcOptions();
    // AddGoodsByBarcode sets this flag while it writes the unit that belongs to a barcode; the
    // unit is then taken as given, without asking.
    if (!blnSelectUnitAuto) {
        // the units of the goods with a positive rate, in the dialog's memory
        TfrmSelectUnit dialog(this);
        for (const QString &u : doc::calc::OfferedUnits(units, o))
            dialog.addUnit(u);
        FormServices::RunModal(dialog);
        // A cancelled dialog writes nothing, so after UnitButtonClick the unit is still null. The
        // check below then refuses it and restores the earlier one: a line in "箱" is emptied by
        // the click, cancelled, and gets "箱" back.
        if (dialog.blnSelect && !dialog.strSelectValue.isEmpty()) {
            dtsDetail->edit();
            field.setValue(dialog.strSelectValue);
        }
    }
    if (refuseUnit(*dtsDetail, field, units, before, o))
        return;
    // Read only now, so that the line carries the unit chosen in the dialog and not the one it had
    // on entry.
    doc::calc::Line l = readLine(*dtsDetail);
    if (!doc::calc::ApplyUnit(l, units, def().side, o))
        return;
    // the rate and the text quietly, then the unit price and the unit
    // quantity as if typed: the price, discount and amounts follow them
    {
        const qdb::FieldEventsOff quiet(*dtsDetail, {"UnitRate", "MixUnit"});
        dtsDetail->edit();
        // The rate is used without a test, so ApplyUnit must have set UnitRate whenever it returns
        // true.
        if (qdb::Field *f = dtsDetail->findField(QStringLiteral("UnitRate")))
            f->setValue(QVariant::fromValue(*l.UnitRate));
        if (qdb::Field *f = dtsDetail->findField(QStringLiteral("MixUnit")); f && l.MixUnit)
            f->setValue(*l.MixUnit);
    }
    // The rate has to be in the line before this write, as LineAmountChanged reads the whole line
    // afresh when it starts. The unit quantity written next is the one ApplyUnit worked out, held
    // in l, and not what the first recalculation may have left in the field.
    if (qdb::Field *f = dtsDetail->findField(QStringLiteral("UnitPrice")); f && l.UnitPrice)
        f->setValue(QVariant::fromValue(*l.UnitPrice));
    if (qdb::Field *f = dtsDetail->findField(QStringLiteral("UnitQuantity")); f && l.UnitQuantity)
        f->setValue(QVariant::fromValue(*l.UnitQuantity));
}

// Gives the current line the units passed in, recalculates it and posts it, all with the handlers
// detached so that no dialog opens and no typed-value rules run.
void TfrmRootOrderBill::putUnitBack(const doc::calc::GoodsUnits &now)
{
    const qdb::FieldEventsOff off(*dtsDetail, {"Unit", "UnitRate", "UnitQuantity", "UnitPrice", "MixUnit",
                                               "RealQuantity", "Quantity", "Price", "BuyAmount", "SaleAmount", "Amount"});
    dtsDetail->edit();
    const auto unitText = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    // Null is stored only when there is neither a unit nor a quantity. No unit with 0 gives null,
    // "箱" with 0 keeps the 0, and no unit with 12 keeps the 12.
    const auto packing = [](const QString &unit, const Decimal &qty) {
        return unit.isEmpty() && qty.isZero() ? QVariant() : QVariant::fromValue(qty);
    };
    doc::setIf(*dtsDetail, QStringLiteral("BaseUnit"), unitText(now.BaseUnit));
    doc::setIf(*dtsDetail, QStringLiteral("SmallUnit"), unitText(now.SmallUnit));
    doc::setIf(*dtsDetail, QStringLiteral("SmallUnitQty"), packing(now.SmallUnit, now.SmallUnitQty));
    doc::setIf(*dtsDetail, QStringLiteral("BigUnit"), unitText(now.BigUnit));
    doc::setIf(*dtsDetail, QStringLiteral("BigUnitQty"), packing(now.BigUnit, now.BigUnitQty));
    const doc::calc::Options o = calcOptions();
    // Read after the new units are in the row, so that the recalculation sees their packing
    // quantities. The line's own unit and quantities are still the old ones here, which is what
    // lets writeLine notice that they changed.
    const doc::calc::Line before = readLine(*dtsDetail);
    doc::calc::Line l = before;
    // A line whose unit is missing or has no rate among the new units falls back to the base unit;
    // otherwise it keeps its unit and only the figures follow.
    if (!l.Unit || !doc::calc::UnitRateOf(now, *l.Unit, o))
        l.Unit = now.BaseUnit;
    doc::calc::CalcMixUnit(l, o);
    writeLine(*dtsDetail, before, l);
    dtsDetail->post();
}

void TfrmRootOrderBill::UnitButtonClick()
{
    qdb::Field *unit = dtsDetail->findField(QStringLiteral("Unit"));
    // A read-only grid or lines without a Unit field ignore the button.
    if (dbgDetail->isReadOnly() || !unit)
        return;
    dtsDetail->edit();
    // This replaces whatever handler Unit had, and it stays after the click, so later changes of
    // the unit also go through UnitChanged.
    unit->onChange = [this](qdb::Field &f) { UnitChanged(f); };
    // A blank unit has nothing to clear, so the handler is called directly, and m_unitBefore is
    // emptied by hand because no write records it. Otherwise an older value from another line
    // could be put back.
    if (unit->isNull()) {
        m_unitBefore.clear();
        UnitChanged(*unit);
    } else {
        // Emptying the field does two things in turn: the validate handler records the old unit,
        // then the change handler opens the dialog.
        unit->setValue(QVariant());
    }
}

// ---------------------------------------------------------------- immediate settlement

void TfrmRootOrderBill::CollateMoneyClick()
{
    auto *box = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"));
    if (!box)
        return;
    // The right is asked for only while the bill can be saved.
    if (bSave->isEnabled() && !HasModuleRight(ProAndFunc::UserNo, strModuleNo, QStringLiteral("bCollate"))) {
        ShowInfo(QStringLiteral("对不起，你没有权限使用改功能!"));
        // The click has already turned the box over, so it is turned back. Its signals are blocked
        // meanwhile, or setting it could start this method a second time.
        const QSignalBlocker quiet(box);
        box->setChecked(!box->isChecked());
        return;
    }
    const bool on = box->isChecked();
    // Whether the bill has this field decides if the amounts paid now exist on it at all; the
    // controls and the amounts below depend on it.
    const bool patch = dtsMain->findField(QStringLiteral("PatchAmount")) != nullptr;
    for (const char *n : {"lblRePayType", "suidbRePayType", "btSelectRePay"})
        if (auto *w = findChild<QWidget *>(QLatin1String(n)))
            w->setEnabled(on);
    if (patch)
        for (const char *n : {"lblPayAmount", "suiThisPatchAmount", "lblAdjAmount", "suiDBAdjAmt"})
            if (auto *w = findChild<QWidget *>(QLatin1String(n)))
                w->setEnabled(on);
    const bool hasCollate = dtsMain->findField(QStringLiteral("CollateType")) != nullptr;
    if (on) {
        if (patch && bSave->isEnabled()) {
            // the lines' total less what the order's prepayment already paid
            const int amount = dtsDetail->fieldIndex(QStringLiteral("Amount"));
            const Decimal total = amount >= 0 ? dtsDetail->columnSum(amount) : Decimal();
            const qdb::Field *pre = dtsMain->findField(QStringLiteral("OrderPreAmt"));
            // With lines adding up to 500 and a prepayment of 120 the amount becomes 380; without
            // an OrderPreAmt field it is the full 500. The field's events stay on here, so a
            // handler attached to it can bring the total up to date.
            dtsMain->edit();
            dtsMain->fieldByName(QStringLiteral("PatchAmount"))
                .setValue(QVariant::fromValue(pre ? total - pre->asDecimal() : total));
        }
        if (hasCollate) {
            dtsMain->edit();
            dtsMain->fieldByName(QStringLiteral("CollateType")).setValue(1);
        }
    } else {
        if (patch && bSave->isEnabled()) {
            // Events are off so that the zeros stay. If PayAmountChange ran after the last write,
            // it would add the prepayment and leave ThisPayAmount at 120 instead of 0 for a
            // prepayment of 120.
            const qdb::FieldEventsOff quiet(*dtsMain, {"PatchAmount", "ThisAdjAmount"});
            dtsMain->edit();
            for (const char *n : {"PatchAmount", "ThisPayAmount", "ThisAdjAmount"})
                if (qdb::Field *f = dtsMain->findField(QLatin1String(n)))
                    f->setValue(QVariant::fromValue(Decimal()));
        }
        if (hasCollate) {
            dtsMain->edit();
            // The way of payment is emptied together with the type, so a bill no longer settled at
            // once keeps no earlier choice.
            for (const char *n : {"RePayType", "RePayName"})
                if (qdb::Field *f = dtsMain->findField(QLatin1String(n)))
                    f->setValue(QVariant());
            dtsMain->fieldByName(QStringLiteral("CollateType")).setValue(0);
        }
    }
}

// Adds the total up anew from its three parts instead of adjusting it, so repeated calls give the
// same result. An amount of 380, an adjustment of -5 and a prepayment of 120 give 495; a part the
// bill has no field for counts as zero.
void TfrmRootOrderBill::PayAmountChange(qdb::Field &)
{
    qdb::Field *total = dtsMain->findField(QStringLiteral("ThisPayAmount"));
    if (!total)
        return;
    const qdb::FieldEventsOff quiet(*dtsMain, {"PatchAmount", "ThisAdjAmount"});
    const auto num = [this](const char *n) {
        const qdb::Field *f = dtsMain->findField(QLatin1String(n));
        return f ? f->asDecimal() : Decimal();
    };
    dtsMain->edit();
    total->setValue(QVariant::fromValue(num("PatchAmount") + num("ThisAdjAmount") + num("OrderPreAmt")));
}

// Enters counts by row index, without moving the current row or starting field handlers for each
// one as typing would. Each pair is a row and its counted quantity.
void TfrmRootOrderBill::SetCounts(const std::vector<std::pair<int, Decimal>> &counts)
{
    const int real = dtsDetail->fieldIndex(QStringLiteral("RealQuantity"));
    if (real < 0)
        return;
    std::vector<int> numbers;
    // Missing columns are kept as -1 and not left out, since the position in this list is the
    // index that slot takes.
    for (const char *n : kNumbers)
        numbers.push_back(dtsDetail->fieldIndex(QLatin1String(n)));
    std::vector<int> texts;
    // readLineAt picks these by position, so their order must not change: the first five are read
    // as texts, the last two as packing quantities.
    for (const char *n : {"Unit", "MixUnit", "BaseUnit", "SmallUnit", "BigUnit", "SmallUnitQty", "BigUnitQty"})
        texts.push_back(dtsDetail->fieldIndex(QLatin1String(n)));
    const doc::calc::Options o = calcOptions();
    // Each pass reads its row again after storing the count, so if a row comes twice the later
    // count works on the result of the earlier one.
    for (const auto &[row, count] : counts) {
        // the count as its field holds it, then what follows from it, written
        // where it differs (as the count's handler writes)
        dtsDetail->setValuesAt(row, {{real, QVariant::fromValue(count)}});
        doc::calc::Line before = readLineAt(*dtsDetail, row, numbers, texts);
        doc::calc::Line after = before;
        // The returned outcome is not shown, so no message box interrupts a long list of counts.
        doc::calc::CountChanged(after, QStringLiteral("RealQuantity"), o);
        std::vector<std::pair<int, QVariant>> writes;
        for (int i = 0; i < int(numbers.size()); ++i) {
            const int col = numbers[size_t(i)];
            const std::optional<Decimal> &now = *slot(after, i);
            // The same test as in writeLine: an unchanged value is skipped unless its cell is
            // null, which is then filled.
            if (col < 0 || !now || (!dtsDetail->valueAt(row, col).isNull() && *slot(before, i) && **slot(before, i) == *now))
                continue;
            writes.emplace_back(col, QVariant::fromValue(*now));
        }
        if (texts[1] >= 0 && after.MixUnit && after.MixUnit != before.MixUnit)
            writes.emplace_back(texts[1], *after.MixUnit);
        // All changed columns of the row go in one call, and a row where nothing else follows from
        // the count gets no second write.
        if (!writes.empty())
            dtsDetail->setValuesAt(row, writes);
    }
}
