#include "basedata/import/ImportBase.h"

#include "basedata/goods/GoodsUnits.h"
#include "basedata/pinyin/IMCode.h"
#include "platform/db/Connection.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace imp {

namespace {

qdb::Connection &conn() { return DMFM.PADOConnetion1; }

NameToKey typeRef(const char *nameField, const char *keyColumn, const char *table, const char *key,
                  const char *name, const char *code)
{
    return {QLatin1String(nameField), QLatin1String(keyColumn), QLatin1String(table), QLatin1String(key),
            QLatin1String(name), QLatin1String(code), true};
}

TargetKind kind(const char *caption, const char *dataNo, const char *table, const char *key, const char *name,
                const char *code, const char *codeCaption, const char *nameCaption)
{
    TargetKind k;
    k.caption = QString::fromUtf8(caption);
    k.dataNo = QLatin1String(dataNo);
    k.table = QLatin1String(table);
    k.keyField = QLatin1String(key);
    k.nameField = QLatin1String(name);
    k.codeField = QLatin1String(code);
    k.codeCaption = QString::fromUtf8(codeCaption);
    k.nameCaption = QString::fromUtf8(nameCaption);
    return k;
}

QList<TargetKind> makeKinds()
{
    QList<TargetKind> kinds;
    const auto need = [](const char *field, const char *message) {
        return std::pair{QString::fromLatin1(field), QString::fromUtf8(message)};
    };
    TargetKind goods = kind("商品资料", "SQLGoods", "JBGoods", "GoodsNo", "GoodsName", "GoodsCode", "商品代码", "商品名称");
    goods.required = {need("GoodsCode", "商品编号不能为空"), need("GoodsName", "商品名称不能为空")};
    goods.downLog = true;
    goods.unitRatios = true;
    NameToKey brand = typeRef("BrandName", "BrandNo", "JBBrand", "BrandNo", "BrandName", "BrandCode");
    brand.create = false;
    goods.names = {brand, typeRef("GoodsTypeName", "GoodsTypeNo", "JBGoodsType", "GoodsTypeNo", "GoodsTypeName",
                                  "GoodsTypeCode")};
    kinds << goods;
    TargetKind client =
        kind("客户资料", "SQLClient", "JBClient", "ClientNo", "ClientName", "ClientCode", "客户代码", "客户名称");
    client.names = {typeRef("TypeName", "TypeNo", "JBClientType", "TypeNo", "TypeName", "TypeCode")};
    client.required = {need("ClientName", "客户名称不能为空"), need("ClientCode", "客户编号不能为空")};
    kinds << client;
    TargetKind supplier = kind("供应商资料", "SQLSupplier", "JBSupplier", "SupplierNo", "SupplierName",
                               "SupplierCode", "供应商代码", "供应商名称");
    supplier.names = {typeRef("SupplierTypeName", "SupplierTypeNo", "JBSupplierType", "SupplierTypeNo",
                              "SupplierTypeName", "SupplierTypeCode")};
    supplier.required = {need("SupplierName", "供应商名称不能为空"), need("SupplierCode", "供应商编号不能为空")};
    kinds << supplier;
    TargetKind employee = kind("员工资料", "SQLEmployee", "JBEmployee", "EmployeeNo", "EmployeeName",
                               "EmployeeCode", "员工代码", "员工名称");
    employee.names = {typeRef("DepartmentName", "DepartmentNo", "JBDepartMent", "DepartmentNo", "DepartmentName",
                              "DepartmentCode")};
    employee.required = {need("EmployeeName", "员工姓名不能为空"), need("EmployeeCode", "员工编号不能为空")};
    kinds << employee;
    for (const auto &[caption, dataNo, table, key, name, code] :
         {std::tuple{"商品类别资料", "SQLGoodsType", "JBGoodsType", "GoodsTypeNo", "GoodsTypeName", "GoodsTypeCode"},
          std::tuple{"客户类别资料", "SQLClientType", "JBClientType", "TypeNo", "TypeName", "TypeCode"},
          std::tuple{"供应商类别资料", "SQLSupplierType", "JBSupplierType", "SupplierTypeNo", "SupplierTypeName",
                     "SupplierTypeCode"}}) {
        TargetKind t = kind(caption, dataNo, table, key, name, code, "类别代码", "类别名称");
        t.isType = true;
        t.keyWidth = 4;
        t.required = {{QLatin1String(code), QStringLiteral("编号不能为空！")}, {QLatin1String(name), QStringLiteral("名称不能为空！")}};
        kinds << t;
    }
    TargetKind cards = kind("会员资料", "SQLCards", "QTCards", "CardNo", "HolderNAme", "CardsCode", "卡号", "姓名");
    cards.isCards = true;
    cards.required = {need("CardsCode", "卡编号不能为空")}; // the holder's name may stay empty
    kinds << cards;
    return kinds;
}

// The key after key within its width ("1001000009" -> "1001000010").
QString nextKey(const QString &key, int width)
{
    const QString serial = QString::number(key.right(width).toLongLong() + 1).rightJustified(width, QLatin1Char('0'));
    if (serial.size() > width)
        throw qdb::DbError(QStringLiteral("%1位序号已用完").arg(width));
    return key.left(key.size() - width) + serial;
}

bool isIntegerType(unsigned oid) { return oid == 20 || oid == 21 || oid == 23; }
bool isNumberType(unsigned oid) { return isIntegerType(oid) || oid == 700 || oid == 701 || oid == 1700; }
bool isDateType(unsigned oid) { return oid == 1082 || oid == 1114 || oid == 1184; }

// What is wrong with a value for a column of the type, in the operator's
// words (empty: nothing the server's conversion would refuse is seen here).
QString valueProblem(unsigned type, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || !isNumberType(type))
        return {};
    const std::optional<qdb::Decimal> d = qdb::Decimal::fromString(v);
    if (!d)
        return QStringLiteral("不是数字");
    if (isIntegerType(type) && d->rounded(0) != *d)
        return QStringLiteral("不是整数");
    return {};
}

// The columns of the insert: their names, captions and types, and one row's
// values.
struct RowColumns {
    QStringList names, captions;
    QList<unsigned> types;
    QVariantList values;

    int byName(const QString &name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    int byValue(const QString &value) const
    {
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull() && values[i].toString() == value)
                return i;
        return -1;
    }
};

// A row the server refused, in the operator's words: the row's number, and
// the column's caption and value where the server names them, else what kind
// of value was refused.
QString serverReason(const qdb::DbError &e, const QString &where, const RowColumns &row)
{
    const QString state = e.sqlState();
    if (e.isUniqueViolation()) {
        // detail: Key (goodscode)=(10001) already exists.
        static const QRegularExpression key(QStringLiteral("\\(([^,)]*)\\)=\\((.*)\\)"));
        const QRegularExpressionMatch m = key.match(e.detail());
        const int c = m.hasMatch() ? row.byName(m.captured(1).trimmed()) : -1;
        if (c >= 0)
            return where + QStringLiteral(" %1“%2”已存在").arg(row.captions[c], m.captured(2));
        return where + QStringLiteral(" 与已有的资料重复");
    }
    if (state == QLatin1String("22P02") || state == QLatin1String("22007") || state == QLatin1String("22008")) {
        // the server quotes the value it could not take: the column that holds it
        const QString message = e.message();
        const qsizetype open = message.indexOf(QLatin1String(": \""));
        const qsizetype close = message.lastIndexOf(QLatin1Char('"'));
        const int c = open >= 0 && close > open + 2 ? row.byValue(message.mid(open + 3, close - open - 3)) : -1;
        if (c >= 0)
            return where + QStringLiteral(" %1“%2”%3")
                               .arg(row.captions[c], row.values[c].toString(),
                                    isDateType(row.types[c])     ? QStringLiteral("不是日期")
                                    : isNumberType(row.types[c]) ? QStringLiteral("不是数字")
                                                                 : QStringLiteral("不是可用的值"));
        return where + QStringLiteral(" 有不能识别的值");
    }
    if (state == QLatin1String("22001") || state == QLatin1String("54000"))
        return where + QStringLiteral(" 有一项文字太长");
    if (state == QLatin1String("22003"))
        return where + QStringLiteral(" 有一项数值超出范围");
    if (state == QLatin1String("23502"))
        return where + QStringLiteral(" 缺少必须填写的项");
    return where + QLatin1Char(' ') + e.message();
}

// The table's columns by lower-case name: the name as the table spells it and
// its type.
struct Columns {
    QHash<QString, std::pair<QString, unsigned>> byName;
    bool has(const QString &c) const { return byName.contains(c.toLower()); }
    QString spelled(const QString &c) const { return byName.value(c.toLower()).first; }
    unsigned type(const QString &c) const { return byName.value(c.toLower()).second; }
};

Columns tableColumns(const QString &table)
{
    CheckSqlIdentifier(table);
    const qdb::Result r = conn().query(QStringLiteral("select * from %1 where 1=2").arg(table));
    Columns c;
    for (int i = 0; i < r.columnCount(); ++i)
        c.byName.insert(r.columnName(i).toLower(), {r.columnName(i), r.columnType(i)});
    return c;
}

// Names of the ref's column in the rows become keys: found by name (bound),
// created as root nodes when missing and allowed, empty otherwise. A refused
// row's names are left as they are.
void resolveNames(const NameToKey &ref, int column, QList<QStringList> &rows, const QStringList &refusals)
{
    QHash<QString, QString> keys;
    for (int r = 0; r < rows.size(); ++r) {
        if (!refusals[r].isEmpty())
            continue;
        const QString name = rows[r].value(column).trimmed();
        if (name.isEmpty() || keys.contains(name))
            continue;
        const QVariant key = conn().scalar(
            QStringLiteral("select %1 from %2 where %3=? order by %1 limit 1").arg(ref.tableKey, ref.table, ref.tableName),
            {name});
        keys.insert(name, key.isNull() ? QString() : key.toString());
    }
    QStringList missing;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (it->isEmpty())
            missing << it.key();
    missing.sort();
    if (ref.create && !missing.isEmpty()) {
        qdb::inTransaction(conn(), [&] {
            conn().execute(QStringLiteral("lock table %1 in share row exclusive mode").arg(ref.table));
            QString key = NextSerialNo(ref.table, ref.tableKey, 4);
            for (const QString &name : missing) {
                conn().execute(QStringLiteral("insert into %1 (%2, %3, %4, ParentNo, AutoCode) values (?, ?, ?, '0', ?)")
                                   .arg(ref.table, ref.tableKey, ref.tableCode, ref.tableName),
                               {key, key, name, key});
                keys[name] = key;
                key = nextKey(key, 4);
            }
        });
    }
    for (int r = 0; r < rows.size(); ++r)
        if (refusals[r].isEmpty() && column < rows[r].size())
            rows[r][column] = keys.value(rows[r][column].trimmed());
}


// The pairs of the mapping that have both sides, by source column position.
struct Pairs {
    QList<std::pair<int, QString>> list;
    // the source column mapped to the field, -1 for none
    int column(const QString &field) const
    {
        for (const auto &[col, target] : list)
            if (target.compare(field, Qt::CaseInsensitive) == 0)
                return col;
        return -1;
    }
};

Pairs mappedPairs(const QStringList &sourceColumns, const QList<Mapping> &mapping)
{
    Pairs pairs;
    for (const Mapping &m : mapping) {
        const int col = int(sourceColumns.indexOf(m.source));
        if (col >= 0 && !m.source.isEmpty() && !m.target.trimmed().isEmpty())
            pairs.list.append({col, m.target.trimmed()});
    }
    return pairs;
}

// The refusal of an import whose code or name field is not mapped; empty when
// both are.
QString missingRequired(const TargetKind &kind, const Pairs &pairs)
{
    for (const auto &[field, caption] : {std::pair{kind.codeField, kind.codeCaption}, std::pair{kind.nameField, kind.nameCaption}})
        if (pairs.column(field) < 0)
            return QStringLiteral("导入初始化失败！原因：在目的字段中没有") + caption + QStringLiteral("字段。");
    return {};
}

// The rows of the source as text: their values, their numbers in the source
// and the columns whose cells hold error values.
struct SourceRows {
    QList<QStringList> values;
    QList<int> numbers;
    QList<QList<int>> errorColumns;
    int size() const { return int(values.size()); }
};

SourceRows readAll(ImportSource &source, const QString &table, const ImportOptions &options)
{
    SourceRows rows;
    source.readRows(table, [&](const SourceRow &row) {
        rows.values << row.values;
        rows.numbers << row.number;
        rows.errorColumns << row.errorColumns;
        if (options.progress && rows.size() % 500 == 0)
            options.progress(rows.size(), 0);
        return true;
    });
    return rows;
}

// The columns of a table that a btree index holds (lower case): their texts
// are kept to kIndexedTextLimit.
QSet<QString> indexedColumns(const QString &table)
{
    const qdb::Result r = conn().query(
        QStringLiteral("select distinct lower(a.attname::text) from pg_index i"
                       " join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)"
                       " join pg_class x on x.oid = i.indexrelid join pg_am m on m.oid = x.relam"
                       " where i.indrelid = to_regclass(?) and m.amname = 'btree'"),
        {table.toLower()});
    QSet<QString> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.insert(r.text(i, 0));
    return out;
}

// What refuses a row before anything is written, told with the row's number
// in the source: a mapped cell holding an error value or the character
// U+0000, a field the kind's editor requires left empty, a text longer than
// its indexed column takes.
// Empty for a row that may be written.
class RowChecks {
public:
    RowChecks(const TargetKind &kind, const Pairs &pairs) : m_pairs(pairs)
    {
        for (const TargetField &f : TargetFields(kind))
            m_captions.insert(f.field.toLower(), f.caption);
        for (const auto &[field, message] : kind.required)
            if (const int col = pairs.column(field); col >= 0)
                m_required.append({col, message});
        // the columns written into the kind's table, and the names written as
        // new types and departments
        const QSet<QString> own = indexedColumns(kind.table);
        for (const auto &[col, target] : pairs.list)
            if (own.contains(target.toLower()))
                m_limited.append(col);
        for (const NameToKey &ref : kind.names)
            if (const int col = pairs.column(ref.nameField);
                col >= 0 && ref.create && indexedColumns(ref.table).contains(ref.tableName.toLower()))
                m_limited.append(col);
    }

    QString refusal(const QStringList &row, int number, const QList<int> &errorColumns) const
    {
        const QString where = QStringLiteral("第%1行").arg(number);
        for (const auto &[col, target] : m_pairs.list)
            if (errorColumns.contains(col))
                return where + QStringLiteral(" %1“%2”是错误值").arg(caption(target), row.value(col));
        // the server keeps no U+0000 in a text: it would be cut there
        for (const auto &[col, target] : m_pairs.list)
            if (row.value(col).contains(QChar(0)))
                return where + QStringLiteral(" %1含有数据库不能存放的字符U+0000").arg(caption(target));
        for (const auto &[col, message] : m_required)
            if (row.value(col).trimmed().isEmpty())
                return where + QLatin1Char(' ') + message;
        for (const int col : m_limited)
            if (row.value(col).size() > kIndexedTextLimit)
                return where + QStringLiteral(" %1太长（最多%2个字）").arg(caption(targetOf(col))).arg(kIndexedTextLimit);
        return {};
    }

private:
    QString caption(const QString &field) const { return m_captions.value(field.toLower(), field); }
    QString targetOf(int col) const
    {
        for (const auto &[c, target] : m_pairs.list)
            if (c == col)
                return target;
        return {};
    }
    const Pairs &m_pairs;
    QHash<QString, QString> m_captions;
    QList<std::pair<int, QString>> m_required;
    QList<int> m_limited;
};

// Where a column of the insert takes its value from: a source column (0 and
// up), or one of these drawn here.
enum Drawn { PinyinCode = -2, DownLogNo = -3, ParentNo = -4, AutoCode = -5, Key = -6 };

// The insert of an import: the mapped columns of the table, the keys of the
// names, the drawn values, the key last.
struct InsertPlan {
    Columns columns;
    QStringList names;
    QList<int> sourceOf; // per column: the source column, or a Drawn value
    RowColumns described;
    QString text;
    int nameColumn = -1; // the source column of the kind's name
};

// each column under the caption the operator mapped it by
void describeColumns(const TargetKind &kind, const QStringList &sourceColumns, InsertPlan &plan)
{
    QHash<QString, QString> captions;
    for (const TargetField &f : TargetFields(kind))
        captions.insert(f.field.toLower(), f.caption);
    for (int i = 0; i < plan.names.size(); ++i) {
        const int src = plan.sourceOf[i];
        QString caption = captions.value(plan.names[i].toLower());
        if (caption.isEmpty())
            caption = src >= 0 ? sourceColumns.value(src) : plan.names[i];
        plan.described.names << plan.names[i];
        plan.described.captions << caption;
        plan.described.types << plan.columns.type(plan.names[i]);
    }
}

InsertPlan planInsert(const TargetKind &kind, const Pairs &pairs, const QStringList &sourceColumns)
{
    InsertPlan plan;
    plan.columns = tableColumns(kind.table);
    QSet<QString> taken;
    const auto add = [&](const QString &column, int src) {
        if (!plan.columns.has(column) || taken.contains(column.toLower()))
            return;
        taken.insert(column.toLower());
        plan.names << plan.columns.spelled(column);
        plan.sourceOf << src;
    };
    for (const auto &[col, target] : pairs.list)
        if (target.compare(kind.keyField, Qt::CaseInsensitive) != 0 &&
            target.compare(QLatin1String("DownLogNo"), Qt::CaseInsensitive) != 0)
            add(target, col);
    for (const NameToKey &ref : kind.names)
        if (const int col = pairs.column(ref.nameField); col >= 0)
            add(ref.keyColumn, col);
    plan.nameColumn = pairs.column(kind.nameField);
    const bool makePinyin = ProAndFunc::PinyinFlag != 0 && pairs.column(QStringLiteral("PinyinCode")) < 0 &&
                            plan.columns.has(QStringLiteral("PinyinCode"));
    if (makePinyin)
        add(QStringLiteral("PinyinCode"), PinyinCode);
    if (kind.downLog)
        add(QStringLiteral("DownLogNo"), DownLogNo);
    if (kind.isType) {
        add(QStringLiteral("ParentNo"), ParentNo);
        add(QStringLiteral("AutoCode"), AutoCode);
    }
    taken.remove(kind.keyField.toLower());
    add(kind.keyField, Key);
    QStringList marks;
    for (int i = 0; i < plan.names.size(); ++i)
        marks << QStringLiteral("?");
    describeColumns(kind, sourceColumns, plan);
    plan.text = QStringLiteral("insert into %1(%2) values(%3)")
                    .arg(kind.table, plan.names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    return plan;
}

// a row whose goods could not be counted in a unit it names is not written
QString unitRefusal(const TargetKind &kind, const Pairs &pairs, const QStringList &row)
{
    if (!kind.unitRatios)
        return {};
    for (const goods::UnitRatioRule &rule : goods::UnitRatioRules) {
        const int unit = pairs.column(QLatin1String(rule.unit));
        if (unit < 0 || row.value(unit).trimmed().isEmpty())
            continue;
        const int quantity = pairs.column(QLatin1String(rule.quantity));
        const auto value = quantity < 0 ? std::nullopt : qdb::Decimal::fromString(row.value(quantity).trimmed());
        if (!value || !(*value > qdb::Decimal()))
            return QString::fromUtf8(rule.message);
    }
    return {};
}

// a value its column cannot take: told before the server is asked
QString firstValueProblem(const InsertPlan &plan, const QStringList &row, const QString &where)
{
    for (int i = 0; i < plan.names.size(); ++i)
        if (plan.sourceOf[i] >= 0)
            if (const QString p = valueProblem(plan.described.types[i], row.value(plan.sourceOf[i])); !p.isEmpty())
                return where + QStringLiteral(" %1“%2”%3")
                                   .arg(plan.described.captions[i], row.value(plan.sourceOf[i]).trimmed(), p);
    return {};
}

// The row's values for the insert, as text (an empty one NULL, a blank
// number 0).
QVariantList insertValues(const InsertPlan &plan, const QStringList &row, const QString &name, const QString &key,
                          qlonglong downLog)
{
    QVariantList params;
    for (int i = 0; i < plan.names.size(); ++i) {
        const int src = plan.sourceOf[i];
        QString v;
        switch (src) {
        case PinyinCode: v = MakePinyinCode(name); break;
        case DownLogNo: v = QString::number(downLog); break;
        case ParentNo: v = QStringLiteral("0"); break;
        case AutoCode:
        case Key: v = key; break;
        default: v = row.value(src); break;
        }
        if (v.trimmed().isEmpty() && isNumberType(plan.columns.type(plan.names[i])))
            v = QStringLiteral("0");
        params << (v.isEmpty() ? QVariant() : QVariant(v));
    }
    return params;
}

// A row's name as the log shows it: a long one by its first characters.
QString shownName(const QString &name)
{
    constexpr int kShown = 40;
    return name.size() > kShown ? name.left(kShown) + QStringLiteral("…") : name;
}

QString failedLine(const QString &name, const QString &reason)
{
    return QStringLiteral("【") + shownName(name) + QStringLiteral("】导入失败！\r\n      原因：") + reason;
}

// The lines a batch leaves in the log, and its counts.
struct BatchOutcome {
    QStringList lines;
    int imported = 0, failed = 0;
};

// Rows [start, end) in one transaction, each under a savepoint of its own.
BatchOutcome writeBatch(const TargetKind &kind, const Pairs &pairs, InsertPlan &plan, const SourceRows &rows,
                        const QStringList &refusals, int start, int end)
{
    BatchOutcome out;
    qdb::inTransaction(conn(), [&] {
        // keys drawn once per batch under the table's lock, then counted up
        conn().execute(QStringLiteral("lock table %1 in share row exclusive mode").arg(kind.table));
        QString key = NextSerialNo(kind.table, kind.keyField, kind.keyWidth);
        qlonglong downLog = kind.downLog ? GetMaxFieldValue(kind.table, QStringLiteral("DownLogNo")) + 1 : 0;
        for (int r = start; r < end; ++r) {
            const QStringList &row = rows.values[r];
            const QString name = plan.nameColumn >= 0 ? row.value(plan.nameColumn) : QString();
            const QString where = QStringLiteral("第%1行").arg(rows.numbers[r]);
            QString problem = refusals[r];
            if (problem.isEmpty())
                problem = unitRefusal(kind, pairs, row);
            if (problem.isEmpty())
                problem = firstValueProblem(plan, row, where);
            if (!problem.isEmpty()) {
                out.lines << failedLine(name, problem);
                ++out.failed;
                continue;
            }
            const QVariantList params = insertValues(plan, row, name, key, downLog);
            conn().savepoint(QStringLiteral("import_row"));
            try {
                conn().execPrepared(plan.text, params);
                conn().releaseSavepoint(QStringLiteral("import_row"));
                out.lines << QStringLiteral("【") + shownName(name) + QStringLiteral("】导入成功！");
                ++out.imported;
                key = nextKey(key, kind.keyWidth);
                ++downLog;
            } catch (const qdb::DbError &e) {
                conn().rollbackToSavepoint(QStringLiteral("import_row"));
                plan.described.values = params;
                out.lines << failedLine(name, serverReason(e, where, plan.described));
                ++out.failed;
            }
        }
    });
    return out;
}

void fillCardDefaults()
{
    conn().execute(QStringLiteral("Update QTCards Set CardType='普通会员卡' Where IsNull(CardType,'')=''"));
    conn().execute(QStringLiteral("Update QTCards Set SalesType='固定折扣' Where IsNull(SalesType,'')=''"));
    conn().execute(QStringLiteral("Update QTCards Set Discount=100 Where IsNull(Discount,0)=0"));
}
} // namespace

const QList<TargetKind> &TargetKinds()
{
    static const QList<TargetKind> kinds = makeKinds();
    return kinds;
}

const TargetKind *FindTargetKind(const QString &caption)
{
    for (const TargetKind &k : TargetKinds())
        if (k.caption == caption)
            return &k;
    return nullptr;
}

QList<TargetField> TargetFields(const TargetKind &kind)
{
    const qdb::Result r = conn().query(QStringLiteral("Select SqFieldName, CClientName From XTSqlField Where DataNo=? "
                                                      "And IsNull(ClientVisibleFlag,0)=1 Order By SerialNo"),
                                       {kind.dataNo});
    QList<TargetField> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << TargetField{r.text(i, 0), r.text(i, 1)};
    return out;
}

QList<Mapping> AutoMap(const QStringList &sourceColumns, const QList<TargetField> &fields)
{
    QList<Mapping> out;
    for (const QString &c : sourceColumns) {
        Mapping m{c, QString()};
        for (const TargetField &f : fields)
            if (f.caption == c.trimmed()) {
                m.target = f.field;
                break;
            }
        out << m;
    }
    return out;
}

// An import in steps: the mapped pairs; the code and name fields checked;
// every row read and checked; names to keys; the insert; the rows written in
// batches; the cards' defaults.
ImportResult RunImport(const TargetKind &kind, ImportSource &source, const QString &table,
                       const QList<Mapping> &mapping, const ImportOptions &options)
{
    ImportResult result;
    const auto log = [&](const QString &line) {
        if (options.log)
            options.log(line);
    };
    const QStringList sourceColumns = source.columns(table);
    const Pairs pairs = mappedPairs(sourceColumns, mapping);
    if (pairs.list.isEmpty())
        return result;

    if (options.clearLog)
        options.clearLog();
    log(QStringLiteral("------------系统开始检查数据--------------"));
    if (const QString refused = missingRequired(kind, pairs); !refused.isEmpty()) {
        result.refused = refused;
        log(result.refused);
        return result;
    }
    log(QStringLiteral("------------检查数据完毕！--------------"));
    result.started = true;

    SourceRows rows = readAll(source, table, options);
    QStringList refusals;
    const RowChecks checks(kind, pairs);
    for (int r = 0; r < rows.size(); ++r)
        refusals << checks.refusal(rows.values[r], rows.numbers[r], rows.errorColumns[r]);
    for (const NameToKey &ref : kind.names)
        if (const int col = pairs.column(ref.nameField); col >= 0)
            resolveNames(ref, col, rows.values, refusals);
    InsertPlan plan = planInsert(kind, pairs, sourceColumns);

    if (options.clearLog)
        options.clearLog();
    log(QStringLiteral("--------------系统开始导入数据------------"));
    const int total = rows.size();
    const int batch = qMax(1, options.batchSize);
    for (int start = 0; start < total; start += batch) {
        const BatchOutcome written = writeBatch(kind, pairs, plan, rows, refusals, start, qMin(total, start + batch));
        result.imported += written.imported;
        result.failed += written.failed;
        for (const QString &l : written.lines)
            log(l);
        if (options.progress)
            options.progress(qMin(total, start + batch), total);
    }
    if (kind.isCards)
        fillCardDefaults();
    log(QStringLiteral("--------------系统开始导入数据完毕！------------"));
    return result;
}

} // namespace imp
