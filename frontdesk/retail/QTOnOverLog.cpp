/*
 * Shows the shift hand-overs in a grid, with the shop and cashier names joined in. One fixed
 * select in strSQL serves both paths: showing the form opens it bare, and the query button opens
 * it again with the text of Condition() appended. The order chosen in the grid is carried over
 * from one query to the next.
 */
#include "frontdesk/retail/QTOnOverLog.h"
#include "ui_TfrmQTOnOverLog.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"

namespace {
const QString kDataNo = QStringLiteral("SQLQTOnOverORder");

// The days of a range as the column's condition; none unless both ends are dates.
QString range(const QString &field, const qui::DateEdit *begin, const qui::DateEdit *end)
{
    if (begin->isEmpty() || end->isEmpty() || !begin->value().isValid() || !end->value().isValid())
        return QString();
    return DateRangeCondition(field, begin->value().toString(Qt::ISODate), end->value().toString(Qt::ISODate));
}
} // namespace

TfrmQTOnOverLog::TfrmQTOnOverLog(QWidget *parent)
    : TfrmRootSui(QStringLiteral("frmQTOnOverLog"), parent), m_ui(std::make_unique<Ui::TfrmQTOnOverLog>())
{
    m_ui->setupUi(this);
    // Left joins keep a hand-over whose shop or cashier record is missing; its names are then
    // null. Once a name filter is set such a row drops out, because Like on null is not true.
    strSQL = QStringLiteral("Select a.*,b.ShopName,c.CashierCode, c.CashierName from QTOnOverORder a"
                            "   Left Join QTShop      b On a.ShopNo=b.ShopNo"
                            "   Left Join QTCashier   c On a.CashierNo=c.CashierNo");
    gdSystemLog = m_ui->gdSystemLog;
    dtsLog = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsLog->setObjectName(QStringLiteral("dtsLog"));
    FormServices::SetUpListGrid(*this, gdSystemLog, dtsLog, [] { return kDataNo; }, QStringLiteral("N1"),
                                QStringLiteral("保存界面"), QStringLiteral("N2"));
    gdSystemLog->setFrozenCols(2);
    gdSystemLog->setMultiTitle(true);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmQTOnOverLog::suiButton1Click);
}

TfrmQTOnOverLog::~TfrmQTOnOverLog() = default;

void TfrmQTOnOverLog::FormShow()
{
    TfrmRootSui::FormShow();
    dtsLog->close();
    // Opens without Condition(), so the filters take effect only with the query button.
    dtsLog->open(strSQL);
    initDbGrid(gdSystemLog, kDataNo);
}

QString TfrmQTOnOverLog::Condition() const
{
    QStringList parts{range(QStringLiteral("OnTime"), m_ui->dtOnBeginDate, m_ui->dtOnEndDate),
                      range(QStringLiteral("OverTime"), m_ui->dtOverBeginDate, m_ui->dtOverEndDate)};
    // The typed text may stand anywhere in the name: "ab" asks for names like %ab%.
    if (const QString shop = m_ui->suiEdtShop->text(); !shop.isEmpty())
        parts << QStringLiteral("b.ShopName Like ") + QuoteSqlLike(QStringLiteral("%"), shop, QStringLiteral("%"));
    if (const QString cashier = m_ui->edtCashier->text(); !cashier.isEmpty())
        parts << QStringLiteral("c.CashierName Like ") + QuoteSqlLike(QStringLiteral("%"), cashier, QStringLiteral("%"));
    const QString joined = JoinConditions(parts);
    // The constant 1=1 keeps the clause valid when no filter is set; otherwise the joined
    // conditions follow after And.
    return QStringLiteral(" Where 1=1 ") + (joined.isEmpty() ? QString() : QStringLiteral(" And ") + joined);
}

void TfrmQTOnOverLog::suiButton1Click()
{
    // Read before the data set is closed, to be put back on the new rows below.
    const QString sort = gdSystemLog->sortSpec();
    try {
        dtsLog->close();
        dtsLog->open(strSQL + Condition());
        if (!sort.isEmpty())
            dtsLog->setSort(sort);
    } catch (const qdb::DbError &e) {
        // A lost connection is told by TellConnectionLost, and only other errors get a box here.
        // The old rows were closed before the new query ran, so after a failure the former list is
        // not restored.
        if (!TellConnectionLost(e))
            ShowError(e.message());
    }
}

QUENDO_REGISTER_FORM(TfrmQTOnOverLog);
