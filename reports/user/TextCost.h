#pragma once
// What a report's text costs its server process, read from the text's parse
// tree (the stored rule of the runner's probe view, in the server's node
// format) as the planner will have it: a reference to a column of a subquery
// the planner pulls up into its parent (or of a CTE it inlines) is that
// column's expression over again, so that a text of a few joins nested in
// subqueries whose columns are used twice stands for millions of them. The
// counts saturate (at 10^15) rather than overflow.
#include <QSet>
#include <QString>
#include <stdexcept>

namespace udr {

struct TextCost {
    qint64 calls = 0; // function calls, operators and conversions
    qint64 joins = 0; // "||", ROW(...) and the product of exact numbers: each makes its value
                      // anew, larger than its parts; counted wherever the value is used
    qint64 units = 0; // what may sort or hash: a query 3, a table, join or subquery expression 1,
                      // a window 2, an ordered or distinct aggregate 1
    qint64 nodes = 0; // the expression nodes the planner holds
    int largestConstant = 0; // bytes
    bool recursion = false;     // WITH RECURSIVE
    bool arraySubquery = false; // ARRAY(SELECT ...)
    bool xml = false;           // XML expressions, XMLTABLE
    bool groupingSets = false;  // GROUPING SETS, ROLLUP, CUBE
};

// A tree that is not in the node format this reader knows.
class UnreadableTree : public std::runtime_error {
public:
    UnreadableTree() : std::runtime_error("parse tree not readable") {}
};

// A tree nested deeper than kMaxNesting nodes (an operator over an operator
// over ... five hundred times): the reading and the measure recurse once a
// level, and the server accepts texts nested some thousands deep. Far beyond
// what a report nests, and within the stack of every build of the program (a
// sanitizer's frames are some kilobytes).
constexpr int kMaxNesting = 500;
class TooDeep : public std::runtime_error {
public:
    TooDeep() : std::runtime_error("parse tree nested too deep") {}
};

// The cost of the query in tree (pg_rewrite.ev_action as text, "(" its query
// ")"); concatenations: the functions of the "||" operators it calls.
TextCost MeasureText(const QString &tree, const QSet<quint32> &concatenations);

} // namespace udr
