/*
 * Turns a reported table change into one signal on a shared object, held back until the
 * connection's transaction ends.
 */
#include "shell/forms/DataChanges.h"

#include "shell/core/ProAndFunc.h"

#include <QPointer>

DataChanges &DataChanges::instance()
{
    static DataChanges changes;
    return changes;
}

bool DataChanges::sameTable(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

void DataChanges::tableChanged(const QString &table, QObject *source)
{
    if (table.isEmpty())
        return;
    // Becomes null if the source is destroyed before the callback runs.
    QPointer<QObject> from(source);
    DMFM.PADOConnetion1.onTransactionEnd([table, from](bool committed) {
        if (committed)
            Q_EMIT instance().changed(table, from.data());
    });
}
