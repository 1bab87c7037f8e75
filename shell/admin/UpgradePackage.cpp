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
    static const QRegularExpression re(
        QStringLiteral(R"(^--\n-- (?:Data for )?Name: [^\n]*; Type: ([^;\n]*); Schema: [^\n]*\n--\n)"),
        QRegularExpression::MultilineOption);
    return re;
}

// The entries of a dump's text (what precedes the first header, the session
// settings, is an entry of its own).
QStringList entries(const QString &text)
{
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
    const QRegularExpressionMatch m = entryHeader().match(entry);
    return m.hasMatch() && m.capturedStart() == 0 &&
           (m.captured(1) == QLatin1String("ACL") || m.captured(1) == QLatin1String("DEFAULT ACL"));
}

// The text pg_dump writes of one section, without the lines only psql reads
// (its \restrict guard): the DDL, and the grants apart.
void dumpSection(const qdb::ConnectParams &p, const QString &section, const QString &folder, QString &ddl,
                 QString &grants)
{
    const QString file = folder + QStringLiteral("/") + section + QStringLiteral(".sql");
    QString error;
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
    text.remove(psqlOnly);
    for (const QString &e : entries(text))
        (isGrant(e) ? grants : ddl) += e;
}

// A schema name of a package, checked before it goes into a statement.
QString schemaName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw qlocal::LocalError(QStringLiteral("升级文件中的模式名无效：%1").arg(name));
    return name;
}

QString oldName(const QString &schema) { return QLatin1String(kOldSchemaPrefix) + schema; }

SetSchema readSchema(qlocal::LocalDb &package)
{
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
    for (const QString &n : s.schemas)
        schemaName(n);
    return s;
}

// An array literal of the schema names (checked names: no quoting needed).
QString schemaArray(const QStringList &schemas)
{
    return QStringLiteral("array['") + schemas.join(QStringLiteral("','")) + QStringLiteral("']::name[]");
}

// The settings the dump's texts set for the session (search_path among them),
// kept to be given back after each text.
void keepSettings(qdb::Connection &conn)
{
    conn.execute(QStringLiteral(
        "create temp table q_upgrade_settings on commit drop as select n as name, current_setting(n) as setting "
        "from unnest(array['search_path', 'check_function_bodies', 'client_min_messages', 'row_security', "
        "'xmloption', 'standard_conforming_strings', 'statement_timeout', 'lock_timeout', "
        "'idle_in_transaction_session_timeout', 'default_tablespace', 'default_table_access_method', "
        "'client_encoding']) n"));
}
void giveSettingsBack(qdb::Connection &conn)
{
    conn.execute(QStringLiteral("select count(set_config(name, setting, false)) from pg_temp.q_upgrade_settings"));
}

// Runs a text of the dump and gives the session its settings back.
void runDump(qdb::Connection &conn, const QString &text, const Tick &tick)
{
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
    const QString me = conn.scalar(QStringLiteral("select quote_ident(session_user)")).toString();
    const QString they = conn.scalar(QStringLiteral("select quote_ident(?)"), {login}).toString();
    if (!login.isEmpty() && me != they) {
        const QRegularExpression named(QStringLiteral(R"(((?: TO | FROM |FOR ROLE ))%1(?=[ ;,]))")
                                           .arg(QRegularExpression::escape(they)));
        text.replace(named, QStringLiteral("\\1") + me);
    }
    conn.savepoint(QStringLiteral("q_grants"));
    try {
        ExecResponsive(conn, text, {}, tick, false);
        conn.releaseSavepoint(QStringLiteral("q_grants"));
    } catch (const qdb::DbError &) {
        conn.rollbackToSavepoint(QStringLiteral("q_grants"));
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
        conn.releaseSavepoint(QStringLiteral("q_grants"));
    }
    giveSettingsBack(conn);
}

// The set's schemas of the package's names go aside, renamed; "public" stays
// where it is, with the extensions (whose objects the login may not own, so
// may not move), and the set's own objects in it move into "qold_public".
QStringList moveAside(qdb::Connection &conn, const QStringList &schemas)
{
    const qdb::Result found = conn.query(QStringLiteral(
        "select n.nspname, (select string_agg(e.extname, ', ') from pg_extension e where e.extnamespace = n.oid) "
        "from pg_namespace n where n.nspname = any(%1) order by n.nspname").arg(schemaArray(schemas)));
    QStringList moved;
    for (int i = 0; i < found.rowCount(); ++i) {
        const QString n = schemaName(found.value(i, 0).toString());
        if (conn.scalar(QStringLiteral("select to_regnamespace(?) is not null"), {oldName(n)}).toBool())
            throw qdb::DbError(QStringLiteral("数据库中已有模式 %1，不能升级").arg(oldName(n)));
        if (n == QLatin1String("public")) {
            conn.execute(QStringLiteral("create schema %1").arg(oldName(n)));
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
            if (!found.isNull(i, 1))
                throw qdb::DbError(QStringLiteral("模式 %1 中有扩展（%2），不能升级").arg(n, found.value(i, 1).toString()));
            conn.execute(QStringLiteral("alter schema %1 rename to %2").arg(n, oldName(n)));
        }
        moved << n;
    }
    return moved;
}

// The login's default privileges back to the server's own: the package's
// grants bring the set's (objects made meanwhile take the defaults the
// package's objects were made with).
void resetDefaultPrivileges(qdb::Connection &conn)
{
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
    const QString mine = schemaArray(s.schemas);
    resetDefaultPrivileges(conn);
    runDump(conn, s.before, tick);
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
            if (rows.rows.empty() || fresh.isNull(i, 2))
                continue;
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

    if (convert)
        convert();

    runDump(conn, s.after, tick);
    runGrants(conn, s.grants, s.login, tick);
}

} // namespace

const QStringList &UpgradeTables()
{
    static const QStringList tables = {
        QStringLiteral("JBBill"),     QStringLiteral("XTFCondition"), QStringLiteral("XTGroupRight"),
        QStringLiteral("XTModule"),   QStringLiteral("XTModuleGroup"), QStringLiteral("XTReport"),
        QStringLiteral("XTSetField"), QStringLiteral("XTSqlData"),    QStringLiteral("XTSqlField"),
        QStringLiteral("XTSysRight"), QStringLiteral("XTTables"),     QStringLiteral("XTUpgrade")};
    return tables;
}

SetSchema DumpSetSchema(qdb::Connection &conn)
{
    SetSchema s;
    const qdb::Result schemas = conn.query(QStringLiteral(
        "select n.nspname from pg_namespace n where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
        "and not exists (select from pg_depend d where d.classid = 'pg_namespace'::regclass and d.objid = n.oid "
        "and d.deptype = 'e') order by n.nspname <> 'public', n.nspname"));
    for (int i = 0; i < schemas.rowCount(); ++i)
        s.schemas << schemaName(schemas.value(i, 0).toString());
    QTemporaryDir folder;
    if (!folder.isValid())
        throw qdb::DbError(QStringLiteral("不能建立临时目录"));
    dumpSection(conn.params(), QStringLiteral("pre-data"), folder.path(), s.before, s.grants);
    dumpSection(conn.params(), QStringLiteral("post-data"), folder.path(), s.after, s.grants);
    s.login = conn.params().user;
    return s;
}

void ExportUpgradeTables(qdb::Connection &conn, const QString &file)
{
    const SetSchema schema = DumpSetSchema(conn);
    qlocal::LocalDb package;
    package.open(file, qlocal::LocalDb::ReadWrite);
    package.begin();
    try {
        for (const QString &table : UpgradeTables()) {
            if (TableExists(conn, table))
                package.exportTable(conn, table);
            KeepResponsive();
        }
        package.execute(QStringLiteral("drop table if exists XTSchema"));
        package.execute(QStringLiteral("create table XTSchema (Part text primary key, Body text)"));
        for (const auto &[part, body] : {std::pair{"schemas", schema.schemas.join(QLatin1Char('\n'))},
                                         std::pair{"before", schema.before}, std::pair{"after", schema.after},
                                         std::pair{"grants", schema.grants}, std::pair{"login", schema.login}})
            package.execute(QStringLiteral("insert into XTSchema (Part, Body) values (?, ?)"),
                            {QLatin1String(part), body});
        package.execute(QStringLiteral("drop table if exists XTSchemaRows"));
        package.execute(QStringLiteral("create table XTSchemaRows (TableName text primary key, Rows text)"));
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
                                       const std::function<void()> &convert, const Tick &tick)
{
    const SetSchema s = readSchema(package);
    const QString mine = schemaArray(s.schemas);
    keepSettings(conn);

    const QStringList moved = moveAside(conn, s.schemas);
    // the tables the connection knew under their names are the old ones now;
    // the new ones it gets to know are gone again when the work rolls back
    QStringList old;
    for (const QString &m : moved)
        old << oldName(m);
    forgetTables(conn, tablesIn(conn, schemaArray(old)));
    std::vector<unsigned> made;
    try {
        rebuild(conn, package, s, convert, tick, made);
    } catch (...) {
        forgetTables(conn, made);
        throw;
    }
    for (const QString &n : moved)
        ExecResponsive(conn, QStringLiteral("drop schema %1 cascade").arg(oldName(n)), {}, tick, false);
    return made;
}


} // namespace admin
