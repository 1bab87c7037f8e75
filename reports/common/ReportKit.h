#pragma once
// The criteria the report definitions of every area share, so that a
// definition says only what is its own: the two dates of a period on a
// column, the parties, stores, goods and salesmen picked by name, a bill's
// number. Object names, captions and columns are those the windows use.
#include "shell/forms/RootReport.h"

namespace rk {

using rpt::Criterion;

// "开始日期" / "结束日期" on a date column.
inline Criterion from(const QString &column = QStringLiteral("OrderDate"),
                      const QString &name = QStringLiteral("dtBeginDate"))
{
    return Criterion::dateFrom(name, column);
}
inline Criterion to(const QString &column = QStringLiteral("OrderDate"), const QString &name = QStringLiteral("dtEndDate"))
{
    return Criterion::dateTo(name, column);
}
// A name picked from its list (text equal): supplier 1, client 2, store 3,
// account 4, department 5, salesman 6, goods 7, goods type 10.
inline Criterion supplier(const QString &name = QStringLiteral("suiEdtSupplier"),
                          const QString &column = QStringLiteral("SupplierName"),
                          const QString &caption = QStringLiteral("供应商名称"))
{
    return Criterion::pick(name, column, caption, 1);
}
inline Criterion client(const QString &name = QStringLiteral("suiEdtClient"),
                        const QString &caption = QStringLiteral("客户名称"),
                        const QString &column = QStringLiteral("ClientName"))
{
    return Criterion::pick(name, column, caption, 2);
}
inline Criterion store(const QString &name = QStringLiteral("suiEdtStore"), const QString &caption = QStringLiteral("仓库名称"),
                       const QString &column = QStringLiteral("StoreName"), int lookup = 3)
{
    return Criterion::pick(name, column, caption, lookup);
}
inline Criterion account(const QString &name = QStringLiteral("suiEdtAccount"),
                         const QString &caption = QStringLiteral("帐户名称"))
{
    return Criterion::pick(name, QStringLiteral("AccSubjectName"), caption, 4);
}
inline Criterion employee(const QString &name = QStringLiteral("suiEdtEmployee"))
{
    return Criterion::pick(name, QStringLiteral("EmployeeName"), QStringLiteral("业务员名称"), 6);
}
inline Criterion goods(const QString &name = QStringLiteral("suiGoodsName"), const QString &column = QStringLiteral("GoodsName"),
                       int tag = 21)
{
    return Criterion::pick(name, column, QStringLiteral("商品名称"), 7, tag);
}
// A typed text the column contains: a bill's number, a goods code.
inline Criterion orderNo(const QString &column = QStringLiteral("OrderNo"),
                         const QString &name = QStringLiteral("suiEdtOrderNo"))
{
    return Criterion::text(name, column, QStringLiteral("单据编号"));
}
inline Criterion goodsCode(const QString &name = QStringLiteral("suiEdtGoodsCode"),
                           const QString &column = QStringLiteral("GoodsCode"))
{
    return Criterion::text(name, column, QStringLiteral("商品编号"));
}

// The dates a drill copies, and a list of names.
inline QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

} // namespace rk
