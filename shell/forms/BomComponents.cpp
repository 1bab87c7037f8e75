#include "shell/forms/BomComponents.h"

#include "platform/ui/DBGrid.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootSelect.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QHeaderView>
#include <QStyle>
#include <memory>

namespace bom {

QString FlagNote()
{
    return QStringLiteral("只有在商品资料中勾选了“可拆分/组装”且未停用的商品才能作为物料。");
}

QString FindComponent(const QString &text, const QString &goodsNo)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QString();
    for (const char *column : {"GoodsName", "GoodsCode"}) {
        const QVariant hit = fw::sharedConn().scalar(
            QStringLiteral("Select GoodsNo From JBGoods Where IsNull(StopFlag,0)=0 And IsNull(CombineFlag,0)=1 "
                           "And GoodsNo<>? And ") +
                QLatin1String(column) + QStringLiteral("=? Order By GoodsNo Limit 1"),
            {goodsNo, typed});
        if (!hit.toString().isEmpty())
            return hit.toString();
    }
    return QString();
}

void PickComponents(TfrmRoot &owner, const QString &text, const QString &goodsNo)
{
    std::unique_ptr<QWidget> w(FormRegistry::global().create(QStringLiteral("frmSelectGoods"), &owner));
    auto *picker = qobject_cast<TfrmSelect *>(w.get());
    if (!picker)
        return;
    picker->strCodeFieldValue = text.trimmed();
    picker->strNameFieldValue = text.trimmed();
    // (switch terms alone and joined by And: a goods added in the picker gets them)
    picker->strWhereSelect = QStringLiteral(" a.StopFlag=0 And a.CombineFlag=1");
    if (!goodsNo.isEmpty())
        picker->strWhereSelect += QStringLiteral(" And a.GoodsNo<>") + QuoteSqlText(goodsNo);
    picker->dbgSelect->setEmptyText(QStringLiteral("没有可选的物料。") + FlagNote());
    FormServices::RunModal(*picker);
}

void FitToColumns(qui::TDBGrid &grid)
{
    int width = 2 * grid.frameWidth() + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    if (!grid.verticalHeader()->isHidden())
        width += std::max(grid.verticalHeader()->width(), grid.verticalHeader()->sizeHint().width());
    for (int c = 0; grid.model() && c < grid.model()->columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            width += grid.columnWidth(c);
    grid.setMinimumWidth(width);
}

QString OwnComponentRefusal(const QString &component, const QString &goodsNo)
{
    if (goodsNo.isEmpty() || component.compare(goodsNo, Qt::CaseInsensitive) != 0)
        return QString();
    return QStringLiteral("商品不能作为它自己的物料！");
}

} // namespace bom
