/*
 * Answers the questions a stock-taking asks before and while it is saved, mostly by short queries
 * on the shared connection. The functions are independent of one another except for the unaudited
 * bills, where one SQL condition serves both the direct question and larger statements, and the
 * warning builds on that answer. What the warning showed last is kept by the caller in a
 * PendingWarning.
 */
#include "documents/stock/StockTaking.h"

#include "platform/db/DataSet.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/desk/QryAllOrderMsg.h"
#include "shell/framework/SqlHelpers.h"

namespace stock {

const QString kDayClose = QStringLiteral("盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！");
const QString kNotACountFile = QStringLiteral("不是有效的盘点数据集文件！");

bool HasOpenRetailSales()
{
    return fw::sharedConn()
               .query(QStringLiteral("Select OrderNo From QTSaleOrder Where IsNull(TotalFlag,0)=0 Limit 1"))
               .rowCount() > 0;
}

QString UnauditedStoreDocsCondition(const QString &store, const QString &own)
{
    // Both arguments are pasted in as SQL text, so they have to be expressions such as $1, not raw
    // values. The store appears twice in the condition but is bound once.
    return QStringLiteral("Exists (Select 1 From V_JXCAllOrder Where (IsNull(StoreNo,'')=%1 Or IsNull(InStoreNo,'')=%1) "
                          "And IsNull(CheckFlag,0)=0 And OrderNo<>%2)")
        .arg(store, own);
}

bool HasUnauditedStoreDocs(const QString &storeNo, const QString &ownNo)
{
    return fw::sharedConn()
        .scalar(QStringLiteral("Select ") + UnauditedStoreDocsCondition(QStringLiteral("$1"), QStringLiteral("$2")),
                {storeNo, ownNo})
        .toBool();
}

void WarnUnauditedStoreDocs(QWidget *owner, const QString &storeNo, const QString &ownNo, PendingWarning &pending,
                            std::optional<bool> unaudited)
{
    // The database is asked only when a store is given and the caller has no answer yet.
    if (storeNo.isEmpty() || !(unaudited ? *unaudited : HasUnauditedStoreDocs(storeNo, ownNo)))
        return;
    // The list is a QPointer, which turns null when the window is destroyed, so a closed and
    // deleted list leads to a new warning.
    if (pending.list && pending.list->isVisible() && pending.store == storeNo)
        return;
    ShowInfo(QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！"));
    pending.list = TfrmQryAllOrderMsg::OpenUnauditedOfStore(owner, storeNo);
    pending.store = storeNo;
}

QHash<QString, qdb::Decimal> BookQuantities(const QString &storeNo, const QStringList &goodsNos)
{
    QHash<QString, qdb::Decimal> out;
    if (goodsNos.isEmpty())
        return out;
    // The numbers travel as one parameter joined by line feeds and split again by chr(10), so a
    // goods number must not contain one. Goods without a stock row get no entry in the result, and
    // a reader has to take a missing key as 0.
    const qdb::Result r = fw::sharedConn().query(
        QStringLiteral("Select GoodsNo, Sum(Quantity) From CKCurrStore Where StoreNo=? "
                       "And GoodsNo = any(string_to_array(?, chr(10))::text[]) Group By GoodsNo"),
        {storeNo, goodsNos.join(QLatin1Char('\n'))});
    for (int i = 0; i < r.rowCount(); ++i)
        out.insert(r.value(i, 0).toString(), qdb::Decimal::fromVariant(r.value(i, 1)).value_or(qdb::Decimal()));
    return out;
}

QString RepeatedGoods(qdb::DataSet &lines)
{
    const int goods = lines.fieldIndex(QStringLiteral("GoodsNo"));
    if (goods < 0)
        return QString();
    QHash<QString, int> seen;
    for (int r = 0; r < lines.recordCount(); ++r) {
        // Trimming makes "A1" and "A1 " the same goods, and lines with no goods yet are passed
        // over.
        const QString g = lines.valueAt(r, goods).toString().trimmed();
        if (g.isEmpty())
            continue;
        if (!seen.contains(g)) {
            seen.insert(g, r);
            continue;
        }
        // the goods as the operator knows them (the stored lines carry no names)
        QString code, name;
        // Without both name columns in the dataset, the code and name are read from JBGoods; if no
        // row is found there, the message shows them empty.
        const int cCode = lines.fieldIndex(QStringLiteral("GoodsCode")), cName = lines.fieldIndex(QStringLiteral("GoodsName"));
        if (cCode >= 0 && cName >= 0) {
            code = lines.valueAt(r, cCode).toString();
            name = lines.valueAt(r, cName).toString();
        } else {
            const qdb::Result n =
                fw::sharedConn().query(QStringLiteral("Select GoodsCode, GoodsName From JBGoods Where GoodsNo=?"), {g});
            if (n.rowCount() > 0) {
                code = n.value(0, 0).toString();
                name = n.value(0, 1).toString();
            }
        }
        return QStringLiteral("商品[") + code + QStringLiteral("]") + name + QStringLiteral("在盘点单中重复，请合并后再保存！");
    }
    return QString();
}

void StampBeginTime(qdb::DataSet &header)
{
    if (!header.active() || header.isEmpty())
        return;
    header.edit();
    header.fieldByName(QStringLiteral("BeginTime")).setValue(GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QString CountFileName(const QString &chosen)
{
    // The comparison minds upper and lower case: "count" becomes "count.tmp", and "count.tmp"
    // stays as it is.
    return chosen.right(4) == QStringLiteral(".tmp") ? chosen : chosen + QStringLiteral(".tmp");
}

} // namespace stock
