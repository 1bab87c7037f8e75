/*
 * Writes the structure and starting rows of an account set into a local package file, and rebuilds
 * a set from such a package. On the way out pg_dump's text is split into the DDL before the rows,
 * the DDL after them and the grants. On the way in the objects the system's list does not name are
 * recorded in q_firm, the old schemas are moved aside, the new ones are built and filled, and the
 * recorded objects are made again before the old schemas are dropped. The steps share temporary
 * tables and pg_temp functions, so they need one connection, one open transaction and the order
 * RebuildSetSchema gives them.
 */
#include "shell/admin/UpgradePackage.h"

#include "platform/sqlite/LocalDb.h"
#include "shell/admin/PgTools.h"
#include "shell/framework/DataSetUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace admin {

namespace {

// An entry of pg_dump's text begins with a header naming the object and its type.
const QRegularExpression &entryHeader()
{
    // The capture is the Type field, which isGrant compares: "-- Name: t; Type: TABLE; Schema:
    // public; Owner: -" gives TABLE. The lines of two dashes before and after belong to the match,
    // so a comment in a function's body that merely has the words of the middle line does not
    // count as a header.
    static const QRegularExpression re(
        QStringLiteral(R"(^--\n-- (?:Data for )?Name: [^\n]*; Type: ([^;\n]*); Schema: [^\n]*\n--\n)"),
        QRegularExpression::MultilineOption);
    return re;
}

// The entries of a dump's text (what precedes the first header, the session
// settings, is an entry of its own).
QStringList entries(const QString &text)
{
    // Cuts at the start of each header, so the pieces put together again give the text unchanged.
    // With headers at 300 and 800 in a text of 1000 characters the pieces are 0 to 299, 300 to 799
    // and 800 to 999. A header at 0 leaves no empty piece before it, and a text without a header
    // comes back as one entry.
    QStringList out;
    qsizetype from = 0;
    for (auto it = entryHeader().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > from)
            out << text.mid(from, m.capturedStart() - from);
        from = m.capturedStart();
    }
    if (from < text.size())
        out << text.mid(from);
    return out;
}

bool isGrant(const QString &entry)
{
    // The header has to stand at the very start of the entry. The leading piece with the session
    // settings has none and therefore counts as DDL, which puts the settings at the head of the
    // text runDump sends.
    const QRegularExpressionMatch m = entryHeader().match(entry);
    return m.hasMatch() && m.capturedStart() == 0 &&
           (m.captured(1) == QLatin1String("ACL") || m.captured(1) == QLatin1String("DEFAULT ACL"));
}

// The text pg_dump writes of one section, without the lines only psql reads
// (its \restrict guard): the DDL, and the grants apart.
void dumpSection(const qdb::ConnectParams &p, const QString &section, const QString &folder, QString &ddl,
                 QString &grants)
{
    // pg_dump opens a session of its own, so it sees what is committed and not what the caller's
    // connection has under way. ddl and grants are appended to, not replaced: DumpSetSchema passes
    // the same grants string for both sections.
    const QString file = folder + QStringLiteral("/") + section + QStringLiteral(".sql");
    QString error;
    // Without owners and tablespaces the DDL names neither, so the objects will belong to the
    // login that runs it and lie in its default tablespace, whatever the set that was dumped had.
    if (!RunPgTool(QStringLiteral("pg_dump"),
                   {QStringLiteral("--schema-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-tablespaces"),
                    QStringLiteral("--section=") + section, QStringLiteral("-f"), file, QStringLiteral("-d"),
                    ToolDbArg(p.database)},
                   p, {}, &error))
        throw qdb::DbError(QStringLiteral("pg_dump: ") + error);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw qdb::DbError(QStringLiteral("不能读取文件 %1").arg(file));
    QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression psqlOnly(QStringLiteral(R"(^\\(?:un)?restrict \S+\n?)"),
                                             QRegularExpression::MultilineOption);
    // The guard lines are backslash commands of psql. The text is later sent straight to the
    // server, which would answer them with a syntax error.
    text.remove(psqlOnly);
    for (const QString &e : entries(text))
        (isGrant(e) ? grants : ddl) += e;
}

// A schema name of a package, checked before it goes into a statement.
QString schemaName(const QString &name)
{
    // The names are put into statements without quotes, so what would need them for its characters
    // is refused: stock_2 passes, while Stock, 2stock and my-set throw. Both the names read from a
    // package and those found in a database come through here.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw qlocal::LocalError(QStringLiteral("升级文件中的模式名无效：%1").arg(name));
    return name;
}

QString oldName(const QString &schema) { return QLatin1String(kOldSchemaPrefix) + schema; }

SetSchema readSchema(qlocal::LocalDb &package)
{
    // The schema names and the DDL before the rows must be there; the other parts may be empty,
    // since runDump and runGrants pass over an empty text. The rows may come in any order, and a
    // part with another name is ignored.
    if (!package.tableExists(QStringLiteral("XTSchema")))
        throw qlocal::LocalError(QStringLiteral("升级文件中没有表 XTSchema"));
    SetSchema s;
    const qlocal::Rows rows = package.query(QStringLiteral("select Part, Body from XTSchema"));
    for (const QVariantList &r : rows.rows) {
        const QString part = r.value(0).toString(), body = r.value(1).toString();
        if (part == QLatin1String("schemas"))
            s.schemas = body.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        else if (part == QLatin1String("before"))
            s.before = body;
        else if (part == QLatin1String("after"))
            s.after = body;
        else if (part == QLatin1String("grants"))
            s.grants = body;
        else if (part == QLatin1String("login"))
            s.login = body;
    }
    if (s.schemas.isEmpty() || s.before.isEmpty())
        throw qlocal::LocalError(QStringLiteral("升级文件中的数据库结构不完整"));
    // Checked before any statement is built, because schemaArray and moveAside write these names
    // as they stand. A bad name thus stops the upgrade while the database is still unchanged.
    for (const QString &n : s.schemas)
        schemaName(n);
    return s;
}

// An array literal of names, each quoted as a literal.
QString nameArray(const QStringList &names)
{
    // Used for the old schemas, whose names may come from the firm's own and so hold any
    // character: o'x becomes 'o''x'. The loop takes copies because replace changes the string in
    // place. An empty list gives array[]::name[], which the cast makes valid and which matches no
    // schema.
    QStringList quoted;
    for (QString n : names)
        quoted << QLatin1Char('\'') + n.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return QStringLiteral("array[") + quoted.join(QLatin1Char(',')) + QStringLiteral("]::name[]");
}

// An array literal of the schema names (checked names: no quoting needed).
QString schemaArray(const QStringList &schemas)
{
    // public and stock give array['public','stock']::name[]. An empty list gives an array of one
    // empty name, which matches no schema either.
    return QStringLiteral("array['") + schemas.join(QStringLiteral("','")) + QStringLiteral("']::name[]");
}

// The settings the dump's texts set for the session (search_path among them),
// kept to be given back after each text.
void keepSettings(qdb::Connection &conn)
{
    // Has to run before the first dump text, while the settings are still the program's. The table
    // goes at the end of the transaction, so without an open one it would be gone before
    // giveSettingsBack reads it. current_setting raises an error for a name the server does not
    // know, so a setting added here must exist on every server version in use.
    conn.execute(QStringLiteral(
        "create temp table q_upgrade_settings on commit drop as select n as name, current_setting(n) as setting "
        "from unnest(array['search_path', 'check_function_bodies', 'client_min_messages', 'row_security', "
        "'xmloption', 'standard_conforming_strings', 'statement_timeout', 'lock_timeout', "
        "'idle_in_transaction_session_timeout', 'default_tablespace', 'default_table_access_method', "
        "'client_encoding']) n"));
}
void giveSettingsBack(qdb::Connection &conn)
{
    // count makes the server call set_config for each row and still send back a single one. The
    // false sets the value for the session and not just for the transaction, as the dump's own
    // statements do; a rollback undoes both.
    conn.execute(QStringLiteral("select count(set_config(name, setting, false)) from pg_temp.q_upgrade_settings"));
}

// Runs a text of the dump and gives the session its settings back.
void runDump(qdb::Connection &conn, const QString &text, const Tick &tick)
{
    // Sent untranslated, so that a question mark in a function's body stays what it is, and as one
    // batch of several statements. The settings are given back afterwards because pg_dump's text
    // empties search_path, and later statements name tables such as XTSystemObjects without a
    // schema. When the text fails, the settings come back with the rollback instead.
    if (!text.trimmed().isEmpty())
        ExecResponsive(conn, text, {}, tick, false);
    giveSettingsBack(conn);
}

// The grants, with the login they were read with as the login upgrading. A
// grant to a role this server lacks (the report role before the set-up made
// it) is left out: the program confines the set again when it finds it not
// confined.
void runGrants(qdb::Connection &conn, const QString &grants, const QString &login, const Tick &tick)
{
    if (grants.trimmed().isEmpty())
        return;
    QString text = grants;
    // quote_ident writes both names the way the dump writes them: a login Data-1 is looked for as
    // "Data-1", with its quotes, and an ordinary lower-case name without any. Comparing the quoted
    // forms also tells whether there is anything to replace.
    const QString me = conn.scalar(QStringLiteral("select quote_ident(session_user)")).toString();
    const QString they = conn.scalar(QStringLiteral("select quote_ident(?)"), {login}).toString();
    if (!login.isEmpty() && me != they) {
        // The name counts only after TO, FROM or FOR ROLE and before a space, a semicolon or a
        // comma. With the login app, "TO app;" is changed while "TO apple;" stays. The keyword is
        // captured and put back by \1, and the name is escaped because it may hold characters with
        // a meaning in a pattern.
        const QRegularExpression named(QStringLiteral(R"(((?: TO | FROM |FOR ROLE ))%1(?=[ ;,]))")
                                           .arg(QRegularExpression::escape(they)));
        text.replace(named, QStringLiteral("\\1") + me);
    }
    // The quick way first: the whole text in one batch. A failed statement spoils the transaction
    // until a rollback, so without this savepoint one refused grant would lose the rebuild done so
    // far.
    conn.savepoint(QStringLiteral("q_grants"));
    try {
        ExecResponsive(conn, text, {}, tick, false);
        conn.releaseSavepoint(QStringLiteral("q_grants"));
    } catch (const qdb::DbError &) {
        conn.rollbackToSavepoint(QStringLiteral("q_grants"));
        // The second way, after the batch was undone: entry by entry, each under a savepoint of
        // its own. An entry that names a role the server lacks is undone as a whole, so the other
        // grants of the same entry go with it, while the entries before and after it stand.
        for (const QString &e : entries(text)) {
            conn.savepoint(QStringLiteral("q_grant"));
            try {
                conn.executeBatch(e);
                conn.releaseSavepoint(QStringLiteral("q_grant"));
            } catch (const qdb::DbError &err) {
                conn.rollbackToSavepoint(QStringLiteral("q_grant"));
                if (err.sqlState() != QLatin1String("42704")) // undefined_object: no such role
                    throw;
            }
        }
        // Rolling back to q_grants left it in place, so it is still there to be released once the
        // entries are through. An error thrown on from the loop does not come here; it ends the
        // upgrade.
        conn.releaseSavepoint(QStringLiteral("q_grants"));
    }
    giveSettingsBack(conn);
}

// The objects of the schemas (an array literal), each with the identity that
// names it alike in every set of the same schema, whatever its oid: classid,
// objid, objsubid, identity. An extension's objects are left out (they are
// the extension's), and so are the parts of an object that come with it
// (a column's identity sequence, a table's row type, an array type).
QString objectsSql(const QString &schemas)
{
    // The identity is built from quoted names and holds no oid, so one object reads alike in two
    // databases: "table public.t", "column public.t.c", "function public.f(pg_catalog.int4)".
    // Argument types are written with schema and catalog name, independent of search_path. Columns
    // are listed one by one so that a column the firm added to a system table can be told from the
    // table's own. The rule _RETURN is left out because it is the view itself. The texts are
    // compared whole with stored lists, so a change of wording here would make known objects look
    // new.
    return QStringLiteral(R"(
with sch as (
    select n.oid, n.nspname from pg_namespace n where n.nspname = any(%1)
       and not exists (select from pg_depend d where d.classid = 'pg_namespace'::regclass and d.objid = n.oid
                         and d.deptype = 'e')
), ext as (
    select classid, objid from pg_depend where deptype = 'e'
), rel as (
    select c.oid, c.relname, c.relkind, s.nspname from pg_class c join sch s on s.oid = c.relnamespace
     where c.relkind in ('r', 'p', 'v', 'm', 'S', 'f', 'c')
       and not exists (select from ext e where e.classid = 'pg_class'::regclass and e.objid = c.oid)
       and not exists (select from pg_depend d where d.classid = 'pg_class'::regclass and d.objid = c.oid
                         and d.deptype = 'i')
), typ as (
    select t.oid, format('%I.%I', n.nspname, t.typname) as name
      from pg_type t join pg_namespace n on n.oid = t.typnamespace
)
select 'pg_class'::regclass::oid as classid, r.oid as objid, 0 as objsubid,
       case r.relkind when 'r' then 'table' when 'p' then 'table' when 'v' then 'view'
                      when 'm' then 'materialized view' when 'S' then 'sequence' when 'f' then 'foreign table'
                      else 'type' end || ' ' || format('%I.%I', r.nspname, r.relname) as identity
  from rel r
union all
select 'pg_class'::regclass::oid, r.oid, a.attnum, format('column %I.%I.%I', r.nspname, r.relname, a.attname)
  from rel r join pg_attribute a on a.attrelid = r.oid and a.attnum > 0 and not a.attisdropped
 where r.relkind in ('r', 'p', 'f')
union all
select 'pg_class'::regclass::oid, i.oid, 0, format('index %I.%I', r.nspname, i.relname)
  from rel r join pg_index x on x.indrelid = r.oid join pg_class i on i.oid = x.indexrelid
union all
select 'pg_constraint'::regclass::oid, k.oid, 0, format('constraint %I.%I.%I', r.nspname, r.relname, k.conname)
  from rel r join pg_constraint k on k.conrelid = r.oid
union all
select 'pg_trigger'::regclass::oid, t.oid, 0, format('trigger %I.%I.%I', r.nspname, r.relname, t.tgname)
  from rel r join pg_trigger t on t.tgrelid = r.oid where not t.tgisinternal
union all
select 'pg_rewrite'::regclass::oid, w.oid, 0, format('rule %I.%I.%I', r.nspname, r.relname, w.rulename)
  from rel r join pg_rewrite w on w.ev_class = r.oid where w.rulename <> '_RETURN'
union all
select 'pg_policy'::regclass::oid, p.oid, 0, format('policy %I.%I.%I', r.nspname, r.relname, p.polname)
  from rel r join pg_policy p on p.polrelid = r.oid
union all
select 'pg_proc'::regclass::oid, p.oid, 0,
       case p.prokind when 'p' then 'procedure' when 'a' then 'aggregate' else 'function' end
       || format(' %I.%I(', s.nspname, p.proname)
       || coalesce((select string_agg(t.name, ',' order by a.n)
                      from unnest(p.proargtypes::oid[]) with ordinality a(o, n) join typ t on t.oid = a.o), '') || ')'
  from pg_proc p join sch s on s.oid = p.pronamespace
 where not exists (select from ext e where e.classid = 'pg_proc'::regclass and e.objid = p.oid)
union all
select 'pg_type'::regclass::oid, t.oid, 0, format('type %I.%I', s.nspname, t.typname)
  from pg_type t join sch s on s.oid = t.typnamespace
 where t.typtype in ('b', 'd', 'e', 'r', 'm') and t.typrelid = 0
   and not exists (select from pg_type a where a.typarray = t.oid)
   and not exists (select from ext e where e.classid = 'pg_type'::regclass and e.objid = t.oid)
   and not exists (select from pg_depend d where d.classid = 'pg_type'::regclass and d.objid = t.oid
                     and d.deptype = 'i')
union all
select 'pg_operator'::regclass::oid, o.oid, 0,
       format('operator %I.%s(%s,%s)', s.nspname, o.oprname, coalesce(l.name, 'none'), coalesce(r.name, 'none'))
  from pg_operator o join sch s on s.oid = o.oprnamespace
  left join typ l on l.oid = o.oprleft left join typ r on r.oid = o.oprright
 where not exists (select from ext e where e.classid = 'pg_operator'::regclass and e.objid = o.oid)
union all
select 'pg_namespace'::regclass::oid, s.oid, 0, format('schema %I', s.nspname) from sch s
)").arg(schemas);
}

// The system's objects as the set lists them (XTSystemObjects), or, for a set
// of a build before the list, as the package does (which holds the objects of
// every earlier template besides its own): the temporary table q_system.
void loadSystemObjects(qdb::Connection &conn, qlocal::LocalDb &package)
{
    // The collation C compares the identities byte by byte, so two that differ in a single
    // character stay two rows, whatever the database's own collation. Like the other working
    // tables this one lives until the transaction ends.
    conn.execute(QStringLiteral("create temp table q_system (ObjectName text collate \"C\" primary key) on commit drop"));
    // to_regclass gives null for a table that does not exist, where selecting from it would raise
    // an error and spoil the transaction. The name is written in lower case, as the server folds
    // XTSystemObjects.
    if (conn.scalar(QStringLiteral("select to_regclass('xtsystemobjects') is not null")).toBool())
        conn.execute(QStringLiteral("insert into q_system select ObjectName from XTSystemObjects on conflict do nothing"));
    // The set's table may exist and still be empty. That counts like a set without the table: the
    // list is then taken from the package.
    if (conn.scalar(QStringLiteral("select exists (select from q_system)")).toBool())
        return;
    if (!package.tableExists(QStringLiteral("XTSystemObjects")))
        throw qlocal::LocalError(QStringLiteral("升级文件中没有系统对象清单（XTSystemObjects）"));
    const qlocal::Rows rows = package.query(QStringLiteral("select ObjectName from XTSystemObjects"));
    QStringList names;
    for (const QVariantList &r : rows.rows)
        names << r.value(0).toString();
    // With an empty q_system captureFirmObjects would find no object named by the system and take
    // the whole set for the firm's own work, so an empty list stops the upgrade here.
    if (names.isEmpty())
        throw qlocal::LocalError(QStringLiteral("升级文件中的系统对象清单是空的"));
    // The names go over as one parameter, a line each, and string_to_table makes a row of each
    // line, which spares a round trip for every name. A name listed twice is dropped by the on
    // conflict clause.
    conn.execute(QStringLiteral("insert into q_system select string_to_table(?, E'\\n') on conflict do nothing"),
                 {names.join(QLatin1Char('\n'))});
}

// The firm's own objects, with what makes each again, read before anything
// moves (so that every name in a definition is the name it will have in the
// new schema): the temporary table q_firm, a row an object, with its kind,
// its identity (name), its stage (before the rows are copied: types 10,
// sequences 20, functions 30, tables and columns 40, sequence owners 45;
// after them: views and defaults 60, indexes 70, constraints 80, foreign
// keys 85, triggers and rules 90, comments and grants 95) and its
// definition (ddl; none: of a kind not made again). outside: an object of
// a schema of the firm's own that depends on the set's (aside: moved aside
// with the old schemas, made again in its own; else dropped and made again
// in one step). The objects of schemas (an array literal) that q_system
// does not name are the firm's.
void captureFirmObjects(qdb::Connection &conn, const QString &schemas)
{
    // classid, objid and objsubid are the old object's address in the catalogs, an objsubid above
    // 0 being a column's number; the address stays good when the object moves to another schema.
    // Rows added later with classid 0 are no objects but follow-up steps (a sequence's owner,
    // comments and grants) for the object objid. done and reason are filled by carryFirmObjects
    // and read by keepAside, and n gives a fixed order within a stage.
    conn.execute(QStringLiteral(R"(
create temp table q_firm (
    n serial, classid oid not null, objid oid not null, objsubid integer not null default 0, kind text, name text,
    stage integer, ddl text, outside boolean not null default false, aside boolean not null default false,
    done boolean not null default false, reason text) on commit drop)"));
    // a column as its table's definition writes it
    conn.execute(QStringLiteral(R"(
create function pg_temp.q_column(rel oid, num smallint) returns text language sql stable as $f$
    select format('%I %s', a.attname, format_type(a.atttypid, a.atttypmod))
           || case when a.attcollation <> 0 and a.attcollation <> t.typcollation
                   then (select format(' collate %I.%I', cn.nspname, co.collname) from pg_collation co
                           join pg_namespace cn on cn.oid = co.collnamespace where co.oid = a.attcollation)
                   else '' end
           || case when a.attgenerated = 's' then format(' generated always as (%s) stored', pg_get_expr(d.adbin, d.adrelid))
                   when d.adbin is not null then ' default ' || pg_get_expr(d.adbin, d.adrelid) else '' end
           || case a.attidentity when 'a' then ' generated always as identity'
                                 when 'd' then ' generated by default as identity' else '' end
           || case when a.attnotnull then ' not null' else '' end
      from pg_attribute a join pg_type t on t.oid = a.atttypid
      left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
     where a.attrelid = rel and a.attnum = num
$f$)"));
    // an object's grants as statements ("" without grants of its own): all
    // of it taken from everyone first, its owner aside
    conn.execute(QStringLiteral(R"(
create function pg_temp.q_grants(acl aclitem[], owner oid, what text, target text) returns text
language sql stable as $f$
    select case when acl is null then '' else
           format('revoke all on %s %s from public; ', what, target)
           || coalesce(string_agg(format('grant %s on %s %s to %s%s; ', g.privilege_type, what, target,
                                         case when g.grantee = 0 then 'public' else quote_ident(r.rolname) end,
                                         case when g.is_grantable then ' with grant option' else '' end), ''), '')
           end
      from aclexplode(acl) g left join pg_roles r on r.oid = g.grantee
     where g.grantee <> owner
$f$)"));
    // The whole identity has to match, so a function with a system function's name but other
    // argument types is the firm's: with f(int4) in the list, f(text) is recorded. The schemas
    // themselves are left out, since the package's DDL brings its own.
    conn.execute(QStringLiteral(R"(
insert into q_firm (classid, objid, objsubid, name)
select o.classid, o.objid, o.objsubid, o.identity from (%1) o
 where not exists (select from q_system s where s.ObjectName = o.identity)
   and o.classid <> 'pg_namespace'::regclass)").arg(objectsSql(schemas)));
    // the columns of a table of the firm's come with it
    conn.execute(QStringLiteral("delete from q_firm c where c.objsubid > 0 and exists (select from q_firm t "
                                "where t.classid = c.classid and t.objid = c.objid and t.objsubid = 0)"));
    // a constraint's index comes with the constraint, a constraint trigger
    // with its trigger
    conn.execute(QStringLiteral(
        "delete from q_firm f where f.classid = 'pg_class'::regclass and exists (select from pg_constraint k "
        "where k.conindid = f.objid and k.contype in ('p', 'u', 'x') and exists (select from q_firm c "
        "where c.classid = 'pg_constraint'::regclass and c.objid = k.oid))"));
    // pg_get_triggerdef writes a constraint trigger out in full, so the pg_trigger row is enough
    // to make it again; the same trigger's row in pg_constraint has contype 't' and is dropped
    // here.
    conn.execute(QStringLiteral("delete from q_firm f where f.classid = 'pg_constraint'::regclass and "
                                "(select contype from pg_constraint where oid = f.objid) = 't'"));

    // the objects of the firm's own schemas that depend on the set's,
    // directly or through one another (a view's rule stands for the view)
    conn.execute(QStringLiteral(R"(
create function pg_temp.q_top(c oid, o oid, s integer, out classid oid, out objid oid, out objsubid integer)
language sql stable as $f$
    select case when w.oid is null then c else 'pg_class'::regclass::oid end, coalesce(w.ev_class, o),
           case when w.oid is not null or r.relkind in ('v', 'm', 'c') then 0 else s end
      from (values (1)) x
      left join pg_rewrite w on c = 'pg_rewrite'::regclass and w.oid = o and w.rulename = '_RETURN'
      left join pg_class r on c = 'pg_class'::regclass and r.oid = o
$f$)"));
    // The walk starts at the relations, routines, types and operators of the set's schemas and
    // follows pg_depend outward. q_top puts the view in place of its _RETURN rule, so it can go on
    // from view to view: if rep.a reads rep.b and rep.b reads public.t, the first round finds
    // rep.b and the second rep.a. union drops what was found before, which also ends a circle.
    // From a single column of a table the walk goes no further, because the rest of the table does
    // not depend on the set.
    conn.execute(QStringLiteral(R"(
insert into q_firm (classid, objid, objsubid, name, outside)
with recursive mine as (
    select oid from pg_namespace where nspname = any(%1)
), theirs as (
    select x.* from (
        select 'pg_class'::regclass::oid as classid, c.oid as objid from pg_class c where c.relnamespace in (select oid from mine)
        union all select 'pg_proc'::regclass::oid, p.oid from pg_proc p where p.pronamespace in (select oid from mine)
        union all select 'pg_type'::regclass::oid, t.oid from pg_type t where t.typnamespace in (select oid from mine)
        union all select 'pg_operator'::regclass::oid, o.oid from pg_operator o where o.oprnamespace in (select oid from mine)
    ) x
     where not exists (select from pg_depend e where e.classid = x.classid and e.objid = x.objid and e.deptype = 'e')
), found(classid, objid, objsubid) as (
    select t.classid, t.objid, t.objsubid
      from theirs r join pg_depend d on d.refclassid = r.classid and d.refobjid = r.objid and d.deptype in ('n', 'a'),
           pg_temp.q_top(d.classid, d.objid, d.objsubid) t
    union
    select t.classid, t.objid, t.objsubid
      from found f join pg_depend d on d.refclassid = f.classid and d.refobjid = f.objid and d.deptype in ('n', 'a'),
           pg_temp.q_top(d.classid, d.objid, d.objsubid) t
     where f.classid <> 'pg_class'::regclass or f.objsubid = 0
)
select f.classid, f.objid, f.objsubid, coalesce(i.type || ' ' || i.identity, f.classid::regclass::text), true
  from (select distinct * from found) f, pg_identify_object(f.classid, f.objid, f.objsubid) i
 where i.schema is not null and i.schema <> all(%1)
   and i.schema not in ('pg_catalog', 'information_schema', 'pg_toast') and i.schema !~ '^pg_temp'
   and i.schema !~ '^pg_toast_temp'
   and not exists (select from pg_depend e where e.classid = f.classid and e.objid = f.objid and e.deptype = 'e'))")
                     .arg(schemas));

    // what makes each again
    conn.execute(QStringLiteral(R"(
update q_firm f set kind = x.kind, stage = x.stage, ddl = x.ddl, aside = x.aside
  from (
    select f.n,
           case when f.objsubid > 0 then 'column'
                when c.relkind in ('r', 'p') then 'table' when c.relkind = 'v' then 'view'
                when c.relkind = 'm' then 'materialized view' when c.relkind = 'S' then 'sequence'
                when c.relkind = 'c' then 'type' when c.relkind = 'i' then 'index' else 'foreign table' end as kind,
           case when f.objsubid > 0 then 40 when c.relkind in ('r', 'p') then 40 when c.relkind in ('v', 'm') then 60
                when c.relkind = 'S' then 20 when c.relkind = 'c' then 10 when c.relkind = 'i' then 70 end as stage,
           case when f.objsubid > 0 and not f.outside
                    then format('alter table %I.%I add column %s', n.nspname, c.relname, pg_temp.q_column(c.oid, f.objsubid::smallint))
                when f.objsubid > 0 then null
                when c.relkind = 'r' and not f.outside and not c.relispartition and c.reloftype = 0
                     and not exists (select from pg_inherits h where h.inhrelid = c.oid or h.inhparent = c.oid)
                    then format('create %stable %I.%I (%s)%s', case when c.relpersistence = 'u' then 'unlogged ' else '' end,
                                n.nspname, c.relname,
                                coalesce((select string_agg(pg_temp.q_column(c.oid, a.attnum), ', ' order by a.attnum)
                                            from pg_attribute a where a.attrelid = c.oid and a.attnum > 0
                                             and not a.attisdropped), ''),
                                coalesce(' with (' || array_to_string(c.reloptions, ', ') || ')', ''))
                when c.relkind = 'v'
                    then format('create view %I.%I%s as %s', n.nspname, c.relname,
                                coalesce(' with (' || array_to_string(c.reloptions, ', ') || ')', ''),
                                rtrim(pg_get_viewdef(c.oid), '; '))
                when c.relkind = 'm'
                    then format('create materialized view %I.%I as %s with data', n.nspname, c.relname,
                                rtrim(pg_get_viewdef(c.oid), '; '))
                when c.relkind = 'S' and not f.outside
                    then (select format('create sequence %I.%I as %s increment by %s minvalue %s maxvalue %s start with %s cache %s%s',
                                        n.nspname, c.relname, format_type(q.seqtypid, null), q.seqincrement, q.seqmin,
                                        q.seqmax, q.seqstart, q.seqcache, case when q.seqcycle then ' cycle' else '' end)
                            from pg_sequence q where q.seqrelid = c.oid)
                when c.relkind = 'c' and not f.outside
                    then format('create type %I.%I as (%s)', n.nspname, c.relname,
                                (select string_agg(format('%I %s', a.attname, format_type(a.atttypid, a.atttypmod)), ', '
                                                   order by a.attnum)
                                   from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped))
                when c.relkind = 'i' and not f.outside then pg_get_indexdef(c.oid)
                when c.relkind = 'i' then format('drop index %I.%I; %s', n.nspname, c.relname, pg_get_indexdef(c.oid))
           end as ddl,
           f.outside and c.relkind in ('v', 'm') as aside
      from q_firm f join pg_class c on c.oid = f.objid join pg_namespace n on n.oid = c.relnamespace
     where f.classid = 'pg_class'::regclass
    union all
    select f.n, case p.prokind when 'p' then 'procedure' when 'a' then 'aggregate' else 'function' end, 30,
           case when p.prokind <> 'a' then regexp_replace(pg_get_functiondef(p.oid), '^CREATE OR REPLACE ', 'CREATE ') end,
           f.outside
      from q_firm f join pg_proc p on p.oid = f.objid where f.classid = 'pg_proc'::regclass
    union all
    select f.n, 'constraint', case when k.contype = 'f' then 85 else 80 end,
           case when k.conrelid = 0 then null
                when f.outside then format('alter table %s drop constraint %I; ', k.conrelid::regclass, k.conname) else '' end
           || format('alter table %s add constraint %I %s', k.conrelid::regclass, k.conname, pg_get_constraintdef(k.oid)),
           false
      from q_firm f join pg_constraint k on k.oid = f.objid where f.classid = 'pg_constraint'::regclass
    union all
    select f.n, 'trigger', 90,
           case when f.outside then format('drop trigger %I on %s; ', t.tgname, t.tgrelid::regclass) else '' end
           || pg_get_triggerdef(t.oid)
           || case when t.tgenabled = 'D' then format('; alter table %s disable trigger %I', t.tgrelid::regclass, t.tgname)
                   else '' end,
           false
      from q_firm f join pg_trigger t on t.oid = f.objid where f.classid = 'pg_trigger'::regclass
    union all
    select f.n, 'rule', 90,
           case when f.outside then format('drop rule %I on %s; ', w.rulename, w.ev_class::regclass) else '' end
           || pg_get_ruledef(w.oid),
           false
      from q_firm f join pg_rewrite w on w.oid = f.objid where f.classid = 'pg_rewrite'::regclass
    union all
    select f.n, 'default', 60,
           format('alter table %s alter column %I set default %s', d.adrelid::regclass,
                  (select a.attname from pg_attribute a where a.attrelid = d.adrelid and a.attnum = d.adnum),
                  pg_get_expr(d.adbin, d.adrelid)),
           false
      from q_firm f join pg_attrdef d on d.oid = f.objid where f.classid = 'pg_attrdef'::regclass and f.outside
    union all
    select f.n, case when t.typtype = 'd' then 'domain' else 'type' end, 10,
           case when f.outside then null
                when t.typtype = 'e'
                    then format('create type %I.%I as enum (%s)', n.nspname, t.typname,
                                (select string_agg(quote_literal(e.enumlabel), ', ' order by e.enumsortorder)
                                   from pg_enum e where e.enumtypid = t.oid))
                when t.typtype = 'd'
                    then format('create domain %I.%I as %s', n.nspname, t.typname, format_type(t.typbasetype, t.typtypmod))
                         || case when t.typcollation <> 0 and t.typcollation <> (select b.typcollation from pg_type b
                                                                                    where b.oid = t.typbasetype)
                                 then (select format(' collate %I.%I', cn.nspname, co.collname) from pg_collation co
                                         join pg_namespace cn on cn.oid = co.collnamespace where co.oid = t.typcollation)
                                 else '' end
                         || coalesce(' default ' || t.typdefault, '') || case when t.typnotnull then ' not null' else '' end
                         || coalesce((select string_agg(format(' constraint %I %s', k.conname, pg_get_constraintdef(k.oid)), ''
                                                        order by k.conname)
                                        from pg_constraint k where k.contypid = t.oid), '')
           end,
           false
      from q_firm f join pg_type t on t.oid = f.objid join pg_namespace n on n.oid = t.typnamespace
     where f.classid = 'pg_type'::regclass
  ) x
 where x.n = f.n)"));
    // what is not made again is named by the kind the catalog gives it
    conn.execute(QStringLiteral("update q_firm f set kind = coalesce(f.kind, (pg_identify_object(f.classid, f.objid, "
                                "f.objsubid)).type), reason = '此类对象不能自动带入新结构' where f.ddl is null"));
    // a sequence a column of the firm's numbers goes on belonging to it
    conn.execute(QStringLiteral(R"(
insert into q_firm (classid, objid, kind, name, stage, ddl)
select 0, c.oid, 'sequence owner', f.name, 45,
       format('alter sequence %I.%I owned by %s.%I', n.nspname, c.relname, d.refobjid::regclass,
              (select a.attname from pg_attribute a where a.attrelid = d.refobjid and a.attnum = d.refobjsubid))
  from q_firm f join pg_class c on c.oid = f.objid join pg_namespace n on n.oid = c.relnamespace
  join pg_depend d on d.classid = 'pg_class'::regclass and d.objid = c.oid and d.deptype = 'a'
                  and d.refclassid = 'pg_class'::regclass and d.refobjsubid > 0
 where f.classid = 'pg_class'::regclass and f.kind = 'sequence' and not f.outside)"));
    // the comments and grants of what is made again
    conn.execute(QStringLiteral(R"(
insert into q_firm (classid, objid, kind, name, stage, ddl)
select 0, x.objid, 'grants', x.name, 95, x.ddl from (
    select f.objid, f.name,
           case when obj_description(c.oid, 'pg_class') is not null
                then format('comment on %s %I.%I is %L; ', case when c.relkind = 'c' then 'type' else f.kind end,
                            n.nspname, c.relname, obj_description(c.oid, 'pg_class')) else '' end
           || coalesce((select string_agg(format('comment on column %I.%I.%I is %L; ', n.nspname, c.relname, a.attname,
                                                 col_description(c.oid, a.attnum)), '')
                          from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
                           and col_description(c.oid, a.attnum) is not null), '')
           || pg_temp.q_grants(c.relacl, c.relowner, case when c.relkind = 'S' then 'sequence' else 'table' end,
                               format('%I.%I', n.nspname, c.relname)) as ddl
      from q_firm f join pg_class c on c.oid = f.objid join pg_namespace n on n.oid = c.relnamespace
     where f.classid = 'pg_class'::regclass and f.objsubid = 0 and f.kind in ('table', 'view', 'materialized view', 'sequence', 'type')
       and f.ddl is not null
    union all
    select f.objid, f.name, case when col_description(c.oid, a.attnum) is not null
                                 then format('comment on column %I.%I.%I is %L; ', n.nspname, c.relname, a.attname,
                                             col_description(c.oid, a.attnum)) else '' end
      from q_firm f join pg_class c on c.oid = f.objid join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid and a.attnum = f.objsubid
     where f.classid = 'pg_class'::regclass and f.objsubid > 0 and f.ddl is not null
    union all
    select f.objid, f.name,
           case when obj_description(p.oid, 'pg_proc') is not null
                then format('comment on routine %s is %L; ', p.oid::regprocedure, obj_description(p.oid, 'pg_proc'))
                else '' end
           || pg_temp.q_grants(p.proacl, p.proowner, 'routine', p.oid::regprocedure::text)
      from q_firm f join pg_proc p on p.oid = f.objid where f.classid = 'pg_proc'::regclass and f.ddl is not null
) x where x.ddl <> '')"));
}

// The set's schemas of the package's names go aside, renamed; "public" stays
// where it is, with the extensions (whose objects the login may not own, so
// may not move), and the set's own objects in it move into "qold_public".
QStringList moveAside(qdb::Connection &conn, const QStringList &schemas)
{
    // Schemas of the package that this database lacks do not come back, so a schema new to the set
    // needs no case of its own. The second column lists the extensions installed in the schema and
    // is null when there are none; it matters for schemas other than public, which are moved
    // whole.
    const qdb::Result found = conn.query(QStringLiteral(
        "select n.nspname, (select string_agg(e.extname, ', ') from pg_extension e where e.extnamespace = n.oid) "
        "from pg_namespace n where n.nspname = any(%1) order by n.nspname").arg(schemaArray(schemas)));
    QStringList moved;
    for (int i = 0; i < found.rowCount(); ++i) {
        const QString n = schemaName(found.value(i, 0).toString());
        // A schema that already has the old name would make the create or rename fail with the
        // server's message, or mix foreign objects with those to be dropped at the end. The test
        // stops the upgrade with a message that names the schema.
        if (conn.scalar(QStringLiteral("select to_regnamespace(?) is not null"), {oldName(n)}).toBool())
            throw qdb::DbError(QStringLiteral("数据库中已有模式 %1，不能升级").arg(oldName(n)));
        if (n == QLatin1String("public")) {
            // public is not renamed, so its objects are moved out one at a time into a schema made
            // for them.
            conn.execute(QStringLiteral("create schema %1").arg(oldName(n)));
            // The statements are collected before the first one runs, since each holds an identity
            // as it reads now: once the type public.t has moved, a statement for function
            // public.f(public.t) would no longer find its function. Routines and operators (0)
            // therefore go before relations (1) and the rest (2). What hangs on another object as
            // its part or through an owning column moves along with that object, and what belongs
            // to an extension stays in public. The firm's objects move too, which is why they were
            // recorded before.
            conn.execute(QStringLiteral(R"(
do $$
declare
    stmts text[];
    s text;
begin
    -- routines and operators first: their signatures name the types, which go last
    select array_agg(format('alter %s %s set schema %1', o.type, o.identity)
                     order by case when o.type in ('function', 'procedure', 'aggregate', 'operator') then 0
                                   when d.classid = 'pg_class'::regclass then 1 else 2 end)
      into stmts
      from pg_depend d, pg_identify_object(d.classid, d.objid, 0) o
     where d.refclassid = 'pg_namespace'::regclass and d.refobjid = 'public'::regnamespace and d.deptype = 'n'
       and d.classid <> 'pg_extension'::regclass
       and not exists (select from pg_depend x where x.classid = d.classid and x.objid = d.objid
                         and x.deptype in ('e', 'i', 'a'));
    foreach s in array coalesce(stmts, '{}') loop
        execute s;
    end loop;
end $$)").arg(oldName(n)));
        } else {
            // The old schemas are dropped at the end, and an extension installed in one of them
            // would go with it.
            if (!found.isNull(i, 1))
                throw qdb::DbError(QStringLiteral("模式 %1 中有扩展（%2），不能升级").arg(n, found.value(i, 1).toString()));
            // A rename keeps the oids, so the addresses in q_firm stay good and the old objects go
            // on referring to one another.
            conn.execute(QStringLiteral("alter schema %1 rename to %2").arg(n, oldName(n)));
        }
        moved << n;
    }
    return moved;
}

// The views and functions of the firm's own schemas that depend on the set's
// (q_firm's aside) go aside beside the old schemas, each of its schema into
// "qold_" + that schema, so that their names are free for them made again;
// the schemas they went to.
QStringList moveOutsideAside(qdb::Connection &conn)
{
    // A view of the schema rep goes to qold_rep. left cuts the prefixed name to the 63 characters
    // PostgreSQL keeps of a plain name by default: a schema name of 60 letters would give 65. Cut
    // here, the name is the same in the test, in the create statement and in the list handed back,
    // which the final drop uses.
    const qdb::Result r = conn.query(QStringLiteral(
        "select i.schema, left('qold_' || i.schema, 63), i.type, i.identity from q_firm f, "
        "pg_identify_object(f.classid, f.objid, f.objsubid) i where f.aside order by f.n"));
    QStringList made;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString aside = r.value(i, 1).toString();
        const QString quoted = conn.scalar(QStringLiteral("select quote_ident(?)"), {aside}).toString();
        // Several objects may come from one schema. The test for an existing schema and the create
        // run for the first of them; run again for the second, the test would refuse the schema
        // just made here.
        if (!made.contains(aside)) {
            if (conn.scalar(QStringLiteral("select to_regnamespace(quote_ident(?)) is not null"), {aside}).toBool())
                throw qdb::DbError(QStringLiteral("数据库中已有模式 %1，不能升级").arg(aside));
            conn.execute(QStringLiteral("create schema ") + quoted);
            made << aside;
        }
        // Type and identity come from pg_identify_object, which writes the identity with its
        // schema and the quotes it needs, so both go into the statement as they are. The schema's
        // name has gone through quote_ident above.
        conn.execute(QStringLiteral("alter %1 %2 set schema %3")
                         .arg(r.value(i, 2).toString(), r.value(i, 3).toString(), quoted));
    }
    return made;
}

// Makes the firm's objects of the stages [from, to) in the new schema, each
// under a savepoint: round after round while one more is made (one made
// after what it needs), so that what is left is what cannot be, with the
// server's reason.
void carryFirmObjects(qdb::Connection &conn, int from, int to)
{
    // The range leaves out its upper end, so the calls with 0 to 50, 50 to 95 and 95 to 100 meet
    // without overlapping: stage 45 belongs to the first call and stage 95 to the last. Rows
    // without a definition are not tried, and keepAside finds them still not done.
    const qdb::Result todo = conn.query(
        QStringLiteral("select n, ddl from q_firm where not done and ddl is not null and stage >= ? and stage < ? "
                       "order by stage, n"),
        {from, to});
    if (todo.rowCount() == 0)
        return;
    // names resolve as they did when the definitions were read; bodies are
    // checked when they run, as a restore makes them
    conn.execute(QStringLiteral("select set_config('search_path', 'public', false), "
                                "set_config('check_function_bodies', 'off', false)"));
    std::vector<std::pair<int, QString>> left;
    for (int i = 0; i < todo.rowCount(); ++i)
        left.emplace_back(todo.value(i, 0).toInt(), todo.value(i, 1).toString());
    // If view a reads view b but has the lower n, the first round fails on a and makes b, and the
    // second makes a. A round that makes nothing ends the loop, because another would meet the
    // same errors. Since a further round needs at least one success in the one before, the loop
    // ends after at most as many rounds as there are objects.
    for (bool more = true; more && !left.empty();) {
        more = false;
        for (auto it = left.begin(); it != left.end();) {
            conn.savepoint(QStringLiteral("q_carry"));
            try {
                // A definition may hold several statements, such as the drop and the new create of
                // an outside index. Under the savepoint they count as one step: when the create
                // fails, the drop is undone with it.
                conn.executeBatch(it->second);
                conn.releaseSavepoint(QStringLiteral("q_carry"));
                conn.execute(QStringLiteral("update q_firm set done = true, reason = null where n = ?"), {it->first});
                it = left.erase(it);
                more = true;
            } catch (const qdb::DbError &e) {
                conn.rollbackToSavepoint(QStringLiteral("q_carry"));
                // Written after the rollback, because a failed transaction refuses statements
                // until then. Each failed round overwrites the reason, so keepAside shows the last
                // one, and a success clears it.
                conn.execute(QStringLiteral("update q_firm set reason = ? where n = ?"), {e.message(), it->first});
                ++it;
            }
            KeepResponsive();
        }
    }
    giveSettingsBack(conn);
}

// The firm's objects not made again, their old selves and what of the old
// schemas they need (the old table of a column, with its rows) go into a
// schema of their own; the caller is asked, naming each. The old schemas
// (array literal) then hold nothing the firm keeps. Throws when the caller
// says no.
void keepAside(qdb::Connection &conn, const QString &oldSchemas, const KeptQuestion &keep)
{
    // The list for the operator. A follow-up row with classid 0 is shown when its object was made
    // again but the step itself failed; if the object was not made, the object's own line is
    // enough. The pattern cuts the leading kind off the identity, since the Chinese word takes its
    // place: "table public.t" is shown as 表 public.t.
    const qdb::Result left = conn.query(QStringLiteral(R"(
select case f.kind when 'table' then '表' when 'column' then '列' when 'view' then '视图'
                  when 'materialized view' then '物化视图' when 'sequence' then '序列' when 'function' then '函数'
                  when 'procedure' then '过程' when 'aggregate' then '聚合函数' when 'index' then '索引'
                  when 'constraint' then '约束' when 'trigger' then '触发器' when 'rule' then '规则'
                  when 'type' then '类型' when 'domain' then '域' when 'default' then '默认值'
                  when 'sequence owner' then '序列的所属列' when 'grants' then '注释和权限' else f.kind end,
       regexp_replace(f.name, '^(materialized view|foreign table|default value|table column|\S+) ', ''),
       coalesce(f.reason, '')
  from q_firm f
 where not f.done
   and (f.classid <> 0 or exists (select from q_firm m where m.classid <> 0 and m.objid = f.objid and m.done))
 order by f.stage, f.n)"));
    // When everything was made again no schema is made, nothing is moved and the caller is not
    // asked.
    if (left.rowCount() == 0)
        return;
    // the old objects to keep: those not made again, the parts of the
    // firm's, and what they need; each as what moves with it (a table for
    // its columns, indexes, constraints, triggers and its sequences)
    conn.execute(QStringLiteral(R"(
create temp table q_keep on commit drop as
with recursive need(classid, objid, firm) as (
    select classid, objid, objsubid = 0 from q_firm where not done and classid <> 0
    union
    -- what an object needs; the parts of one (a view's rule, a table's row
    -- type), and of the firm's its indexes, keys, triggers and defaults
    select x.classid, x.objid, x.firm
      from need n,
           lateral (select d.refclassid as classid, d.refobjid as objid,
                           exists (select from q_firm f where f.classid = d.refclassid and f.objid = d.refobjid
                                           and f.objsubid = 0) as firm
                      from pg_depend d
                     where d.classid = n.classid and d.objid = n.objid and d.deptype in ('n', 'a', 'i')
                       and d.refclassid <> 'pg_namespace'::regclass
                    union all
                    select d.classid, d.objid, n.firm
                      from pg_depend d
                     where d.refclassid = n.classid and d.refobjid = n.objid
                       and (d.deptype = 'i' or (n.firm and d.deptype = 'a'))) x
), top as (
    select distinct coalesce(
               case n.classid
                   when 'pg_class'::regclass::oid then
                       coalesce((select x.indrelid from pg_index x where x.indexrelid = n.objid),
                                (select d.refobjid from pg_depend d where d.classid = n.classid and d.objid = n.objid
                                    and d.deptype = 'a' and d.refclassid = 'pg_class'::regclass and d.refobjsubid > 0),
                                n.objid)
                   when 'pg_attrdef'::regclass::oid then (select adrelid from pg_attrdef where oid = n.objid)
                   when 'pg_constraint'::regclass::oid then (select nullif(conrelid, 0) from pg_constraint where oid = n.objid)
                   when 'pg_trigger'::regclass::oid then (select tgrelid from pg_trigger where oid = n.objid)
                   when 'pg_rewrite'::regclass::oid then (select ev_class from pg_rewrite where oid = n.objid)
                   when 'pg_policy'::regclass::oid then (select polrelid from pg_policy where oid = n.objid)
                   when 'pg_type'::regclass::oid then (select nullif(typrelid, 0) from pg_type where oid = n.objid)
               end, 0) as rel,
           n.classid, n.objid
      from need n
)
select distinct case when t.rel <> 0 then 'pg_class'::regclass::oid else t.classid end as classid,
       case when t.rel <> 0 then t.rel else t.objid end as objid
  from top t
 where t.classid in ('pg_class'::regclass, 'pg_attrdef'::regclass, 'pg_constraint'::regclass, 'pg_trigger'::regclass,
                     'pg_rewrite'::regclass, 'pg_policy'::regclass, 'pg_type'::regclass, 'pg_proc'::regclass,
                     'pg_operator'::regclass)
   and (t.rel <> 0 or t.classid <> 'pg_class'::regclass))"));
    // (an extension's objects stay with it)
    conn.execute(QStringLiteral("delete from q_keep k where exists (select from pg_depend e where e.classid = k.classid "
                                "and e.objid = k.objid and e.deptype = 'e')"));
    // q_keep also holds objects the walk met outside the old schemas; these stay where they are.
    // Array types are left out because the server moves them with their element type.
    // pg_identify_object calls a row type made by create type a "composite type", while the alter
    // statement knows it as a type, hence the case.
    const qdb::Result moving = conn.query(QStringLiteral(R"(
select case i.type when 'composite type' then 'type' when 'domain' then 'domain' else i.type end, i.identity
  from q_keep k, pg_identify_object(k.classid, k.objid, 0) i
 where i.schema = any(%1)
   and not (k.classid = 'pg_type'::regclass and exists (select from pg_type t where t.oid = k.objid and t.typelem <> 0
                                                         and t.typcategory = 'A'))
 order by 1, 2)").arg(oldSchemas));
    // The time to the second sets the kept objects of one upgrade apart from those of another. The
    // name consists of small letters, digits and underscores, so it needs no quotes in the
    // statements that follow. If the schema exists all the same, the upgrade stops instead of
    // mixing two sets of kept objects.
    const QString schema =
        conn.scalar(QStringLiteral("select 'qkept_' || to_char(statement_timestamp(), 'YYYYMMDD_HH24MISS')")).toString();
    if (conn.scalar(QStringLiteral("select to_regnamespace(?) is not null"), {schema}).toBool())
        throw qdb::DbError(QStringLiteral("数据库中已有模式 %1，不能升级").arg(schema));
    conn.execute(QStringLiteral("create schema ") + schema);
    // alter … set schema takes the rows, indexes, constraints and triggers of a table along, so a
    // column that could not be carried over is kept with the whole old table it stood in.
    for (int i = 0; i < moving.rowCount(); ++i)
        conn.execute(QStringLiteral("alter %1 %2 set schema %3")
                         .arg(moving.value(i, 0).toString(), moving.value(i, 1).toString(), schema));
    KeptObjects kept{schema, {}};
    for (int i = 0; i < left.rowCount(); ++i)
        kept.objects.push_back({left.value(i, 0).toString() + QLatin1Char(' ') + left.value(i, 1).toString(),
                                left.value(i, 2).toString()});
    // The question comes after the moves and before the old schemas are dropped. A no is thrown as
    // an error, and the caller's transaction has to be rolled back to undo the rebuild, including
    // the moves made here. Without a keep function the answer counts as yes.
    if (keep && !keep(kept))
        throw qdb::DbError(QStringLiteral("升级已取消，帐套没有任何改变"));
}

// Nothing outside the old schemas (array literal) goes with them but what
// the system's tables kept aside held of their own: else the upgrade stops,
// naming what would go.
void checkNothingGoesWith(qdb::Connection &conn, const QString &oldSchemas)
{
    // drop schema … cascade would take dependent objects outside the old schemas without asking.
    // Looking at direct dependents is enough, since a cascade can leave the old schemas only
    // through one of them. An object that has no schema counts as outside because of the coalesce.
    // Parts of an old table that was kept aside may go, unless q_firm records them as the firm's
    // and not made again. q_top, created by captureFirmObjects, names the view instead of its
    // rule.
    const qdb::Result lost = conn.query(QStringLiteral(R"(
with old as (
    select oid from pg_namespace where nspname = any(%1)
), theirs as (
    select 'pg_class'::regclass::oid as classid, c.oid as objid from pg_class c where c.relnamespace in (select oid from old)
    union all select 'pg_proc'::regclass::oid, p.oid from pg_proc p where p.pronamespace in (select oid from old)
    union all select 'pg_type'::regclass::oid, t.oid from pg_type t where t.typnamespace in (select oid from old)
    union all select 'pg_operator'::regclass::oid, o.oid from pg_operator o where o.oprnamespace in (select oid from old)
)
select distinct coalesce(i.type || ' ' || i.identity, d.classid::regclass::text)
  from theirs r join pg_depend d on d.refclassid = r.classid and d.refobjid = r.objid and d.deptype in ('n', 'a'),
       pg_temp.q_top(d.classid, d.objid, d.objsubid) t, pg_identify_object(t.classid, t.objid, t.objsubid) i
 where coalesce(i.schema, '') <> all(%1)
   and not exists (select from pg_depend e where e.classid = d.classid and e.objid = d.objid and e.deptype = 'e')
   -- a part of an old table kept aside (its old trigger, default, key or
   -- index) but one of the firm's that stays there
   and not (i.schema ~ '^qkept_'
            and (t.classid <> 'pg_class'::regclass
                 or exists (select from pg_class c where c.oid = t.objid and c.relkind in ('i', 'I')))
            and not exists (select from q_firm f where f.classid = t.classid and f.objid = t.objid and not f.done))
 order by 1)").arg(oldSchemas));
    if (lost.rowCount() == 0)
        return;
    QStringList names;
    // The message names the first 20 in alphabetical order; with 35 found, the other 15 are not
    // mentioned.
    for (int i = 0; i < lost.rowCount() && i < 20; ++i)
        names << lost.value(i, 0).toString();
    throw qdb::DbError(QStringLiteral("升级会删除以下对象，升级已取消：") + names.join(QStringLiteral("、")));
}

// The login's default privileges back to the server's own: the package's
// grants bring the set's (objects made meanwhile take the defaults the
// package's objects were made with).
void resetDefaultPrivileges(qdb::Connection &conn)
{
    // Default privileges act at the moment an object is created, so they are reset before the
    // package's first create. An entry for the whole database (defaclnamespace 0) takes the place
    // of the built-in rights, so after the revoke the owner's rights are granted again, and to
    // public the execute on functions and the usage on types. An entry for one schema merely adds
    // to those rights, so there the revoke is enough. Entries made by other roles are not touched.
    conn.execute(QStringLiteral(R"(
do $$
declare
    r record;
    kind text;
begin
    for r in
        select d.defaclnamespace, d.defaclobjtype,
               array(select distinct case when a.grantee = 0 then 'public' else quote_ident(pg_get_userbyid(a.grantee)) end
                       from aclexplode(d.defaclacl) a) as grantees
          from pg_default_acl d where d.defaclrole = (select oid from pg_roles where rolname = current_user)
    loop
        kind := case r.defaclobjtype when 'r' then 'tables' when 'S' then 'sequences' when 'f' then 'functions'
                                     when 'T' then 'types' when 'n' then 'schemas' end;
        execute format('alter default privileges for role %I%s revoke all on %s from %s', current_user,
                       case when r.defaclnamespace = 0 then '' else ' in schema ' || r.defaclnamespace::regnamespace end,
                       kind, array_to_string(r.grantees, ', '));
        if r.defaclnamespace = 0 then
            execute format('alter default privileges for role %I grant all on %s to %I', current_user, kind, current_user);
            if r.defaclobjtype in ('f', 'T') then
                execute format('alter default privileges for role %I grant %s on %s to public', current_user,
                               case r.defaclobjtype when 'f' then 'execute' else 'usage' end, kind);
            end if;
        end if;
    end loop;
end $$)"));
}

// The relations of the schemas (an array literal).
std::vector<unsigned> tablesIn(qdb::Connection &conn, const QString &schemas)
{
    // Oids are collected instead of names because old and new tables share their names: a table
    // moved aside keeps its oid, and the one made in its place gets another.
    const qdb::Result r = conn.query(
        QStringLiteral("select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = any(%1) and c.relkind in ('r', 'p', 'v', 'm', 'f')")
            .arg(schemas));
    std::vector<unsigned> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back(r.value(i, 0).toUInt());
    return out;
}
void forgetTables(qdb::Connection &conn, const std::vector<unsigned> &oids)
{
    for (const unsigned oid : oids)
        conn.forgetTableInfo(oid);
}

// Steps 3 to 6 of the rebuild: the new schema, the rows, the conversion, the
// keys, constraints, triggers and grants; made gets the new tables.
void rebuild(qdb::Connection &conn, qlocal::LocalDb &package, const SetSchema &s, const std::function<void()> &convert,
             const Tick &tick, std::vector<unsigned> &made)
{
    // The order matters. Default privileges act when an object is created, so they are reset
    // before the DDL runs. The firm's columns have to be in the new tables before the rows are
    // copied, because the copy takes the columns found on both sides and would otherwise leave
    // their values behind. Keys, constraints and triggers wait until the rows are in and
    // converted.
    const QString mine = schemaArray(s.schemas);
    resetDefaultPrivileges(conn);
    runDump(conn, s.before, tick);
    // the firm's types, sequences, functions, tables and columns, which the
    // copy of the rows then fills
    carryFirmObjects(conn, 0, 50);
    // Handed out through the parameter and not as a return value, so that the caller has the list
    // even when a later step throws and can make the connection forget these tables.
    made = tablesIn(conn, mine);

    // every table's rows by the columns both sides have, the new side's
    // types taking them as an insert takes a value; keys, constraints and
    // triggers come after the rows
    ExecResponsive(conn, QStringLiteral(R"(
do $$
declare
    t record;
    cols text;
begin
    for t in
        select c.oid as new, o.oid as old
          from pg_class c
          join pg_namespace n on n.oid = c.relnamespace
          join pg_namespace m on m.nspname = '%2' || n.nspname
          join pg_class o on o.relnamespace = m.oid and o.relname = c.relname and o.relkind in ('r', 'p')
         where n.nspname = any(%1) and c.relkind in ('r', 'p') and not c.relispartition
    loop
        select string_agg(quote_ident(a.attname), ', ' order by a.attnum) into cols
          from pg_attribute a
          join pg_attribute b on b.attrelid = t.old and b.attname = a.attname and b.attnum > 0 and not b.attisdropped
         where a.attrelid = t.new and a.attnum > 0 and not a.attisdropped and a.attgenerated = '';
        if cols is not null then
            execute format('insert into %s (%s) overriding system value select %s from %s',
                           t.new::regclass, cols, cols, t.old::regclass);
        end if;
    end loop;
end $$)")
                             .arg(mine, QLatin1String(kOldSchemaPrefix)),
                   {}, tick, false);

    // a table new to the set starts with the package's rows
    if (package.tableExists(QStringLiteral("XTSchemaRows"))) {
        // to_regclass is null where the old schemas have no relation of that name, so a table the
        // set already had, even an empty one, does not get the package's rows. The columns are the
        // plain name under which ExportUpgradeTables stored the rows, the quoted name for the
        // statement, and the list of columns that can be inserted into. Generated columns are left
        // out because the server computes them.
        const qdb::Result fresh = conn.query(
            QStringLiteral("select n.nspname || '.' || c.relname, c.oid::regclass::text, "
                           "(select string_agg(quote_ident(a.attname), ', ' order by a.attnum) from pg_attribute a "
                           "where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped and a.attgenerated = '') "
                           "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                           "where n.nspname = any(%1) and c.relkind in ('r', 'p') and not c.relispartition "
                           "and to_regclass(format('%I.%I', '%2' || n.nspname, c.relname)) is null")
                .arg(mine, QLatin1String(kOldSchemaPrefix)));
        for (int i = 0; i < fresh.rowCount(); ++i) {
            const qlocal::Rows rows = package.query(QStringLiteral("select Rows from XTSchemaRows where TableName = ?"),
                                                    {fresh.value(i, 0)});
            // A table that was empty when the package was written has no entry there. The column
            // list is null when a table has no column to insert into.
            if (rows.rows.empty() || fresh.isNull(i, 2))
                continue;
            // json_populate_recordset takes the table's row type from the null and fills it by
            // column name: [{"a":1},{"a":2}] gives two rows. A column the text does not have comes
            // out as null, not as its default. overriding system value lets an identity column
            // keep the package's numbers, after which its sequence has to be moved on, as the next
            // step does.
            conn.query(QStringLiteral("insert into %1 (%2) overriding system value select %2 "
                                      "from json_populate_recordset(null::%1, cast(? as json))")
                           .arg(fresh.value(i, 1).toString(), fresh.value(i, 2).toString()),
                       {rows.rows.front().value(0)});
        }
    }

    // the sequences go on where the set's were; one new to the set past the
    // largest value of the column it numbers
    conn.execute(QStringLiteral(R"(
do $$
declare
    s record;
    v record;
    top bigint;
begin
    for s in
        select c.oid, n.nspname, c.relname, a.attrelid, a.attname
          from pg_class c
          join pg_namespace n on n.oid = c.relnamespace
          left join pg_depend d on d.classid = 'pg_class'::regclass and d.objid = c.oid
                                and d.refclassid = 'pg_class'::regclass and d.deptype in ('a', 'i')
          left join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid
         where n.nspname = any(%1) and c.relkind = 'S'
    loop
        if to_regclass(format('%I.%I', '%2' || s.nspname, s.relname)) is not null then
            execute format('select last_value, is_called from %I.%I', '%2' || s.nspname, s.relname) into v;
            perform setval(s.oid, v.last_value, v.is_called);
        elsif s.attname is not null then
            execute format('select max(%I) from %s', s.attname, s.attrelid::regclass) into top;
            if top is not null then
                perform setval(s.oid, top);
            end if;
        end if;
    end loop;
end $$)")
                     .arg(mine, QLatin1String(kOldSchemaPrefix)));
    giveSettingsBack(conn);

    // Here the rows are in the new tables, while the package's keys, constraints and triggers do
    // not exist yet. The conversion can therefore pass through states they would refuse, and no
    // trigger of the package fires on its updates. The old tables can still be read under their
    // old schema names.
    if (convert)
        convert();

    // Building the keys and constraints checks the converted rows. A duplicate key or a reference
    // without its target throws here and ends the upgrade, unlike an object of the firm's, whose
    // failure carryFirmObjects records.
    runDump(conn, s.after, tick);
    // the firm's views, defaults, indexes, constraints, triggers and rules,
    // then their grants over the package's
    carryFirmObjects(conn, 50, 95);
    runGrants(conn, s.grants, s.login, tick);
    // Comes after the package's grants because a recorded grants step first revokes what public
    // has on the object and then grants again what was read before the move.
    carryFirmObjects(conn, 95, 100);
}

} // namespace

const QStringList &UpgradeTables()
{
    // ExportUpgradeTables copies these as tables of their own, while the rows of the set's other
    // tables go as JSON into XTSchemaRows. The names are in mixed case here and in lower case in
    // the server's catalog, so a comparison between the two must ignore case.
    static const QStringList tables = {
        QStringLiteral("JBBill"),     QStringLiteral("XTFCondition"), QStringLiteral("XTGroupRight"),
        QStringLiteral("XTModule"),   QStringLiteral("XTModuleGroup"), QStringLiteral("XTReport"),
        QStringLiteral("XTSetField"), QStringLiteral("XTSqlData"),    QStringLiteral("XTSqlField"),
        QStringLiteral("XTSysRight"), QStringLiteral("XTTables"),     QStringLiteral("XTUpgrade"),
        QStringLiteral("XTSystemObjects")};
    return tables;
}

// The schemas of the set on conn (not the system's or an extension's).
QStringList setSchemas(qdb::Connection &conn)
{
    // false sorts before true, so public comes first and the others follow by name: public, app,
    // stock. A schema whose name schemaName refuses makes the call throw; it is not silently left
    // out of a dump.
    QStringList out;
    const qdb::Result schemas = conn.query(QStringLiteral(
        "select n.nspname from pg_namespace n where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
        "and not exists (select from pg_depend d where d.classid = 'pg_namespace'::regclass and d.objid = n.oid "
        "and d.deptype = 'e') order by n.nspname <> 'public', n.nspname"));
    for (int i = 0; i < schemas.rowCount(); ++i)
        out << schemaName(schemas.value(i, 0).toString());
    return out;
}

QStringList SystemObjectIdentities(qdb::Connection &conn)
{
    // Lists whatever the set's schemas hold, an extension's objects aside, and cannot tell the
    // system's objects from others. Run on a set with objects of a firm's own it would list those
    // too, and an upgrade that trusts such a list would not carry them over.
    QStringList out;
    const qdb::Result r = conn.query(QStringLiteral("select o.identity from (%1) o order by 1")
                                         .arg(objectsSql(schemaArray(setSchemas(conn)))));
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

void RecordSystemObjects(qdb::Connection &conn, const QStringList &earlier)
{
    // Read from the catalogs before the list is changed. The changes then run in one transaction,
    // so that a failure does not leave the list with every name marked as earlier.
    const QStringList own = SystemObjectIdentities(conn);
    qdb::inTransaction(conn, [&] {
        // Earlier is 0 for the objects this database has now and 1 for those of former templates.
        // Everything is set to 1 first, and the last statement sets the present names back to 0.
        // With a and b at 0 before and b and c present now, a ends at 1 while b and c end at 0. So
        // a name that left the template stays in the list, and a set that still has the object
        // does not take it for the firm's.
        conn.execute(QStringLiteral("update XTSystemObjects set Earlier = 1 where Earlier = 0"));
        // A name already in the list keeps its row. If a name given as earlier is also present
        // now, the statement below sets it to 0, which is why the order of the two matters.
        if (!earlier.isEmpty())
            conn.execute(QStringLiteral("insert into XTSystemObjects (ObjectName, Earlier) "
                                        "select string_to_table(?, E'\\n'), 1 on conflict do nothing"),
                         {earlier.join(QLatin1Char('\n'))});
        conn.execute(QStringLiteral("insert into XTSystemObjects (ObjectName, Earlier) "
                                    "select string_to_table(?, E'\\n'), 0 "
                                    "on conflict (ObjectName) do update set Earlier = 0"),
                     {own.join(QLatin1Char('\n'))});
    });
}

void LockSetForUpgrade(qdb::Connection &conn, const std::function<void()> &waiting, const Tick &tick)
{
    // a key of its own among the set's advisory locks (they are the database's)
    static const QString key = QStringLiteral("hashtextextended('quendo set upgrade', 0)");
    // The lock belongs to the transaction and the server lets it go at commit or rollback, so this
    // has to be called inside the upgrade's own transaction; outside one the lock would be gone as
    // soon as it was taken. The first try does not wait, so a free lock costs one statement and
    // waiting is not called.
    if (conn.scalar(QStringLiteral("select pg_try_advisory_xact_lock(%1)").arg(key)).toBool())
        return;
    if (waiting)
        waiting();
    // The same key, now waiting until the holder's transaction ends. Going through ExecResponsive
    // keeps the events turning, so what waiting has put on the screen can still be painted, and
    // tick is called meanwhile.
    ExecResponsive(conn, QStringLiteral("select pg_advisory_xact_lock(%1)").arg(key), {}, tick, false);
}

SetSchema DumpSetSchema(qdb::Connection &conn)
{
    SetSchema s;
    s.schemas = setSchemas(conn);
    // The folder is removed with its files when the function returns or throws. By then
    // dumpSection has read the texts into memory.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw qdb::DbError(QStringLiteral("不能建立临时目录"));
    // pre-data holds what must exist before rows can be stored, such as types, tables and
    // functions; post-data holds indexes, keys, triggers and rules. rebuild puts the copying and
    // the conversion of the rows between the two.
    dumpSection(conn.params(), QStringLiteral("pre-data"), folder.path(), s.before, s.grants);
    dumpSection(conn.params(), QStringLiteral("post-data"), folder.path(), s.after, s.grants);
    // Kept because the grants name this login. runGrants puts the login that upgrades in its
    // place, which may be a different one on another server.
    s.login = conn.params().user;
    return s;
}

void ExportUpgradeTables(qdb::Connection &conn, const QString &file)
{
    // Taken before the package is opened, so that a failure of pg_dump leaves the file as it was.
    const SetSchema schema = DumpSetSchema(conn);
    qlocal::LocalDb package;
    package.open(file, qlocal::LocalDb::ReadWrite);
    package.begin();
    // The writing is one transaction of the package: when a table fails halfway, the rollback
    // gives back the earlier contents instead of leaving a mix of old and new parts.
    try {
        for (const QString &table : UpgradeTables()) {
            if (TableExists(conn, table))
                package.exportTable(conn, table);
            KeepResponsive();
        }
        package.execute(QStringLiteral("drop table if exists XTSchema"));
        package.execute(QStringLiteral("create table XTSchema (Part text primary key, Body text)"));
        // The part names are those readSchema looks for, and the schema names are joined by the
        // line feed it splits at. An empty text is written as well, so each of the five parts has
        // its row.
        for (const auto &[part, body] : {std::pair{"schemas", schema.schemas.join(QLatin1Char('\n'))},
                                         std::pair{"before", schema.before}, std::pair{"after", schema.after},
                                         std::pair{"grants", schema.grants}, std::pair{"login", schema.login}})
            package.execute(QStringLiteral("insert into XTSchema (Part, Body) values (?, ?)"),
                            {QLatin1String(part), body});
        package.execute(QStringLiteral("drop table if exists XTSchemaRows"));
        package.execute(QStringLiteral("create table XTSchemaRows (TableName text primary key, Rows text)"));
        // Partitions are left out because a select from the partitioned table already brings their
        // rows. The first column is the plain name that rebuild uses as the key, and the second is
        // quoted for use in a statement.
        const qdb::Result tables = conn.query(
            QStringLiteral("select n.nspname || '.' || c.relname, format('%I.%I', n.nspname, c.relname) "
                           "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                           "where n.nspname = any(%1) and c.relkind in ('r', 'p') and not c.relispartition "
                           "order by 1")
                .arg(schemaArray(schema.schemas)));
        for (int i = 0; i < tables.rowCount(); ++i) {
            // (a package table is in every set: its rows come as such)
            if (UpgradeTables().contains(tables.value(i, 0).toString().section(QLatin1Char('.'), 1), Qt::CaseInsensitive))
                continue;
            // The whole table becomes one JSON array, held in memory as a single text. Over a
            // table without rows json_agg gives null, and then no entry is written; rebuild reads
            // a missing entry as nothing to insert.
            const QVariant rows =
                conn.scalar(QStringLiteral("select json_agg(t)::text from %1 t").arg(tables.value(i, 1).toString()));
            if (!rows.isNull())
                package.execute(QStringLiteral("insert into XTSchemaRows (TableName, Rows) values (?, ?)"),
                                {tables.value(i, 0), rows});
            KeepResponsive();
        }
        package.commit();
    } catch (...) {
        package.rollback();
        throw;
    }
}

std::vector<unsigned> RebuildSetSchema(qdb::Connection &conn, qlocal::LocalDb &package,
                                       const std::function<void()> &convert, const Tick &tick,
                                       const KeptQuestion &keep)
{
    // The package is read and checked before the database is changed. No transaction is opened
    // here: the caller must have one open, since the working tables last as long as the
    // transaction and its rollback is the way back from a failure at any later step.
    const SetSchema s = readSchema(package);
    const QString mine = schemaArray(s.schemas);
    keepSettings(conn);

    // what the firm made, read while every name is the one it will have
    loadSystemObjects(conn, package);
    // With public alone in search_path the catalog functions write names in public bare and others
    // with their schema: public.t reads t, stock.t reads stock.t. carryFirmObjects sets the same
    // path before it runs the definitions, so a bare t then finds the new table and not the one
    // moved aside.
    conn.execute(QStringLiteral("select set_config('search_path', 'public', false)"));
    captureFirmObjects(conn, mine);
    giveSettingsBack(conn);

    // From here on the package's names are free for its DDL. moved has the schemas' plain names
    // and old the names they have now, to which the aside schemas of the outside views and
    // functions are added; the later steps and the final drop go by old.
    const QStringList moved = moveAside(conn, s.schemas);
    QStringList old;
    for (const QString &m : moved)
        old << oldName(m);
    old += moveOutsideAside(conn);
    // the tables the connection knew under their names are the old ones now;
    // the new ones it gets to know are gone again when the work rolls back
    forgetTables(conn, tablesIn(conn, nameArray(old)));
    // Declared outside the try block so that the catch below can still reach what rebuild put in
    // before it threw.
    std::vector<unsigned> made;
    try {
        rebuild(conn, package, s, convert, tick, made);
        // After rebuild, because not until then does q_firm show what could not be made again, and
        // before the check, because the kept objects must have left the old schemas or the drop
        // would take them.
        keepAside(conn, nameArray(old), keep);
        checkNothingGoesWith(conn, nameArray(old));
    } catch (...) {
        // The rollback removes these tables, and the connection must not go on using what it
        // learned of them. The error itself goes on to the caller, whose transaction does the
        // undoing.
        forgetTables(conn, made);
        throw;
    }
    // cascade is needed because objects in one old schema may depend on those in another, and the
    // schemas go one after the other. checkNothingGoesWith has already stopped the upgrade if the
    // drop would reach an object to be kept. The names are quoted here because those taken from
    // the firm's own schemas have not gone through schemaName.
    for (const QString &n : old)
        ExecResponsive(conn,
                       QStringLiteral("drop schema %1 cascade")
                           .arg(conn.scalar(QStringLiteral("select quote_ident(?)"), {n}).toString()),
                       {}, tick, false);
    return made;
}

} // namespace admin
