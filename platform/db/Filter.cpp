/*
 * Compares column values and turns a filter text into an expression tree that can be tested row
 * after row. The text is first cut into tokens, then a recursive descent parser builds the tree,
 * resolving field names to numbers and converting constants to the type of the field they are
 * compared with. After that the tree needs neither the text nor the resolver: evaluation asks its
 * caller for values by the same field numbers the resolver gave. Comparisons in the tree share the
 * value ordering defined first here, so numbers, dates and text follow one set of rules. Errors in
 * the text surface as std::invalid_argument.
 */
#include "platform/db/Filter.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qdb {

namespace {

// How a number can be compared: as qint64, as Decimal or as double. None marks a value that is no
// number and has to be compared as a date or as text.
enum class NumKind { None, Integer, Exact, Binary };

NumKind numKind(const QVariant &v)
{
    // Decimal is a registered type whose id is not a compile-time constant here, so it is tested
    // before the switch.
    if (v.metaType() == Decimal::metaType())
        return NumKind::Exact;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: return NumKind::Integer;
    // An unsigned value above the qint64 maximum would turn negative in toLongLong:
    // 9223372036854775808 would sort below 0. It is classed as Binary to keep it off the integer
    // path.
    case QMetaType::ULongLong: return v.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()) ? NumKind::Binary
                                                                                                        : NumKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return NumKind::Binary;
    default: return NumKind::None;
    }
}

template <typename T>
int cmp(const T &x, const T &y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Two integers or two doubles are compared directly. Any other pair meets as Decimals, so that an
// integer such as 9007199254740993, which a double cannot hold, is not rounded before it is
// compared.
int compareNumbers(const QVariant &a, NumKind ka, const QVariant &b, NumKind kb)
{
    if (ka == NumKind::Integer && kb == NumKind::Integer)
        return cmp(a.toLongLong(), b.toLongLong());
    if (ka == NumKind::Binary && kb == NumKind::Binary)
        return cmp(a.value<double>(), b.value<double>());
    const std::optional<Decimal> x = Decimal::fromVariant(a), y = Decimal::fromVariant(b);
    if (x && y)
        return Decimal::compare(*x, *y);
    return cmp(a.value<double>(), b.value<double>()); // a binary fraction beyond 64 bits of units
}

bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A plain date counts as midnight of its day, so 2026-01-05 equals 2026-01-05 00:00 and sorts
// before 2026-01-05 08:30.
QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

} // namespace

// Orders two values: nulls first and equal to each other, then numbers by value, dates by time,
// and everything else as text. Callers may rely only on the sign of the result, since the text
// comparison is not limited to -1, 0 and 1. The ci flag affects text only.
int compareValues(const QVariant &a, const QVariant &b, bool ci)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const NumKind ka = numKind(a), kb = numKind(b);
    if (ka != NumKind::None && kb != NumKind::None)
        return compareNumbers(a, ka, b, kb);
    if (isDateLike(a) && isDateLike(b))
        return cmp(toDateTime(a), toDateTime(b));
    // A number against a string also ends here and is compared as text: the integer 10 sorts
    // before the string "9" because '1' comes before '9'.
    return a.toString().compare(b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// The expression of a LIKE pattern, matching the whole text without regard to case.
static QRegularExpression likeExpression(const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    rx += QLatin1Char('^');
    // Both wildcard styles are accepted, % or * for any run and _ or ? for one character.
    // Everything else is escaped, so "a%.x" becomes ^a.*\.x$ and its dot matches only a dot. There
    // is no way to write a wildcard character literally.
    for (QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('_') || c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    rx += QLatin1Char('$');
    // Without DotMatchesEverythingOption a % would stop at a line break in a text of several
    // lines.
    return QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::DotMatchesEverythingOption);
}

// Compiles the pattern on each call; CmpNode keeps a compiled one for constant patterns and comes
// here when the pattern is read from the row.
bool likeMatch(const QString &text, const QString &pattern) { return likeExpression(pattern).match(text).hasMatch(); }

namespace {

// Token kinds. An Operand also keeps the kind its constant was written as, which decides how that
// constant may be converted later.
enum class T { Ident, Str, Num, Date, Op, LParen, RParen, And, Or, Not, Null, Is, Like, End };

// The text is the content without its delimiters: quotes, # signs and brackets are gone, and
// doubled quotes are already single.
struct Tok {
    T kind;
    QString text;
};

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Splits the text into tokens and closes the list with an End token. The parser depends on that
// token: peek reads it without a bounds check, and each place that takes End instead of what it
// expected throws, so nothing is read past it.
std::vector<Tok> lex(const QString &s)
{
    std::vector<Tok> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString v;
            ++i;
            for (;;) {
                if (i >= n)
                    throw std::invalid_argument("字符串没有结束");
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote within the string: 'O''Brien' gives
                    // O'Brien. A single one ends it.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({T::Str, v});
        } else if (c == QLatin1Char('#')) {
            const int e = s.indexOf(QLatin1Char('#'), i + 1);
            if (e < 0)
                throw std::invalid_argument("日期没有结束");
            out.push_back({T::Date, s.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c == QLatin1Char('[')) {
            // Everything up to the next ] is the name, blanks and keywords included, so a field
            // called And can be written as [And].
            const int e = s.indexOf(QLatin1Char(']'), i + 1);
            if (e < 0)
                throw std::invalid_argument("字段名没有结束");
            out.push_back({T::Ident, s.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c == QLatin1Char('(')) {
            out.push_back({T::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({T::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QLatin1Char('!')) {
            QString op(c);
            if (i + 1 < n && (s[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i + 1] == QLatin1Char('>'))))
                op += s[++i];
            ++i;
            // Both spellings of unequal become <>, the one CmpNode tests for.
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            if (op == QLatin1String("!"))
                throw std::invalid_argument("有无效的运算符");
            out.push_back({T::Op, op});
        } else if (isAsciiDigit(c) || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && isAsciiDigit(s[i + 1]))) {
            // the whole run of number characters, checked as one number by the parser
            int j = i + 1;
            // A sign belongs to the number only straight after an e: "1e-5" is one token, while
            // "1-5" gives "1" and "-5", which the parser then refuses for want of an operator.
            // Letters are swallowed too, so that "12abc" is judged whole instead of as 12 followed
            // by a name.
            while (j < n && (isAsciiDigit(s[j]) || s[j] == QLatin1Char('.') || s[j].isLetter() ||
                             ((s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')) &&
                              (s[j - 1] == QLatin1Char('e') || s[j - 1] == QLatin1Char('E')))))
                ++j;
            out.push_back({T::Num, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 127) {
            int j = i + 1;
            // The blank test comes first because a wide blank such as U+3000 is above 127 and
            // would otherwise become part of the name. Dots are kept, so a qualified name reaches
            // the resolver in one piece.
            while (j < n && !s[j].isSpace() &&
                   (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j].unicode() > 127 || s[j] == QLatin1Char('.')))
                ++j;
            const QString w = s.mid(i, j - i);
            // Keywords are recognised in any letter case, while the token keeps the spelling of
            // the text for error messages.
            const QString l = w.toLower();
            if (l == QLatin1String("and"))
                out.push_back({T::And, w});
            else if (l == QLatin1String("or"))
                out.push_back({T::Or, w});
            else if (l == QLatin1String("not"))
                out.push_back({T::Not, w});
            else if (l == QLatin1String("null"))
                out.push_back({T::Null, w});
            else if (l == QLatin1String("is"))
                out.push_back({T::Is, w});
            else if (l == QLatin1String("like"))
                out.push_back({T::Like, w});
            else
                out.push_back({T::Ident, w});
            i = j;
        } else {
            throw std::invalid_argument(QStringLiteral("有无效的字符 %1").arg(c).toStdString());
        }
    }
    out.push_back({T::End, QString()});
    return out;
}

// One side of a comparison: a field when field is 0 or more, a constant otherwise. A NULL is a
// constant with a null value and keeps the kind End.
struct Operand {
    int field = -1;
    QVariant constant;
    T kind = T::End;  // the token a constant was written as
    QString literal;  // and its text
    QVariant get(const std::function<QVariant(int)> &value) const { return field >= 0 ? value(field) : constant; }
};

struct Node : FilterExpr {};

// Evaluation knows only true and false, not SQL's unknown. A > 5 is false for a null A, so Not (A
// > 5) is true for it.
struct NotNode : Node {
    std::unique_ptr<FilterExpr> a;
    bool eval(const std::function<QVariant(int)> &v) const override { return !a->eval(v); }
};

// A run of clauses joined by one operator ("A=1 Or A=2 Or ..."), however
// long, as one flat list: evaluated in a loop, not one call per clause.
struct ChainNode : Node {
    bool any = false; // Or; And otherwise
    std::vector<std::unique_ptr<FilterExpr>> items;
    bool eval(const std::function<QVariant(int)> &v) const override
    {
        // Stops at the first clause that settles the result: a true one for Or, a false one for
        // And. With A = 2, "A=1 Or A=2 Or A=3" returns at the second clause; if none settles it,
        // the answer is !any.
        for (const auto &e : items)
            if (e->eval(v) == any)
                return any;
        return !any;
    }
};

struct CmpNode : Node {
    Operand l, r;
    QString op; // = <> < > <= >= like
    // A LIKE against a constant pattern: compiled once, not for every row.
    std::optional<QRegularExpression> pattern;

    // op has to be set before this call, since it decides whether the right side is compiled as a
    // pattern.
    void setRight(const Operand &o)
    {
        r = o;
        if (op == QLatin1String("like") && r.field < 0 && !r.constant.isNull())
            pattern = likeExpression(r.constant.toString());
    }
    bool eval(const std::function<QVariant(int)> &v) const override
    {
        const QVariant x = l.get(v), y = r.get(v);
        const bool xn = x.isNull() || !x.isValid(), yn = y.isNull() || !y.isValid();
        if (op == QLatin1String("like")) {
            if (xn || yn)
                return false;
            return pattern ? pattern->match(x.toString()).hasMatch() : likeMatch(x.toString(), y.toString());
        }
        // Null equals null and differs from any value, so for a null Qty "Qty <> 5" is true. IS
        // NULL and IS NOT NULL rest on this rule, being stored as = and <> against a null
        // constant. Ordering operators are false as soon as one side is null.
        if (xn || yn) {
            if (op == QLatin1String("="))
                return xn && yn;
            if (op == QLatin1String("<>"))
                return xn != yn;
            return false;
        }
        // Text in filters is compared without letter case: 'abc' = 'ABC' holds.
        const int c = compareValues(x, y, true);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }
};

// Recursive descent over the tokens, one method for each level of binding: Or, And, then Not,
// parentheses and single comparisons. It serves for one parse; after an exception its position and
// depth are not restored.
class Parser {
public:
    Parser(std::vector<Tok> t, const std::function<int(const QString &)> &resolve,
           const std::function<FieldType(int)> &typeOf)
        : m_t(std::move(t)), m_resolve(resolve), m_typeOf(typeOf)
    {
    }

    std::unique_ptr<FilterExpr> parseAll()
    {
        auto e = expr();
        // An expression can end before the text does: "A=1 B=2" is complete after 1, and the
        // leftover B is reported instead of being ignored.
        if (peek().kind != T::End)
            throw std::invalid_argument(QStringLiteral("在“%1”处有语法错误").arg(peek().text).toStdString());
        return e;
    }

private:
    const Tok &peek() const { return m_t[size_t(m_i)]; }
    Tok take() { return m_t[size_t(m_i++)]; }

    // Or binds looser than And; a run of either is one flat chain.
    std::unique_ptr<FilterExpr> expr() { return chain(T::Or); }
    std::unique_ptr<FilterExpr> term() { return chain(T::And); }

    // A single clause is returned bare, so a ChainNode holds at least two. "A=1 Or B=2 And C=3"
    // becomes an Or of A=1 and an And chain of the other two. Operators of one level are gathered
    // in a loop, so a list of thousands of clauses does not deepen the stack.
    std::unique_ptr<FilterExpr> chain(T op)
    {
        auto first = op == T::Or ? term() : factor();
        if (peek().kind != op)
            return first;
        auto n = std::make_unique<ChainNode>();
        n->any = op == T::Or;
        n->items.push_back(std::move(first));
        while (peek().kind == op) {
            take();
            n->items.push_back(op == T::Or ? term() : factor());
        }
        return n;
    }

    // Parentheses and NOTs nest no deeper than this (the parser recurses).
    static constexpr int kMaxDepth = 200;

    // All deeper nesting passes through here, so the one counter bounds the parser's recursion and
    // also the depth of the tree that eval walks later. Level 200 is accepted, level 201 refused.
    std::unique_ptr<FilterExpr> factor()
    {
        if (peek().kind == T::Not || peek().kind == T::LParen) {
            if (m_depth >= kMaxDepth)
                throw std::invalid_argument("括号或 NOT 嵌套太深");
            ++m_depth;
            auto e = nested();
            --m_depth;
            return e;
        }
        return comparison();
    }

    std::unique_ptr<FilterExpr> nested()
    {
        if (peek().kind == T::Not) {
            take();
            auto n = std::make_unique<NotNode>();
            // Not takes just the next factor: "Not A=1 And B=2" means (Not A=1) And B=2.
            n->a = factor();
            return n;
        }
        if (peek().kind == T::LParen) {
            take();
            auto e = expr();
            if (take().kind != T::RParen)
                throw std::invalid_argument("缺少右括号");
            return e;
        }
        // Not reached: factor calls this only when a Not or a left parenthesis comes next.
        return nullptr;
    }

    std::unique_ptr<FilterExpr> comparison()
    {
        auto n = std::make_unique<CmpNode>();
        n->l = operand();
        const Tok op = take();
        if (op.kind == T::Is) {
            bool negate = false;
            if (peek().kind == T::Not) {
                take();
                negate = true;
            }
            if (take().kind != T::Null)
                throw std::invalid_argument("IS 后面应为 NULL");
            // The right side stays a default Operand, a constant null, which turns the test into
            // the null rule of CmpNode::eval.
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            return n;
        }
        if (op.kind == T::Like) {
            n->op = QStringLiteral("like");
        } else if (op.kind == T::Not && peek().kind == T::Like) {
            take();
            n->op = QStringLiteral("like");
            n->setRight(operand());
            // Built as the negation of a LIKE. Since a LIKE on a null is false, NOT LIKE is true
            // for a null text.
            auto neg = std::make_unique<NotNode>();
            neg->a = std::move(n);
            return neg;
        } else if (op.kind == T::Op) {
            n->op = op.text;
        } else {
            throw std::invalid_argument(QStringLiteral("在“%1”处缺少比较运算符").arg(op.text).toStdString());
        }
        n->setRight(operand());
        // a constant compared with a field is taken in the field's type
        if (n->l.field >= 0 && n->r.field < 0)
            n->r.constant = inFieldType(n->r, n->l.field);
        else if (n->r.field >= 0 && n->l.field < 0)
            n->l.constant = inFieldType(n->l, n->r.field);
        return n;
    }

    // Reads a constant again as the type of the field on the other side, or throws when it cannot
    // be one. Without a type function, or for a null, the constant stays as operand made it.
    QVariant inFieldType(const Operand &o, int field) const
    {
        if (!m_typeOf || o.constant.isNull())
            return o.constant;
        const FieldType t = m_typeOf(field);
        // Throws on every call; the QVariant return type only lets it stand in the conditional
        // expressions below.
        auto refuse = [&](const char *what) -> QVariant {
            throw std::invalid_argument(QStringLiteral("“%1”不是%2").arg(o.literal, QString::fromUtf8(what)).toStdString());
        };
        switch (t) {
        // The text as written, not the parsed value: Code = 007 compares with "007", not with 7.
        case FieldType::String: return o.literal;
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Decimal: {
            if (o.kind == T::Num)
                return o.constant;
            // Qty = true compares with 1, Qty = false with 0. The only constants of kind Ident are
            // these two words.
            if (o.kind == T::Ident) // true, false
                return QVariant::fromValue(Decimal::fromInteger(o.constant.toBool() ? 1 : 0));
            const std::optional<Decimal> d = o.kind == T::Str ? Decimal::fromString(o.literal) : std::nullopt;
            return d ? QVariant::fromValue(*d) : refuse("数值");
        }
        case FieldType::Date:
        case FieldType::DateTime: {
            if (o.kind == T::Date)
                return o.constant;
            // Only quoted text is tried as a date here; a bare number such as 20260105 is refused.
            const QDateTime d = o.kind == T::Str ? dateConstant(o.literal) : QDateTime();
            return d.isValid() ? QVariant(d) : refuse("日期");
        }
        case FieldType::Boolean: {
            // Decided by the spelling, not by the numeric value: 1 and '1' are accepted, 1.0 is
            // refused.
            const QString l = o.literal.trimmed().toLower();
            if (l == QLatin1String("1") || l == QLatin1String("true") || l == QLatin1String("t"))
                return true;
            if (l == QLatin1String("0") || l == QLatin1String("false") || l == QLatin1String("f"))
                return false;
            return refuse("逻辑值");
        }
        default: return o.constant;
        }
    }

    // A date written in a filter: ISO ("2026-01-05", "2026-01-05 08:30:00",
    // "2026-01-05T08:30") or without leading zeros ("2026-1-5"); an impossible
    // day is no date.
    static QDateTime dateConstant(const QString &text)
    {
        const QString t = text.trimmed();
        QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
        for (const char *f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m"})
            if (!d.isValid())
                d = QDateTime::fromString(t, QLatin1String(f));
        // A date without a time becomes midnight, matching how compareValues treats a plain date.
        // For 2026-2-30 every format fails and the invalid result makes the callers throw.
        for (const char *f : {"yyyy-M-d", "yyyy/M/d"})
            if (!d.isValid())
                d = QDateTime(QDate::fromString(t, QLatin1String(f)), QTime(0, 0));
        return d;
    }

    Operand operand()
    {
        const Tok t = take();
        Operand o;
        switch (t.kind) {
        case T::Ident: {
            // The resolver is asked first, so a field that is really called True wins over the
            // constant.
            const int f = m_resolve(t.text);
            if (f < 0) {
                const QString l = t.text.toLower();
                if (l == QLatin1String("true") || l == QLatin1String("false")) {
                    o.constant = l == QLatin1String("true");
                    o.kind = T::Ident;
                    o.literal = t.text;
                    return o;
                }
                throw std::invalid_argument(QStringLiteral("字段 %1 不存在").arg(t.text).toStdString());
            }
            o.field = f;
            return o;
        }
        case T::Str:
        case T::Num:
        case T::Date: break;
        // "A = Null" is therefore accepted and means the same as "A Is Null".
        case T::Null: o.constant = QVariant(); return o;
        default:
            throw std::invalid_argument(QStringLiteral("在“%1”处缺少字段或数值").arg(t.text).toStdString());
        }
        o.kind = t.kind;
        o.literal = t.text;
        if (t.kind == T::Str) {
            o.constant = t.text;
        } else if (t.kind == T::Num) {
            // The lexer only gathered the characters; whether they form a number is settled here,
            // before any field type is considered.
            const std::optional<Decimal> d = Decimal::fromString(t.text);
            if (!d)
                throw std::invalid_argument(QStringLiteral("“%1”不是有效的数值").arg(t.text).toStdString());
            o.constant = QVariant::fromValue(*d);
        } else {
            const QDateTime d = dateConstant(t.text);
            if (!d.isValid())
                throw std::invalid_argument(QStringLiteral("#%1# 不是有效的日期").arg(t.text).toStdString());
            o.constant = d;
        }
        return o;
    }

    std::vector<Tok> m_t;
    int m_i = 0;
    int m_depth = 0;
    // Both functions are held by reference and must outlive the parser. The nodes keep no
    // reference to them, only field numbers.
    const std::function<int(const QString &)> &m_resolve;
    const std::function<FieldType(int)> &m_typeOf;
};

} // namespace

// The caller owns the returned tree. A text that is empty or all blanks is an error, not a filter
// that lets every row through, because the parser meets End where it needs an operand.
std::unique_ptr<FilterExpr> FilterExpr::parse(const QString &text, const std::function<int(const QString &)> &resolve,
                                              const std::function<FieldType(int)> &typeOf)
{
    try {
        Parser p(lex(text), resolve, typeOf);
        return p.parseAll();
    } catch (const std::invalid_argument &e) {
        // Puts the whole filter text in front of the particular error, since the inner messages
        // name at most one token. The strings travel through the exception as UTF-8 and are read
        // back as such.
        throw std::invalid_argument(
            QStringLiteral("过滤条件“%1”有误：%2").arg(text, QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace qdb
