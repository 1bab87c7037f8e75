/*
 * Checks the SQL text rewriting by exact string comparison, so spacing, letter case and comments
 * in the result all count. Most tests hold a table of input and expected output and run it through
 * one loop, printing the failing input with the mismatch. translateSql takes a second argument
 * that turns each bound "?" into $1, $2 and so on; without it question marks stay. A statement
 * that has no equivalent must throw a DbError quoting it. The last two tests cover the helpers for
 * report texts, which likewise skip literals, quoted names, dollar quotes and comments.
 */
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"

#include <gtest/gtest.h>

using qdb::translateSql;

// One statement and the exact text expected for it. Both are UTF-8: the input goes through
// QString::fromUtf8 and the result comes back through toStdString, so the Chinese names are
// compared byte for byte.
struct DialectCase {
    const char *in;
    const char *out;
};

TEST(Dialect, RewritesTheQuotedIdiomsOutsideLiterals)
{
    // A TOP count moves to the end of the select it belongs to, which is not always the end of the
    // text: "select top 10 a from t order by a desc;" loses "top 10 " and gains " Limit 10" ahead
    // of the semicolon. A closing parenthesis or a trailing comment likewise stays behind the
    // Limit; placed after "-- the newest", it would be part of the comment. Brackets are dropped
    // around a plain name and become double quotes around one with a space, but after a name or
    // "array" they are a subscript and stay.
    const DialectCase cases[] = {
        // date parts
        {"select * from T where DateDiff(day,OrderDate,'2026-01-31')<=0",
         "select * from T where DateDiff('day',OrderDate,'2026-01-31')<=0"},
        {"DATEDIFF( Month , a, b)", "DATEDIFF( 'month' , a, b)"},
        {"select DateAdd(yy,1,getdate()), DatePart(year, d)", "select DateAdd('yy',1,getdate()), DatePart('year', d)"},
        {"select DateDiff(x, a, b)", "select DateDiff(x, a, b)"}, // not a date part: left alone
        // top n
        {"Select Top 1 * From JBGoods Where GoodsNo='1'", "Select * From JBGoods Where GoodsNo='1' Limit 1"},
        {"select top 10 a from t order by a desc;", "select a from t order by a desc Limit 10;"},
        {"select distinct top 5 a from t", "select distinct a from t Limit 5"},
        {"select x from t where k in (select top 1 k from u order by k)",
         "select x from t where k in (select k from u order by k Limit 1)"},
        {"select top 1 a from t -- the newest\n", "select a from t Limit 1 -- the newest\n"},
        {"select x from t where k=(select top 1 k from u /* any */ )",
         "select x from t where k=(select k from u Limit 1 /* any */ )"},
        {"select a from t where b='select top 1'", "select a from t where b='select top 1'"},
        // delete without from
        {"Delete JBGoods Where GoodsNo='1'", "Delete From JBGoods Where GoodsNo='1'"},
        {"delete from t where a=1", "delete from t where a=1"},
        {"insert into t values(1); Delete XTSqlField Where DataNo='a'", "insert into t values(1); Delete From XTSqlField Where DataNo='a'"},
        {"alter table t add foreign key (a) references u on delete cascade",
         "alter table t add foreign key (a) references u on delete cascade"},
        // bracketed names
        {"select [GoodsNo], [商品 名称] from [JBGoods]", "select GoodsNo, \"商品 名称\" from JBGoods"},
        {"select a[1], array[2,3] from t", "select a[1], array[2,3] from t"},
        {"select '[GoodsNo]' as x", "select '[GoodsNo]' as x"},
        // registry and owner prefixes
        {"Select AccountNo From MSDB.dbo.AccountInfo Where VersionFlag=3",
         "Select AccountNo From AccountInfo Where VersionFlag=3"},
        {"select * from dbo.JBUser", "select * from JBUser"},
        // national literals, quotes kept untouched
        {"select N'张三', 'it''s [x] top 1 delete t'", "select '张三', 'it''s [x] top 1 delete t'"},
        {"-- select top 1 x\nselect 1", "-- select top 1 x\nselect 1"},
        {"select $$ delete t where $$", "select $$ delete t where $$"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows
    // every row a changed rule affects.
    for (const auto &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.in;
}

TEST(Dialect, NumbersQuestionMarksOutsideLiterals)
{
    // The quoted '?' is text and takes no number, so c gets $2 and not $3. If it were counted, the
    // numbers would no longer match the positions of the values passed with the statement.
    EXPECT_EQ(translateSql(QStringLiteral("select * from t where a=? and b='?' and c=?"), true).toStdString(),
              "select * from t where a=$1 and b='?' and c=$2");
    EXPECT_EQ(translateSql(QStringLiteral("select a from t where a=?"), false).toStdString(), "select a from t where a=?");
}

// Statements the rewriting once got wrong: reserved words in brackets, "?"
// inside brackets, TOP in unions and its PERCENT and WITH TIES forms, escape
// strings and nested comments before a "?", LIKE with character classes.
TEST(Dialect, RewritesWhatOnceCameOutWrong)
{
    // Quoted reserved words come out in lower case because PostgreSQL folds unquoted names to
    // lower case but takes quoted ones literally: "User" would be another name than user. A union
    // branch with a TOP gets parentheses, since a bare Limit after the last branch would apply to
    // the whole union. Parameters are numbered by their place in the input, before anything moves:
    // in "select top (?) a from t where b=?" the count is $1 and b is $2, although the Limit ends
    // up last, so the caller's values keep their order.
    const DialectCase cases[] = {
        // bracketed reserved words are names, never keywords
        {"select [user] from XTLog", "select \"user\" from XTLog"},
        {"select [User], [Order], [desc] from t", "select \"user\", \"order\", \"desc\" from t"},
        {"select * from [order] where [from]=1", "select * from \"order\" where \"from\"=1"},
        {"update t set [check]=1, [Name]='a'", "update t set \"check\"=1, Name='a'"},
        {"select a as [select] from t order by [select]", "select a as \"select\" from t order by \"select\""},
        {"select [a]]b] from t", "select \"a]b\" from t"},
        {"select* from[JBGoods]", "select* from JBGoods"},
        // "?" inside brackets is bound like any other
        {"select array[?,?] from t where a=?", "select array[$1,$2] from t where a=$3"},
        {"select a[?] from t where b=?", "select a[$1] from t where b=$2"},
        {"select (f(x))[?], \"q\"[?] from t", "select (f(x))[$1], \"q\"[$2] from t"},
        {"select a[1:2], b[c[?]] from t", "select a[1:2], b[c[$1]] from t"},
        // TOP limits its own branch of a union
        {"select top 1 a from t union all select a from u", "(select a from t Limit 1) union all select a from u"},
        {"select top 1 a from t union all select top 1 b from u",
         "(select a from t Limit 1) union all (select b from u Limit 1)"},
        {"select a from t union select top 2 b from u order by 1",
         "select a from t union (select b from u Limit 2) order by 1"},
        {"select top 3 a from t except select a from u intersect select top 1 a from v",
         "(select a from t Limit 3) except select a from u intersect (select a from v Limit 1)"},
        {"select x from (select top 1 a from t union all select a from u) s",
         "select x from ((select a from t Limit 1) union all select a from u) s"},
        {"select a from t union all (select top 1 b from u order by b)",
         "select a from t union all (select b from u order by b Limit 1)"},
        {"select top 5 with ties a from t order by a", "select a from t order by a Fetch First 5 Rows With Ties"},
        {"select top (?) a from t where b=?", "select a from t where b=$2 Limit $1"},
        // escape strings and nested comments end where the server ends them
        {"select E'it\\'s ?', ? from t", "select E'it\\'s ?', $1 from t"},
        {"select e'\\\\' as a, ?", "select e'\\\\' as a, $1"},
        {"select /* a /* b */ it's */ ? from t", "select /* a /* b */ it's */ $1 from t"},
        {"select 'E''' , ?", "select 'E''' , $1"},
        // LIKE with character classes
        {"select * from t where Name like '[张李]%'", "select * from t where Name similar to '[张李]%'"},
        {"select * from t where Name not like N'[^a-c]_x'", "select * from t where Name not similar to '[^a-c]_x'"},
        {"select * from t where Code like '[0-9]+(%'", "select * from t where Code similar to '[0-9]\\+\\(%'"},
        {"select * from t where Code like '[%]%'", "select * from t where Code similar to '[%]%'"},
        {"select * from t where Code like 'a[b'", "select * from t where Code like 'a[b'"},
        {"select * from t where Code like 'O''[x]%'", "select * from t where Code similar to 'O''[x]%'"},
        {"select * from t where Code like '100%'", "select * from t where Code like '100%'"},
        {"select * from t where Code like ?", "select * from t where Code like $1"},
    };
    // Numbering is on for this table. For the LIKE rows the operator changes only when the pattern
    // holds a complete class: 'a[b' never closes its bracket and stays a LIKE. Under SIMILAR TO
    // characters such as + and ( gain a meaning they lack in LIKE, so they are escaped on the way:
    // '[0-9]+(%' becomes '[0-9]\+\(%', while the % keeps its role as wildcard and a % inside a
    // class is left alone.
    for (const auto &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in), true).toStdString(), std::string(c.out)) << c.in;

    // what has no rewrite is refused with the statement named, not sent broken
    for (const char *refused : {"select top 10 percent a from t", "select top 1 with a from t",
                                "select * from t where a like '[ab]!%' escape '!'"}) {
        // The call itself is the check: without an exception the next line records a failure and
        // the loop goes on to the next statement. An exception of another type is not caught here
        // and fails the test as well.
        try {
            translateSql(QString::fromUtf8(refused));
            ADD_FAILURE() << refused;
        } catch (const qdb::DbError &e) {
            // The message has to contain the statement exactly as it was passed in, so that
            // whoever reads the error can find it in the calling code.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(refused))) << refused;
        }
    }
}

// Forms a second look found wrong: a word run into a bracketed name, owner
// prefixes in brackets, the jsonb "?" operators, "= any(array[?])" (whose
// parameters would be texts), escaped brackets in a LIKE, and a class joined
// to another value, which has no exact rewrite and is refused.
TEST(Dialect, RewritesWhatASecondLookFoundWrong)
{
    // A "?" standing between two operands is the jsonb operator and takes no number, so in "Data ?
    // 'k' and a=?" the second one is $1. "= any(array[?, ?])" becomes "in($1, $2)", where each
    // parameter takes its type from the column compared with. That holds only for equality on a
    // bare array: "<> any" is true when at least one element differs, which no IN list says, and
    // array[?]::int[] already states its type, so both keep their form.
    const DialectCase cases[] = {
        {"select[a]from t", "select a from t"},
        {"select [a]as x from t", "select a as x from t"},
        {"select * from t where [a]in(1,2)", "select * from t where a in(1,2)"},
        {"select * from [dbo].[rt]", "select * from rt"},
        {"select * from [MSDB].[dbo].[AccountInfo]", "select * from AccountInfo"},
        {"select * from msdb.[dbo].AccountInfo", "select * from AccountInfo"},
        {"select * from t where Data ? 'k' and a=?", "select * from t where Data ? 'k' and a=$1"},
        {"select * from t where Data ?| array['a'] and (Data)?&array['b'] and a=?",
         "select * from t where Data ?| array['a'] and (Data)?&array['b'] and a=$1"},
        {"select * from t where a = any(array[?, ?]) and b=?", "select * from t where a in($1, $2) and b=$3"},
        {"select * from t where a=ANY(Array[?])", "select * from t where a in($1)"},
        {"select * from t where a <> any(array[?])", "select * from t where a <> any(array[$1])"},
        {"select * from t where a = any(array[?]::int[])", "select * from t where a = any(array[$1]::int[])"},
        {"select * from t where a like '%\\[a]%' escape '\\'", "select * from t where a like '%\\[a]%' escape '\\'"},
        {"select * from t where a like '\\[a]'", "select * from t where a like '\\[a]'"},
        {"select * from t where a like '[ab]\\%'", "select * from t where a similar to '[ab]\\%'"},
        {"select * from t where a like '[ab]%' escape '\\'", "select * from t where a similar to '[ab]%' escape '\\'"},
        {"select * from t where a like '%' + ? + '%'", "select * from t where a like '%' + $1 + '%'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in), true).toStdString(), std::string(c.out)) << c.in;

    // A class in one part of a joined pattern would force SIMILAR TO on the whole of it, but the
    // other part is known only when the statement runs: a "+" in the bound value is a plain
    // character to LIKE and an operator to SIMILAR TO, and cannot be escaped beforehand.
    // Parentheses around the parts change nothing. An escape character that is itself a parameter
    // is just as unknown. Joined patterns without a class, as in the last row above, pass through.
    for (const char *refused : {"select * from t where a like '[张李]' + ?", "select * from t where a like ? + '[三四]'",
                                "select * from t where a like '[ab]' || b and c=1",
                                "select * from t where a like ('%' + (? + '[ab]'))",
                                "select * from t where a like '[ab]!%' escape ?"}) {
        try {
            translateSql(QString::fromUtf8(refused), true);
            ADD_FAILURE() << refused;
        } catch (const qdb::DbError &e) {
            // Numbering is on, yet the message must still show the "?" of the input and not $1.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(refused))) << refused;
        }
    }
}

// Each rule of the rewrite on its own: where it applies, and the forms next
// to it that it must leave as they are.
TEST(Dialect, EachRuleAloneAndTheFormsBesideIt)
{
    // Rows come in pairs or groups: a form the rule changes and near misses it must not touch. An
    // N is dropped only directly before a quote, so "n, N" remain columns; "dbo" is dropped only
    // as a prefix before a dot, so "x.dbo" stays; a date part is quoted only when a comma follows,
    // so "DateDiff(day)" stays. DELETE gets its From only where it opens a statement, including
    // after "begin", and not after "after" in a trigger.
    const struct {
        // The rule is only a label for the failure output; nothing selects a rule by it.
        const char *rule, *in, *out;
    } cases[] = {
        // nothing a rule starts from: the text as it came
        {"fast path", "select a,b from t where c=1 order by a", "select a,b from t where c=1 order by a"},
        {"fast path", "select OrderDate from t", "select OrderDate from t"},
        // owner prefixes
        {"owner", "select * from DBO.T", "select * from T"},
        {"owner", "select dbo_x, x.dbo from t", "select dbo_x, x.dbo from t"},
        // national texts
        {"national", "select n'a', N'b'", "select 'a', 'b'"},
        {"national", "select n, N from t where a='x'", "select n, N from t where a='x'"},
        // date parts
        {"date part", "select DateName(weekday, d)", "select DateName('weekday', d)"},
        {"date part", "select DateDiff(/* part */ dd , a, b)", "select DateDiff(/* part */ 'dd' , a, b)"},
        {"date part", "select DateDiff(day)", "select DateDiff(day)"},
        {"date part", "select day from t where d='x'", "select day from t where d='x'"},
        // TOP
        {"top", "select all top 2 a from t", "select all a from t Limit 2"},
        {"top", "select top (5) a from t", "select a from t Limit 5"},
        {"top", "select top x from t", "select top x from t"},
        {"top", "select top (?) a from t", "select top (?) a from t"}, // question marks not bound
        // DELETE without FROM, where DELETE begins a statement
        {"delete", "begin delete t where a=1; end", "begin delete From t where a=1; end"},
        {"delete", "select 1; delete [T] where a=1", "select 1; delete From T where a=1"},
        {"delete", "delete top (1) from t", "delete top (1) from t"},
        {"delete", "create trigger x after delete on t", "create trigger x after delete on t"},
        // LIKE with classes
        {"like", "select * from t where a like E'[ab]'", "select * from t where a like E'[ab]'"},
        {"like", "select * from t where a like 'x%' escape '!'", "select * from t where a like 'x%' escape '!'"},
        {"like", "select * from t where a LIKE '[ab]'", "select * from t where a similar to '[ab]'"},
        // = ANY(ARRAY[...])
        {"any", "select * from t where a = any(array[])", "select * from t where a = any(array[])"},
        {"any", "select * from t where a = any(b) and c='x'", "select * from t where a = any(b) and c='x'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.rule << ": " << c.in;
}

// Named parameters of report texts: numbered by first use, the same name the
// same number whatever its letter case; casts, literals, quoted names, dollar
// quotes and comments untouched.
TEST(Dialect, NamedParametersBecomeNumbers)
{
    // The names are the expected list joined by commas, in the order of their numbers:
    // "BeginDate,EndDate" means $1 and $2.
    struct Case {
        const char *in, *out, *names;
    };
    // In the first row :BeginDate becomes $1 and :EndDate $2; :begindate matches the first without
    // regard to case and becomes $1 again, so the list holds two names, in the spelling seen
    // first. A colon that belongs to "::" or stands before a digit, as in a[1:2], starts no
    // parameter. [Order] keeps its brackets because this step does not apply the dialect rules.
    const Case cases[] = {
        {"select * from t where d>=:BeginDate and d<:EndDate+1 and :begindate is not null",
         "select * from t where d>=$1 and d<$2+1 and $1 is not null", "BeginDate,EndDate"},
        {"select :A::timestamp, x::text, ':B', \":C\", $$ :D $$ -- :E\n/* :F */ from t",
         "select $1::timestamp, x::text, ':B', \":C\", $$ :D $$ -- :E\n/* :F */ from t", "A"},
        {"select a[1:2], [Order] from t where b=:Goods_Code", "select a[1:2], [Order] from t where b=$1", "Goods_Code"},
        {"select 1", "select 1", ""},
    };
    for (const Case &c : cases) {
        // A fresh list for each row, so that no name from an earlier text can take part in the
        // numbering.
        QStringList names;
        EXPECT_EQ(qdb::bindNamedParameters(QString::fromUtf8(c.in), names).toStdString(), std::string(c.out)) << c.in;
        // The order matters as much as the names: the entry at index 0 is the one whose value
        // belongs to $1. An empty list joins to "", which is what "select 1" expects.
        EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), std::string(c.names)) << c.in;
    }
}

// User report texts: "%s" counts only outside literals, quoted names, dollar
// quotes and comments; a ";" anywhere but at the end makes a second statement.
TEST(Dialect, PlaceholdersAndStatementsOutsideLiterals)
{
    struct Case {
        const char *in;
        int placeholders;
        const char *single; // the text without its final ";", or "-" when refused
    };
    // In the third row only the %s after "where" counts; the others sit in a quoted name, a dollar
    // quote or a comment, and so do the semicolons beside them. The one real ";" is followed by
    // nothing but blanks and a comment, so it is still the final one, and the text is cut there,
    // dropping "-- end" too. In "select 1;;" the first ";" has another after it and the text is
    // refused.
    const Case cases[] = {
        {"select * from t where %s", 1, "select * from t where %s"},
        {"select * from t where a like '%s%' and %s;", 1, "select * from t where a like '%s%' and %s"},
        {"select \"%s\", $$%s;$$ from t /* %s; */ where %s -- %s;\n ;  -- end", 1,
         "select \"%s\", $$%s;$$ from t /* %s; */ where %s -- %s;\n "},
        {"select 1 where %s and %s", 2, "select 1 where %s and %s"},
        {"select 'a;b'", 0, "select 'a;b'"},
        {"select 1; delete from t", 0, "-"},
        {"select 1;;", 0, "-"},
        {"select 1) as x; delete from t; select (1", 0, "-"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.in);
        // Counted on the text as it came, not on the result of singleStatement, so the two helpers
        // are checked independently.
        EXPECT_EQ(c.placeholders, qdb::placeholderPositions(in).size()) << c.in;
        const QString single = qdb::singleStatement(in);
        // A refusal is a null QString. It is mapped to "-" because toStdString would turn it into
        // "", the same as an empty text.
        EXPECT_EQ(std::string(c.single), single.isNull() ? std::string("-") : single.toStdString()) << c.in;
    }
}
