/*
 * Resolves what is typed into a component line to a goods, and keeps the line's visible code in
 * step with the component it really holds. TypeComponent drives this: it tries an exact match,
 * then either explains a refusal or opens the picker, and restores the shown code when nothing was
 * taken. CGoodsNo is the stored component, while GoodsCode is only the text on view. The remaining
 * functions size the grid and check lines that have no component.
 */
#include "shell/forms/BomComponents.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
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
    // The name is tried before the code, so a text that is one goods' name and another's code
    // finds the first. With several matches the lowest GoodsNo wins.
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
    // The same text goes in as code and as name, as it may be either.
    picker->strCodeFieldValue = text.trimmed();
    picker->strNameFieldValue = text.trimmed();
    // (switch terms alone and joined by And: a goods added in the picker gets them)
    picker->strWhereSelect = QStringLiteral(" a.StopFlag=0 And a.CombineFlag=1");
    // A goods without a number yet has nothing to exclude, so the term is left out.
    if (!goodsNo.isEmpty())
        picker->strWhereSelect += QStringLiteral(" And a.GoodsNo<>") + QuoteSqlText(goodsNo);
    picker->dbgSelect->setEmptyText(QStringLiteral("没有可选的物料。") + FlagNote());
    FormServices::RunModal(*picker);
}

void FitToColumns(qui::TDBGrid &grid)
{
    // Adds up frame, scroll bar, row header and visible columns: a frame of 1, a scroll bar of 16,
    // no row header and columns of 100 and 80 give 2 + 16 + 180 = 198.
    int width = 2 * grid.frameWidth() + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    if (!grid.verticalHeader()->isHidden())
        width += std::max(grid.verticalHeader()->width(), grid.verticalHeader()->sizeHint().width());
    for (int c = 0; grid.model() && c < grid.model()->columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            width += grid.columnWidth(c);
    grid.setMinimumWidth(width);
}

namespace {

QString ownRefusal() { return QStringLiteral("商品不能作为它自己的物料！"); }

// A missing field, a null and blanks all read as empty text, so callers need one test only.
QString textAt(const qdb::DataSet &lines, int row, const char *field)
{
    const int c = lines.fieldIndex(QLatin1String(field));
    const QVariant v = c < 0 ? QVariant() : lines.valueAt(row, c);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The code a line's component is shown by (empty: the line has none).
QString componentCode(const qdb::DataSet &lines, int row)
{
    const QString goods = textAt(lines, row, "CGoodsNo");
    if (goods.isEmpty())
        return QString();
    return fw::sharedConn().scalar(QStringLiteral("Select GoodsCode From JBGoods Where GoodsNo=?"), {goods}).toString().trimmed();
}

// A line with neither component nor code also passes, since both sides are empty.
bool showsComponent(const qdb::DataSet &lines, int row)
{
    return textAt(lines, row, "GoodsCode").compare(componentCode(lines, row), Qt::CaseInsensitive) == 0;
}

// The line shows its component by its code again (without one, nothing).
void showComponent(qdb::DataSet &lines, int row)
{
    qdb::Field *code = lines.findField(QStringLiteral("GoodsCode"));
    if (!code || row < 0 || row >= lines.recordCount() || showsComponent(lines, row))
        return;
    const QString shown = componentCode(lines, row);
    // Held until the function returns, so it spans both the setValue and the post.
    const qdb::FieldEventsOff quiet{code};
    if (lines.recNo() != row) {
        lines.checkBrowseMode();
        lines.setRecNo(row);
    }
    // A line already being edited or inserted goes on in that state; edit is called only from
    // Browse.
    if (lines.state() == qdb::DataSet::Browse)
        lines.edit();
    code->setValue(shown.isEmpty() ? QVariant() : QVariant(shown));
    lines.post();
}

// Why a typed text that names no component cannot be one: the goods itself,
// a goods stopped or not marked (empty: it names no goods at all).
QString refusalOf(const QString &typed, const Owner &owner)
{
    for (const char *column : {"GoodsName", "GoodsCode"}) {
        // Unlike FindComponent, this search leaves out the stop and mark conditions, so that it
        // can tell which one failed. It is meant for texts FindComponent has already turned down:
        // a hit that is neither the goods itself nor stopped must then lack the mark.
        const qdb::Result hit = fw::sharedConn().query(
            QStringLiteral("Select GoodsNo, coalesce(StopFlag,0)<>0 From JBGoods Where ") + QLatin1String(column) +
                QStringLiteral("=? Order By GoodsNo Limit 1"),
            {typed});
        if (hit.rowCount() == 0)
            continue;
        if (!owner.goodsNo.isEmpty() && hit.value(0, 0).toString().compare(owner.goodsNo, Qt::CaseInsensitive) == 0)
            return ownRefusal();
        if (hit.value(0, 1).toBool())
            return QStringLiteral("商品“%1”已停用，不能作为物料！").arg(typed);
        return QStringLiteral("商品“%1”没有勾选“可拆分/组装”，不能作为物料！").arg(typed);
    }
    return QString();
}

// Compares with the owner's code and name rather than its number, which works for a goods that has
// no number yet. Empty ones are skipped, as they identify nothing.
bool isOwn(const QString &typed, const Owner &owner)
{
    for (const QString &own : {owner.code.trimmed(), owner.name.trimmed()})
        if (!own.isEmpty() && typed.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString OwnComponentRefusal(const QString &component, const QString &goodsNo)
{
    if (goodsNo.isEmpty() || component.compare(goodsNo, Qt::CaseInsensitive) != 0)
        return QString();
    return ownRefusal();
}

// Returns true when the line ends up with a component that fits, and false when the text was
// refused or empty. The editor owns the picker; add is called with the number of an exact match
// and has to put it into the line.
bool TypeComponent(TfrmRoot &editor, qdb::DataSet &lines, int row, const QString &text, const Owner &owner,
                   const std::function<void(const QString &goodsNo)> &add)
{
    if (row < 0 || row >= lines.recordCount())
        return false;
    const QString typed = text.trimmed();
    QString refusal;
    if (typed.isEmpty()) {
        // nothing typed: the line keeps what it had
    } else if (isOwn(typed, owner)) {
        refusal = ownRefusal();
    } else {
        const QString found = FindComponent(typed, owner.goodsNo);
        refusal = found.isEmpty() ? refusalOf(typed, owner) : QString();
        // Goes on with a match, or with a text that names no goods at all, where the picker may
        // help. A goods known but not allowed skips this and is only reported.
        if (!found.isEmpty() || refusal.isEmpty()) {
            // on the line typed: the component, or the picker's choice
            if (lines.recNo() != row) {
                lines.checkBrowseMode();
                lines.setRecNo(row);
            }
            if (!found.isEmpty()) {
                add(found);
                // Judged by what the line holds after add, not by the call itself; the row is
                // checked again because add may have changed the number of lines.
                return row < lines.recordCount() && textAt(lines, row, "CGoodsNo").compare(found, Qt::CaseInsensitive) == 0;
            }
            PickComponents(editor, typed, owner.goodsNo);
            // After the picker, a line that still shows the typed text instead of its component's
            // code means nothing was taken.
            if (row >= lines.recordCount() || showsComponent(lines, row))
                return true;
            refusal = QStringLiteral("商品“%1”不存在！").arg(typed);
        }
    }
    // The old code is put back before the message appears. An empty text gets this too, but no
    // message.
    showComponent(lines, row);
    if (!refusal.isEmpty())
        ShowInfo(refusal);
    return false;
}

QString UnfilledLineRefusal(const qdb::DataSet &lines)
{
    for (int r = 0; r < lines.recordCount(); ++r) {
        if (!textAt(lines, r, "CGoodsNo").isEmpty())
            continue;
        for (const char *typed : {"GoodsCode", "Quantity", "LoseRate"})
            if (!textAt(lines, r, typed).isEmpty())
                return QStringLiteral("第%1行没有选定物料，请输入物料或删除该行！").arg(r + 1);
    }
    return QString();
}

} // namespace bom
