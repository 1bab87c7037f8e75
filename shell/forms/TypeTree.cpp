/*
 * Reads a type table into a flat list of rows and builds tree nodes from it, either by following
 * parent keys or by the length of AutoCode. Both loaders get their rows from readRows and hang a
 * TNodeData on each node through addNode. The root carries a marker under a second role instead of
 * a record, which is how the other functions tell it apart. ReloadTypeTree clears, loads and
 * restores the current node; TypeTreeCondition turns a node into a filter.
 */
#include "shell/forms/TypeTree.h"

#include "platform/db/Value.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kRootRole = Qt::UserRole + 2;

struct TypeRow {
    QString key, parent, name, autoCode;
};

// Every row of the table in AutoCode order (siblings then come in a fixed order
// whichever loader builds the tree).
QList<TypeRow> readRows(const TypeTreeSource &src)
{
    // (through fw::read: a window may have read it ahead)
    const qdb::Result r = fw::read(TypeTreeRead(src));
    QList<TypeRow> rows;
    rows.reserve(r.rowCount());
    // The column numbers follow the select list of TypeTreeRead: key, parent, name, AutoCode. Keys
    // are trimmed because the parent lookup compares them as text, so padding would separate
    // children from their parent.
    for (int i = 0; i < r.rowCount(); ++i)
        rows.push_back({r.value(i, 0).toString().trimmed(), r.value(i, 1).toString().trimmed(),
                        r.value(i, 2).toString(), r.value(i, 3).toString().trimmed()});
    return rows;
}

QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TypeRow &row)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{row.name});
    TNodeData d;
    // A key that is not a number becomes 0 here; Key keeps the text, and ReloadTypeTree compares
    // that.
    d.ParentID = row.parent.toLongLong();
    d.SonID = row.key.toLongLong();
    d.Soncaption = row.name;
    d.AutoValue = row.autoCode;
    d.Key = row.key;
    SetNodeData(item, d);
    return item;
}

} // namespace

qdb::Connection::Statement TypeTreeRead(const TypeTreeSource &src)
{
    // Names cannot be bound as parameters and are joined into the SQL text, so each is checked
    // first.
    for (const QString &id : {src.table, src.keyField, src.nameField, src.parentField})
        CheckSqlIdentifier(id);
    return {QStringLiteral("Select ") + src.keyField + QStringLiteral(", ") + src.parentField + QStringLiteral(", ") +
                src.nameField + QStringLiteral(", AutoCode From ") + src.table + QStringLiteral(" Order By AutoCode, ") +
                src.keyField,
            {}};
}

bool NodeData(const QTreeWidgetItem *item, TNodeData *out)
{
    if (!item)
        return false;
    const QVariant v = item->data(0, kNodeRole);
    // An item without a record, such as the root, yields an invalid variant and stops here with
    // out untouched.
    if (!v.canConvert<TNodeData>())
        return false;
    if (out)
        *out = v.value<TNodeData>();
    return true;
}

void SetNodeData(QTreeWidgetItem *item, const TNodeData &data)
{
    item->setData(0, kNodeRole, QVariant::fromValue(data));
}

QTreeWidgetItem *TreeRoot(QTreeWidget *tree, const QString &rootCaption)
{
    if (tree->topLevelItemCount() == 0) {
        auto *root = new QTreeWidgetItem(tree, QStringList{rootCaption});
        root->setData(0, kRootRole, true);
    }
    QTreeWidgetItem *root = tree->topLevelItem(0);
    root->setData(0, kRootRole, true);
    return root;
}

bool IsTreeRoot(const QTreeWidgetItem *item) { return item && item->data(0, kRootRole).toBool(); }

void LoadTypeTreeByParent(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &parentNo,
                          const TypeTreeSource &src)
{
    const QList<TypeRow> rows = readRows(src);
    QHash<QString, QList<int>> children; // parent key -> rows in AutoCode order
    for (int i = 0; i < rows.size(); ++i)
        children[rows[i].parent].push_back(i);
    // Each key is placed once, which ends the recursion on a loop. With A under B and B under A,
    // loading from A places B, then A below it, then skips B. A second row with the same key is
    // skipped as well.
    QSet<QString> placed;
    std::function<void(QTreeWidgetItem *, const QString &)> fill = [&](QTreeWidgetItem *under, const QString &key) {
        for (int i : children.value(key)) {
            if (placed.contains(rows[i].key))
                continue; // a loop in the parent keys
            placed.insert(rows[i].key);
            fill(addNode(under, rows[i]), rows[i].key);
        }
    };
    tree->setUpdatesEnabled(false);
    fill(parent ? parent : TreeRoot(tree), parentNo.trimmed());
    tree->expandAll();
    tree->setUpdatesEnabled(true);
}

void LoadTypeTreeByCode(QTreeWidget *tree, const TypeTreeSource &src)
{
    const QList<TypeRow> rows = readRows(src);
    QTreeWidgetItem *root = TreeRoot(tree);
    QList<QTreeWidgetItem *> last{root}; // last node added per level, the root at 0
    tree->setUpdatesEnabled(false);
    for (const TypeRow &row : rows) {
        // An AutoCode of 16 characters gives level 2 and goes below last[1]; one shorter than 8
        // still counts as level 1. If only the root and a level 1 node are held, a 24-character
        // code is capped to last[1] too.
        const int level = std::max<qsizetype>(1, row.autoCode.size() / 8);
        const int above = std::min<int>(level - 1, last.size() - 1);
        QTreeWidgetItem *item = addNode(last[above], row);
        // Drops the deeper nodes of the previous branch, so that later rows cannot be hung below
        // them.
        last.resize(above + 1);
        last.push_back(item);
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
}

void ReloadTypeTree(QTreeWidget *tree, const QString &rootCaption, bool byParent, const TypeTreeSource &src)
{
    // read again: the node the operator stood on stays current
    TNodeData was;
    // The record is copied before clear() deletes the items; a pointer to the old node would
    // dangle.
    const bool stood = tree->currentItem() && !IsTreeRoot(tree->currentItem()) && NodeData(tree->currentItem(), &was);
    tree->clear();
    QTreeWidgetItem *root = TreeRoot(tree, rootCaption);
    if (byParent)
        LoadTypeTreeByParent(tree, root, QStringLiteral("0"), src);
    else
        LoadTypeTreeByCode(tree, src);
    // The root is the fallback when nothing was selected or the old key is no longer in the table.
    tree->setCurrentItem(root);
    if (!stood)
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        TNodeData d;
        if (NodeData(*it, &d) && d.Key == was.Key) {
            tree->setCurrentItem(*it);
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                p->setExpanded(true);
            break;
        }
    }
}

QString TypeTreeCondition(const QTreeWidgetItem *item, QVariantList &params)
{
    TNodeData d;
    if (!item || IsTreeRoot(item) || !NodeData(item, &d))
        return QStringLiteral("1=1");
    // Escaped so that wildcard characters in the code match literally; only the appended % is a
    // wildcard. The caller must bind params in the order the conditions are joined.
    params << QVariant(qdb::escapeLike(d.AutoValue) + QLatin1Char('%'));
    return QStringLiteral(" AutoCode like ?");
}
