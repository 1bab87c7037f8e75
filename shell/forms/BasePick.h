#pragma once
// Picking one base-data record or type node for a condition: the advanced
// find's value buttons and the report criteria's pick workers open the same
// pickers (the base-data lookups with an empty typed value, so the picker
// opens at once) and type-tree dialogs (a double-clicked node), and read the
// same key, name and AutoCode back.
#include <QString>

class QWidget;

enum class PickKind {
    Goods, Client, Supplier, Store, Counterman, Employee, Expense, RePay, Shop, Cashier,
    // type trees (the node's AutoCode selects it and its subtree)
    SupplierType, GoodsType, ClientType, ExpenseType, Department,
};

struct PickResult {
    bool chosen = false;
    QString key;      // the record's or node's key
    QString name;     // what the operator sees (ExpenseCode for an expense item)
    QString autoCode; // a type node's AutoCode
};

// Opens the picker or type dialog of kind (owned by owner) and returns what
// was chosen; nothing chosen: chosen false and every text empty. Database
// errors reach the caller.
PickResult PickBaseData(PickKind kind, QWidget *owner);
