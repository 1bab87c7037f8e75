#pragma once
// The base-data import: rows of a source table become new records of one
// kind (goods, clients, suppliers, employees, the three type trees, member
// cards), each with a fresh key, its columns mapped to the kind's fields.
//
// - Type, brand and department names become their keys; missing types and
//   departments are created as root nodes (a brand not found stays empty).
// - Keys and the goods' DownLogNo are drawn under a lock on the target table
//   and counted up; rows are written in batches, each a transaction with a
//   savepoint per row: a failing row is rolled back alone, logged with its
//   reason and skipped, and the batches written stay.
// - With the pinyin option on, an unmapped PinyinCode is made from the name.
// - Every value goes to the server as bound text (an empty text as NULL, a
//   blank number as 0) and is converted there: a value that does not convert
//   fails its row. The log tells why in the operator's words, with the row's
//   number in the source, the column's caption and the value ("第4行 参考
//   销价“abc”不是数字", "第5行 商品编号“10001”已存在"); numbers are checked
//   before the server is asked.
// - Before anything is written, a row is refused (logged, counted as failed,
//   its names not turned into keys) that has a mapped cell holding an error
//   value ("第6行 参考进价“#DIV/0!”是错误值"), that leaves empty (or blank) a
//   field the kind's editor requires, in the editor's words ("第7行 商品编号
//   不能为空"), or whose text for a column that an index holds is longer than
//   such a column takes ("第8行 商品名称太长（最多500个字）").
#include "basedata/import/ImportSources.h"
#include "shell/framework/SqlHelpers.h"

#include <QList>
#include <QString>
#include <functional>

namespace imp {

// A name column of the source turned into the key of a related table.
struct NameToKey {
    QString nameField;  // the target field mapped ("GoodsTypeName")
    QString keyColumn;  // the column written ("GoodsTypeNo")
    QString table;      // where the name is looked up ("JBGoodsType")
    QString tableKey, tableName, tableCode; // its key, name and code columns
    bool create = true; // a missing name is created as a root node
};

struct TargetKind {
    QString caption; // "商品资料"
    QString dataNo;  // the field list (XTSqlField)
    QString table, keyField, nameField;
    QString codeField, codeCaption, nameCaption; // the fields that must be mapped
    int keyWidth = 6;
    bool isType = false;   // ParentNo "0" and AutoCode = key
    bool downLog = false;  // goods: DownLogNo counting up
    bool isCards = false;  // card defaults afterwards
    bool unitRatios = false; // goods: a named small or big unit needs its packing quantity above 0
    QList<NameToKey> names;
    // The fields a row must fill, as the kind's editor requires them, each
    // with the editor's words, in the editor's order.
    QList<std::pair<QString, QString>> required;
};

// The most characters the import writes into a text column that an index
// holds.
using fw::kIndexedTextLimit;

const QList<TargetKind> &TargetKinds();
const TargetKind *FindTargetKind(const QString &caption);

struct TargetField {
    QString field, caption;
};
// The kind's fields an operator may map: its field list's visible rows.
QList<TargetField> TargetFields(const TargetKind &kind);

struct Mapping {
    QString source, target; // target empty: not imported
};
// One row per source column; a column named like a field's caption is mapped
// to that field.
QList<Mapping> AutoMap(const QStringList &sourceColumns, const QList<TargetField> &fields);

struct ImportOptions {
    int batchSize = 1000;
    std::function<void(const QString &line)> log;
    std::function<void()> clearLog;
    // rows read or written so far, of total (0 while reading)
    std::function<void(int done, int total)> progress;
};

struct ImportResult {
    bool started = false; // false: nothing mapped, or a required field missing
    QString refused;      // the message of a refused start
    int imported = 0, failed = 0;
};

ImportResult RunImport(const TargetKind &kind, ImportSource &source, const QString &table,
                       const QList<Mapping> &mapping, const ImportOptions &options);

} // namespace imp
