/*
 * Compiles the texts of a template once into trees of nodes and evaluates those trees whenever the
 * text is printed. CompiledText::compile splits a text into literals and expressions, and Parser
 * reads each expression by recursive descent, asking the Resolver for names, running sums and
 * functions. Each Value carries its format and mask along, so operators and calls can hand them on
 * to their result. Aggregate nodes only read their Accumulator, which has to be fed through add
 * before the text is evaluated. Nodes hold bare pointers to accumulators and datasets, so both
 * must outlive the compiled texts. The table of template functions is shared by the whole program
 * and guarded by a mutex.
 */
#include "platform/report/Expression.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/report/Template.h"

#include <QHash>
#include <QMutex>

namespace qreport {

// ---------------------------------------------------------------- values

Value Value::fromVariant(const QVariant &v)
{
    // Null prints as nothing, counts as 0 in arithmetic and is passed over by the aggregates.
    if (v.isNull() || !v.isValid())
        return Value();
    switch (v.typeId()) {
    case QMetaType::QString:
        return string(v.toString());
    case QMetaType::QDate: {
        Value r;
        r.kind = DateTime;
        // Midnight puts a plain date on the same scale as a date with time, so MIN and MAX can
        // compare the two; dateOnly lets display() format it as a date again.
        r.dt = QDateTime(v.toDate(), QTime(0, 0));
        r.dateOnly = true;
        return r;
    }
    case QMetaType::QDateTime: {
        Value r;
        r.kind = DateTime;
        r.dt = v.toDateTime();
        return r;
    }
    case QMetaType::Bool: {
        Value r;
        r.kind = Bool;
        r.b = v.toBool();
        return r;
    }
    default:
        if (const auto n = numberOf(v))
            return number(*n);
        return string(v.toString());
    }
}

// The declared type of the column decides the kind, not the type of the variant it delivers.
Value Value::fromField(const qdb::Field &f)
{
    Value v;
    switch (f.type()) {
    case qdb::FieldType::Integer:
    case qdb::FieldType::LargeInt:
    case qdb::FieldType::Float:
    case qdb::FieldType::Decimal:
        // A null number leaves v as Null rather than 0, so the cell prints blank.
        if (!f.isNull()) {
            const auto n = numberOf(f.value());
            v = n ? number(*n) : string(f.asString());
        }
        break;
    case qdb::FieldType::Blob:
        break;
    default:
        v = fromVariant(f.value());
        if (v.kind == Num) // a text column holding digits stays text
            v = string(f.asString());
    }
    // Set after the switch so that a Null carries them too: a masked field prints its mask even
    // when the row holds no value.
    v.format = f.displayFormat;
    v.masked = f.masked();
    return v;
}

QString Value::display(const QString &objectFormat) const
{
    // Checked before all else, so neither the object's format nor the kind can bring out the
    // value. For a masked value the format member holds the mask itself.
    if (masked)
        return format.isEmpty() ? QStringLiteral("******") : format;
    const QString fmt = objectFormat.isEmpty() ? format : objectFormat;
    switch (kind) {
    case Null:
        return QString();
    case Num:
        if (fmt.isEmpty())
            return numberText(num);
        return qdb::Field::formatValue(QVariant::fromValue(num), qdb::FieldType::Decimal, fmt);
    case Text:
        return text;
    case DateTime:
        if (!fmt.isEmpty())
            return qdb::Field::formatValue(dateOnly ? QVariant(dt.date()) : QVariant(dt), qdb::FieldType::DateTime, fmt);
        return qdb::Field::formatValue(dateOnly ? QVariant(dt.date()) : QVariant(dt), qdb::FieldType::DateTime,
                                       QString());
    case Bool:
        return b ? QStringLiteral("是") : QStringLiteral("否");
    }
    return QString();
}

// Text that spells no number gives 0, as do dates and nulls. The mask is not looked at here, so a
// caller that computes with the result must pass the mask on, as withMask does.
Number Value::toNumber() const
{
    switch (kind) {
    case Num:
        return num;
    case Text:
        return Number::fromString(text).value_or(Number());
    case Bool:
        return Number::fromInteger(b ? 1 : 0);
    default:
        return Number();
    }
}

QVariant Value::toVariant() const
{
    // Must come before the number branch, or a masked price would reach the spreadsheet as a plain
    // double.
    if (masked)
        return display();
    if (kind == Num)
        return numberToDouble(num);
    return display();
}

// ---------------------------------------------------------------- template functions

namespace {

struct FunctionTable {
    QMutex mutex;
    QHash<QString, TemplateFunction> fns;
};

// A local static is built on first use, under the language's own locking, so functions can be
// registered from other static initialisers whatever their order.
FunctionTable &functionTable()
{
    static FunctionTable t;
    return t;
}

} // namespace

// An empty fn removes the name. Keys are stored in upper case and looked up the same way, which
// makes the names case-insensitive.
void setTemplateFunction(const QString &name, TemplateFunction fn)
{
    FunctionTable &t = functionTable();
    QMutexLocker lock(&t.mutex);
    if (fn)
        t.fns.insert(name.toUpper(), std::move(fn));
    else
        t.fns.remove(name.toUpper());
}

// Hands out a copy, so the function runs after the lock is released and may itself use the table.
// An unknown name gives an empty function, which tests false.
TemplateFunction templateFunction(const QString &name)
{
    FunctionTable &t = functionTable();
    QMutexLocker lock(&t.mutex);
    return t.fns.value(name.toUpper());
}

// ---------------------------------------------------------------- accumulators

namespace {

// Orders two values for MIN and MAX: numbers by value, dates by time, the
// rest by text.
int compareValues(const Value &a, const Value &b)
{
    if (a.kind == Value::Num && b.kind == Value::Num)
        return Number::compare(a.num, b.num);
    if (a.kind == Value::DateTime && b.kind == Value::DateTime)
        return a.dt < b.dt ? -1 : a.dt > b.dt ? 1 : 0;
    // Mixed kinds end up here as well and are ordered as printed: the text "10" comes before the
    // text "9".
    return QString::compare(a.display(), b.display());
}

} // namespace

void Accumulator::add(const Value &v)
{
    // Noted before nulls are dropped, so a single masked row, even a null one, masks the whole
    // result until reset().
    if (v.masked) {
        masked = true;
        mask = v.format;
    }
    // The first row that brings a format lends it to the result, so SUM([Amount]) prints like
    // Amount.
    if (format.isEmpty())
        format = v.format;
    // COUNT() without an argument counts every row added; with one, only the rows where it is not
    // null.
    if (kind == Aggregate::Count) {
        if (!arg || v.kind != Value::Null)
            ++count;
        return;
    }
    // Nulls must not reach the count that AVG divides by: 10, null and 20 average to 15, not 10.
    if (v.kind == Value::Null)
        return;
    ++count;
    if (kind == Aggregate::Min || kind == Aggregate::Max) {
        // A best of kind Null means no value has been seen yet, which is unambiguous because nulls
        // have already returned above. On a tie the earlier value stays.
        if (best.kind == Value::Null || (kind == Aggregate::Min ? compareValues(v, best) < 0 : compareValues(v, best) > 0))
            best = v;
        return;
    }
    sum = sum + v.toNumber();
}

Value Accumulator::result() const
{
    Value r;
    switch (kind) {
    case Aggregate::Count:
        // Returns past the format and mask below, so a count prints as a plain number.
        return Value::number(Number::fromInteger(count));
    case Aggregate::Sum:
        r = Value::number(sum);
        break;
    case Aggregate::Avg:
        // With no values the average is Null and prints blank, which also avoids dividing by zero;
        // a SUM of no rows is 0.
        r = count ? Value::number(divide(sum, Number::fromInteger(count))) : Value();
        break;
    case Aggregate::Min:
    case Aggregate::Max:
        r = best;
        break;
    }
    // MIN and MAX usually bring the format of the row they came from; this fills it in where the
    // result has none.
    if (r.format.isEmpty())
        r.format = masked ? mask : format;
    r.masked = masked;
    return r;
}

// ---------------------------------------------------------------- nodes

namespace {

class ConstNode : public Node {
public:
    explicit ConstNode(Value v) : m_v(std::move(v)) {}
    Value eval(const EvalState &) const override { return m_v; }

private:
    Value m_v;
};

// Reads the dataset's current row at the moment of evaluation, so the dataset has to stand on the
// right row before the text is evaluated. The column index is fixed when the text is compiled.
class FieldNode : public Node {
public:
    FieldNode(qdb::DataSet *ds, int index) : m_ds(ds), m_index(index) {}
    Value eval(const EvalState &) const override
    {
        // A closed or empty dataset, or one with too few columns by now, prints blank instead of
        // being read.
        if (!m_ds || !m_ds->active() || m_ds->isEmpty() || m_index >= m_ds->fieldCount())
            return Value();
        return Value::fromField(m_ds->field(m_index));
    }

private:
    qdb::DataSet *m_ds;
    int m_index;
};

// Takes its values from the EvalState of each call, so one compiled text serves all pages and
// lines.
class SpecialNode : public Node {
public:
    explicit SpecialNode(Special s) : m_s(s) {}
    Value eval(const EvalState &s) const override
    {
        switch (m_s) {
        case Special::Page:
            return Value::number(Number::fromInteger(s.page));
        case Special::TotalPages:
            return Value::number(Number::fromInteger(s.totalPages));
        case Special::Line:
            return Value::number(Number::fromInteger(s.line));
        case Special::Date:
            // DATE is a date value and obeys the object's format; TIME is made as text, so a
            // format does not change it.
            return Value::fromVariant(s.now.date());
        case Special::Time:
            return Value::string(s.now.time().toString(QStringLiteral("HH:mm:ss")));
        }
        return Value();
    }
    bool usesTotalPages() const override { return m_s == Special::TotalPages; }

private:
    Special m_s;
};

// Gives a computed result the mask or format of its operands, the left one first. A quantity
// without format times a price with "0.00" prints with "0.00".
Value withMask(Value r, const Value &a, const Value &b)
{
    if (a.masked || b.masked) {
        r.masked = true;
        r.format = a.masked ? a.format : b.format;
    } else if (r.format.isEmpty()) {
        r.format = !a.format.isEmpty() ? a.format : b.format;
    }
    return r;
}

// Operands are evaluated anew each time. With + the kinds decide: 5 + 3 gives 8, while '5' + 3
// joins to "53".
class BinaryNode : public Node {
public:
    BinaryNode(QChar op, std::shared_ptr<Node> l, std::shared_ptr<Node> r)
        : m_op(op), m_l(std::move(l)), m_r(std::move(r))
    {
    }
    Value eval(const EvalState &s) const override
    {
        const Value a = m_l->eval(s), b = m_r->eval(s);
        // + with a text joins the texts as printed
        if (m_op == QLatin1Char('+') && (a.kind == Value::Text || b.kind == Value::Text) && !a.masked && !b.masked)
            return Value::string(a.display() + b.display());
        // A masked operand comes here even beside a text, so '单价' + [Price] with a masked Price
        // prints the mask alone.
        const Number x = a.toNumber(), y = b.toNumber();
        Number n;
        switch (m_op.unicode()) {
        case '+': n = x + y; break;
        case '-': n = x - y; break;
        case '*': n = multiply(x, y); break;
        // Stands for '/', the only other operator the parser creates.
        default: n = divide(x, y); break;
        }
        return withMask(Value::number(n), a, b);
    }
    bool usesTotalPages() const override { return m_l->usesTotalPages() || m_r->usesTotalPages(); }

private:
    QChar m_op;
    std::shared_ptr<Node> m_l, m_r;
};

class NegNode : public Node {
public:
    explicit NegNode(std::shared_ptr<Node> a) : m_a(std::move(a)) {}
    Value eval(const EvalState &s) const override
    {
        const Value a = m_a->eval(s);
        // The operand is passed twice so that its own mask and format carry over to the negated
        // number.
        return withMask(Value::number(-a.toNumber()), a, a);
    }
    bool usesTotalPages() const override { return m_a->usesTotalPages(); }

private:
    std::shared_ptr<Node> m_a;
};

// Evaluation does not touch the argument; it returns what the accumulator holds at that moment.
// The accumulator belongs to whoever made it in newAccumulator.
class AggregateNode : public Node {
public:
    AggregateNode(Accumulator *acc, std::shared_ptr<Node> arg) : m_acc(acc), m_arg(std::move(arg)) {}
    Value eval(const EvalState &) const override { return m_acc->result(); }

private:
    Accumulator *m_acc;
    std::shared_ptr<Node> m_arg; // kept alive for the accumulator
};

class CallNode : public Node {
public:
    CallNode(QString name, TemplateFunction fn, QList<std::shared_ptr<Node>> args)
        : m_name(std::move(name)), m_fn(std::move(fn)), m_args(std::move(args))
    {
    }
    Value eval(const EvalState &s) const override
    {
        QList<Value> vals;
        bool masked = false;
        QString mask;
        for (const auto &a : m_args) {
            // Arguments are all evaluated before the call; if several are masked, the mask of the
            // last one is used. The function itself is then not called.
            vals << a->eval(s);
            if (vals.last().masked) {
                masked = true;
                mask = vals.last().format;
            }
        }
        if (masked) { // a masked price gives away nothing through a function
            Value r;
            r.kind = Value::Text;
            r.masked = true;
            r.format = mask;
            return r;
        }
        return m_fn(vals);
    }
    bool usesTotalPages() const override
    {
        for (const auto &a : m_args)
            if (a->usesTotalPages())
                return true;
        return false;
    }

private:
    QString m_name;
    TemplateFunction m_fn;
    QList<std::shared_ptr<Node>> m_args;
};

// ---------------------------------------------------------------- parser

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
// '#' and '.' belong to names so that PAGE# and dtsMain.ClientName are each read as one name. A
// name with blanks or operators in it needs brackets.
bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('#') || c == QLatin1Char('.');
}

// One method per level of precedence: parseSum calls parseProduct, that calls parseUnary, and that
// parsePrimary, which returns to parseSum for parentheses and arguments. m_i is the next unread
// character and only moves forward, so a Parser serves for one expression.
class Parser {
public:
    Parser(const QString &text, Resolver &r) : m_s(text), m_r(r) {}

    std::shared_ptr<Node> parseAll()
    {
        auto n = parseSum();
        skipBlanks();
        // parseSum stops quietly at whatever cannot continue a sum, so leftovers have to be
        // refused here: "1 2" fails with "2" as surplus.
        if (m_i < m_s.size())
            fail(QStringLiteral("多余的“%1”").arg(m_s.mid(m_i)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("表达式“%1”有误：%2").arg(m_s, what));
    }
    void skipBlanks()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    // Skips blanks and consumes c only if it comes next; on false just the blanks are gone, so
    // callers can try one character after another.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Each new operator takes the tree so far as its left side, which groups from the left: 10 - 3
    // - 2 is (10 - 3) - 2 = 5.
    std::shared_ptr<Node> parseSum()
    {
        auto l = parseProduct();
        for (;;) {
            if (take(QLatin1Char('+')))
                l = std::make_shared<BinaryNode>(QLatin1Char('+'), l, parseProduct());
            else if (take(QLatin1Char('-')))
                l = std::make_shared<BinaryNode>(QLatin1Char('-'), l, parseProduct());
            else
                return l;
        }
    }
    // Binds tighter than parseSum because it finishes a whole product before returning: 2 + 3 * 4
    // becomes 2 + (3 * 4) = 14.
    std::shared_ptr<Node> parseProduct()
    {
        auto l = parseUnary();
        for (;;) {
            if (take(QLatin1Char('*')))
                l = std::make_shared<BinaryNode>(QLatin1Char('*'), l, parseUnary());
            else if (take(QLatin1Char('/')))
                l = std::make_shared<BinaryNode>(QLatin1Char('/'), l, parseUnary());
            else
                return l;
        }
    }
    std::shared_ptr<Node> parseUnary()
    {
        // Signs, parentheses and call arguments all recurse through here, so this one limit keeps
        // a damaged template from exhausting the stack. The count drops again on return, so long
        // sums side by side do not add up.
        if (++m_depth > 200)
            fail(QStringLiteral("嵌套太深"));
        std::shared_ptr<Node> n;
        if (take(QLatin1Char('-')))
            n = std::make_shared<NegNode>(parseUnary());
        else if (take(QLatin1Char('+')))
            n = parseUnary();
        else
            n = parsePrimary();
        --m_depth;
        return n;
    }
    std::shared_ptr<Node> parsePrimary()
    {
        skipBlanks();
        if (m_i >= m_s.size())
            fail(QStringLiteral("缺少内容"));
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) {
            ++m_i;
            auto n = parseSum();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("缺少“)”"));
            return n;
        }
        // ".5" starts a number, while a point without a digit after it does not.
        if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            const auto n = Number::fromString(QStringView(m_s).mid(start, m_i - start));
            if (!n)
                fail(QStringLiteral("数字“%1”").arg(m_s.mid(start, m_i - start)));
            return makeConstant(Value::number(*n));
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size())
                    fail(QStringLiteral("引号没有结束"));
                if (m_s[m_i] == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == c) {
                        text += c;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            return makeConstant(Value::string(text));
        }
        // Inside an expression, brackets hold a name and not a further expression; everything up
        // to the next ']' is taken as it stands, apart from outer blanks.
        if (c == QLatin1Char('[')) {
            const qsizetype end = m_s.indexOf(QLatin1Char(']'), m_i + 1);
            if (end < 0)
                fail(QStringLiteral("缺少“]”"));
            const QString name = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            m_i = end + 1;
            return name_(name);
        }
        if (isNameStart(c)) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && isNameChar(m_s[m_i]))
                ++m_i;
            const QString name = m_s.mid(start, m_i - start);
            // An opening parenthesis, with or without blanks before it, makes the name a function
            // call.
            if (take(QLatin1Char('(')))
                return call(name);
            return name_(name);
        }
        fail(QStringLiteral("无法识别“%1”").arg(c));
    }
    std::shared_ptr<Node> name_(const QString &name)
    {
        if (name.isEmpty())
            fail(QStringLiteral("空的名称"));
        // Names are resolved while compiling, so an unknown one is reported before anything is
        // evaluated.
        auto n = m_r.resolveName(name);
        if (!n)
            throw ReportError(QStringLiteral("未知的字段或变量“%1”").arg(name));
        return n;
    }
    // Expects the opening parenthesis to be consumed already, and reads up to and including the
    // closing one.
    std::shared_ptr<Node> call(const QString &name)
    {
        QList<std::shared_ptr<Node>> args;
        if (!take(QLatin1Char(')'))) {
            do
                args << parseSum();
            while (take(QLatin1Char(',')));
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("缺少“)”"));
        }
        static const struct {
            const char *name;
            Aggregate kind;
        } aggregates[] = {{"SUM", Aggregate::Sum},
                          {"COUNT", Aggregate::Count},
                          {"AVG", Aggregate::Avg},
                          {"MIN", Aggregate::Min},
                          {"MAX", Aggregate::Max}};
        // Tried before the template functions, so a function registered as "SUM" is not reached
        // from an expression.
        for (const auto &a : aggregates)
            if (name.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0) {
                // Only COUNT may stand without an argument, since it can count rows.
                if (args.size() > 1 || (args.isEmpty() && a.kind != Aggregate::Count))
                    fail(QStringLiteral("%1 只能有一个参数").arg(name));
                std::shared_ptr<Node> arg = args.value(0);
                // The accumulator gets a bare pointer to the argument, null for COUNT(). The
                // resolver answers null where a running sum is not allowed.
                Accumulator *acc = m_r.newAccumulator(a.kind, arg.get());
                if (!acc)
                    fail(QStringLiteral("%1 只能用于分组尾、报表合计和页脚").arg(name));
                return std::make_shared<AggregateNode>(acc, arg);
            }
        // The node keeps its own copy of the function, so later changes to the table do not affect
        // texts already compiled.
        TemplateFunction fn = m_r.function(name);
        if (!fn)
            throw ReportError(QStringLiteral("未知的函数“%1”").arg(name));
        return std::make_shared<CallNode>(name, std::move(fn), std::move(args));
    }

    QString m_s;
    Resolver &m_r;
    qsizetype m_i = 0;
    int m_depth = 0;
};

} // namespace

std::shared_ptr<Node> makeConstant(const Value &v) { return std::make_shared<ConstNode>(v); }
std::shared_ptr<Node> makeFieldNode(qdb::DataSet *ds, int fieldIndex)
{
    return std::make_shared<FieldNode>(ds, fieldIndex);
}
std::shared_ptr<Node> makeSpecialNode(Special s) { return std::make_shared<SpecialNode>(s); }

// The parser and its reference to r live only for this call; the nodes returned keep neither.
std::shared_ptr<Node> CompiledText::compileExpression(const QString &expr, Resolver &r)
{
    return Parser(expr, r).parseAll();
}

// Literals and expressions become parts in the order of the text: "第[PAGE#]页" gives the literal
// "第", a node for PAGE# and the literal "页". A ']' outside an expression is ordinary text.
CompiledText CompiledText::compile(const QString &text, Resolver &r)
{
    CompiledText out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // the expression up to the matching bracket, quotes respected
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        // For "[SUM([Amount])]" the depth runs 1, 2, 1, 0, so the last bracket closes and
        // SUM([Amount]) is compiled. Within single quotes brackets do not count, so "[']']" prints
        // "]".
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\''))
                quote = d;
            else if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("表达式“%1”有误：缺少“]”").arg(text.mid(i)));
        // The literal gathered so far must be stored before the node, or the pieces would print
        // out of order.
        if (!literal.isEmpty()) {
            out.m_parts.append({literal, nullptr});
            literal.clear();
        }
        out.m_parts.append({QString(), compileExpression(text.mid(i + 1, j - i - 1), r)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        out.m_parts.append({literal, nullptr});
    return out;
}

// The format applies to each expression of the text; literals are added unchanged.
QString CompiledText::evaluate(const EvalState &s, const QString &format) const
{
    QString out;
    for (const Part &p : m_parts)
        out += p.node ? p.node->eval(s).display(format) : p.literal;
    return out;
}

Value CompiledText::value(const EvalState &s) const
{
    // Keeps the kind, format and mask of a lone expression: "[Amount]" stays a number, while
    // "[Amount]元" becomes text in which a masked amount is already replaced by its mask. An empty
    // text gives an empty text value, not Null.
    if (isSingleExpression())
        return m_parts[0].node->eval(s);
    return Value::string(evaluate(s, QString()));
}

// One expression that depends on the page total is enough, however deep in its tree it sits.
bool CompiledText::usesTotalPages() const
{
    for (const Part &p : m_parts)
        if (p.node && p.node->usesTotalPages())
            return true;
    return false;
}

} // namespace qreport
