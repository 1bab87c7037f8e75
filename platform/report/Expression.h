#pragma once
// The expressions of a template's texts. A text mixes literal text and
// expressions in brackets: "第[PAGE#]页 共[TOTALPAGES]页", "[GoodsName]",
// "[dtsMain.ClientName]", "[SUM([Amount])]", "[ChangeToCh(SUM(Amount))]".
//
// An expression holds numbers (12.5), texts in single quotes ('件'), names
// (a field of the report's data, "dataset.field" for another dataset, a
// variable, PAGE#, TOTALPAGES, LINE#, DATE, TIME; "[name]" for any of them),
// + - * / and parentheses, the sums SUM, COUNT, AVG, MIN, MAX over the data
// band, and template functions ("ChangeToCh"). Names are found without regard
// to letter case. Numbers are exact (qdb::Decimal); a value read from a masked
// price field stays masked through arithmetic and sums and prints as its mask.
#include "platform/report/Number.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace qdb {
class DataSet;
class Field;
} // namespace qdb

namespace qreport {

struct Value {
    enum Kind { Null, Num, Text, DateTime, Bool };
    Kind kind = Null;
    Number num;
    QString text;
    QDateTime dt;
    bool dateOnly = false;
    bool b = false;
    bool masked = false;
    QString format; // display format of the field the value came from (the mask of a masked one)

    static Value number(const Number &n)
    {
        Value v;
        v.kind = Num;
        v.num = n;
        return v;
    }
    static Value string(const QString &s)
    {
        Value v;
        v.kind = Text;
        v.text = s;
        return v;
    }
    static Value fromVariant(const QVariant &v);
    static Value fromField(const qdb::Field &f);
    // The text printed for the value: a mask for a masked value, else the
    // object's format (or the field's) applied.
    QString display(const QString &objectFormat = QString()) const;
    // The number a value stands for (text by the number it spells; null 0).
    Number toNumber() const;
    QVariant toVariant() const; // for the spreadsheet export: numbers as double, others as text
};

// A template function: evaluated arguments in, value out. Throw ReportError
// to refuse.
using TemplateFunction = std::function<Value(const QList<Value> &args)>;

// The functions every template may call (the program fills the table at
// start-up: "ChangeToCh"). Names are case-insensitive.
void setTemplateFunction(const QString &name, TemplateFunction fn);
TemplateFunction templateFunction(const QString &name);

enum class Aggregate { Sum, Count, Avg, Min, Max };

class Node;

// The running value of one SUM/COUNT/AVG/MIN/MAX of a template.
struct Accumulator {
    Aggregate kind = Aggregate::Sum;
    const Node *arg = nullptr; // null: COUNT() of rows
    Number sum;
    Value best;  // MIN, MAX
    qint64 count = 0;
    bool masked = false;
    QString mask;
    QString format;
    void reset()
    {
        sum = Number();
        best = Value();
        count = 0;
        masked = false;
    }
    void add(const Value &v);
    Value result() const;
};

// What evaluation reads besides the data: page numbers, the line number of
// the data band, the running sums.
struct EvalState {
    int page = 1;
    int totalPages = 1;
    int line = 0;
    QDateTime now;
};

// How names are found while an expression is compiled (the engine answers).
class Resolver {
public:
    virtual ~Resolver() = default;
    // A field, variable or special name; null when unknown.
    virtual std::shared_ptr<Node> resolveName(const QString &name) = 0;
    // A running sum for an aggregate call of the object being compiled.
    virtual Accumulator *newAccumulator(Aggregate kind, const Node *arg) = 0;
    // A template function: the report's own first, then the program's.
    virtual TemplateFunction function(const QString &name) = 0;
};

class Node {
public:
    virtual ~Node() = default;
    virtual Value eval(const EvalState &s) const = 0;
    // True when the value depends on TOTALPAGES.
    virtual bool usesTotalPages() const { return false; }
};

// A compiled text: literal pieces and expressions.
class CompiledText {
public:
    // Throws ReportError with the expression and what is wrong.
    static CompiledText compile(const QString &text, Resolver &r);
    // One expression without brackets.
    static std::shared_ptr<Node> compileExpression(const QString &expr, Resolver &r);

    QString evaluate(const EvalState &s, const QString &format) const;
    // The value when the text is exactly one expression (else a text value).
    Value value(const EvalState &s) const;
    bool usesTotalPages() const;
    bool isSingleExpression() const { return m_parts.size() == 1 && m_parts[0].node; }
    bool isEmpty() const { return m_parts.isEmpty(); }

private:
    struct Part {
        QString literal;
        std::shared_ptr<Node> node;
    };
    QList<Part> m_parts;
};

// Nodes the engine makes for the names it resolves.
std::shared_ptr<Node> makeConstant(const Value &v);
std::shared_ptr<Node> makeFieldNode(qdb::DataSet *ds, int fieldIndex);
enum class Special { Page, TotalPages, Line, Date, Time };
std::shared_ptr<Node> makeSpecialNode(Special s);

} // namespace qreport
