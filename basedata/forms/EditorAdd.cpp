/*
 * Lets an editor add a record of another kind in the middle of its own work and take that record
 * as its choice. AddThroughEditor prepares and runs the second editor and finds the key it stored;
 * addRelated then reloads the pick list and writes the key into the current row.
 */
#include "basedata/forms/EditorAdd.h"
#include "basedata/forms/BaseDataEdit.h"

#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/ModuleMeta.h"

QVariant AddThroughEditor(TfrmRootSet &ed, const QString &table, const QString &keyField, const QString &dataNo)
{
    ed.strTableName = table;
    ed.strTableKey = keyField;
    ed.strKeyValue.clear();
    // The condition 1=2 matches no row, so the editor opens on an empty set.
    ed.strBaseSQL = FormServices::FormatSQL(GetModuleSQL(dataNo), QStringLiteral("1=2"));
    ed.strTypeNOValue.clear();
    ed.strTypeNameValue.clear();
    ed.intEdit = 1;
    // the keys of the rows the editor posts; a row counts once it is stored
    QVariantList posted;
    // The handler refers to the local list posted, so the previous one must be back before this
    // function returns.
    auto previous = ed.dtsBaseInfo->afterPost;
    ed.dtsBaseInfo->afterPost = [&posted, previous, keyField](qdb::DataSet &ds) {
        if (previous)
            previous(ds);
        if (const qdb::Field *key = ds.findField(keyField); key && !key->isNull())
            posted << key->value();
    };
    FormServices::RunModal(ed);
    ed.dtsBaseInfo->afterPost = previous;
    // Newest first: with keys 5 and 6 posted but only 5 found in the table, 5 is returned.
    for (auto it = posted.crbegin(); it != posted.crend(); ++it)
        if (RecordExists(table, keyField, *it))
            return *it;
    return {};
}

void TBaseDataEdit::addRelated(TfrmRootSet &editor, const QString &table, const QString &keyField,
                               const QString &dataNo, qdb::DataSet &list, const QString &field)
{
    if (intEdit == 3)
        return;
    const QVariant saved = AddThroughEditor(editor, table, keyField, dataNo);
    // Requeried even after a cancel, and before the value is set, so that the list already holds
    // the new row.
    list.requery();
    if (saved.isNull())
        return;
    editRow();
    dtsBaseInfo->setValue(field, saved);
}
