/*
 * Turns the schema of a PostgreSQL database into sorted lines of text and compares two such lists.
 * One query gathers the lines, each opening with the kind of its object, and a second function
 * reports what either list lacks. Objects are written by name or definition and not by oid, since
 * oids differ between databases. A changed object therefore shows as a pair, its old line under
 * "-" and its new one under "+". Nothing is kept between calls, and the database is only read.
 */
#pragma once
// What a set's catalog says of its own schemas, one line per fact: schemas,
// extensions, relations (tables, views, sequences) with their options, owners,
// grants and comments, columns (place, type, collation, null, default,
// identity, generation, grants, comments), views' texts, indexes,
// constraints, functions (their whole definition), triggers, rules, policies,
// sequences, types and domains, default privileges. Extensions' own objects
// count through the extension's version; an object without grants of its own
// has its kind's default ones. Two sets with the same lines have the same
// schema.
#include "platform/db/Connection.h"

#include <QSet>
#include <QStringList>

namespace attest {

// Three shared subqueries carry the filtering: "ours" keeps schemas outside the system's, "ext"
// lists members of extensions, and "rel" holds the relations left after both. Branches that join
// rel inherit its filter; functions and types check ext for themselves. The server leaves out a
// schema's name when it lies on the search_path, so lists to be compared should be read under the
// same search_path.
inline QStringList catalogOf(qdb::Connection &c)
{
    // Nullable parts go through coalesce, as one null would make the whole concatenated line null.
    // A null grant list means the defaults, which acldefault spells out, so untouched and
    // explicitly default grants read alike. Columns are numbered by row_number: after a dropped
    // column, attnum 1 and 3 read #1 and #2. Aggregates get a fixed word because
    // pg_get_functiondef raises an error on them. Each table also has a row type, so composite
    // types count only with relkind 'c'. A view's _RETURN rule is skipped, its text being listed
    // already.
    static const char *const sql = R"(
with ours as (
    select n.oid, n.nspname from pg_namespace n
     where n.nspname !~ '^pg_' and n.nspname <> 'information_schema'
), ext as (
    select objid, classid from pg_depend where deptype = 'e'
), rel as (
    select c.oid, c.relkind, quote_ident(o.nspname) || '.' || quote_ident(c.relname) as name, c.relpersistence,
           c.relowner, c.reloptions, c.relacl
      from pg_class c join ours o on o.oid = c.relnamespace
     where c.relkind in ('r', 'p', 'v', 'm', 'S', 'f')
       and not exists (select from ext e where e.classid = 'pg_class'::regclass and e.objid = c.oid)
)
select 'schema ' || nspname || ' owner=' || pg_get_userbyid(nspowner) || ' acl=' || coalesce(nspacl, acldefault('n', nspowner))::text
       || ' comment=' || coalesce(obj_description(oid, 'pg_namespace'), '-')
  from pg_namespace where oid in (select oid from ours)
union all
select 'extension ' || extname || ' in ' || extnamespace::regnamespace::text || ' ' || extversion from pg_extension
union all
select 'relation ' || name || ' kind=' || relkind::text || ' persistence=' || relpersistence::text
       || ' owner=' || pg_get_userbyid(relowner) || ' options=' || coalesce(reloptions::text, '-')
       || ' acl=' || coalesce(relacl, acldefault(case when relkind = 'S' then 's' else 'r' end::"char", relowner))::text || ' comment=' || coalesce(obj_description(oid, 'pg_class'), '-')
  from rel
union all
select 'column ' || r.name || '.' || quote_ident(a.attname)
       || ' #' || row_number() over (partition by a.attrelid order by a.attnum)
       || ' ' || format_type(a.atttypid, a.atttypmod)
       || ' collate=' || coalesce((select quote_ident(collname) from pg_collation where oid = a.attcollation), '-')
       || ' notnull=' || a.attnotnull::text || ' default=' || coalesce(pg_get_expr(d.adbin, d.adrelid), '-')
       || ' identity=' || a.attidentity::text || ' generated=' || a.attgenerated::text
       || ' acl=' || coalesce(a.attacl::text, '-') || ' comment=' || coalesce(col_description(a.attrelid, a.attnum), '-')
  from rel r join pg_attribute a on a.attrelid = r.oid and a.attnum > 0 and not a.attisdropped
  left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
union all
select 'view ' || name || ' ' || pg_get_viewdef(oid) from rel where relkind in ('v', 'm')
union all
select 'index ' || pg_get_indexdef(i.indexrelid) || ' comment=' || coalesce(obj_description(i.indexrelid, 'pg_class'), '-')
  from pg_index i join rel r on r.oid = i.indrelid
union all
select 'constraint ' || coalesce(r.name, k.contypid::regtype::text) || '.' || quote_ident(k.conname) || ' '
       || pg_get_constraintdef(k.oid) || ' deferrable=' || k.condeferrable::text || ' deferred=' || k.condeferred::text
       || ' comment=' || coalesce(obj_description(k.oid, 'pg_constraint'), '-')
  from pg_constraint k left join rel r on r.oid = k.conrelid
 where k.connamespace in (select oid from ours) and (r.oid is not null or k.contypid <> 0)
union all
select 'function ' || p.oid::regprocedure || ' owner=' || pg_get_userbyid(p.proowner)
       || ' acl=' || coalesce(p.proacl, acldefault('f', p.proowner))::text || ' comment=' || coalesce(obj_description(p.oid, 'pg_proc'), '-')
       || ' ' || case when p.prokind = 'a' then 'aggregate' else pg_get_functiondef(p.oid) end
  from pg_proc p
 where p.pronamespace in (select oid from ours)
   and not exists (select from ext e where e.classid = 'pg_proc'::regclass and e.objid = p.oid)
union all
select 'trigger ' || pg_get_triggerdef(t.oid) || ' enabled=' || t.tgenabled::text
       || ' comment=' || coalesce(obj_description(t.oid, 'pg_trigger'), '-')
  from pg_trigger t join rel r on r.oid = t.tgrelid where not t.tgisinternal
union all
select 'rule ' || pg_get_ruledef(w.oid) from pg_rewrite w join rel r on r.oid = w.ev_class where w.rulename <> '_RETURN'
union all
select 'policy ' || r.name || '.' || p.polname || ' ' || p.polcmd::text || ' ' || coalesce(pg_get_expr(p.polqual, p.polrelid), '-')
  from pg_policy p join rel r on r.oid = p.polrelid
union all
select 'sequence ' || r.name || ' ' || format_type(s.seqtypid, null) || ' start=' || s.seqstart::text || ' by=' || s.seqincrement::text
       || ' min=' || s.seqmin::text || ' max=' || s.seqmax::text || ' cache=' || s.seqcache::text || ' cycle=' || s.seqcycle::text
       || ' of=' || coalesce((select d.refobjid::regclass || '.' || a.attname::text from pg_depend d
                               join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid
                              where d.classid = 'pg_class'::regclass and d.objid = s.seqrelid
                                and d.refclassid = 'pg_class'::regclass and d.deptype in ('a', 'i')), '-')
  from pg_sequence s join rel r on r.oid = s.seqrelid
union all
select 'type ' || t.oid::regtype || ' ' || t.typtype::text || ' base=' || coalesce(format_type(nullif(t.typbasetype, 0), t.typtypmod), '-')
       || ' notnull=' || t.typnotnull::text || ' default=' || coalesce(t.typdefault, '-')
       || ' collate=' || coalesce((select quote_ident(collname) from pg_collation where oid = t.typcollation), '-')
       || ' owner=' || pg_get_userbyid(t.typowner) || ' acl=' || coalesce(t.typacl, acldefault('T', t.typowner))::text
       || ' labels=' || coalesce((select string_agg(enumlabel, ',' order by enumsortorder) from pg_enum where enumtypid = t.oid), '-')
       || ' comment=' || coalesce(obj_description(t.oid, 'pg_type'), '-')
  from pg_type t
 where t.typnamespace in (select oid from ours) and t.typtype in ('d', 'e', 'c', 'r', 'b')
   and (t.typtype <> 'c' or exists (select from pg_class c where c.oid = t.typrelid and c.relkind = 'c'))
   and t.typelem = 0
   and not exists (select from ext e where e.classid = 'pg_type'::regclass and e.objid = t.oid)
union all
select 'default privileges for ' || pg_get_userbyid(defaclrole) || ' in ' || coalesce(nullif(defaclnamespace, 0)::regnamespace::text, '-')
       || ' on ' || defaclobjtype::text || ' ' || defaclacl::text
  from pg_default_acl
)";
    QStringList out;
    // The query text is plain ASCII, so reading it as Latin-1 changes nothing.
    const qdb::Result r = c.query(QString::fromLatin1(sql));
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    // "union all" promises no order. Sorting here, and not in the query, also keeps the order
    // independent of the database's collation.
    out.sort();
    return out;
}

// The lines one catalog has and the other lacks, marked "-" (only in a) and "+"
// (only in b).
inline QStringList catalogDifferences(const QStringList &a, const QStringList &b)
{
    // The sets serve only for lookup; the lists themselves are walked, so the result keeps their
    // order. How often a line occurs is not compared: twice in a and once in b is no difference.
    const QSet<QString> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    QStringList out;
    // With a = {x, y} and b = {y, z} this loop gives "- x" and the next one "+ z".
    for (const QString &l : a)
        if (!sb.contains(l))
            out << QStringLiteral("- ") + l;
    for (const QString &l : b)
        if (!sa.contains(l))
            out << QStringLiteral("+ ") + l;
    // Empty when both lists hold the same lines, whatever their order.
    return out;
}

} // namespace attest
