#pragma once
// The base-data lookups: what an operator typed into a base-data field (a
// code, a name or a pinyin code) becomes one chosen record. Each lookup first
// looks for records whose FieldName equals Value (active ones where the table
// has StopFlag), then, for suppliers, clients and goods with pinyin codes on,
// for exactly one record with that pinyin code, and only then opens its picker
// narrowed to Value, within Where and the lookup's standing condition.
//
// FieldName is a column of the lookup's table named by code; Value is bound.
// Where is a condition without "where" written by code (empty: none). DataSet
// is the caller's; on return it is open in every case: on the matching rows
// (first current), on the chosen record, or empty after a cancelled picker.
// The result tells whether a record was found or chosen. Database errors reach
// the caller.
#include <QString>

namespace qdb {
class DataSet;
}

bool LookupEmployee(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupCounterman(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupSupplier(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupClient(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupExpense(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupRePay(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupStore(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupGoods(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
// Cards, shops and cashiers open the pickers registered under the Names
// "frmSelectCards", "frmSelectQTShop" and "frmSelectCashier"; without one the
// lookup ends as a cancelled picker would.
bool LookupCard(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupShop(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);
bool LookupCashier(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet);

// The department whose FieldName equals Value, else the one chosen in the
// department tree (which a text does not narrow); the dataset is then open on
// it. Nothing found or chosen: false, the dataset possibly open and empty.
bool LookupDepartment(const QString &FieldName, const QString &Value, qdb::DataSet &DataSet);
