#include "platform/db/Dialect.h"
#include "platform/db/DbError.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace qdb {

namespace {

enum class Tok { Word, Number, Literal, QuotedIdent, Bracket, Comment, Space, Punct, Dollar, Question };

struct Token {
    Tok kind;
    QString text;
    qsizetype pos = 0; // where it begins in the text tokenized
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@') || c.unicode() > 127; }
bool isIdentChar(QChar c) { return isIdentStart(c) || c.isDigit() || c == QLatin1Char('$'); }

// The server's keywords that a column name cannot be without quotes (reserved
// ones, and those that may be a column name only where no type or function is
// expected), sorted.
bool isKeyword(const QString &word)
{
    static const std::vector<QString> words = [] {
        const char *const list =
            "all analyse analyze and any array as asc asymmetric authorization between bigint binary bit boolean both "
            "case cast char character check coalesce collate collation column concurrently constraint create cross "
            "current_catalog current_date current_role current_schema current_time current_timestamp current_user dec "
            "decimal default deferrable desc distinct do else end except exists extract false fetch float for foreign "
            "freeze from full grant greatest group grouping having ilike in initially inner inout int integer intersect "
            "interval into is isnull join lateral leading least left like limit localtime localtimestamp national "
            "natural nchar none normalize not notnull null nullif numeric offset on only or order out outer overlaps "
            "overlay placing position precision primary real references returning right row select session_user setof "
            "similar smallint some substring symmetric table tablesample then time timestamp to trailing treat trim "
            "true union unique user using values varchar variadic verbose when where window with xmlattributes "
            "xmlconcat xmlelement xmlexists xmlforest xmlnamespaces xmlparse xmlpi xmlroot xmlserialize xmltable";
        std::vector<QString> v;
        for (const QString &w : QString::fromLatin1(list).split(QLatin1Char(' ')))
            v.push_back(w);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return std::binary_search(words.begin(), words.end(), word.toLower());
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The last token that is neither blank nor a comment, or nullptr.
const Token *lastSolid(const std::vector<Token> &out)
{
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (it->kind != Tok::Space && it->kind != Tok::Comment)
            return &*it;
    return nullptr;
}

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.push_back({Tok::Space, s.mid(start, i - start)});
        } else if (c == QLatin1Char('\'')) {
            // E'...' takes backslash escapes; other strings only doubled quotes
            const bool escapes = !out.empty() && (out.back().text == QLatin1String("E") || out.back().text == QLatin1String("e"));
            ++i;
            while (i < n) {
                if (escapes && s[i] == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            i = std::min(i, n);
            out.push_back({Tok::Literal, s.mid(start, i - start)});
        } else if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && s[i] != QLatin1Char('"'))
                ++i;
            if (i < n)
                ++i;
            out.push_back({Tok::QuotedIdent, s.mid(start, i - start)});
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            out.push_back({Tok::Comment, s.mid(start, i - start)});
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // block comments nest
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            out.push_back({Tok::Comment, s.mid(start, i - start)});
        } else if (c == QLatin1Char('$') && i + 1 < n && (s[i + 1] == QLatin1Char('$') || s[i + 1].isLetter())) {
            // dollar quoting: $tag$ ... $tag$ ($1 placeholders are numbers, not tags)
            int j = i + 1;
            while (j < n && s[j] != QLatin1Char('$') && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            if (j < n && s[j] == QLatin1Char('$')) {
                const QString tag = s.mid(i, j - i + 1);
                const int e = int(s.indexOf(tag, j + 1));
                i = e < 0 ? n : e + int(tag.size());
                out.push_back({Tok::Dollar, s.mid(start, i - start)});
            } else {
                ++i;
                out.push_back({Tok::Punct, s.mid(start, 1)});
            }
        } else if (c == QLatin1Char('[')) {
            // A subscript or an array follows a value (a name, ")" or "]"
            // right before it) or ARRAY; its content is SQL like any other.
            // Otherwise a name in brackets, "]]" standing for "]".
            const Token *prev = lastSolid(out);
            const bool adjacent = !out.empty() && out.back().kind != Tok::Space && out.back().kind != Tok::Comment;
            bool subscript = prev && isWord(*prev, "array");
            if (adjacent && prev) {
                subscript = subscript || prev->kind == Tok::QuotedIdent || prev->kind == Tok::Bracket ||
                            (prev->kind == Tok::Word && !isKeyword(prev->text)) ||
                            (prev->kind == Tok::Punct && (prev->text == QLatin1String(")") || prev->text == QLatin1String("]")));
            }
            // "]]" is a "]" of the name only where a later "]" closes it
            // ("[a]]b]"); otherwise the first "]" closes ("array[[x]]")
            QString name;
            int j = i + 1;
            for (bool doubled : {true, false}) {
                name.clear();
                for (j = i + 1; j < n; ++j) {
                    if (s[j] == QLatin1Char(']')) {
                        if (doubled && j + 1 < n && s[j + 1] == QLatin1Char(']')) {
                            name += QLatin1Char(']');
                            ++j;
                            continue;
                        }
                        break;
                    }
                    name += s[j];
                }
                if (j < n)
                    break;
            }
            const bool isName = !subscript && j < n && !name.isEmpty() && !name[0].isDigit() &&
                                !name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('?'));
            if (isName) {
                i = j + 1;
                out.push_back({Tok::Bracket, name});
            } else {
                ++i;
                out.push_back({Tok::Punct, QStringLiteral("[")});
            }
        } else if (c.isDigit()) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.') || s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E')))
                ++i;
            out.push_back({Tok::Number, s.mid(start, i - start)});
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            out.push_back({Tok::Word, s.mid(start, i - start)});
        } else if (c == QLatin1Char('?')) {
            ++i;
            out.push_back({Tok::Question, QStringLiteral("?")});
        } else {
            ++i;
            out.push_back({Tok::Punct, QString(c)});
        }
        out.back().pos = start;
    }
    return out;
}

// Index of the next token that is not blank or comment, or -1.
int nextSolid(const std::vector<Token> &t, int i)
{
    for (++i; i < int(t.size()); ++i)
        if (t[i].kind != Tok::Space && t[i].kind != Tok::Comment)
            return i;
    return -1;
}

int prevSolid(const std::vector<Token> &t, int i)
{
    for (--i; i >= 0; --i)
        if (t[i].kind != Tok::Space && t[i].kind != Tok::Comment)
            return i;
    return -1;
}

const QStringList &dateParts()
{
    static const QStringList parts = {
        QStringLiteral("year"), QStringLiteral("yy"), QStringLiteral("yyyy"), QStringLiteral("quarter"),
        QStringLiteral("qq"), QStringLiteral("q"), QStringLiteral("month"), QStringLiteral("mm"),
        QStringLiteral("m"), QStringLiteral("dayofyear"), QStringLiteral("dy"), QStringLiteral("y"),
        QStringLiteral("day"), QStringLiteral("dd"), QStringLiteral("d"), QStringLiteral("week"),
        QStringLiteral("wk"), QStringLiteral("ww"), QStringLiteral("weekday"), QStringLiteral("dw"),
        QStringLiteral("hour"), QStringLiteral("hh"), QStringLiteral("minute"), QStringLiteral("mi"),
        QStringLiteral("n"), QStringLiteral("second"), QStringLiteral("ss"), QStringLiteral("s"),
        QStringLiteral("millisecond"), QStringLiteral("ms")};
    return parts;
}

// A bracketed name as the server reads it: plain names bare; keywords quoted
// in lower case (the case the server folds an unquoted name to, so "[Order]"
// is the column order, never ORDER BY nor the login that USER gives); other
// names quoted as they stand.
QString bracketToIdent(const QString &inner)
{
    bool plain = !inner.isEmpty() && isIdentStart(inner[0]) && inner[0] != QLatin1Char('#') && inner[0] != QLatin1Char('@');
    for (QChar c : inner)
        if (!isIdentChar(c) || c == QLatin1Char('$'))
            plain = false;
    if (plain && !isKeyword(inner))
        return inner;
    QString q = plain ? inner.toLower() : inner;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

[[noreturn]] void refuse(const QString &what, const QString &sql)
{
    throw DbError(QStringLiteral("SQL语句中的 %1 不能在本系统的数据库上执行，请改写：%2").arg(what, sql),
                  QStringLiteral("0A000"));
}

// A LIKE pattern with character classes ("[张李]%") as the SIMILAR TO pattern
// that matches the same texts: classes, % and _ kept, the characters special
// to SIMILAR TO alone taken literally. A character after the escape character
// (the server's LIKE takes a backslash unless an ESCAPE clause names another;
// esc null for none) is itself, never a class (\[a] matches the text "[a]").
// Empty when the pattern has no class.
QString likeClassesToSimilar(const QString &literal, QChar esc)
{
    QString p = literal.mid(1, literal.size() - 2);
    p.replace(QLatin1String("''"), QLatin1String("'"));
    const auto opensClass = [&](int i) {
        return p[i] == QLatin1Char('[') && p.indexOf(QLatin1Char(']'), i + 2) >= 0;
    };
    bool any = false;
    for (int i = 0; i < p.size() && !any; ++i) {
        if (!esc.isNull() && p[i] == esc)
            ++i;
        else
            any = opensClass(i);
    }
    if (!any)
        return QString();
    static const QString special = QStringLiteral("|*+?{}()\\");
    QString out;
    bool inClass = false;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (inClass) {
            if (c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
            // "]" right after "[" or "[^" belongs to the class
            if (c == QLatin1Char(']') && out.size() >= 2 && out[out.size() - 2] != QLatin1Char('[') &&
                !(out.size() >= 3 && out[out.size() - 2] == QLatin1Char('^') && out[out.size() - 3] == QLatin1Char('[')))
                inClass = false;
            continue;
        }
        if (!esc.isNull() && c == esc && i + 1 < p.size()) {
            // the escaped character as itself (a backslash before a letter or a
            // digit would make it an escape of the expression)
            const QChar e = p[++i];
            if (!e.isLetterOrNumber())
                out += QLatin1Char('\\');
            out += e;
        } else if (opensClass(i)) {
            inClass = true;
            out += c;
        } else if (special.contains(c)) {
            out += QLatin1Char('\\');
            out += c;
        } else {
            out += c;
        }
    }
    out.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isDbo(const Token &t)
{
    return (t.kind == Tok::Word || t.kind == Tok::Bracket) && t.text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
}

// A "?" that is the jsonb operator ("Data ? 'key'", "Data ?| array[...]"),
// not a placeholder: a value before it, a text or "|" / "&" after it.
bool isQuestionOperator(const std::vector<Token> &t, int i)
{
    const int before = prevSolid(t, i);
    if (before < 0)
        return false;
    const Token &b = t[before];
    const bool value = b.kind == Tok::QuotedIdent || b.kind == Tok::Bracket || b.kind == Tok::Literal ||
                       (b.kind == Tok::Word && !isKeyword(b.text)) ||
                       (b.kind == Tok::Punct && (b.text == QLatin1String(")") || b.text == QLatin1String("]")));
    if (!value)
        return false;
    if (i + 1 < int(t.size()) && t[i + 1].kind == Tok::Punct &&
        (t[i + 1].text == QLatin1String("|") || t[i + 1].text == QLatin1String("&")))
        return true;
    const int after = nextSolid(t, i);
    return after > 0 && t[after].kind == Tok::Literal;
}

// A LIKE whose pattern joins a text holding a character class to another
// value ("Like '[张李]' + ?", "Like ? + '[三四]'"): as SIMILAR TO the other
// value's characters would count as the pattern's, as LIKE the class would be
// taken as text. Either way wrong rows, so the form is refused.
bool likeClassJoined(const std::vector<Token> &t, int like)
{
    bool joined = false, classes = false;
    int depth = 0;
    for (int k = nextSolid(t, like); k > 0; k = nextSolid(t, k)) {
        const Token &x = t[k];
        if (x.kind == Tok::Punct) {
            if (x.text == QLatin1String("(")) {
                ++depth;
            } else if (x.text == QLatin1String(")")) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && (x.text == QLatin1String(",") || x.text == QLatin1String(";"))) {
                break;
            } else if (x.text == QLatin1String("+") || x.text == QLatin1String("|")) {
                joined = true;
            }
        } else if (x.kind == Tok::Word && depth == 0 && (isKeyword(x.text) || isWord(x, "escape"))) {
            break;
        } else if (x.kind == Tok::Literal && t[k - 1].text.compare(QLatin1String("E"), Qt::CaseInsensitive) != 0 &&
                   !likeClassesToSimilar(x.text, QLatin1Char('\\')).isEmpty()) {
            classes = true;
        }
    }
    return joined && classes;
}

// "x = Any(Array[a, b])" at token i (the Any) as "x in (a, b)": an array of
// parameters alone is one of texts, which a number column cannot be compared
// with; in a list each value takes the column's type. The "=" went into out
// at equalsAt. False (nothing changed) for any other form.
bool anyArrayToIn(std::vector<Token> &t, int i, QString &out, qsizetype equalsAt)
{
    const int eq = prevSolid(t, i);
    if (eq < 0 || equalsAt < 0 || t[eq].kind != Tok::Punct || t[eq].text != QLatin1String("=") ||
        (eq > 0 && t[eq - 1].kind == Tok::Punct && QStringLiteral("<>!:").contains(t[eq - 1].text)))
        return false;
    const int open = nextSolid(t, i);
    if (open < 0 || t[open].text != QLatin1String("("))
        return false;
    const int array = nextSolid(t, open);
    if (array < 0 || !isWord(t[array], "array") || array + 1 >= int(t.size()) || t[array + 1].kind != Tok::Punct ||
        t[array + 1].text != QLatin1String("["))
        return false;
    int close = -1, depth = 0;
    for (int k = array + 1; k < int(t.size()) && close < 0; ++k)
        if (t[k].kind == Tok::Punct && t[k].text == QLatin1String("["))
            ++depth;
        else if (t[k].kind == Tok::Punct && t[k].text == QLatin1String("]") && --depth == 0)
            close = k;
    if (close < 0 || nextSolid(t, array + 1) == close)
        return false;
    const int end = nextSolid(t, close);
    if (end < 0 || t[end].text != QLatin1String(")"))
        return false;
    for (int k : {array, array + 1, close}) {
        t[k].kind = Tok::Comment; // dropped
        t[k].text.clear();
    }
    out.truncate(equalsAt);
    if (!out.isEmpty() && !out.back().isSpace())
        out += QLatin1Char(' ');
    out += QStringLiteral("in");
    return true;
}

// Nothing in the text that could need a rewrite: no bracket, no literal, none
// of the words a rule starts from, no "?" to bind.
bool mayNeedRewrite(const QString &sql, bool bindQuestionMarks)
{
    if (bindQuestionMarks)
        return true;
    for (QChar c : sql)
        if (c == QLatin1Char('[') || c == QLatin1Char('\''))
            return true;
    static const char *const words[] = {"top", "delete", "date", "dbo"};
    for (const char *w : words)
        if (sql.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isSetOperator(const Token &tk)
{
    return isWord(tk, "union") || isWord(tk, "intersect") || isWord(tk, "except");
}

// The walk over a statement's tokens: each written to out as it stands, or as
// the first rule that takes it rewrites it.
class Translation {
public:
    Translation(const QString &sql, bool bindQuestionMarks)
        : m_sql(sql), m_bind(bindQuestionMarks), t(tokenize(sql))
    {
        out.reserve(sql.size() + 16);
    }
    QString run();

private:
    // A rule for the word at token i: writes what it becomes (moving i past
    // what it takes with it) and returns true, or returns false and leaves
    // the word to the next rule.
    using Rule = bool (Translation::*)(int &i);
    static const Rule wordRules[];
    bool nationalText(int &i);
    bool datePart(int &i);
    bool branchEnd(int &i);
    bool selectTop(int &i);
    bool deleteFrom(int &i);
    bool likeClasses(int &i);
    bool anyArray(int &i);

    bool ownerPrefix(int &i);
    void word(int &i);
    void bracket(int i);
    void punct(int i);
    void question(int i);
    QString topCount(int k, int &last);
    bool laterBranch(int select) const;

    // A TOP waiting for the end of its select: the clause that replaces it,
    // where the select began in out, and whether it is a later branch of a
    // UNION, INTERSECT or EXCEPT (TOP limits its own branch only: such a
    // branch goes into parentheses with its clause).
    struct Pending {
        int depth;
        QString clause;
        qsizetype start;
        bool branch;
    };
    void close(const Pending &p, bool wrap);
    void flushLimits(int atDepth);

    const QString &m_sql;
    const bool m_bind;
    std::vector<Token> t;
    QString out;
    std::vector<Pending> limits;
    int depth = 0;
    int placeholder = 0;
    qsizetype lastEquals = -1; // where the last "=" went in out
    // The clause goes right after the last token that is neither blank nor a
    // comment, so a trailing "-- note" does not swallow it.
    qsizetype solidEnd = 0;
    bool lastWasSolid = false;
};

// In this order: the first that takes a word writes it.
const Translation::Rule Translation::wordRules[] = {
    &Translation::nationalText, // N'text' -> 'text'
    &Translation::datePart,     // DateDiff(day, ...) -> DateDiff('day', ...)
    &Translation::branchEnd,    // UNION / ORDER ends a branch limited by TOP
    &Translation::selectTop,    // Select Top n ... -> Select ... Limit n
    &Translation::deleteFrom,   // Delete T Where -> Delete From T Where
    &Translation::likeClasses,  // Like '[张李]%' -> Similar To '[张李]%'
    &Translation::anyArray,     // x = Any(Array[?, ?]) -> x in (?, ?)
};

QString Translation::run()
{
    for (int i = 0; i < int(t.size()); ++i) {
        if (lastWasSolid)
            solidEnd = out.size();
        const Token &tk = t[i];
        lastWasSolid = tk.kind != Tok::Space && tk.kind != Tok::Comment;
        if (ownerPrefix(i))
            continue;
        switch (tk.kind) {
        case Tok::Word: word(i); break;
        case Tok::Bracket: bracket(i); break;
        case Tok::Punct: punct(i); break;
        case Tok::Question: question(i); break;
        default: out += tk.text; break;
        }
    }
    if (lastWasSolid)
        solidEnd = out.size();
    while (!limits.empty())
        flushLimits(limits.back().depth);
    return out;
}

// MSDB.dbo.AccountInfo / [dbo].[T] -> the bare name (each database is reached
// through its own connection)
bool Translation::ownerPrefix(int &i)
{
    const Token &tk = t[i];
    if ((tk.kind == Tok::Word || tk.kind == Tok::Bracket) && i + 3 < int(t.size()) &&
        t[i + 1].text == QLatin1String(".") && isDbo(t[i + 2]) && t[i + 3].text == QLatin1String(".")) {
        i += 3;
        return true;
    }
    if (isDbo(tk) && i + 1 < int(t.size()) && t[i + 1].text == QLatin1String(".")) {
        ++i;
        return true;
    }
    return false;
}

void Translation::word(int &i)
{
    // "[a]from": the word must not run into the name before it
    if (i > 0 && t[i - 1].kind == Tok::Bracket && !out.isEmpty() && isIdentChar(out.back()))
        out += QLatin1Char(' ');
    for (const Rule rule : wordRules)
        if ((this->*rule)(i))
            return;
    out += t[i].text;
}

void Translation::bracket(int i)
{
    // "from[T]": the name must not run into the word before it
    const QString name = bracketToIdent(t[i].text);
    if (!out.isEmpty() && isIdentChar(out.back()) && isIdentChar(name[0]))
        out += QLatin1Char(' ');
    out += name;
}

void Translation::punct(int i)
{
    const QString &p = t[i].text;
    if (p == QLatin1String("(")) {
        ++depth;
    } else if (p == QLatin1String(")")) {
        flushLimits(depth);
        if (depth > 0)
            --depth;
    } else if (p == QLatin1String(";")) {
        flushLimits(depth);
    } else if (p == QLatin1String("=")) {
        lastEquals = out.size();
    }
    out += p;
}

void Translation::question(int i)
{
    out += m_bind && !isQuestionOperator(t, i) ? QLatin1Char('$') + QString::number(++placeholder) : t[i].text;
}

void Translation::close(const Pending &p, bool wrap)
{
    if (wrap) {
        out.insert(p.start, QLatin1Char('('));
        ++solidEnd;
    }
    const QString clause = p.clause + (wrap ? QStringLiteral(")") : QString());
    out.insert(solidEnd, clause);
    solidEnd += clause.size();
}

// the selects of this depth end here
void Translation::flushLimits(int atDepth)
{
    while (!limits.empty() && limits.back().depth == atDepth) {
        close(limits.back(), limits.back().branch);
        limits.pop_back();
    }
}

// ------------------------------------------------------------ word rules

bool Translation::nationalText(int &i)
{
    return (t[i].text == QLatin1String("N") || t[i].text == QLatin1String("n")) && i + 1 < int(t.size()) &&
           t[i + 1].kind == Tok::Literal;
}

// The date part of DateDiff and kin quoted.
bool Translation::datePart(int &i)
{
    const Token &tk = t[i];
    if (!isWord(tk, "datediff") && !isWord(tk, "dateadd") && !isWord(tk, "datepart") && !isWord(tk, "datename"))
        return false;
    const int p = nextSolid(t, i);
    if (p > 0 && t[p].kind == Tok::Punct && t[p].text == QLatin1String("(")) {
        const int w = nextSolid(t, p);
        if (w > 0 && t[w].kind == Tok::Word && dateParts().contains(t[w].text.toLower())) {
            const int comma = nextSolid(t, w);
            if (comma > 0 && t[comma].text == QLatin1String(",")) {
                t[w].kind = Tok::Literal;
                t[w].text = QLatin1Char('\'') + t[w].text.toLower() + QLatin1Char('\'');
            }
        }
    }
    out += tk.text;
    return true;
}

// A set operator ends the branch before it; ORDER BY after the last branch
// orders the whole result.
bool Translation::branchEnd(int &i)
{
    const Token &tk = t[i];
    if (!isSetOperator(tk) && !isWord(tk, "order"))
        return false;
    if (!limits.empty() && limits.back().depth == depth && (isSetOperator(tk) ? true : limits.back().branch)) {
        close(limits.back(), true);
        limits.pop_back();
    }
    out += tk.text;
    return true;
}

// Select [Distinct] Top n [With Ties] ... -> ... Limit n
bool Translation::selectTop(int &i)
{
    if (!isWord(t[i], "select"))
        return false;
    const qsizetype start = out.size();
    out += t[i].text;
    int j = nextSolid(t, i);
    if (j > 0 && (isWord(t[j], "distinct") || isWord(t[j], "all")))
        j = nextSolid(t, j);
    if (j < 0 || !isWord(t[j], "top"))
        return true;
    int last = -1;
    const QString n = topCount(nextSolid(t, j), last);
    if (last < 0 || n.isEmpty())
        return true;
    QString clause = QStringLiteral(" Limit ") + n;
    const int after = nextSolid(t, last);
    if (after > 0 && isWord(t[after], "percent"))
        refuse(QStringLiteral("TOP … PERCENT"), m_sql);
    if (after > 0 && isWord(t[after], "with")) {
        const int ties = nextSolid(t, after);
        if (ties < 0 || !isWord(t[ties], "ties"))
            refuse(QStringLiteral("TOP … WITH"), m_sql);
        // the server's own form, after the ORDER BY it needs
        clause = QStringLiteral(" Fetch First ") + n + QStringLiteral(" Rows With Ties");
        last = ties;
    }
    const bool branch = laterBranch(i);
    // emit what lies between select and top (blank, distinct)
    for (int x = i + 1; x < j; ++x)
        out += t[x].text;
    limits.push_back({depth, clause, start, branch});
    i = last;
    if (i + 1 < int(t.size()) && t[i + 1].kind == Tok::Space && !out.isEmpty() && out.back().isSpace())
        ++i;
    return true;
}

// The count after TOP at token k: "n", "(n)" or "(?)" (bound, or empty when
// question marks are not); last: its last token, -1 for none of those.
QString Translation::topCount(int k, int &last)
{
    last = -1;
    if (k > 0 && t[k].kind == Tok::Number) {
        last = k;
        return t[k].text;
    }
    if (k > 0 && t[k].text == QLatin1String("(")) {
        const int num = nextSolid(t, k);
        const int closing = num > 0 ? nextSolid(t, num) : -1;
        if (closing > 0 && t[closing].text == QLatin1String(")") &&
            (t[num].kind == Tok::Number || t[num].kind == Tok::Question)) {
            last = closing;
            if (t[num].kind != Tok::Question)
                return t[num].text;
            return m_bind ? QLatin1Char('$') + QString::number(++placeholder) : QString();
        }
    }
    return QString();
}

// a later branch: the tokens before this select say so
bool Translation::laterBranch(int select) const
{
    const int before = prevSolid(t, select);
    const int before2 = before >= 0 ? prevSolid(t, before) : -1;
    return before >= 0 && (isSetOperator(t[before]) || ((isWord(t[before], "all") || isWord(t[before], "distinct")) &&
                                                         before2 >= 0 && isSetOperator(t[before2])));
}

// Delete T Where -> Delete From T Where, where DELETE begins a statement
bool Translation::deleteFrom(int &i)
{
    if (!isWord(t[i], "delete"))
        return false;
    out += t[i].text;
    const int prev = prevSolid(t, i);
    const bool statement = prev < 0 || t[prev].text == QLatin1String(";") || t[prev].text == QLatin1String("(") ||
                           isWord(t[prev], "begin") || isWord(t[prev], "then") || isWord(t[prev], "else") ||
                           isWord(t[prev], "end") || t[prev].kind == Tok::Literal || t[prev].kind == Tok::Number ||
                           t[prev].text == QLatin1String(")") || isWord(t[prev], "go");
    const int j = nextSolid(t, i);
    if (statement && j > 0 && (t[j].kind == Tok::Word || t[j].kind == Tok::Bracket) && !isWord(t[j], "from") &&
        !isWord(t[j], "top"))
        out += QStringLiteral(" From");
    return true;
}

// LIKE '[张李]%': character classes are SIMILAR TO's
bool Translation::likeClasses(int &i)
{
    if (!isWord(t[i], "like"))
        return false;
    if (likeClassJoined(t, i))
        refuse(QStringLiteral("LIKE 的模式中与其他值拼接的字符类 […]"), m_sql);
    int lit = nextSolid(t, i);
    if (lit > 0 && (t[lit].text == QLatin1String("N") || t[lit].text == QLatin1String("n")) &&
        lit + 1 < int(t.size()) && t[lit + 1].kind == Tok::Literal)
        ++lit;
    const bool escapeString = lit > 0 && (t[lit - 1].text == QLatin1String("E") || t[lit - 1].text == QLatin1String("e"));
    if (lit < 0 || t[lit].kind != Tok::Literal || escapeString) {
        out += t[i].text;
        return true;
    }
    // the escape character: a backslash, or the one ESCAPE names
    QChar escape = QLatin1Char('\\');
    bool other = false; // an escape SIMILAR TO cannot take as it stands
    const int esc = nextSolid(t, lit);
    if (esc > 0 && isWord(t[esc], "escape")) {
        const int e = nextSolid(t, esc);
        const bool plain = e > 0 && t[e].kind == Tok::Literal && t[e - 1].text.compare(QLatin1String("E"), Qt::CaseInsensitive) != 0;
        const QString text = plain ? t[e].text.mid(1, t[e].text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"))
                                   : QString();
        escape = plain && text.size() == 1 ? text[0] : QChar(); // none, or not known here
        other = escape != QLatin1Char('\\');
    }
    const QString similar = likeClassesToSimilar(t[lit].text, escape);
    if (similar.isEmpty()) {
        out += t[i].text;
        return true;
    }
    if (other)
        refuse(QStringLiteral("LIKE … ESCAPE"), m_sql);
    out += QStringLiteral("similar to");
    t[lit].text = similar;
    return true;
}

// x = Any(Array[?, ?]) -> x in (?, ?): the values then take x's type (an
// array of parameters alone would be one of texts)
bool Translation::anyArray(int &i)
{
    return isWord(t[i], "any") && anyArrayToIn(t, i, out, lastEquals);
}

} // namespace

QString translateSql(const QString &sql, bool bindQuestionMarks)
{
    if (!mayNeedRewrite(sql, bindQuestionMarks))
        return sql;
    return Translation(sql, bindQuestionMarks).run();
}

QList<qsizetype> placeholderPositions(const QString &sql)
{
    QList<qsizetype> out;
    if (!sql.contains(QLatin1String("%s")))
        return out;
    for (const Token &tk : tokenize(sql)) {
        // "%" is a token of its own; "s" begins the word after it
        if (tk.kind == Tok::Punct && tk.text == QLatin1String("%") && sql.mid(tk.pos + 1, 1) == QLatin1String("s"))
            out << tk.pos;
    }
    return out;
}

QString singleStatement(const QString &sql)
{
    qsizetype end = -1;
    for (const Token &tk : tokenize(sql)) {
        if (tk.kind == Tok::Punct && tk.text == QLatin1String(";")) {
            if (end >= 0)
                return QString();
            end = tk.pos;
        } else if (end >= 0 && tk.kind != Tok::Space && tk.kind != Tok::Comment) {
            return QString();
        }
    }
    return end < 0 ? sql : sql.left(end);
}

QString bindNamedParameters(const QString &sql, QStringList &names)
{
    names.clear();
    if (!sql.contains(QLatin1Char(':')))
        return sql;
    const std::vector<Token> t = tokenize(sql);
    QString out;
    out.reserve(sql.size());
    const auto isColon = [&](int i) {
        return i >= 0 && i < int(t.size()) && t[size_t(i)].kind == Tok::Punct && t[size_t(i)].text == QLatin1String(":");
    };
    for (int i = 0; i < int(t.size()); ++i) {
        const Token &tk = t[size_t(i)];
        // ":" right before a name, not part of "::"
        if (isColon(i) && !isColon(i - 1) && i + 1 < int(t.size()) && t[size_t(i + 1)].kind == Tok::Word &&
            t[size_t(i + 1)].text[0] != QLatin1Char('#') && t[size_t(i + 1)].text[0] != QLatin1Char('@')) {
            const QString &name = t[size_t(i + 1)].text;
            int n = -1;
            for (int k = 0; k < names.size(); ++k)
                if (names[k].compare(name, Qt::CaseInsensitive) == 0)
                    n = k;
            if (n < 0) {
                names << name;
                n = int(names.size()) - 1;
            }
            out += QLatin1Char('$') + QString::number(n + 1);
            ++i;
            continue;
        }
        if (tk.kind == Tok::Bracket) {
            QString inner = tk.text;
            out += QLatin1Char('[') + inner.replace(QLatin1String("]"), QLatin1String("]]")) + QLatin1Char(']');
            continue;
        }
        out += tk.text;
    }
    return out;
}

} // namespace qdb
