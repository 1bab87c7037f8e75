#pragma once
// The recalculation of a document line as plain functions over its numbers,
// without widgets or datasets: which field drives which, every formula, the
// unit conversion and the mixed-unit text. The document base reads a line's
// fields into a Line, calls these when a field changes and writes back what
// changed (RootOrderBillCalc.cpp).
//
//   quantity and price drive the amounts, each as the operator typed it: a
//   line typed in packs (unit quantity, unit price) is worth packs × pack
//   price, never pieces × a piece price rounded from the pack price; an
//   amount before tax drives the price (and the discount); the amount with tax drives the price and the
//   amount before tax; the discount drives the price from the original price;
//   the price drives the discount; a unit quantity or unit price drives the
//   base quantity or price.
//
// Exact decimals (docs/money.md): a computed value is rounded once, to the
// scale of the column it is stored in, by the one rule; the tax is the
// difference of the rounded amounts, so that amount before tax + tax = amount.
// The unit conversion is fixed one way: UnitRate is the number of base units
// in one unit of the line, UnitQuantity = Quantity / UnitRate and UnitPrice =
// Price × UnitRate; a unit change never changes Quantity. Nothing divides by
// zero: a line with quantity 0 keeps its price, a rate of 0 counts as 1, and no
// NaN or infinity is ever produced.
#include "documents/framework/DocSide.h"
#include "platform/db/Decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace doc::calc {

using qdb::Decimal;

// The decimals each kind of value is stored with (the columns' scales).
struct Scales {
    int money = 2;
    int price = 8;
    int qty = 4;
    int rate = 6;
};

// The numbers and units of one line; a column the line does not have is empty.
struct Line {
    std::optional<Decimal> Quantity, RealQuantity, UnitRate, UnitQuantity, UnitPrice, OrigPrice, Discount, Price,
        BuyAmount, SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, NowCollated, Adjust, AccountQuantity;
    std::optional<QString> Unit, MixUnit;
    // the goods' units as copied into the line
    QString BaseUnit, SmallUnit, BigUnit;
    Decimal SmallUnitQty, BigUnitQty;
};

struct Options {
    Scales scales;
    bool stockTaking = false; // RealQuantity is the counted quantity (the stock-taking document)
    bool noDiscount = false;  // the goods may not be discounted
};

// What the operator is told; stopped: the line was left as it was.
struct Outcome {
    QString error; // an error box
    QString info;  // an information box
    bool stopped = false;
};

// A quantity, price, discount or amount changed (field: its name).
Outcome LineAmountChanged(Line &l, const QString &field, const Options &o);
// A line of a transfer changed: a unit quantity gives the base quantity
// (UnitQuantity × UnitRate) and the mixed-unit text, a base quantity its unit
// quantity and mixed-unit text; then, whatever changed, Amount := Quantity ×
// Price and CKAmount := Quantity × CKPrice. A typed amount is replaced by the
// product, never solved back into a price; no discount, no tax, no refusal of
// a quantity of 0.
Outcome TransferChanged(Line &l, const QString &field, const Options &o);
// A line of a stock-taking changed: a unit quantity gives the count
// (RealQuantity = UnitQuantity × UnitRate), a count its unit quantity and
// mixed-unit text; then, whatever changed, Quantity := RealQuantity −
// AccountQuantity (a typed difference is replaced) and CKAmount := Quantity ×
// CKPrice.
Outcome CountChanged(Line &l, const QString &field, const Options &o);
// The tax rate or the tax amount changed.
Outcome TaxChanged(Line &l, const QString &field, const Options &o);
// A settled amount or its adjustment changed: Amount = NowCollated + Adjust.
void CollateChanged(Line &l);
// UnitRate, UnitQuantity and MixUnit from the base quantity and the line's
// unit ("1箱0盒1个"), the unit price moved with a rate that changed. A unit the
// goods cannot convert (its packing quantity not positive, or none of the
// goods' units) keeps the line's own positive rate ("2箱"); without one the
// line goes back to the base unit at rate 1.
void CalcMixUnit(Line &l, const Options &o);

// The units a goods item is counted in, with their reference prices per unit.
struct GoodsUnits {
    QString BaseUnit = {}, SmallUnit = {}, BigUnit = {};
    Decimal SmallUnitQty = {}, BigUnitQty = {};
    Decimal SUBRefPrice = {}, SUSRefPrice = {}, BUBRefPrice = {}, BUSRefPrice = {};
};
// The base units in one unit of the goods (1, SmallUnitQty, SmallUnitQty ×
// BigUnitQty); nullopt for a unit that is not one of the goods' or whose
// packing quantity is not positive (such a unit is not offered).
std::optional<Decimal> UnitRateOf(const GoodsUnits &g, const QString &unit, const Options &o);
// The units the unit dialog offers, in this order: base, small, big; each
// only when named and of a positive rate.
QStringList OfferedUnits(const GoodsUnits &g, const Options &o);
// Why the goods cannot be counted in unit (goods: "[code]name" as the
// messages name it); empty when they can.
QString UnitRefusal(const GoodsUnits &g, const QString &goods, const QString &unit, const Options &o);
// The line's new unit: its rate, its unit price (the goods' reference price
// of that unit on the purchase or sales side, else the line's price times the
// rate), its unit quantity from the base quantity and the mixed-unit text;
// nothing else. False (nothing changed) for a unit that is not offered.
bool ApplyUnit(Line &l, const GoodsUnits &g, Side side, const Options &o);
// The whole unit change: ApplyUnit, then the unit price and the unit quantity
// carried to the price, discount and amounts as their own changes are.
bool UnitChanged(Line &l, const GoodsUnits &g, Side side, const Options &o);

// The text of a number as the mixed-unit text and the messages write it
// ("12.5", "3").
QString plainText(const Decimal &d);

} // namespace doc::calc
