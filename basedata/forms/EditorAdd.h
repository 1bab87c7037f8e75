#pragma once
// "新增" beside a related record (the brand of a goods item, the store of a
// shop, the shop of a cashier): the record editor of that kind opens in add
// mode, and what it saved becomes the choice. A cancel chooses nothing.
#include <QString>
#include <QVariant>

class TfrmRootSet;

// Runs ed modally in add mode on table and keyField with the module text
// dataNo (its "%s" "1=2"). Returns the key of the last record the editor
// saved (several with "保留当前数据继续录入"), null when it saved none.
QVariant AddThroughEditor(TfrmRootSet &ed, const QString &table, const QString &keyField, const QString &dataNo);
