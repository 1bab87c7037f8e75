/*
 * Turns a kind of base data into a modal choice and returns it in one common shape. Kinds that
 * have a type dialog are tried first: the form is created by name, run, and its return fields are
 * copied. The others go through a table that gives the lookup and the fields to read from the
 * record it yields.
 */
#include "shell/forms/BasePick.h"

#include "platform/db/DataSet.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Lookups.h"
#include "shell/forms/RootTypeBase.h"
#include "shell/menu/FormRegistry.h"

#include <memory>

namespace {

// One row per kind: the lookup to run and the fields its result is read from. Expense is the row
// where the compared field and the shown field differ.
struct LookupPick {
    PickKind kind;
    LookupKind lookup;
    const char *nameField; // compared by the lookup, shown
    const char *keyField;
    const char *shownField; // what the operator sees
};

const LookupPick kLookups[] = {
    {PickKind::Goods, LookupKind::Goods, "GoodsName", "GoodsNo", "GoodsName"},
    {PickKind::Client, LookupKind::Client, "ClientName", "ClientNo", "ClientName"},
    {PickKind::Supplier, LookupKind::Supplier, "SupplierName", "SupplierNo", "SupplierName"},
    {PickKind::Store, LookupKind::Store, "StoreName", "StoreNo", "StoreName"},
    {PickKind::Counterman, LookupKind::Counterman, "EmployeeName", "EmployeeNo", "EmployeeName"},
    {PickKind::Employee, LookupKind::Employee, "EmployeeName", "EmployeeNo", "EmployeeName"},
    {PickKind::Expense, LookupKind::Expense, "ExpenseName", "ExpenseNo", "ExpenseCode"},
    {PickKind::RePay, LookupKind::RePay, "AccSubjectName", "AccSubjectNo", "AccSubjectName"},
    {PickKind::Shop, LookupKind::Shop, "ShopName", "ShopNo", "ShopName"},
    {PickKind::Cashier, LookupKind::Cashier, "CashierName", "CashierNo", "CashierName"},
};

// Null means the kind is no type tree, which sends PickBaseData on to the lookup table.
const char *typeDialog(PickKind kind)
{
    switch (kind) {
    case PickKind::SupplierType: return "frmSupplierType";
    case PickKind::GoodsType: return "frmGoodsType";
    case PickKind::ClientType: return "frmClientTpye";
    case PickKind::ExpenseType: return "frmExpenseType";
    case PickKind::Department: return "frmDepartMent";
    default: return nullptr;
    }
}

} // namespace

PickResult PickBaseData(PickKind kind, QWidget *owner)
{
    PickResult r;
    if (const char *dialog = typeDialog(kind)) {
        // The unique_ptr destroys the dialog on return even though it has an owner, so the results
        // are copied out before that.
        std::unique_ptr<QWidget> w(FormRegistry::global().create(QLatin1String(dialog), owner));
        auto *tree = qobject_cast<TfrmTypeBase *>(w.get());
        if (!tree)
            return r;
        FormServices::RunModal(*tree);
        // The node's number alone decides whether something was chosen; a dialog closed without
        // one leaves the result at its defaults.
        if (!tree->strReturnTypeNo.isEmpty()) {
            r.chosen = true;
            r.key = tree->strReturnTypeNo;
            r.name = tree->strReturnTypeName;
            r.autoCode = tree->strReturnAutoCode;
        }
        return r;
    }
    for (const LookupPick &p : kLookups) {
        if (p.kind != kind)
            continue;
        qdb::DataSet ds(&DMFM.PADOConnetion1);
        // A failed lookup and an empty data set both count as nothing chosen, so the fields are
        // read only when a record is there.
        if (!RunLookup(p.lookup, QLatin1String(p.nameField), QString(), QString(), ds) || ds.isEmpty())
            return r;
        r.chosen = true;
        r.key = ds.fieldByName(QLatin1String(p.keyField)).asString();
        r.name = ds.fieldByName(QLatin1String(p.shownField)).asString();
        return r;
    }
    // Reached only by a kind with neither a dialog nor a table row, as a newly added one would be.
    return r;
}
