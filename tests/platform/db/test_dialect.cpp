#include "platform/db/Dialect.h"

#include <gtest/gtest.h>

using qdb::translateSql;

struct DialectCase {
    const char *in;
    const char *out;
};

TEST(Dialect, RewritesTheQuotedIdiomsOutsideLiterals)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.in;
}

TEST(Dialect, NumbersQuestionMarksOutsideLiterals)
{
    EXPECT_EQ(translateSql(QStringLiteral("select * from t where a=? and b='?' and c=?"), true).toStdString(),
              "select * from t where a=$1 and b='?' and c=$2");
    EXPECT_EQ(translateSql(QStringLiteral("select a from t where a=?"), false).toStdString(), "select a from t where a=?");
}
