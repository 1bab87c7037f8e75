#include "shell/framework/Rights.h"

#include "platform/db/DataSet.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"

#include <QSet>

#include <optional>

using fw::sharedConn;

namespace {

// through fw::read: a window that read the question ahead has its answer
bool exists(const QString &sql, const QVariantList &params)
{
    return fw::read({sql, params}).rowCount() > 0;
}

const QString kSystemAdmin = QStringLiteral("select 1 from JBUser where UserCode=? and SystemFlag=1");

// The rights of an operator ($1) in a module ($2), joined with their right types.
const QString kRightsOf = QStringLiteral("select c.AsRightName, c.SysFlag from XTOPRight a "
                                         "join XTModule b on a.ModuleId=b.ModuleId "
                                         "left join XTSysRight c on a.RightTypeNo=c.RightTypeNo "
                                         "where a.UserNo=$1 and b.ModuleNo=$2");

// The pseudo-modules an operator (the SQL expression `user`) holds a right in,
// tab-separated (null for none).
QString pseudoRightsOf(const QString &user)
{
    QStringList quoted;
    for (const QString &m : PseudoModules)
        quoted << QLatin1Char('\'') + m + QLatin1Char('\'');
    return QStringLiteral("(select string_agg(distinct b.ModuleNo::text, chr(9)) from XTOPRight a "
                          "join XTModule b on a.ModuleId=b.ModuleId where a.UserNo=%1 and b.ModuleNo in (%2))")
        .arg(user, quoted.join(QLatin1Char(',')));
}

// ---- what the login noted of the operator

struct OperatorFlags {
    QString who; // the account set and the operator they belong to; empty: none noted
    bool admin = false;
    QStringList pseudo;
};

OperatorFlags &noted()
{
    static OperatorFlags flags;
    return flags;
}

// The account set and the logged-in operator, as the flags are noted for them.
QString currentOperator()
{
    const qdb::Connection &c = sharedConn();
    return c.params().host + QLatin1Char(':') + QString::number(c.params().port) + QLatin1Char('/') + c.database() +
           QLatin1Char('\n') + ProAndFunc::UserNo + QLatin1Char('\n') + ProAndFunc::UserCode;
}

QStringList splitTabs(const QVariant &v) { return v.toString().split(QLatin1Char('\t'), Qt::SkipEmptyParts); }

QString rightsSql();

// Renews the noted flags from a result of the rights statement (its second
// column the administrator flag, its fifth the pseudo-modules).
void renew(const qdb::Result &r)
{
    if (r.rowCount() != 1 || r.columnCount() < 5)
        return;
    OperatorFlags &f = noted();
    f.admin = r.value(0, 1).toBool();
    f.pseudo = splitTabs(r.value(0, 4));
}

// The flags of the logged-in operator, when his login noted them; renewed
// first by the rights a window's read-ahead holds for him.
const OperatorFlags *operatorFlags()
{
    OperatorFlags &f = noted();
    if (f.who.isEmpty() || f.who != currentOperator())
        return nullptr;
    if (const qdb::Result *r = fw::ReadAhead::heldLike(rightsSql(), [](const QVariantList &p) {
            return p.size() == 3 && p[0].toString() == ProAndFunc::UserNo && p[2].toString() == ProAndFunc::UserCode;
        }))
        renew(*r);
    return &f;
}

// HasModuleAccess as the noted flags answer it, none when they do not.
std::optional<bool> notedAccess(const QString &ModuleNo)
{
    const OperatorFlags *f = operatorFlags();
    if (!f)
        return std::nullopt;
    if (f->admin)
        return true;
    if (fw::indexOfName(PseudoModules, ModuleNo) < 0)
        return std::nullopt;
    return fw::indexOfName(f->pseudo, ModuleNo) >= 0;
}

void maskFields(qdb::DataSet &ds, bool visible, const QList<const QString *> &names)
{
    for (const QString *n : names)
        if (!n->isEmpty())
            ds.fieldByName(*n).displayFormat = visible ? QStringLiteral("0.###") : QStringLiteral("******");
}

} // namespace

bool IsSystemAdmin(const QString &UserCode)
{
    if (UserCode == ProAndFunc::UserCode)
        if (const OperatorFlags *f = operatorFlags())
            return f->admin;
    return exists(kSystemAdmin, {UserCode});
}

void NoteOperatorLogin(const OperatorPassword &op)
{
    OperatorFlags &f = noted();
    f = OperatorFlags();
    if (!op.found || op.UserNo != ProAndFunc::UserNo || op.UserCode != ProAndFunc::UserCode)
        return;
    f.who = currentOperator();
    f.admin = op.SystemAdmin;
    f.pseudo = op.PseudoRights;
}

bool IsSystemAdminName(const QString &UserName)
{
    return exists(QStringLiteral("select 1 from JBUser where UserName=? and SystemFlag=1"), {UserName});
}

bool CheckUserPassword(const QString &UserCode, const QString &Password)
{
    return CheckOperatorPassword(sharedConn(), OperatorKey::UserCode, UserCode, Password).matches;
}

namespace {

// Sets made before passwords were hashed lack pgcrypto: it comes with the
// first check (the set's owner may create this trusted extension).
QSet<QString> &cryptReady()
{
    static QSet<QString> ready;
    return ready;
}
QString cryptKey(qdb::Connection &conn) { return conn.params().host + QLatin1Char('/') + conn.database(); }

void ensureCrypt(qdb::Connection &conn)
{
    const QString key = cryptKey(conn);
    if (cryptReady().contains(key))
        return;
    if (conn.scalar(QStringLiteral("select to_regprocedure('crypt(text,text)') is null")).toBool())
        fw::runAtomically(conn, [&] { conn.execute(QStringLiteral("create extension if not exists pgcrypto")); });
    cryptReady().insert(key);
}

// Runs a statement that needs pgcrypto. Outside a transaction it is sent
// straight away (the login's one round trip): a set without the extension
// answers that a function is missing, gets the extension and is asked again;
// inside one, where a failed statement would spoil the transaction, the
// extension is made sure of first.
qdb::Result queryWithCrypt(qdb::Connection &conn, const QString &sql, const QVariantList &params)
{
    if (conn.inTransaction()) {
        ensureCrypt(conn);
        return conn.query(sql, params);
    }
    try {
        return conn.query(sql, params);
    } catch (const qdb::DbError &e) {
        if (e.sqlState() != QLatin1String("42883")) // undefined_function
            throw;
    }
    cryptReady().remove(cryptKey(conn));
    ensureCrypt(conn);
    return conn.query(sql, params);
}

// bcrypt reads only the first 72 bytes of what it hashes: a password is
// hashed as the digest of all of it (44 characters), marked so. Hashes made
// before, of the password itself, are still read as they were.
const QString kDigestMark = QStringLiteral("$sha256$");
QString hashOf(const QString &password) // an SQL expression
{
    return QStringLiteral("'%1' || crypt(encode(digest(%2, 'sha256'), 'base64'), gen_salt('bf'))")
        .arg(kDigestMark, password);
}
const QString kIsDigest = QStringLiteral("starts_with(Password::text, '%1')").arg(kDigestMark);
const QString kIsHash = QStringLiteral("Password::text ~ '^\\$2[abxy]?\\$'");

} // namespace

OperatorPassword CheckOperatorPassword(qdb::Connection &conn, OperatorKey by, const QString &key,
                                       const QString &password)
{
    const QString column = by == OperatorKey::UserName ? QStringLiteral("UserName") : QStringLiteral("UserCode");
    // after the match: whether to store it again as the digest's hash (a
    // plain text; a hash of the password itself when it was read whole), the
    // stored text, and IsSystemAdmin of the operator's code (the client
    // filter of the login asks it: no round trip of its own)
    const qdb::Result r = queryWithCrypt(conn,
        QStringLiteral("select UserNo, UserCode, UserName, coalesce(StopFlag,-1), coalesce(SystemFlag,0),"
                       " case when Password is null then false"
                       " when %1 then substr(Password::text, %4)="
                       "crypt(encode(digest($2, 'sha256'), 'base64'), substr(Password::text, %4))"
                       " when %2 then Password::text=crypt($2, Password::text)"
                       " else Password::text=$2 end,"
                       " coalesce(Password::text,'')<>'' and not %1 and (not %2 or octet_length($2) <= 72),"
                       " Password::text,"
                       " exists(select 1 from JBUser a where a.UserCode=u.UserCode and a.SystemFlag=1),"
                       " %5"
                       " from JBUser u where %3=$1 order by UserNo limit 1")
            .arg(kIsDigest, kIsHash, column)
            .arg(kDigestMark.size() + 1)
            .arg(pseudoRightsOf(QStringLiteral("u.UserNo"))),
        {key, password});
    OperatorPassword out;
    if (r.rowCount() == 0)
        return out;
    out.found = true;
    out.UserNo = r.value(0, 0).toString();
    out.UserCode = r.value(0, 1).toString();
    out.UserName = r.value(0, 2).toString();
    out.StopFlag = r.value(0, 3).toInt();
    out.SystemFlag = r.value(0, 4).toInt();
    out.matches = r.value(0, 5).toBool();
    out.SystemAdmin = r.value(0, 8).toBool();
    out.PseudoRights = splitTabs(r.value(0, 9));
    if (out.matches && r.value(0, 6).toBool()) {
        // the plain text found in an older set goes, and so does the hash of
        // the password itself; a failure here only leaves it for the next login
        try {
            const QString stored = r.value(0, 7).toString();
            fw::runAtomically(conn, [&] {
                conn.execute(QStringLiteral("update JBUser set Password=%1 where UserNo=$2 and Password::text=$3")
                                 .arg(hashOf(QStringLiteral("$1"))),
                             {password, out.UserNo, stored});
            });
        } catch (const qdb::DbError &) {
        }
    }
    return out;
}

QString HashPassword(qdb::Connection &conn, const QString &password)
{
    if (password.isEmpty())
        return QString(QLatin1String(""));
    ensureCrypt(conn);
    return conn.scalar(QStringLiteral("select ") + hashOf(QStringLiteral("$1")), {password}).toString();
}

std::vector<qdb::Connection::Statement> ModuleAccessStatements(const QString &ModuleNo)
{
    if (notedAccess(ModuleNo))
        return {};
    return {{kSystemAdmin, {ProAndFunc::UserCode}},
            {kRightsOf + QStringLiteral(" limit 1"), {ProAndFunc::UserNo, ModuleNo}}};
}

bool HasModuleAccess(const QString &ModuleNo)
{
    if (const std::optional<bool> access = notedAccess(ModuleNo))
        return *access;
    if (IsSystemAdmin(ProAndFunc::UserCode))
        return true;
    return exists(kRightsOf + QStringLiteral(" limit 1"), {ProAndFunc::UserNo, ModuleNo});
}

bool HasModuleRight(const QString &UserNo, const QString &ModuleNo, const QString &RightName)
{
    if (IsSystemAdmin(ProAndFunc::UserCode))
        return true;
    return exists(kRightsOf + QStringLiteral(" and c.AsRightName=$3 limit 1"), {UserNo, ModuleNo, RightName});
}

void MaskCostPriceFields(qdb::DataSet &ds, const QString &Field1, const QString &Field2, const QString &Field3)
{
    maskFields(ds, HasModuleAccess(QStringLiteral("CostPriceView")), {&Field1, &Field2, &Field3});
}

void MaskBuyPriceFields(qdb::DataSet &ds, const QString &Field1, const QString &Field2, const QString &Field3)
{
    maskFields(ds, HasModuleAccess(QStringLiteral("BPriceView")), {&Field1, &Field2, &Field3});
}

namespace {
void maskList(qdb::DataSet &ds, const QString &right, const QStringList &fields)
{
    if (fields.isEmpty())
        return;
    QList<const QString *> names;
    for (const QString &f : fields)
        names << &f;
    maskFields(ds, HasModuleAccess(right), names);
}
} // namespace

void MaskBuyPriceFields(qdb::DataSet &ds, const QStringList &fields)
{
    maskList(ds, QStringLiteral("BPriceView"), fields);
}

void MaskCostPriceFields(qdb::DataSet &ds, const QStringList &fields)
{
    maskList(ds, QStringLiteral("CostPriceView"), fields);
}

namespace {
// The forms whose rights are never checked.
bool uncheckedForm(const QString &ModuleNo)
{
    static const QStringList unchecked = {QStringLiteral("frmCreateAccount"), QStringLiteral("frmSplash"),
                                          QStringLiteral("frmUseAccount"),    QStringLiteral("frmMain"),
                                          QStringLiteral("frmGuidForm"),      QStringLiteral("frmOpertorLogin")};
    return unchecked.contains(ModuleNo);
}
} // namespace

namespace {
// Every form shows through here: the module, the administrator test, the
// operator's rights in it and his pseudo-module rights come in one round trip,
// planned once per connection.
QString rightsSql()
{
    static const QString sql =
        QStringLiteral("select exists(select 1 from XTModule where IsMain=1 and ModuleNo=$2 "
                       "and coalesce(ModuleName,'')<>''), "
                       "exists(select 1 from JBUser where UserCode=$3 and SystemFlag=1), "
                       "exists(select 1 from (%1) x where x.SysFlag=1), "
                       "(select string_agg(x.AsRightName, chr(9)) from (%1) x where x.SysFlag is distinct from 1), %2")
            .arg(kRightsOf, pseudoRightsOf(QStringLiteral("$1")));
    return sql;
}
} // namespace

std::optional<qdb::Connection::Statement> ModuleRightsStatement(const QString &ModuleNo)
{
    // Before login the connection may still be on the registry, which has no
    // modules: nothing is read then.
    if (uncheckedForm(ModuleNo) || ProAndFunc::UserNo.isEmpty() || ProAndFunc::UserName.isEmpty())
        return std::nullopt;
    return qdb::Connection::Statement{rightsSql(), {ProAndFunc::UserNo, ModuleNo, ProAndFunc::UserCode}, true};
}

ModuleRights GetModuleRights(const QString &ModuleNo)
{
    ModuleRights r;
    const std::optional<qdb::Connection::Statement> statement = ModuleRightsStatement(ModuleNo);
    if (!statement)
        return r;
    r.applies = true;
    const qdb::Result q = fw::read(*statement);
    if (noted().who == currentOperator())
        renew(q);
    r.registered = q.value(0, 0).toBool();
    if (!r.registered || q.value(0, 1).toBool()) {
        r.granted = RightActionNames;
        return r;
    }
    if (!q.value(0, 2).toBool()) {
        r.noViewRight = true;
        return r;
    }
    const QStringList names = q.value(0, 3).toString().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (const QString &action : RightActionNames) {
        const QString right = action == QLatin1String("bDeleteOrder") ? QStringLiteral("bDelete") : action;
        if (fw::indexOfName(names, right) >= 0)
            r.granted << action;
    }
    return r;
}
