#include "reports/user/TextCost.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace udr {

namespace {

// ---------------------------------------------------------------- the tree
//
// The server's node format: "{NAME :field value :field value ...}" for a
// node, "(" values ")" for a list (of nodes, or "i 1 2", "o 1 2", "b 1 2"),
// "<>" for nothing, every other value one token (a backslash takes the next
// character as it is), but a constant's value, its length and its bytes:
// ":constvalue 5 [ 20 0 0 0 97 ]".

struct Value {
    enum Kind { Token, Node, List } kind = Token;
    QString text;                                   // a token; a node's name
    std::vector<std::pair<QString, Value>> fields;  // a node's
    std::vector<Value> items;                       // a list's

    const Value *field(const QString &name) const
    {
        for (const auto &f : fields)
            if (f.first == name)
                return &f.second;
        return nullptr;
    }
    bool is(const char *name) const { return kind == Node && text == QLatin1String(name); }
    QString token(const char *name) const
    {
        const Value *v = field(QLatin1String(name));
        return v && v->kind == Token ? v->text : QString();
    }
    qint64 number(const char *name) const { return token(name).toLongLong(); }
    // a field that holds something (a node or a list that is not empty)
    bool holds(const char *name) const
    {
        const Value *v = field(QLatin1String(name));
        return v && ((v->kind == Node) || (v->kind == List && !v->items.empty()));
    }
    const std::vector<Value> &list(const char *name) const
    {
        static const std::vector<Value> none;
        const Value *v = field(QLatin1String(name));
        return v && v->kind == List ? v->items : none;
    }
};

class Reader {
public:
    explicit Reader(const QString &text) : m_s(text) {}

    Value value()
    {
        const QString t = next();
        if (t == QLatin1String("{"))
            return node();
        if (t == QLatin1String("(")) {
            Value v;
            v.kind = Value::List;
            while (peek() != QLatin1String(")")) {
                if (peek().isNull())
                    throw UnreadableTree();
                v.items.push_back(value());
            }
            next();
            return v;
        }
        if (t.isNull() || t == QLatin1String(")") || t == QLatin1String("}"))
            throw UnreadableTree();
        Value v;
        v.text = t;
        return v;
    }

private:
    Value node()
    {
        // the nesting of nodes bounds the recursion of this reader, of the
        // measure and of the tree's destruction
        struct Level {
            int &depth;
            explicit Level(int &d) : depth(d)
            {
                if (++depth > kMaxNesting)
                    throw TooDeep();
            }
            ~Level() { --depth; }
        } level(m_depth);
        Value v;
        v.kind = Value::Node;
        v.text = next();
        for (;;) {
            const QString t = next();
            if (t == QLatin1String("}"))
                return v;
            if (!t.startsWith(QLatin1Char(':')))
                throw UnreadableTree();
            if (t == QLatin1String(":constvalue") && peek() != QLatin1String("<>")) {
                // its length, then its bytes between [ and ]
                Value length;
                length.text = next();
                if (next() != QLatin1String("["))
                    throw UnreadableTree();
                for (QString b = next(); b != QLatin1String("]"); b = next())
                    if (b.isNull())
                        throw UnreadableTree();
                v.fields.emplace_back(t.mid(1), std::move(length));
                continue;
            }
            v.fields.emplace_back(t.mid(1), value());
        }
    }
    QString peek()
    {
        const qsizetype at = m_at;
        const QString t = next();
        m_at = at;
        return t;
    }
    QString next()
    {
        while (m_at < m_s.size() && m_s.at(m_at).isSpace())
            ++m_at;
        if (m_at >= m_s.size())
            return QString();
        const QChar c = m_s.at(m_at);
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            ++m_at;
            return QString(c);
        }
        QString t;
        while (m_at < m_s.size()) {
            const QChar d = m_s.at(m_at);
            if (d.isSpace() || d == QLatin1Char('(') || d == QLatin1Char(')') || d == QLatin1Char('{') ||
                d == QLatin1Char('}'))
                break;
            if (d == QLatin1Char('\\') && m_at + 1 < m_s.size())
                ++m_at;
            t += m_s.at(m_at++);
        }
        return t;
    }

    const QString &m_s;
    qsizetype m_at = 0;
    int m_depth = 0;
};

// ---------------------------------------------------------------- the cost

constexpr qint64 kSaturated = 1000000000000000; // 10^15

qint64 plus(qint64 a, qint64 b) { return std::min(kSaturated, a + b); }

void add(TextCost &to, const TextCost &c)
{
    to.calls = plus(to.calls, c.calls);
    to.joins = plus(to.joins, c.joins);
    to.units = plus(to.units, c.units);
    to.nodes = plus(to.nodes, c.nodes);
}

// What calls a function: a function, an operator, a conversion.
bool isCall(const Value &n)
{
    static const char *const calls[] = {"FUNCEXPR",          "OPEXPR",      "DISTINCTEXPR",    "NULLIFEXPR",
                                        "SCALARARRAYOPEXPR", "COERCEVIAIO", "ARRAYCOERCEEXPR", "AGGREF",
                                        "WINDOWFUNC"};
    return std::any_of(std::begin(calls), std::end(calls), [&](const char *c) { return n.text == QLatin1String(c); });
}

class Measure {
public:
    Measure(const QSet<quint32> &concatenations, TextCost &flags) : m_concat(concatenations), m_flags(flags) {}

    // What of a query's target list counts with it.
    enum class Targets {
        All,      // the text's own: its columns are the rows
        Made,     // evaluated where it stands: its calls, but its values (joins) count where they are used
        None,     // pulled up by the planner: its columns count where they are used
    };

    // A query and, as targets says, its target list.
    TextCost query(const Value &q, Targets targets)
    {
        m_stack.push_back(&q);
        TextCost c;
        c.units = 3;
        c.nodes = 1;
        if (q.token("hasRecursive") == QLatin1String("true"))
            m_flags.recursion = true;
        if (q.holds("groupingSets"))
            m_flags.groupingSets = true;
        for (const Value &cte : q.list("cteList")) {
            if (cte.token("cterecursive") == QLatin1String("true"))
                m_flags.recursion = true;
            // a CTE the planner keeps once is counted once; one it inlines
            // counts where it is used
            if (!inlined(cte))
                if (const Value *sub = cte.field(QStringLiteral("ctequery")); sub && sub->is("QUERY"))
                    add(c, query(*sub, Targets::Made));
        }
        for (const Value &rte : q.list("rtable"))
            add(c, rangeEntry(rte));
        for (const char *part : {"jointree", "havingQual", "limitOffset", "limitCount", "windowClause"})
            add(c, exprOf(q, part));
        c.units = plus(c.units, 2 * qint64(q.list("windowClause").size()));
        if (targets != Targets::None) {
            TextCost t = exprOf(q, "targetList");
            if (targets == Targets::Made)
                t.joins = 0;
            add(c, t);
        }
        m_stack.pop_back();
        return c;
    }

private:
    static bool inlined(const Value &cte)
    {
        // the server's own rule: not recursive, and NOT MATERIALIZED (2), or
        // neither (0) and used once
        const qint64 materialized = cte.number("ctematerialized");
        return cte.token("cterecursive") != QLatin1String("true") &&
               (materialized == 2 || (materialized == 0 && cte.number("cterefcount") == 1));
    }
    // A subquery whose columns the planner puts in place of their uses.
    static bool simple(const Value &sub)
    {
        for (const char *f : {"hasAggs", "hasWindowFuncs", "hasTargetSRFs", "hasForUpdate"})
            if (sub.token(f) == QLatin1String("true"))
                return false;
        for (const char *f : {"groupClause", "groupingSets", "havingQual", "sortClause", "distinctClause", "limitOffset",
                              "limitCount", "setOperations", "cteList"})
            if (sub.holds(f))
                return false;
        return true;
    }
    // The subquery of a range entry of the query at level (a subquery or a
    // CTE), the level of the query it belongs to (that of the CTE's WITH),
    // whether it is evaluated there (a subquery, a CTE inlined at each use; a
    // CTE the planner keeps once is evaluated at its WITH) and whether the
    // planner pulls it up.
    const Value *subquery(const Value &rte, size_t level, size_t *home, bool *here, bool *pulled) const
    {
        *pulled = false;
        *here = true;
        *home = level;
        const qint64 kind = rte.number("rtekind");
        const Value *sub = nullptr;
        if (kind == 1) {
            sub = rte.field(QStringLiteral("subquery"));
        } else if (kind == 6) {
            const qint64 up = rte.number("ctelevelsup");
            if (up < 0 || qint64(level) < up)
                return nullptr;
            *home = level - size_t(up);
            const QString name = rte.token("ctename");
            for (const Value &cte : m_stack[*home]->list("cteList"))
                if (cte.token("ctename") == name) {
                    *here = inlined(cte);
                    sub = cte.field(QStringLiteral("ctequery"));
                    break;
                }
        }
        if (!sub || !sub->is("QUERY"))
            return nullptr;
        *pulled = *here && simple(*sub) && !m_stack[level]->holds("setOperations");
        return sub;
    }
    // f with the queries around it those up to level.
    template <class F>
    TextCost at(size_t level, F f)
    {
        std::vector<const Value *> saved(m_stack.begin() + qint64(level) + 1, m_stack.end());
        m_stack.resize(level + 1);
        const TextCost c = f();
        m_stack.resize(level + 1);
        m_stack.insert(m_stack.end(), saved.begin(), saved.end());
        return c;
    }
    TextCost rangeEntry(const Value &rte)
    {
        TextCost c;
        c.units = 1;
        c.nodes = 1;
        bool pulled = false, here = false;
        size_t home = 0;
        const Value *sub = subquery(rte, m_stack.size() - 1, &home, &here, &pulled);
        if (sub && !here)
            return c;
        if (sub) {
            // (a CTE inlined at each of its uses: counted at each, once
            // computed)
            const QPair<const Value *, bool> key(sub, pulled);
            auto it = m_queries.constFind(key);
            if (it == m_queries.constEnd()) {
                m_queries.insert(key, TextCost()); // (a query that uses itself counts nothing more)
                it = m_queries.insert(key, at(home, [&] { return query(*sub, pulled ? Targets::None : Targets::Made); }));
            }
            add(c, *it);
            return c;
        }
        switch (rte.number("rtekind")) {
        case 3: add(c, exprOf(rte, "functions")); break;
        case 4: m_flags.xml = true; break;
        case 5: add(c, exprOf(rte, "values_lists")); break;
        default: add(c, exprOf(rte, "tablesample"));
        }
        return c;
    }
    TextCost exprOf(const Value &n, const char *name)
    {
        const Value *v = n.field(QLatin1String(name));
        return v ? expr(*v) : TextCost();
    }
    // The cost of a use of a column: that of its expression where the planner
    // puts it in place of the use, else nothing beyond the use.
    TextCost var(const Value &v)
    {
        TextCost c;
        c.nodes = 1;
        const qint64 up = v.number("varlevelsup"), no = v.number("varno"), att = v.number("varattno");
        if (up < 0 || up >= qint64(m_stack.size()))
            return c;
        const size_t level = m_stack.size() - 1 - size_t(up);
        const std::vector<Value> &rtable = m_stack[level]->list("rtable");
        if (no < 1 || no > qint64(rtable.size()))
            return c;
        const Value &rte = rtable[size_t(no - 1)];
        bool pulled = false, here = false;
        size_t home = 0;
        if (const Value *sub = subquery(rte, level, &home, &here, &pulled)) {
            // its value is as large wherever it is used (a row holding it
            // ten times holds it ten times); its calls and nodes are made
            // there only when the planner pulls the subquery up
            const TextCost col = column(*sub, att, home);
            if (pulled)
                add(c, col);
            else
                c.joins = col.joins;
        } else if (rte.number("rtekind") == 2) {
            // a column of a join: the column it names
            const std::vector<Value> &aliases = rte.list("joinaliasvars");
            add(c, at(level, [&] {
                TextCost a;
                for (size_t i = 0; i < aliases.size(); ++i)
                    if (att == 0 || qint64(i) == att - 1)
                        add(a, expr(aliases[i]));
                return a;
            }));
        }
        return c;
    }
    // The cost of the expression of column att (0: every column) of a subquery
    // of the query at level pulled up into it; once computed for each column.
    TextCost column(const Value &sub, qint64 att, size_t level)
    {
        const QPair<const Value *, qint64> key(&sub, att);
        if (const auto it = m_columns.constFind(key); it != m_columns.constEnd())
            return *it;
        m_columns.insert(key, TextCost()); // (a column that names itself counts nothing more)
        const TextCost c = at(level, [&] {
            m_stack.push_back(&sub);
            TextCost t;
            for (const Value &te : sub.list("targetList"))
                if (te.token("resjunk") != QLatin1String("true") && (att == 0 || te.number("resno") == att))
                    add(t, exprOf(te, "expr"));
            return t;
        });
        m_columns.insert(key, c);
        return c;
    }
    TextCost expr(const Value &v)
    {
        TextCost c;
        if (v.kind == Value::List) {
            for (const Value &i : v.items)
                add(c, expr(i));
            return c;
        }
        if (v.kind != Value::Node)
            return c;
        if (v.is("QUERY"))
            return query(v, Targets::All); // (a subquery expression: its value stands where it is)
        if (v.is("VAR"))
            return var(v);
        c.nodes = 1;
        if (isCall(v))
            c.calls = 1;
        if (v.is("ROWEXPR") || (v.is("OPEXPR") && m_concat.contains(quint32(v.number("opfuncid")))))
            c.joins = 1;
        if (v.is("AGGREF"))
            c.units = qint64(v.holds("aggorder")) + qint64(v.holds("aggdistinct"));
        if (v.is("SUBLINK")) {
            c.units = 1;
            if (v.number("subLinkType") == 6)
                m_flags.arraySubquery = true;
        }
        if (v.is("XMLEXPR") || v.is("TABLEFUNC"))
            m_flags.xml = true;
        if (v.is("CONST"))
            m_flags.largestConstant = int(std::min<qint64>(std::max<qint64>(m_flags.largestConstant, v.number("constvalue")),
                                                           std::numeric_limits<int>::max()));
        for (const auto &f : v.fields)
            add(c, expr(f.second));
        return c;
    }

    const QSet<quint32> &m_concat;
    TextCost &m_flags;
    std::vector<const Value *> m_stack; // the queries around the expression, outermost first
    QHash<QPair<const Value *, qint64>, TextCost> m_columns;
    QHash<QPair<const Value *, bool>, TextCost> m_queries;
};

} // namespace

TextCost MeasureText(const QString &tree, const QSet<quint32> &concatenations)
{
    Reader reader(tree);
    const Value top = reader.value();
    if (top.kind != Value::List || top.items.size() != 1 || !top.items.front().is("QUERY"))
        throw UnreadableTree();
    TextCost cost;
    const TextCost c = Measure(concatenations, cost).query(top.items.front(), Measure::Targets::All);
    cost.calls = c.calls;
    cost.joins = c.joins;
    cost.units = c.units;
    cost.nodes = c.nodes;
    return cost;
}

} // namespace udr
