#include "shell/framework/Rights.h"

#include "platform/db/DataSet.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"

using fw::sharedConn;

namespace {

bool exists(const QString &sql, const QVariantList &params)
{
    return sharedConn().query(sql, params).rowCount() > 0;
}

// The rights of an operator ($1) in a module ($2), joined with their right types.
const QString kRightsOf = QStringLiteral("select c.AsRightName, c.SysFlag from XTOPRight a "
                                         "join XTModule b on a.ModuleId=b.ModuleId "
                                         "left join XTSysRight c on a.RightTypeNo=c.RightTypeNo "
                                         "where a.UserNo=$1 and b.ModuleNo=$2");

void maskFields(qdb::DataSet &ds, bool visible, std::initializer_list<const QString *> names)
{
    for (const QString *n : names)
        if (!n->isEmpty())
            ds.fieldByName(*n).displayFormat = visible ? QStringLiteral("0.###") : QStringLiteral("******");
}

} // namespace

bool IsSystemAdmin(const QString &UserCode)
{
    return exists(QStringLiteral("select 1 from JBUser where UserCode=? and SystemFlag=1"), {UserCode});
}

bool IsSystemAdminName(const QString &UserName)
{
    return exists(QStringLiteral("select 1 from JBUser where UserName=? and SystemFlag=1"), {UserName});
}

bool CheckUserPassword(const QString &UserCode, const QString &Password)
{
    return exists(QStringLiteral("select 1 from JBUser where UserCode=? and Password=?"), {UserCode, Password});
}

bool HasModuleAccess(const QString &ModuleNo)
{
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
// The forms whose rights are never checked.
bool uncheckedForm(const QString &ModuleNo)
{
    static const QStringList unchecked = {QStringLiteral("frmCreateAccount"), QStringLiteral("frmSplash"),
                                          QStringLiteral("frmUseAccount"),    QStringLiteral("frmMain"),
                                          QStringLiteral("frmGuidForm"),      QStringLiteral("frmOpertorLogin")};
    return unchecked.contains(ModuleNo);
}
} // namespace

std::optional<qdb::Connection::Statement> ModuleRightsStatement(const QString &ModuleNo)
{
    // Before login the connection may still be on the registry, which has no
    // modules: nothing is read then.
    if (uncheckedForm(ModuleNo) || ProAndFunc::UserNo.isEmpty() || ProAndFunc::UserName.isEmpty())
        return std::nullopt;
    // Every form shows through here: the module, the administrator test and the
    // operator's rights come in one round trip, planned once per connection.
    static const QString sql =
        QStringLiteral("select exists(select 1 from XTModule where IsMain=1 and ModuleNo=$2 "
                       "and coalesce(ModuleName,'')<>''), "
                       "exists(select 1 from JBUser where UserCode=$3 and SystemFlag=1), "
                       "exists(select 1 from (%1) x where x.SysFlag=1), "
                       "(select string_agg(x.AsRightName, chr(9)) from (%1) x where x.SysFlag is distinct from 1)")
            .arg(kRightsOf);
    return qdb::Connection::Statement{sql, {ProAndFunc::UserNo, ModuleNo, ProAndFunc::UserCode}, true};
}

ModuleRights GetModuleRights(const QString &ModuleNo)
{
    ModuleRights r;
    const std::optional<qdb::Connection::Statement> statement = ModuleRightsStatement(ModuleNo);
    if (!statement)
        return r;
    r.applies = true;
    const qdb::Result q = fw::read(*statement);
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
