/*
 * Finds which base records a bill names, builds the SQL that locks them for the save, and explains
 * a refusal when some are gone. NamedBy walks the table of kinds over header and lines and yields
 * a list of keys per kind; LockNamed and GoneOf turn that list into statements, and GoneText turns
 * GoneOf's rows back into messages. Those rows refer to a kind by its index in the list, so the
 * same unchanged list has to go to GoneOf and GoneText.
 */
#include "documents/framework/NamedRecords.h"

#include "platform/db/DataSet.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doc {

const std::vector<NamedKind> &NamedKinds()
{
    // NamedBy hands out pointers into this vector; being static and const, its elements keep their
    // addresses.
    static const std::vector<NamedKind> kinds = {
        {"JBGoods", "GoodsNo", "text", "商品", {{"GoodsNo", nullptr}}},
        {"JBSupplier", "SupplierNo", "text", "供应商", {{"SupplierNo", "SupplierName"}}},
        {"JBClient", "ClientNo", "text", "客户", {{"ClientNo", "ClientName"}}},
        {"JBStore",
         "StoreNo",
         "text",
         "仓库",
         {{"StoreNo", "StoreName"}, {"OutStoreNo", "OutStoreName"}, {"InStoreNo", "InStoreName"}}},
        {"JBEmployee", "EmployeeNo", "citext", "职员", {{"EmployeeNo", "EmployeeName"}}},
        {"JBDepartMent", "DepartmentNo", "citext", "部门", {{"DepartmentNo", "DepartmentName"}}},
        {"JBAccountDetail",
         "AccSubjectNo",
         "citext",
         "结算帐户",
         {{"RePayType", "RePayName"}, {"OutRePayType", "OutRePayName"}, {"InRePayType", "InRePayName"}}},
        {"JBExpense", "ExpenseNo", "citext", "费用/收入项目", {{"ExpenseNo", "ExpenseName"}}},
    };
    return kinds;
}

namespace {

// The keys as a statement parameter (a JSON array of texts).
QString keysParam(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

// The keys of parameter n, each as the kind's key type.
QString keysOf(const NamedKind &k, int n)
{
    return QStringLiteral("select x::%1 from json_array_elements_text($%2::json) x")
        .arg(QLatin1String(k.type))
        .arg(n);
}

// Each value of a dataset's column for one row (-1: the current row).
QString valueAt(const qdb::DataSet &ds, int row, const QString &column)
{
    const int c = ds.fieldIndex(column);
    if (c < 0)
        return {};
    return (row < 0 ? ds.field(c).value() : ds.valueAt(row, c)).toString();
}

} // namespace

std::vector<Named> NamedBy(const qdb::DataSet &header, const qdb::DataSet *lines)
{
    std::vector<Named> out;
    const bool head = header.active() && !header.isEmpty();
    const bool body = lines && lines->active();
    for (const NamedKind &k : NamedKinds()) {
        Named n{&k, {}};
        const auto add = [&n](const QString &key) {
            // Compared as exact text, so "a1" and "A1" both stay in the list even for a citext
            // key; LockNamed counts them as one.
            if (!key.trimmed().isEmpty() && !n.keys.contains(key))
                n.keys << key;
        };
        for (const auto &[column, name] : k.columns) {
            const QString c = QLatin1String(column);
            if (head)
                add(valueAt(header, -1, c));
            if (body && lines->fieldIndex(c) >= 0)
                for (int r = 0; r < lines->recordCount(); ++r)
                    add(valueAt(*lines, r, c));
        }
        if (!n.keys.isEmpty())
            out.push_back(std::move(n));
    }
    return out;
}

qdb::Connection::Statement LockNamed(const std::vector<Named> &named)
{
    // every record of a kind locked, counted against the keys (as the key's
    // type compares them): the count of rows a locking read returns leaves
    // out a row that a delete committed while the read waited for it
    QStringList all;
    QVariantList params;
    for (const Named &n : named) {
        params << keysParam(n.keys);
        const int p = int(params.size());
        // Holds when the rows locked equal the distinct keys asked for. With keys S1 and S2 and S2
        // deleted, the left count is 1 and the right 2, so the statement returns no row. The
        // distinct count casts to the key's type: "a1" and "A1" for a citext column are one record
        // and count once on both sides.
        all << QStringLiteral("(select count(*) from (select 1 from %1 where %2 = any(array(%3)) for key share) k) = "
                              "(select count(distinct x::%4) from json_array_elements_text($%5::json) x)")
                   .arg(QLatin1String(n.kind->table), QLatin1String(n.kind->key), keysOf(*n.kind, p),
                        QLatin1String(n.kind->type))
                   .arg(p);
    }
    // The conditions follow "where" directly, so named must hold at least one entry; NamedBy
    // leaves out kinds without keys, and its list is empty for a bill that names nothing.
    qdb::Connection::Statement st{QStringLiteral("select 1 where ") + all.join(QStringLiteral(" and ")), params};
    st.noRow = QStringLiteral("单据中的资料已在其他工作站删除！");
    st.noRowState = kNamedGone;
    return st;
}

qdb::Connection::Statement GoneOf(const std::vector<Named> &named)
{
    QStringList parts;
    QVariantList params;
    for (size_t i = 0; i < named.size(); ++i) {
        const NamedKind &k = *named[i].kind;
        params << keysParam(named[i].keys);
        // x is selected as the text that was sent, uncast, which lets GoneText match it against
        // the bill's cells by plain equality; the cast serves the lookup alone.
        parts << QStringLiteral("select %1, x from json_array_elements_text($%2::json) x where not exists "
                                "(select 1 from %3 where %4 = x::%5)")
                     .arg(i)
                     .arg(params.size())
                     .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.type));
    }
    return {parts.join(QStringLiteral(" union all ")), params};
}

QString GoneText(const std::vector<Named> &named, const qdb::Result &gone, const qdb::DataSet &header,
                 const qdb::DataSet *lines, int &line)
{
    line = -1;
    QStringList told;
    const auto tell = [&told](const QString &t) {
        // Two header columns naming the same store give the same text, and it is told once.
        if (!told.contains(t))
            told << t;
    };
    for (int g = 0; g < gone.rowCount(); ++g) {
        const size_t i = size_t(gone.value(g, 0).toInt());
        if (i >= named.size())
            continue;
        const NamedKind &k = *named[i].kind;
        const QString key = gone.value(g, 1).toString();
        const QString word = QString::fromUtf8(k.word);
        // the record as the operator knows it: the goods by code and name,
        // another by its name (its key without one)
        const auto nameOf = [&](const qdb::DataSet &ds, int row, const char *nameColumn) -> QString {
            if (!nameColumn)
                return word + QLatin1Char('[') + valueAt(ds, row, QStringLiteral("GoodsCode")) + QLatin1Char(']') +
                       valueAt(ds, row, QStringLiteral("GoodsName"));
            const QString name = valueAt(ds, row, QLatin1String(nameColumn));
            return word + QStringLiteral("“") + (name.isEmpty() ? key : name) + QStringLiteral("”");
        };
        for (const auto &[column, nameColumn] : k.columns) {
            const QString c = QLatin1String(column);
            if (header.active() && !header.isEmpty() && valueAt(header, -1, c) == key)
                tell(nameOf(header, -1, nameColumn));
            if (!lines || !lines->active() || lines->fieldIndex(c) < 0)
                continue;
            for (int r = 0; r < lines->recordCount(); ++r)
                if (valueAt(*lines, r, c) == key) {
                    tell(QStringLiteral("第%1行 ").arg(r + 1) + nameOf(*lines, r, nameColumn));
                    // Kinds are visited in turn, so a later kind can turn up an earlier row; the
                    // smallest row wins. It is zero-based, while the text counts from 1: row 1 is
                    // told as 第2行.
                    if (line < 0 || r < line)
                        line = r;
                }
        }
    }
    if (told.isEmpty())
        return {};
    return QStringLiteral("以下资料已在其他工作站删除，单据不能保存，请重新选择：\n") + told.join(QLatin1Char('\n'));
}

} // namespace doc
