#pragma once
// Type trees: the types of suppliers, clients and goods, departments, expense
// types and account subjects are trees kept in one table each. Every row has
// its key, its parent's key (ParentNo, "0" at the top), a code, a name and an
// AutoCode (the parent's AutoCode followed by the row's own 8-character key),
// so a node's level is the length of its AutoCode divided by 8 and a subtree is
// selected by the prefix. Lists, pickers and the type dialogs load their trees
// with the same two loaders.
#include "platform/db/Connection.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

class QTreeWidget;
class QTreeWidgetItem;

// The record hung on every node (the root node carries none).
struct TNodeData {
    qint64 ParentID = 0; // the parent's key
    qint64 SonID = 0;    // the node's own key
    QString Soncaption;  // its name
    QString AutoValue;   // its AutoCode
    QString Key;         // its key as stored (SonID as text)
};
Q_DECLARE_METATYPE(TNodeData)

// Where a tree comes from.
struct TypeTreeSource {
    QString table{};       // JBClientType ...
    QString keyField{};    // TypeNo ...
    QString nameField{};   // TypeName ...
    QString parentField{}; // ParentNo
};

// The record of a node; false for the root and for items without one.
bool NodeData(const QTreeWidgetItem *item, TNodeData *out = nullptr);
void SetNodeData(QTreeWidgetItem *item, const TNodeData &data);
// The tree's first top-level node (the root that stands for all types),
// created with rootCaption when the tree has none.
QTreeWidgetItem *TreeRoot(QTreeWidget *tree, const QString &rootCaption = QString());
bool IsTreeRoot(const QTreeWidgetItem *item);

// Fills the tree below parent with the rows whose parent column holds
// parentNo, each followed by its own children (siblings in AutoCode order, so
// that the order is the same on every server). A row that would be its own
// ancestor is left out. The whole tree is expanded.
void LoadTypeTreeByParent(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &parentNo,
                          const TypeTreeSource &src);
// Fills the tree below its root from the rows in AutoCode order: each row goes
// below the last row added one level higher (AutoCode length / 8); rows of
// level 1 (and rows whose parent level has no row) below the nearest level
// above them, the root for level 1. Updates are suspended during the load; the
// tree is expanded at the end.
void LoadTypeTreeByCode(QTreeWidget *tree, const TypeTreeSource &src);

// The statement the loaders read the tree's rows with (for a window to read
// it ahead; throws on a name that is not an identifier).
qdb::Connection::Statement TypeTreeRead(const TypeTreeSource &src);

// Empties the tree, gives it its root node and loads it by parent keys from
// "0" or by AutoCode. The node that was current (by its key) is current again,
// its branch open; else the root.
void ReloadTypeTree(QTreeWidget *tree, const QString &rootCaption, bool byParent, const TypeTreeSource &src);

// The condition a node selects: "1=1" at the root, else the node's subtree by
// AutoCode prefix, the prefix bound as a parameter (appended to params).
QString TypeTreeCondition(const QTreeWidgetItem *item, QVariantList &params);
