#include "documents/framework/LineCalc.h"

#include "platform/db/DbError.h"

namespace doc::calc {

namespace {

const Decimal kZero;
const Decimal kHundred = Decimal::fromInteger(100);
const Decimal kOne = Decimal::fromInteger(1);

Decimal val(const std::optional<Decimal> &d) { return d ? *d : kZero; }

bool is(const QString &field, const char *name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// x / 100, exactly (two more decimals).
Decimal percent(const Decimal &x) { return Decimal::div(x, kHundred, qMin(Decimal::kMaxScale, x.scale() + 2)); }

// The base units in one unit of the line; a missing or non-positive rate counts as 1.
Decimal rateOf(const Line &l) { return l.UnitRate && *l.UnitRate > kZero ? *l.UnitRate : kOne; }

// The base quantity of the line (the counted one in stock-taking).
Decimal baseQty(const Line &l, const Options &o)
{
    return o.stockTaking && l.RealQuantity ? *l.RealQuantity : val(l.Quantity);
}

// The unit quantity is the one the base quantity gives (not typed).
bool unitQtyDerived(const Line &l, const Options &o)
{
    return l.UnitQuantity && Decimal::div(baseQty(l, o), rateOf(l), o.scales.qty) == *l.UnitQuantity;
}

// The unit price is the one the base price gives (not typed).
bool unitPriceDerived(const Line &l, const Options &o)
{
    return l.UnitPrice && Decimal::mul(val(l.Price), rateOf(l), o.scales.price) == *l.UnitPrice;
}

// a × b / c rounded once to scale (the product kept to six more decimals,
// where it fits).
Decimal mulDiv(const Decimal &a, const Decimal &b, const Decimal &c, int scale)
{
    Decimal product;
    try {
        product = Decimal::mul(a, b, qMin(Decimal::kMaxScale, scale + 6));
    } catch (const qdb::DbError &) {
        product = Decimal::mul(a, b, scale);
    }
    return Decimal::div(product, c, scale);
}

// The line's value before tax, rounded once to money: its quantity times its
// price, each as the operator typed it. A price that is only the rounded image
// of a typed unit price (UnitPrice / UnitRate rounded, while Price × UnitRate
// does not give UnitPrice back) counts as UnitPrice / UnitRate; a quantity
// that is only the rounded image of a typed unit quantity, as UnitQuantity ×
// UnitRate. So 1,000,000 boxes of 3 at 1.00 a box are worth 1,000,000.00,
// not 3,000,000 × 0.33333333; a line typed in the base unit is Quantity ×
// Price.
Decimal lineValue(const Line &l, const Options &o)
{
    const Decimal q = val(l.Quantity), p = val(l.Price), rate = rateOf(l);
    const int money = o.scales.money;
    if (!l.UnitPrice || !l.UnitQuantity || rate == kOne)
        return Decimal::mul(q, p, money);
    const Decimal &up = *l.UnitPrice, &uq = *l.UnitQuantity;
    const bool priceFromUnit =
        Decimal::mul(p, rate, o.scales.price) != up && Decimal::div(up, rate, o.scales.price) == p;
    const bool qtyFromUnit = !o.stockTaking && Decimal::mul(uq, rate, o.scales.qty) == q &&
                             Decimal::div(q, rate, o.scales.qty) != uq;
    if (priceFromUnit)
        return qtyFromUnit ? Decimal::mul(uq, up, money) : mulDiv(q, up, rate, money);
    return qtyFromUnit ? Decimal::mul(Decimal::mul(uq, rate, o.scales.qty + o.scales.rate), p, money)
                       : Decimal::mul(q, p, money);
}

// The amounts of the line: the amount before tax (its value), the amount with
// tax (rounded once) and the tax as their difference.
void amounts(Line &l, const Options &o)
{
    const Decimal pre = lineValue(l, o);
    for (std::optional<Decimal> *net : {&l.BuyAmount, &l.SaleAmount}) {
        if (!*net)
            continue;
        **net = pre;
        if (l.Amount) {
            // pre × (1 + rate / 100)
            *l.Amount = Decimal::mul(pre, kOne + percent(val(l.TaxRate)), o.scales.money);
            if (l.TaxAmount)
                *l.TaxAmount = *l.Amount - pre;
        } else if (l.TaxAmount) {
            *l.TaxAmount = Decimal::mul(pre, percent(val(l.TaxRate)), o.scales.money);
        }
    }
}

void discountFromPrice(Line &l, const Options &o)
{
    if (!l.Discount)
        return;
    const Decimal orig = val(l.OrigPrice);
    *l.Discount = orig.isZero() ? kHundred
                                : Decimal::div(Decimal::mul(val(l.Price), kHundred, val(l.Price).scale()), orig,
                                               o.scales.rate);
}

void unitPriceFromPrice(Line &l, const Options &o)
{
    if (l.UnitPrice && l.UnitRate && !l.UnitRate->isZero())
        *l.UnitPrice = Decimal::mul(val(l.Price), rateOf(l), o.scales.price);
}

void costAmount(Line &l, const Options &o)
{
    if (l.CKAmount && l.CKPrice)
        *l.CKAmount = Decimal::mul(*l.CKPrice, val(l.Quantity), o.scales.money);
}

// The amount before tax was typed (BuyAmount or SaleAmount).
Outcome netTyped(Line &l, const Decimal &net, const Options &o)
{
    Outcome out;
    const Decimal q = val(l.Quantity);
    if (q.isZero()) {
        out.error = QStringLiteral("数量不可为0");
        out.stopped = true;
        return out;
    }
    if (l.Price)
        *l.Price = Decimal::div(net, q, o.scales.price);
    if (!val(l.OrigPrice).isZero())
        discountFromPrice(l, o);
    if (l.Amount) {
        *l.Amount = Decimal::mul(net, kOne + percent(val(l.TaxRate)), o.scales.money);
        if (l.TaxAmount)
            *l.TaxAmount = *l.Amount - net;
    }
    unitPriceFromPrice(l, o);
    return out;
}

} // namespace

QString plainText(const Decimal &d) { return d.toPlainString(); }

Outcome LineAmountChanged(Line &l, const QString &field, const Options &o)
{
    Outcome out;
    if (is(field, "Quantity")) {
        if (!o.stockTaking && val(l.Quantity).isZero())
            out.error = QStringLiteral("数量不可为0");
        amounts(l, o);
        costAmount(l, o);
        if (!o.stockTaking && l.Unit)
            CalcMixUnit(l, o);
    } else if (is(field, "Price")) {
        discountFromPrice(l, o);
        amounts(l, o);
        unitPriceFromPrice(l, o);
    } else if (is(field, "UnitQuantity")) {
        const Decimal uq = val(l.UnitQuantity);
        if (o.stockTaking) {
            if (l.RealQuantity)
                *l.RealQuantity = Decimal::mul(uq, rateOf(l), o.scales.qty);
        } else {
            if (l.Quantity && !unitQtyDerived(l, o))
                *l.Quantity = Decimal::mul(uq, rateOf(l), o.scales.qty);
            if (l.Price && l.UnitPrice && !unitPriceDerived(l, o))
                *l.Price = Decimal::div(*l.UnitPrice, rateOf(l), o.scales.price);
        }
        if (l.MixUnit)
            *l.MixUnit = plainText(uq) + l.Unit.value_or(QString());
        amounts(l, o);
        costAmount(l, o);
    } else if (is(field, "UnitPrice")) {
        if (l.Price && !unitPriceDerived(l, o))
            *l.Price = Decimal::div(val(l.UnitPrice), rateOf(l), o.scales.price);
        discountFromPrice(l, o);
        amounts(l, o);
    } else if (is(field, "Discount")) {
        if (o.noDiscount && val(l.Discount) != kHundred) {
            out.info = QStringLiteral("该商品为非折扣商品，不能打折扣！");
            l.Discount = kHundred;
        }
        if (val(l.Discount).isZero()) {
            l.Discount = kHundred; // the price stays
        } else if (l.Price) {
            *l.Price = Decimal::mul(val(l.OrigPrice), percent(val(l.Discount)), o.scales.price);
        }
        amounts(l, o);
        unitPriceFromPrice(l, o);
    } else if (is(field, "BuyAmount")) {
        out = netTyped(l, val(l.BuyAmount), o);
    } else if (is(field, "SaleAmount")) {
        out = netTyped(l, val(l.SaleAmount), o);
    } else if (is(field, "Amount")) {
        const Decimal factor = kOne + percent(val(l.TaxRate));
        if (factor <= kZero) {
            out.error = QStringLiteral("税率不能为负数");
            out.stopped = true;
            return out;
        }
        const Decimal q = val(l.Quantity);
        if (q.isZero()) {
            out.error = QStringLiteral("数量不可为0");
            out.stopped = true;
            return out;
        }
        const Decimal net = Decimal::div(val(l.Amount), factor, o.scales.money);
        if (l.Price)
            *l.Price = Decimal::div(net, q, o.scales.price);
        for (std::optional<Decimal> *n : {&l.BuyAmount, &l.SaleAmount})
            if (*n)
                **n = net;
        if (l.TaxAmount)
            *l.TaxAmount = val(l.Amount) - net;
        unitPriceFromPrice(l, o);
    }
    return out;
}

Outcome TransferChanged(Line &l, const QString &field, const Options &o)
{
    if (is(field, "UnitQuantity")) {
        const Decimal uq = val(l.UnitQuantity);
        if (l.Quantity)
            *l.Quantity = Decimal::mul(uq, rateOf(l), o.scales.qty);
        if (l.MixUnit)
            *l.MixUnit = plainText(uq) + l.Unit.value_or(QString());
    } else if (is(field, "Quantity") && l.Unit) {
        CalcMixUnit(l, o);
    }
    const Decimal q = val(l.Quantity);
    if (l.Amount)
        *l.Amount = Decimal::mul(q, val(l.Price), o.scales.money);
    if (l.CKAmount)
        *l.CKAmount = Decimal::mul(q, val(l.CKPrice), o.scales.money);
    return {};
}

Outcome CountChanged(Line &l, const QString &field, const Options &o)
{
    Options counted = o;
    counted.stockTaking = true;
    if (is(field, "UnitQuantity")) {
        const Decimal uq = val(l.UnitQuantity);
        if (l.RealQuantity)
            *l.RealQuantity = Decimal::mul(uq, rateOf(l), o.scales.qty);
        if (l.MixUnit)
            *l.MixUnit = plainText(uq) + l.Unit.value_or(QString());
    } else if (is(field, "RealQuantity") && l.Unit) {
        CalcMixUnit(l, counted);
    }
    if (l.Quantity)
        *l.Quantity = val(l.RealQuantity) - val(l.AccountQuantity);
    if (l.CKAmount)
        *l.CKAmount = Decimal::mul(val(l.Quantity), val(l.CKPrice), o.scales.money);
    return {};
}

Outcome TaxChanged(Line &l, const QString &field, const Options &o)
{
    for (std::optional<Decimal> *net : {&l.BuyAmount, &l.SaleAmount}) {
        if (!*net)
            continue;
        const Decimal pre = **net;
        if (is(field, "TaxRate")) {
            if (l.Amount) {
                *l.Amount = Decimal::mul(pre, kOne + percent(val(l.TaxRate)), o.scales.money);
                if (l.TaxAmount)
                    *l.TaxAmount = *l.Amount - pre;
            }
        } else if (is(field, "TaxAmount") && !pre.isZero()) {
            if (l.TaxRate)
                *l.TaxRate =
                    Decimal::div(Decimal::mul(val(l.TaxAmount), kHundred, val(l.TaxAmount).scale()), pre, o.scales.rate);
            if (l.Amount)
                *l.Amount = pre + val(l.TaxAmount);
        }
    }
    return {};
}

void CollateChanged(Line &l) { l.Amount = val(l.NowCollated) + val(l.Adjust); }

void CalcMixUnit(Line &l, const Options &o)
{
    if (!l.Unit)
        return;
    const QString unit = *l.Unit;
    const Decimal q = baseQty(l, o);
    // the text of a negative quantity is the text of its size, signed
    const bool negative = q < kZero;
    const Decimal size = q.abs();
    const QString sign = negative ? QStringLiteral("-") : QString();
    // the integer part of a size (never negative here)
    const auto trunc = [](const Decimal &d) {
        const Decimal r = d.rounded(0);
        return r > d ? r - kOne : r;
    };
    const auto setMix = [&](const QString &text) {
        if (l.MixUnit)
            *l.MixUnit = sign + text;
    };
    // a new rate moves the unit price with it (the base price stays)
    const auto setRate = [&](const Decimal &rate) {
        const bool changed = !l.UnitRate || *l.UnitRate != rate;
        l.UnitRate = rate;
        if (changed && l.UnitPrice)
            *l.UnitPrice = Decimal::mul(val(l.Price), rate, o.scales.price);
    };
    const GoodsUnits g{l.BaseUnit, l.SmallUnit, l.BigUnit, l.SmallUnitQty, l.BigUnitQty};
    if (!UnitRateOf(g, unit, o)) {
        // the goods cannot convert the unit (no packing quantity, or a unit
        // they no longer have): the line counts on at the rate it was
        // entered with, and without one in the base unit
        if (!unit.isEmpty() && l.UnitRate && *l.UnitRate > kZero) {
            const Decimal uq = Decimal::div(q, *l.UnitRate, o.scales.qty);
            if (l.UnitQuantity)
                *l.UnitQuantity = uq;
            setMix(plainText(uq.abs()) + unit);
        } else {
            l.Unit = l.BaseUnit;
            setRate(kOne);
            if (l.UnitQuantity)
                *l.UnitQuantity = q;
            setMix(plainText(size) + l.BaseUnit);
        }
    } else if (unit == l.BaseUnit) {
        setRate(kOne);
        setMix(plainText(size) + unit);
        if (l.UnitQuantity)
            *l.UnitQuantity = q;
    } else if (unit == l.SmallUnit) {
        const Decimal rate = l.SmallUnitQty;
        setRate(rate);
        const Decimal a = Decimal::div(size, rate, o.scales.qty + 6);
        const Decimal rest = trunc(Decimal::mul(a - trunc(a), rate, o.scales.qty) + Decimal::fromUnits(5, 1));
        setMix(plainText(trunc(a)) + unit + plainText(rest) + l.BaseUnit);
        if (l.UnitQuantity)
            *l.UnitQuantity = Decimal::div(q, rate, o.scales.qty);
    } else {
        const Decimal rate = Decimal::mul(l.SmallUnitQty, l.BigUnitQty, o.scales.rate);
        setRate(rate);
        const Decimal big = trunc(Decimal::div(size, rate, o.scales.qty + 6));
        // the whole base units left over, in small units and base units
        const Decimal rest = trunc(size) - Decimal::mul(big, rate, o.scales.qty);
        const Decimal s = Decimal::div(rest, l.SmallUnitQty, o.scales.qty + 6);
        const Decimal bases =
            trunc(Decimal::mul(s - trunc(s), l.SmallUnitQty, o.scales.qty) + Decimal::fromUnits(5, 1));
        setMix(plainText(big) + unit + plainText(trunc(s)) + l.SmallUnit + plainText(bases) + l.BaseUnit);
        if (l.UnitQuantity)
            *l.UnitQuantity = Decimal::div(q, rate, o.scales.qty);
    }
}

std::optional<Decimal> UnitRateOf(const GoodsUnits &g, const QString &unit, const Options &o)
{
    if (unit.isEmpty())
        return std::nullopt;
    if (unit == g.BaseUnit)
        return kOne;
    if (unit == g.SmallUnit)
        return g.SmallUnitQty > kZero ? std::optional<Decimal>(g.SmallUnitQty) : std::nullopt;
    if (unit == g.BigUnit && g.SmallUnitQty > kZero && g.BigUnitQty > kZero)
        return Decimal::mul(g.SmallUnitQty, g.BigUnitQty, o.scales.rate);
    return std::nullopt;
}

QStringList OfferedUnits(const GoodsUnits &g, const Options &o)
{
    QStringList units;
    for (const QString &u : {g.BaseUnit, g.SmallUnit, g.BigUnit})
        if (!u.isEmpty() && !units.contains(u) && UnitRateOf(g, u, o))
            units << u;
    return units;
}

QString UnitRefusal(const GoodsUnits &g, const QString &goods, const QString &unit, const Options &o)
{
    if (UnitRateOf(g, unit, o))
        return {};
    if (unit.isEmpty())
        return QStringLiteral("商品") + goods + QStringLiteral("没有该单位！");
    if (unit == g.SmallUnit || unit == g.BigUnit)
        return QStringLiteral("商品") + goods + QStringLiteral("的单位“") + unit +
               QStringLiteral("”没有大于0的内装数，不能选用该单位！");
    return QStringLiteral("“") + unit + QStringLiteral("”不是商品") + goods + QStringLiteral("的单位！");
}

bool ApplyUnit(Line &l, const GoodsUnits &g, Side side, const Options &o)
{
    if (!l.Unit)
        return false;
    const QString unit = *l.Unit;
    const std::optional<Decimal> rate = UnitRateOf(g, unit, o);
    if (!rate)
        return false;
    l.UnitRate = *rate;
    // the goods' own price of the unit on the purchase or sales side, else the
    // line's price carried to the unit
    Decimal ref;
    if (unit != g.BaseUnit) {
        const bool small = unit == g.SmallUnit;
        if (side == Side::Purchase)
            ref = small ? g.SUBRefPrice : g.BUBRefPrice;
        else if (side == Side::Sale)
            ref = small ? g.SUSRefPrice : g.BUSRefPrice;
    }
    if (l.UnitPrice)
        *l.UnitPrice = ref.isZero() ? Decimal::mul(val(l.Price), *rate, o.scales.price) : ref;
    const Decimal q = baseQty(l, o);
    if (l.UnitQuantity)
        *l.UnitQuantity = unit == g.BaseUnit ? q : Decimal::div(q, *rate, o.scales.qty);
    if (l.MixUnit)
        *l.MixUnit = plainText(val(l.UnitQuantity)) + unit;
    return true;
}

bool UnitChanged(Line &l, const GoodsUnits &g, Side side, const Options &o)
{
    if (!ApplyUnit(l, g, side, o))
        return false;
    if (l.UnitPrice)
        LineAmountChanged(l, QStringLiteral("UnitPrice"), o);
    if (l.UnitQuantity)
        LineAmountChanged(l, QStringLiteral("UnitQuantity"), o);
    return true;
}

} // namespace doc::calc
