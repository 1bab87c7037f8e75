#pragma once
// Account sets as earlier builds made them (the fixtures under sets/), and
// what a firm holds in one: for the upgrade tests and the upgrade benchmark.
//
// The fixtures are the account-set templates two earlier builds made
// (mktemplate on the revision's db/account), dumped as SQL with their rows
// but those of the metadata an upgrade replaces:
//   set_35e80fa.sql.gz  main at 35e80fa
//   set_e24e0e1.sql.gz  main at e24e0e1: keys citext, no CKRevalue, no
//                       XTMetaCounter, row-level delete guards
// made with
//   pg_dump --no-owner --inserts
//     --exclude-table-data='xt(sqldata|sqlfield|fcondition|module|modulegroup|groupright|sysright|report)'
//     <template> | grep -v '^\\' | gzip -9n
#include "platform/db/Connection.h"
#include "shell/core/ServerConfig.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QRegularExpression>
#include <zlib.h>

namespace earlier {

// The source tree (QUENDO_SOURCE_DIR, which CTest and the benchmark set).
inline QString SourceDir() { return qEnvironmentVariable("QUENDO_SOURCE_DIR"); }

inline QString fixtureText(const QString &file)
{
    const QString path = SourceDir() + QStringLiteral("/tests/shell/accounts/sets/") + file;
    gzFile f = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return QString();
    QByteArray out;
    char buf[65536];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    gzclose(f);
    return QString::fromUtf8(out);
}

// The set of the fixture in a new database db (dropped first when there).
// Throws qdb::DbError.
inline void LoadSet(const QString &db, const QString &file)
{
    QString sql = fixtureText(file);
    if (sql.isEmpty())
        throw qdb::DbError(QStringLiteral("no fixture ") + file);
    sql.remove(QRegularExpression(QStringLiteral(R"(^\\\S+.*$)"), QRegularExpression::MultilineOption));
    testdb::serverExec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(db.toLower()));
    qdb::Connection server;
    qdb::ConnectParams p = testdb::params();
    p.database = QStringLiteral("postgres");
    server.open(p);
    server.execute(QStringLiteral("create database ") + db + accountDatabaseOptions(server));
    qdb::Connection c;
    p.database = db;
    c.open(p);
    c.executeBatch(sql);
}

// A small firm written as the earlier build's SQL: goods G1 (13 in store S1 at
// 12.33692308 from an audited purchase receipt) and G2, the receipt paid 100
// of by an audited payment, a delivery of 2 G1 typed at its old cost 12.56 and
// not yet audited, a user report of an operator, the mobile report's lines
// set to 77, the front desk's receipt header, the deliveries numbered to 41;
// the client names an employee and G2 a brand deleted long ago.
inline void AddFirm(qdb::Connection &c)
{
    c.executeBatch(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1', '01', '总仓');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, SRefPrice) values
  ('G1', '001', '笔', '支', 12.33692308, 20), ('G2', '002', '纸', '包', 5, 8);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, NeedPay) values ('P1', '0001', '东方五金', 110.38);
insert into JBClient (ClientNo, ClientCode, ClientName, NeedRecive) values ('C1', '0001', '华联商场', 0);
insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values
  ('S1', 'G1', 13, 12.33692308, 160.38), ('S1', 'G2', 10, 5, 50);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, InOutTypeNo, CheckFlag, CheckMan, CheckDate,
                       Amount, CKAmount, PayAmount) values
  ('JH1', '2024-11-05', 'S1', 'P1', 1, 1, '系统管理员', '2024-11-05', 210.38, 210.38, 100);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, Price, CKPrice, CKAmount, Amount) values
  ('JH1', 1, 'G1', '支', 1, 13, 12.33692308, 12.33692308, 160.38, 160.38), ('JH1', 2, 'G2', '包', 1, 10, 5, 5, 50, 50);
insert into JHPay (OrderNo, OrderDate, SupplierNo, CheckFlag, CheckMan, CheckDate, PayType, Amount, RePayType) values
  ('FK1', '2024-11-20', 'P1', 1, '系统管理员', '2024-11-20', 1, 100, '001');
insert into JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) values
  ('FK1', 1, 'JH1', 1, 100, 0, 100);
update JBAccountDetail set Amount = coalesce(Amount, 0) - 100 where AccSubjectNo = '001';
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, InOutTypeNo, CheckFlag, Amount) values
  ('XS1', '2024-12-02', 'S1', 'C1', 1, 0, 40);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, CKPrice, CKAmount, OrigPrice, DisCount,
                             Price, TaxRate, Amount) values
  ('XS1', 1, 'G1', '支', 1, 2, 12.56, 25.12, 20, 100, 20, 0, 40);
insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLDE1', '我的报表', '自定义报表', 'select 1 where %s');
insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (20191, 2019, 'SQLDE1', '我的报表', 1);
update MB_SysSet set RptLines = 77;
insert into QTSysSet (SetNo, Header) values (1, '欢迎光临');
update JBBill set OrderNo = 41 where BillName = 'CKXSCheck';
update JBClient set EmployeeNo = 'E404' where ClientNo = 'C1';
update JBGoods set BrandNo = 'B404' where GoodsNo = 'G2';
)"));
}

// What a firm adds to its set for reports of its own, in the earlier build's
// set: a table of notes with 3 rows (numbered by its sequence, a default
// calling the set's getdate()), a second table numbering its rows itself
// with a key naming the first and a check, a view over JBGoods and the notes
// granted to everyone, an index on JBGoods(GoodsName), a column added to
// JBGoods filled for 4 goods, a trigger on JBGoods with its function, the
// function a user report calls, a sequence of its own gone to 3, and a schema
// of its own with a view over JBGoods beside a table that depends on
// nothing. Besides, what no upgrade makes again: an aggregate of its own and
// a view over it.
inline void AddFirmObjects(qdb::Connection &c)
{
    c.executeBatch(QStringLiteral(R"(
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit) values ('G3', '003', '墨', '瓶'), ('G4', '004', '尺', '把');
alter table JBGoods add column FirmShelf varchar(20);
update JBGoods set FirmShelf = 'A' || GoodsCode where GoodsNo in ('G1', 'G2', 'G3', 'G4');
create index ix_firm_goodsname on JBGoods (GoodsName);
create function firm_goods_stamp() returns trigger language plpgsql as $$
begin
    new.FirmShelf := coalesce(new.FirmShelf, 'A0');
    return new;
end $$;
create trigger trg_firm_goods before insert on JBGoods for each row execute function firm_goods_stamp();
create table firm_notes (Id serial primary key, GoodsNo varchar(20) not null, Note text, Made timestamp default getdate());
comment on table firm_notes is '商品备注';
insert into firm_notes (GoodsNo, Note) values ('G1', '靠窗'), ('G2', '易碎'), ('G1', '补货');
create table firm_visits (VisitNo integer generated by default as identity primary key,
                          NoteId integer references firm_notes (Id), Visited date not null,
                          Amount numeric(12, 2) check (Amount >= 0));
insert into firm_visits (NoteId, Visited, Amount) values (1, '2024-12-01', 12.5), (3, '2024-12-02', 0);
create view v_firm_goods as
  select g.GoodsNo, g.GoodsName, g.FirmShelf, n.Note from JBGoods g join firm_notes n on n.GoodsNo = g.GoodsNo;
grant select on v_firm_goods to public;
create function firm_margin(price numeric, cost numeric) returns numeric language sql immutable as $$ select price - cost $$;
insert into XTSqlData (DataNo, Name, DataType, DataSql)
  values ('SQLDE2', '毛利', '自定义报表', 'select GoodsName, firm_margin(SRefPrice, CostPrice) as Margin from JBGoods where %s');
create sequence firm_seq;
select nextval('firm_seq'), nextval('firm_seq'), nextval('firm_seq');
create schema firmrpt;
create view firmrpt.goods_list as select GoodsCode, GoodsName from JBGoods;
create table firmrpt.plain (Id integer primary key, Memo text);
insert into firmrpt.plain values (1, '独立的表');
create aggregate firm_concat(text) (sfunc = textcat, stype = text, initcond = '');
create view v_firm_names as select firm_concat(GoodsName::text order by GoodsCode) as Names from JBGoods;
)"));
}

} // namespace earlier
