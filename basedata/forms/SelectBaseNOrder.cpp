/*
 * Turns a typed text into an open dataset, mostly through one table-driven routine. Each lookup
 * but the department one hands its LookupDef to runLookup, which tries an equality query, then a
 * pinyin query where there is one, then a modal picker, and finally reopens the caller's dataset
 * on the chosen key. LookupDepartment has its own shorter path, because it chooses from a tree
 * dialog. Column names become part of the SQL text and are checked first, while values are bound.
 * A static initializer registers lookups with the shell under their LookupKind.
 */
#include "basedata/forms/SelectBaseNOrder.h"

#include "basedata/forms/Pickers.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/forms/TypeDialogs.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Lookups.h"
#include "shell/framework/BillNo.h"
#include "shell/menu/FormRegistry.h"

#include <memory>

namespace {

using PickerFactory = TfrmSelect *(*)();

// Each instance is a plain function, so a picker class can be named in a constant table by its
// address. The picker has no owner widget, so whoever calls this must delete it.
template <class T> TfrmSelect *make() { return new T(nullptr); }

// One lookup: its table, texts, standing condition and picker.
struct LookupDef {
    // Used for the final query by key; the earlier queries carry their own From clause.
    const char *table;
    const char *firstQuery;  // followed by the condition and " and FieldName=?"
    // Has to begin with " And" when not empty, since it is joined directly to a condition that is
    // already complete.
    const char *standing;    // appended to the caller's condition
    bool always;             // the direct query runs for an empty value too
    const char *pinyinQuery; // null: no pinyin step
    PickerFactory picker;    // null: the picker registered under pickerName
    const char *pickerName;
    bool readOnly; // the result cannot be edited
};

// With always set, an empty text runs the equality query as well, and the picker opens only if
// that finds no row.
const LookupDef kEmployee{"JBEmployee", "Select* From JBEmployee  Where ", " And StopFlag=0 ",  true,
                          nullptr,      &make<TfrmSelectEmployee>,         "frmSelectEmployee", false};
// The employee lookup narrowed to rows with CountermanFlag=1. The flag is part of the standing
// condition, so it reaches the shared employee picker too.
const LookupDef kCounterman{"JBEmployee",
                            "Select* From JBEmployee  Where ",
                            " And StopFlag=0 And CountermanFlag=1",
                            true,
                            nullptr,
                            &make<TfrmSelectEmployee>,
                            "frmSelectEmployee",
                            false};
// The standing condition uses the alias a, so the From clauses of both queries must keep declaring
// it.
const LookupDef kSupplier{"JBSupplier",
                          "Select* From JBSupplier a Where ",
                          " And a.StopFlag=0 ",
                          false,
                          "Select* From JBSupplier a Where ",
                          &make<TfrmSelectSupplier>,
                          "frmSelectSupplier",
                          false};
const LookupDef kClient{"JBClient",
                        "Select* From JBClient a Where ",
                        " And a.StopFlag=0 ",
                        false,
                        "Select* From JBClient a Where ",
                        &make<TfrmSelectClient>,
                        "frmSelectClient",
                        false};
const LookupDef kExpense{
    "JBExpense", "Select* From JBExpense  Where ", "", true, nullptr, &make<TfrmSelectExpense>, "frmSelectExpense",
    false};
const LookupDef kRePay{"JBAccountDetail",
                       "Select* From JBAccountDetail  Where ",
                       "",
                       true,
                       nullptr,
                       &make<TfrmSelectRePay>,
                       "frmSelectRePay",
                       false};
const LookupDef kStore{"JBStore", "Select* From JBStore a  Where ", " And a.StopFlag=0 ", false,
                       nullptr,   &make<TfrmSelectStore>,           "frmSelectStore",     true};
const LookupDef kGoods{"JBGoods",
                       "Select* From JBGoods a  Where ",
                       " And a.StopFlag=0 ",
                       false,
                       "Select* From JBGoods a Where ",
                       &make<TfrmSelectGoodsOne>,
                       "frmSelectGoodsOne",
                       false};
// No factory is given, so the picker is created by name through the form registry.
const LookupDef kCard{
    "QTCards", "Select* From QTCards  Where ", " And StopFlag=0 ", true, nullptr, nullptr, "frmSelectCards", true};
const LookupDef kShop{"QTShop", "Select* From QTShop  Where ", "", true, nullptr, nullptr, "frmSelectQTShop", false};
const LookupDef kCashier{"QTCashier", "Select* From QTCashier  Where ", "", true, nullptr, nullptr, "frmSelectCashier",
                         false};

// Closes the dataset before switching its connection, as the caller may pass one still open on
// another query.
void openOn(qdb::DataSet &ds, const QString &sql, const QVariantList &params)
{
    ds.close();
    ds.setConnection(&DMFM.PADOConnetion1);
    ds.open(sql, params);
}

// With no Where, field ClientCode and the text " 001 ", the client query ends in "Where 1=1 And
// a.StopFlag=0 and ClientCode=?" with "001" bound. A caller's condition is put in brackets so that
// an Or inside it cannot escape the terms that follow: "A=1 Or B=2" becomes "(A=1 Or B=2) And
// a.StopFlag=0". The same condition limits the equality query, the pinyin query and the picker.
bool runLookup(const LookupDef &def, const QString &fieldName, const QString &typed, const QString &where,
               qdb::DataSet &ds)
{
    // A column name cannot be bound as a parameter, so it is checked before it is joined into any
    // query.
    CheckSqlIdentifier(fieldName);
    // the one rule of search texts (FormServices::SearchCondition): trimmed
    const QString value = typed.trimmed();
    // the caller's condition and the lookup's own, which also narrows the picker
    const QString condition =
        (where.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : QStringLiteral(" (") + where + QStringLiteral(") ")) +
        QLatin1String(def.standing);

    // Without always, an empty text skips this query, which could otherwise match records whose
    // field is blank, and goes on to the picker.
    if (def.always || !value.isEmpty()) {
        openOn(ds,
               QLatin1String(def.firstQuery) + condition + QStringLiteral(" and ") + fieldName + QStringLiteral("=?"),
               {value});
        if (!ds.isEmpty())
            return true;
    }
    // Needs a pinyin query in the definition, a text to look for and the program-wide pinyin
    // setting turned on.
    if (def.pinyinQuery && !value.isEmpty() && ProAndFunc::PinyinFlag > 0) {
        openOn(ds, QLatin1String(def.pinyinQuery) + condition + QStringLiteral(" and PinyinCode=?"), {value});
        // Different names can share a pinyin code, so two or more matches are left for the
        // operator to settle in the picker. The equality query above accepts any number of rows.
        if (ds.recordCount() == 1)
            return true;
    }

    std::unique_ptr<TfrmSelect> picker;
    if (def.picker)
        picker.reset(def.picker());
    else if (QWidget *w = FormRegistry::global().create(QLatin1String(def.pickerName), nullptr)) {
        // The registry returns a plain widget, and the cast gives null if it is not a TfrmSelect.
        // Nothing else owns that widget, so it is deleted here and the lookup goes on without a
        // picker.
        picker.reset(qobject_cast<TfrmSelect *>(w));
        if (!picker)
            delete w;
    }
    bool chosen = false;
    QString keyField, keyValue;
    if (picker) {
        picker->strCodeFieldValue = value;
        picker->strNameFieldValue = value;
        picker->strWhereSelect = condition;
        FormServices::RunModal(*picker);
        chosen = picker->blnSelect;
        // The key column is taken from the picker itself, so the definition need not repeat it. It
        // is read even after a cancel, because the dataset is reopened in that case too.
        keyField = picker->strTableKey;
        keyValue = picker->returnKeyValue;
        picker->strWhereSelect.clear();
    }
    const QString reopen = QStringLiteral("Select* From ") + QLatin1String(def.table) + QStringLiteral(" where ");
    // Without a picker there is no key column. The condition 1=2 still opens the dataset with the
    // table's columns but no rows.
    if (keyField.isEmpty()) {
        openOn(ds, reopen + QStringLiteral("1=2"), {});
    } else {
        CheckSqlIdentifier(keyField);
        // Choosing store 17 gives "Select* From JBStore where StoreNo=?" with 17 bound; the key
        // alone decides, without the standing condition. After a cancel a null string is bound
        // instead, and this query replaces whatever rows the pinyin step left behind.
        openOn(ds, reopen + keyField + QStringLiteral("=?"), {chosen ? keyValue : QString()});
    }
    if (def.readOnly)
        for (int i = 0; i < ds.fieldCount(); ++i)
            ds.field(i).readOnly = true;
    // A chosen key whose record can no longer be read also counts as not found.
    return chosen && !ds.isEmpty();
}

} // namespace

// Like the wrappers after it, this only selects a definition; the steps and the result are those
// of runLookup.
bool LookupEmployee(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kEmployee, FieldName, Value, Where, DataSet);
}

bool LookupCounterman(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kCounterman, FieldName, Value, Where, DataSet);
}

bool LookupSupplier(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kSupplier, FieldName, Value, Where, DataSet);
}

bool LookupClient(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kClient, FieldName, Value, Where, DataSet);
}

bool LookupExpense(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kExpense, FieldName, Value, Where, DataSet);
}

bool LookupRePay(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kRePay, FieldName, Value, Where, DataSet);
}

bool LookupStore(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kStore, FieldName, Value, Where, DataSet);
}

bool LookupGoods(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kGoods, FieldName, Value, Where, DataSet);
}

bool LookupCard(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kCard, FieldName, Value, Where, DataSet);
}

bool LookupShop(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kShop, FieldName, Value, Where, DataSet);
}

bool LookupCashier(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)
{
    return runLookup(kCashier, FieldName, Value, Where, DataSet);
}

// Applies no standing condition, so a department is matched on the given field alone.
bool LookupDepartment(const QString &FieldName, const QString &Value, qdb::DataSet &DataSet)
{
    const QString value = Value.trimmed();
    // An empty field name or text goes directly to the tree.
    if (!FieldName.isEmpty() && !value.isEmpty()) {
        CheckSqlIdentifier(FieldName);
        openOn(DataSet, QStringLiteral("Select* From JBDepartMent where ") + FieldName + QStringLiteral("=?"), {value});
        if (!DataSet.isEmpty())
            return true;
    }
    TfrmDepartMent tree(nullptr);
    FormServices::RunModal(tree);
    // The dataset is not touched here: it is empty from the query above or, if that was skipped,
    // still as the caller passed it.
    if (tree.strReturnTypeNo.isEmpty())
        return false;
    openOn(DataSet, QStringLiteral("Select* From JBDepartMent where DepartMentNo=?"), {tree.strReturnTypeNo});
    return !DataSet.isEmpty();
}

// The lookups offered to the other folders through the shell.
static const bool lookupsRegistered = [] {
    // These calls run while static objects are being initialized, so RegisterLookup must already
    // be usable at that stage.
    RegisterLookup(LookupKind::Employee, &LookupEmployee);
    RegisterLookup(LookupKind::Counterman, &LookupCounterman);
    RegisterLookup(LookupKind::Supplier, &LookupSupplier);
    RegisterLookup(LookupKind::Client, &LookupClient);
    RegisterLookup(LookupKind::Expense, &LookupExpense);
    RegisterLookup(LookupKind::RePay, &LookupRePay);
    RegisterLookup(LookupKind::Store, &LookupStore);
    RegisterLookup(LookupKind::Goods, &LookupGoods);
    RegisterLookup(LookupKind::Shop, &LookupShop);
    RegisterLookup(LookupKind::Cashier, &LookupCashier);
    // LookupDepartment takes no condition, so this adapter drops the third argument; a Where
    // passed through the shell has no effect on departments.
    RegisterLookup(LookupKind::Department,
                   [](const QString &field, const QString &value, const QString &, qdb::DataSet &ds) {
                       return LookupDepartment(field, value, ds);
                   });
    // The value only gives the constant something to be initialized with; the registrations are
    // the purpose.
    return true;
}();
