/*
 * Describes the bill summary as data and opens it already narrowed to unaudited bills. The
 * constructor hands the definition to the base report, then looks up the criteria's controls by
 * name. The two openers build a condition text, pass it as form arguments and open the form under
 * the definition's name; the one by type also shows that type in the box.
 */
#include "shell/desk/QryAllOrderMsg.h"

#include "platform/ui/DataControls.h"
#include "shell/forms/FilterString.h"

#include <QComboBox>

namespace {

QStringList orderTypeNames()
{
    QStringList names;
    for (const auto &[type, form] : TfrmRootReport::OrderForms())
        names << type;
    return names;
}

const rpt::ReportDef kAllOrderMsg{
    .name = QStringLiteral("frmQryAllOrderMsg"),
    .caption = QStringLiteral("单据汇总信息"),
    .sql = QStringLiteral("SQLQryAllOrderMsg"),
    .period = QStringLiteral("OrderDate"),
    .view = 2,
    .criteria = {rpt::Criterion::dateFrom(QStringLiteral("dtBeginDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::dateTo(QStringLiteral("dtEndDate"), QStringLiteral("OrderDate")),
                 rpt::Criterion::list(QStringLiteral("suicmbOrderType"), QStringLiteral("OrderType"),
                                      QStringLiteral("单据类型"), orderTypeNames())},
    .document = {.typeField = QStringLiteral("OrderType"), .billField = QStringLiteral("OrderNo")},
};

} // namespace

const rpt::ReportDef &TfrmQryAllOrderMsg::Definition() { return kAllOrderMsg; }

TfrmQryAllOrderMsg::TfrmQryAllOrderMsg(QWidget *owner, const FormArgs &args) : TfrmRootReport(kAllOrderMsg, owner, args)
{
    // These names must match the ones in the definition's criteria: findChild gives null when
    // neither name nor class fits.
    dtBeginDate = findChild<qui::DateEdit *>(QStringLiteral("dtBeginDate"));
    dtEndDate = findChild<qui::DateEdit *>(QStringLiteral("dtEndDate"));
    suicmbOrderType = findChild<QComboBox *>(QStringLiteral("suicmbOrderType"));
}

QWidget *TfrmQryAllOrderMsg::OpenUnauditedOfType(QWidget *owner, const QString &orderType)
{
    // A null CheckFlag is read as 0, so such a bill counts as unaudited.
    const FormArgs args{QStringLiteral(" IsNull(CheckFlag,0)=0 And OrderType=") + QuoteSqlText(orderType), QString()};
    return ReplaceOwnedForm(kAllOrderMsg.name, owner, args, [orderType](QWidget *form) {
        if (auto *summary = qobject_cast<TfrmQryAllOrderMsg *>(form))
            summary->suicmbOrderType->setCurrentText(orderType);
    });
}

QWidget *TfrmQryAllOrderMsg::OpenUnauditedOfStore(QWidget *owner, const QString &storeNo)
{
    // a bill of the store, or a transfer into it
    const QString store = QuoteSqlText(storeNo);
    // The parentheses keep the two store tests together: And binds tighter than Or, so without
    // them audited bills of the store would be listed too.
    const FormArgs args{QStringLiteral("(IsNull(StoreNo,'')=") + store + QStringLiteral(" Or IsNull(InStoreNo,'')=") +
                            store + QStringLiteral(") And IsNull(CheckFlag,0)=0"),
                        QString()};
    return ReplaceOwnedForm(kAllOrderMsg.name, owner, args);
}

QUENDO_REGISTER_REPORT_CLASS(TfrmQryAllOrderMsg, kAllOrderMsg);
