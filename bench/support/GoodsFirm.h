#pragma once
// The goods the document benchmarks' firm trades in: 10,000 goods
// '2001000001'.. (codes 'x000001'.., "商品n", unit 个, reference price 20, cost
// 8), each held by store S9 a million at cost 8. The benchmark adds its store
// rows and bills.
#include <QString>

namespace bench {

inline QString TenThousandGoodsSql()
{
    return QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, SRefPrice, CostPrice, StopFlag)"
        " select '2001' || lpad(i::text, 6, '0'), 'x' || lpad(i::text, 6, '0'), '商品' || i, '个', 20, 8, 0"
        " from generate_series(1, 10000) i;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'S9', '2001' || lpad(i::text, 6, '0'), 1000000, 8, 8000000, 0 from generate_series(1, 10000) i;");
}

} // namespace bench
