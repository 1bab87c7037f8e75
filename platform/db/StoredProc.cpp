/*
 * Builds a "select * from name($1,...)" call from a parameter list and copies the outputs back
 * into that list. Parameters are added first; execute then binds the inputs in the order added,
 * keeps the result and fills each output from its first row. value reads whatever the list holds
 * at that moment, so outputs mean something only after execute or open.
 */
#include "platform/db/StoredProc.h"
#include "platform/db/DataSet.h"

namespace qdb {

StoredProc::StoredProc(Connection &conn, const QString &name) : m_conn(conn), m_name(name) {}

QString StoredProc::bare(const QString &n)
{
    // Blanks go first, so that a '@' behind them is still found: " @Id" becomes "id".
    QString s = n.trimmed();
    if (s.startsWith(QLatin1Char('@')))
        s.remove(0, 1);
    return s.toLower();
}

StoredProc::Param *StoredProc::find(const QString &name)
{
    const QString b = bare(name);
    // With a name added twice, the first entry is the one found.
    for (auto &p : m_params)
        if (p.name == b)
            return &p;
    return nullptr;
}

const StoredProc::Param *StoredProc::find(const QString &name) const
{
    return const_cast<StoredProc *>(this)->find(name);
}

StoredProc &StoredProc::in(const QString &name, const QVariant &value)
{
    m_params.push_back({bare(name), value, true, false});
    return *this;
}

StoredProc &StoredProc::out(const QString &name)
{
    m_params.push_back({bare(name), QVariant(), false, true});
    return *this;
}

StoredProc &StoredProc::inOut(const QString &name, const QVariant &value)
{
    m_params.push_back({bare(name), value, true, true});
    return *this;
}

void StoredProc::setValue(const QString &name, const QVariant &value)
{
    Param *p = find(name);
    if (!p)
        throw DbError(QStringLiteral("存储过程 %1 没有参数 %2").arg(m_name, name));
    p->value = value;
}

QString StoredProc::sql() const
{
    QString args;
    int n = 0;
    for (auto &p : m_params)
        if (p.input) {
            // n counts inputs alone: for in a, out b, in c the text is "$1,$2", which matches the
            // list inputs() builds.
            if (n++)
                args += QLatin1Char(',');
            args += QLatin1Char('$') + QString::number(n);
        }
    return QStringLiteral("select * from ") + m_name + QStringLiteral("(") + args + QStringLiteral(")");
}

QVariantList StoredProc::inputs() const
{
    QVariantList l;
    for (auto &p : m_params)
        if (p.input)
            l << p.value;
    return l;
}

void StoredProc::execute()
{
    const QVariantList args = inputs();
    m_result = args.isEmpty() ? m_conn.query(sql()) : m_conn.execPrepared(sql(), args);
    for (auto &p : m_params)
        if (p.output) {
            // A missing column or an empty result makes the output null, so nothing from an
            // earlier call stays. An inOut value is overwritten too: a second execute sends what
            // the first returned unless setValue comes between.
            const int c = m_result.column(p.name);
            p.value = (c >= 0 && m_result.rowCount() > 0) ? m_result.value(0, c) : QVariant();
        }
}

void StoredProc::open(DataSet &ds)
{
    execute();
    ds.openResult(m_result);
}

QVariant StoredProc::value(const QString &name) const
{
    const Param *p = find(name);
    if (!p)
        throw DbError(QStringLiteral("存储过程 %1 没有参数 %2").arg(m_name, name));
    return p->value;
}

} // namespace qdb
