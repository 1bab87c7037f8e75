#include "platform/db/Filter.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qdb {

static bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

static bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

static QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) {
        const QDate dd = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        if (dd.isValid())
            d = QDateTime(dd, QTime(0, 0));
    }
    return d;
}

int compareValues(const QVariant &a, const QVariant &b, bool ci)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) || isNumeric(b)) {
        bool oka = true, okb = true;
        const double x = isNumeric(a) ? a.toDouble() : a.toString().trimmed().toDouble(&oka);
        const double y = isNumeric(b) ? b.toDouble() : b.toString().trimmed().toDouble(&okb);
        if (oka && okb)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateLike(a) || isDateLike(b)) {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// The expression of a LIKE pattern, matching the whole text without regard to case.
static QRegularExpression likeExpression(const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    rx += QLatin1Char('^');
    for (QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('_') || c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    rx += QLatin1Char('$');
    return QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::DotMatchesEverythingOption);
}

bool likeMatch(const QString &text, const QString &pattern) { return likeExpression(pattern).match(text).hasMatch(); }

namespace {

enum class T { Ident, Str, Num, Date, Op, LParen, RParen, And, Or, Not, Null, Is, Like, End };

struct Tok {
    T kind;
    QString text;
};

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
                    throw std::invalid_argument("过滤条件中的字符串没有结束");
                if (s[i] == QLatin1Char('\'')) {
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
                throw std::invalid_argument("过滤条件中的日期没有结束");
            out.push_back({T::Date, s.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c == QLatin1Char('[')) {
            const int e = s.indexOf(QLatin1Char(']'), i + 1);
            if (e < 0)
                throw std::invalid_argument("过滤条件中的字段名没有结束");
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
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            if (op == QLatin1String("!"))
                throw std::invalid_argument("过滤条件中有无效的运算符");
            out.push_back({T::Op, op});
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')))
                ++j;
            out.push_back({T::Num, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 127) {
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j].unicode() > 127 || s[j] == QLatin1Char('.')))
                ++j;
            const QString w = s.mid(i, j - i);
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
            throw std::invalid_argument(QStringLiteral("过滤条件中有无效的字符 %1").arg(c).toStdString());
        }
    }
    out.push_back({T::End, QString()});
    return out;
}

struct Operand {
    int field = -1;
    QVariant constant;
    QVariant get(const std::function<QVariant(int)> &value) const { return field >= 0 ? value(field) : constant; }
};

struct Node : FilterExpr {};

struct BoolNode : Node {
    int kind; // 0 and, 1 or, 2 not
    std::unique_ptr<FilterExpr> a, b;
    bool eval(const std::function<QVariant(int)> &v) const override
    {
        if (kind == 2)
            return !a->eval(v);
        if (kind == 0)
            return a->eval(v) && b->eval(v);
        return a->eval(v) || b->eval(v);
    }
};

struct CmpNode : Node {
    Operand l, r;
    QString op; // = <> < > <= >= like
    // A LIKE against a constant pattern: compiled once, not for every row.
    std::optional<QRegularExpression> pattern;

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
        if (xn || yn) {
            if (op == QLatin1String("="))
                return xn && yn;
            if (op == QLatin1String("<>"))
                return xn != yn;
            return false;
        }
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

class Parser {
public:
    Parser(std::vector<Tok> t, const std::function<int(const QString &)> &resolve) : m_t(std::move(t)), m_resolve(resolve) {}

    std::unique_ptr<FilterExpr> parseAll()
    {
        auto e = expr();
        if (peek().kind != T::End)
            throw std::invalid_argument(QStringLiteral("过滤条件在“%1”处有语法错误").arg(peek().text).toStdString());
        return e;
    }

private:
    const Tok &peek() const { return m_t[size_t(m_i)]; }
    Tok take() { return m_t[size_t(m_i++)]; }

    std::unique_ptr<FilterExpr> expr()
    {
        auto a = term();
        while (peek().kind == T::Or) {
            take();
            auto n = std::make_unique<BoolNode>();
            n->kind = 1;
            n->a = std::move(a);
            n->b = term();
            a = std::move(n);
        }
        return a;
    }

    std::unique_ptr<FilterExpr> term()
    {
        auto a = factor();
        while (peek().kind == T::And) {
            take();
            auto n = std::make_unique<BoolNode>();
            n->kind = 0;
            n->a = std::move(a);
            n->b = factor();
            a = std::move(n);
        }
        return a;
    }

    std::unique_ptr<FilterExpr> factor()
    {
        if (peek().kind == T::Not) {
            take();
            auto n = std::make_unique<BoolNode>();
            n->kind = 2;
            n->a = factor();
            return n;
        }
        if (peek().kind == T::LParen) {
            take();
            auto e = expr();
            if (take().kind != T::RParen)
                throw std::invalid_argument("过滤条件缺少右括号");
            return e;
        }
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
                throw std::invalid_argument("过滤条件中 IS 后面应为 NULL");
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            return n;
        }
        if (op.kind == T::Like) {
            n->op = QStringLiteral("like");
        } else if (op.kind == T::Not && peek().kind == T::Like) {
            take();
            n->op = QStringLiteral("like");
            n->setRight(operand());
            auto neg = std::make_unique<BoolNode>();
            neg->kind = 2;
            neg->a = std::move(n);
            return neg;
        } else if (op.kind == T::Op) {
            n->op = op.text;
        } else {
            throw std::invalid_argument(QStringLiteral("过滤条件在“%1”处缺少比较运算符").arg(op.text).toStdString());
        }
        n->setRight(operand());
        return n;
    }

    Operand operand()
    {
        const Tok t = take();
        Operand o;
        switch (t.kind) {
        case T::Ident: {
            const int f = m_resolve(t.text);
            if (f < 0) {
                const QString l = t.text.toLower();
                if (l == QLatin1String("true") || l == QLatin1String("false")) {
                    o.constant = l == QLatin1String("true");
                    return o;
                }
                throw std::invalid_argument(QStringLiteral("过滤条件中的字段 %1 不存在").arg(t.text).toStdString());
            }
            o.field = f;
            return o;
        }
        case T::Str: o.constant = t.text; return o;
        case T::Num: o.constant = t.text.toDouble(); return o;
        case T::Date: {
            QDateTime d = QDateTime::fromString(t.text.trimmed(), Qt::ISODate);
            if (!d.isValid())
                d = QDateTime(QDate::fromString(t.text.trimmed(), Qt::ISODate), QTime(0, 0));
            o.constant = d;
            return o;
        }
        case T::Null: o.constant = QVariant(); return o;
        default:
            throw std::invalid_argument(QStringLiteral("过滤条件在“%1”处缺少字段或数值").arg(t.text).toStdString());
        }
    }

    std::vector<Tok> m_t;
    int m_i = 0;
    const std::function<int(const QString &)> &m_resolve;
};

} // namespace

std::unique_ptr<FilterExpr> FilterExpr::parse(const QString &text, const std::function<int(const QString &)> &resolve)
{
    Parser p(lex(text), resolve);
    return p.parseAll();
}

} // namespace qdb
