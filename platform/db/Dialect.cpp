#include "platform/db/Dialect.h"

#include <QStringList>
#include <vector>

namespace qdb {

namespace {

enum class Tok { Word, Number, Literal, QuotedIdent, Bracket, Comment, Space, Punct, Dollar, Question };

struct Token {
    Tok kind;
    QString text;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@') || c.unicode() > 127; }
bool isIdentChar(QChar c) { return isIdentStart(c) || c.isDigit() || c == QLatin1Char('$'); }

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
            ++i;
            while (i < n) {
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
            const int e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            out.push_back({Tok::Comment, s.mid(start, i - start)});
        } else if (c == QLatin1Char('$') && i + 1 < n && (s[i + 1] == QLatin1Char('$') || s[i + 1].isLetter())) {
            // dollar quoting: $tag$ ... $tag$ ($1 placeholders are numbers, not tags)
            int j = i + 1;
            while (j < n && s[j] != QLatin1Char('$') && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            if (j < n && s[j] == QLatin1Char('$')) {
                const QString tag = s.mid(i, j - i + 1);
                const int e = s.indexOf(tag, j + 1);
                i = e < 0 ? n : e + int(tag.size());
                out.push_back({Tok::Dollar, s.mid(start, i - start)});
            } else {
                ++i;
                out.push_back({Tok::Punct, s.mid(start, 1)});
            }
        } else if (c == QLatin1Char('[')) {
            const int e = s.indexOf(QLatin1Char(']'), i + 1);
            if (e < 0) {
                ++i;
                out.push_back({Tok::Punct, QStringLiteral("[")});
            } else {
                i = e + 1;
                out.push_back({Tok::Bracket, s.mid(start, i - start)});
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
    }
    return out;
}

bool is(const Token &t, const char *word)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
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

QString bracketToIdent(const QString &inner)
{
    bool plain = !inner.isEmpty() && isIdentStart(inner[0]) && inner[0] != QLatin1Char('#') && inner[0] != QLatin1Char('@');
    for (QChar c : inner)
        if (!isIdentChar(c) || c == QLatin1Char('$'))
            plain = false;
    if (plain)
        return inner;
    QString q = inner;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString translateSql(const QString &sql, bool bindQuestionMarks)
{
    // Fast path: nothing that could need a rewrite.
    bool maybe = bindQuestionMarks;
    if (!maybe) {
        for (QChar c : sql)
            if (c == QLatin1Char('[') || c == QLatin1Char('\'')) {
                maybe = true;
                break;
            }
    }
    if (!maybe) {
        static const char *const words[] = {"top", "delete", "date", "dbo"};
        for (const char *w : words)
            if (sql.contains(QLatin1String(w), Qt::CaseInsensitive)) {
                maybe = true;
                break;
            }
    }
    if (!maybe)
        return sql;

    std::vector<Token> t = tokenize(sql);
    QString out;
    out.reserve(sql.size() + 16);
    struct Pending {
        int depth;
        QString limit;
    };
    std::vector<Pending> limits;
    int depth = 0;
    int placeholder = 0;

    // The clause goes right after the last token that is neither blank nor a
    // comment, so a trailing "-- note" does not swallow it.
    qsizetype solidEnd = 0;
    bool lastSolid = false;
    auto flushLimits = [&](int atDepth) {
        while (!limits.empty() && limits.back().depth == atDepth) {
            const QString clause = QStringLiteral(" Limit ") + limits.back().limit;
            out.insert(solidEnd, clause);
            solidEnd += clause.size();
            limits.pop_back();
        }
    };

    for (int i = 0; i < int(t.size()); ++i) {
        if (lastSolid)
            solidEnd = out.size();
        const Token &tk = t[i];
        lastSolid = tk.kind != Tok::Space && tk.kind != Tok::Comment;
        switch (tk.kind) {
        case Tok::Word: {
            // N'text' -> 'text'
            if ((tk.text == QLatin1String("N") || tk.text == QLatin1String("n")) && i + 1 < int(t.size()) &&
                t[i + 1].kind == Tok::Literal)
                continue;
            // MSDB.dbo.AccountInfo / dbo.T -> the bare name (each database is
            // reached through its own connection)
            if (i + 3 < int(t.size()) && t[i + 1].text == QLatin1String(".") && is(t[i + 2], "dbo") &&
                t[i + 3].text == QLatin1String(".")) {
                i += 3;
                continue;
            }
            if (is(tk, "dbo") && i + 1 < int(t.size()) && t[i + 1].text == QLatin1String(".")) {
                ++i;
                continue;
            }
            // DateDiff(day, ...) and kin: quote the date part.
            if (is(tk, "datediff") || is(tk, "dateadd") || is(tk, "datepart") || is(tk, "datename")) {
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
                continue;
            }
            // Select [Distinct] Top n -> ... Limit n
            if (is(tk, "select")) {
                out += tk.text;
                int j = nextSolid(t, i);
                if (j > 0 && (is(t[j], "distinct") || is(t[j], "all")))
                    j = nextSolid(t, j);
                if (j > 0 && is(t[j], "top")) {
                    int k = nextSolid(t, j);
                    QString n;
                    int last = -1;
                    if (k > 0 && t[k].kind == Tok::Number) {
                        n = t[k].text;
                        last = k;
                    } else if (k > 0 && t[k].text == QLatin1String("(")) {
                        const int num = nextSolid(t, k);
                        const int close = num > 0 ? nextSolid(t, num) : -1;
                        if (close > 0 && t[close].text == QLatin1String(")") &&
                            (t[num].kind == Tok::Number || t[num].kind == Tok::Question)) {
                            n = t[num].kind == Tok::Question ? QString() : t[num].text;
                            if (t[num].kind == Tok::Question && bindQuestionMarks)
                                n = QLatin1Char('$') + QString::number(++placeholder);
                            last = close;
                        }
                    }
                    if (last > 0 && !n.isEmpty()) {
                        // emit what lies between select and top (blank, distinct)
                        for (int x = i + 1; x < j; ++x)
                            out += t[x].text;
                        limits.push_back({depth, n});
                        i = last;
                        if (i + 1 < int(t.size()) && t[i + 1].kind == Tok::Space && !out.isEmpty() && out.back().isSpace())
                            ++i;
                        continue;
                    }
                }
                continue;
            }
            // Delete T Where -> Delete From T Where
            if (is(tk, "delete")) {
                out += tk.text;
                const int prev = prevSolid(t, i);
                const bool statement = prev < 0 || t[prev].text == QLatin1String(";") ||
                                       t[prev].text == QLatin1String("(") || is(t[prev], "begin") ||
                                       is(t[prev], "then") || is(t[prev], "else") || is(t[prev], "end") ||
                                       t[prev].kind == Tok::Literal || t[prev].kind == Tok::Number ||
                                       t[prev].text == QLatin1String(")") || is(t[prev], "go");
                const int j = nextSolid(t, i);
                if (statement && j > 0 && (t[j].kind == Tok::Word || t[j].kind == Tok::Bracket) && !is(t[j], "from") &&
                    !is(t[j], "top"))
                    out += QStringLiteral(" From");
                continue;
            }
            out += tk.text;
            continue;
        }
        case Tok::Bracket: {
            const QChar before = out.isEmpty() ? QChar() : out.back();
            const int prev = prevSolid(t, i);
            const bool subscript = (!before.isNull() && (isIdentChar(before) || before == QLatin1Char(')') ||
                                                         before == QLatin1Char(']'))) ||
                                   (prev >= 0 && is(t[prev], "array"));
            const QString inner = tk.text.mid(1, tk.text.size() - 2);
            if (subscript || inner.isEmpty() || inner[0].isDigit() || inner.contains(QLatin1Char(':')))
                out += tk.text;
            else
                out += bracketToIdent(inner);
            continue;
        }
        case Tok::Punct:
            if (tk.text == QLatin1String("(")) {
                ++depth;
            } else if (tk.text == QLatin1String(")")) {
                flushLimits(depth);
                if (depth > 0)
                    --depth;
            } else if (tk.text == QLatin1String(";")) {
                flushLimits(depth);
            }
            out += tk.text;
            continue;
        case Tok::Question:
            out += bindQuestionMarks ? QLatin1Char('$') + QString::number(++placeholder) : tk.text;
            continue;
        default:
            out += tk.text;
            continue;
        }
    }
    if (lastSolid)
        solidEnd = out.size();
    while (!limits.empty())
        flushLimits(limits.back().depth);
    return out;
}

} // namespace qdb
