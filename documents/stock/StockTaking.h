#pragma once
// What the two stock-takings share: the guards before a count (the retail day
// close, the store's unaudited bills), the book quantities of a count's lines,
// the repeated-goods rule and the count's dataset files.
#include "platform/db/Decimal.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;
namespace qdb {
class DataSet;
}

namespace stock {

// "盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！"
extern const QString kDayClose;

// A front-desk sale not yet taken by the retail day close (TotalFlag 0 or null).
bool HasOpenRetailSales();

// The unaudited bills of a store: a bill of the store, or a transfer into it
// (V_JXCAllOrder.StoreNo or InStoreNo); the stock-taking itself (ownNo) does
// not count.
bool HasUnauditedStoreDocs(const QString &storeNo, const QString &ownNo);
// The same as an SQL condition of the store and the own number given as
// their parameters ("$1"), for a statement that asks it beside other things.
QString UnauditedStoreDocsCondition(const QString &store, const QString &own);

// Where the store has unaudited bills: "有对应的仓库单据未审核，建议先审核未审核
// 单据再盘点！" and the pending-documents list on the store, replacing an open
// one (owned by owner). A list shown earlier for the same store and still
// open is not shown again (pending: what the warner keeps). Only a warning.
struct PendingWarning {
    QPointer<QWidget> list;
    QString store;
};
// unaudited: HasUnauditedStoreDocs as a read already answered it (else it is asked).
void WarnUnauditedStoreDocs(QWidget *owner, const QString &storeNo, const QString &ownNo, PendingWarning &pending,
                            std::optional<bool> unaudited = std::nullopt);

// The store's stock of each goods (0 for goods it has no row of).
QHash<QString, qdb::Decimal> BookQuantities(const QString &storeNo, const QStringList &goodsNos);

// The first goods counted on two lines of a count: its message
// ("商品[code]name在盘点单中重复，请合并后再保存！"), empty when there is none.
QString RepeatedGoods(qdb::DataSet &lines);

// The count's start, stamped at every save: BeginTime := the server's time
// ("yyyy-mm-dd hh:nn:ss").
void StampBeginTime(qdb::DataSet &header);

// A count's export file: ".tmp" appended unless the chosen name ends in it.
QString CountFileName(const QString &chosen);

// "不是有效的盘点数据集文件！"
extern const QString kNotACountFile;

} // namespace stock
