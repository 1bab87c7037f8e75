#pragma once
// A goods' small and big units convert to its base unit through their packing
// quantities: a document line divides by them, so a named unit needs one above
// 0. The goods editor and the base-data import refuse a goods without.
namespace goods {

struct UnitRatioRule {
    const char *unit;     // "SmallUnit"
    const char *quantity; // "SmallUnitQty"
    const char *message;  // shown or logged when the unit is named and the quantity is not above 0
};

inline constexpr UnitRatioRule UnitRatioRules[] = {
    {"SmallUnit", "SmallUnitQty", "小件内装单位数必须大于0！"},
    {"BigUnit", "BigUnitQty", "大件内装小件数必须大于0！"},
};

} // namespace goods
