/*
 * Lets the operator find an existing bill and hands its number back to the calling form. One
 * window class serves every finder: a table row, looked up by the form's name, supplies the
 * caption, the keys of the master and detail SQL and the price masking. Each query joins the
 * caller's strWhere, the audit status and either a period or a filter into one condition for
 * openMain, and moving through the bills reloads the lines through loadDetail. The choice travels
 * in strOrderNo, which SelectOrderNo reads once the modal window has closed; empty means nothing
 * was chosen.
 */
#include "documents/framework/RootSelectOrder.h"
#include "ui_TfrmRootSelectOrder.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// An empty caption makes the window show its own name, as for frmSelectCWInCome. An empty detail
// key, as for frmSelectSCMPlan, means the finder shows bills without lines. The flags decide which
// price columns openMain and loadDetail mask.
const std::vector<FinderDef> &FinderDefs()
{
    // Built on the first call, so the registration below can already use it during static
    // initialisation.
    static const std::vector<FinderDef> defs = {
        {"frmSelectBOrder", "选择进货订单", "SQLSelectBOrder", "SQLSelectBOrderDetail", true},
        {"frmSelectCKJHOrder", "选择进货入库单", "SQLSelectCKJH", "SQLSelectCKJHDetail", true},
        {"frmSelectReBOrder", "选择进货退货单", "SQLSelectBReOrder", "SQLSelectBReOrderDetail"},
        {"frmSelectJHExpense", "选择进货费用单", "SQLSelectJHExpense", "SQLSelectJHExpenseDetail"},
        {"frmSelectJHPay", "选择付款单", "SQLSelectJHPay", "SQLSelectJHPayDetail"},
        {"frmSelectSOrder", "选择销售订单", "SQLSelectSOrder", "SQLSelectSOrderDetail"},
        {"frmSelectReSOrder", "选择销售退回单", "SQLSelectSReOrder", "SQLSelectSReOrderDetail"},
        {"frmSelectCKXSOrder", "选择销售出库单", "SQLSelectCKXS", "SQLSelectCKXSDetail"},
        {"frmSelectXSExpense", "选择销售费用单", "SQLSelectXSExpense", "SQLSelectXSExpenseDetail"},
        {"frmSelectXSPay", "选择销售收款单", "SQLSelectXSPay", "SQLSelectXSPayDetail"},
        {"frmSelectCKInitStore", "选择期初库存录入单", "SelectSQLInitStore", "SelectSQLInitStoreDetail", false, true},
        {"frmSelectCKMove", "选择调拨单", "SQLSelectCKMove", "SQLSelectCKMoveDetail", false, true},
        {"frmSelecCKOtherInOut", "选择其他收发货单", "SQLSelectCKOther", "SQLSelectCKOtherDetail", false, true},
        {"frmSelectCKCombine", "选择组装单", "SQLSelectCKCombine", "SQLSelectCKCombineDetail", false, true},
        {"frmSelectCKDepart", "选择拆卸单", "SelectSQLCKDepart", "SelectSQLCKDepartDetail", false, true},
        {"frmSelectCKLose", "选择报损单", "SelectSQLCKLose", "SelectSQLCKLoseDetail", false, true},
        {"frmSelectCKCheck", "选择盘点单(方法1)", "SQLSelectCKCheck", "SQLSelectCKCheckDetail", false, true},
        {"frmSelectCKAllCheck", "选择盘点单（方法2）", "SQLSelectCKWholeCheck", "SQLSelectCKWholeCheckDetail", false, true},
        {"frmSelectInputCheck", "选择盘点录入单（方法2）", "SQLSelectCKSaveCheck", "SQLSelectCKSaveCheckDetail"},
        {"frmSelectCWExpense", "选择其他费用单", "SQLSelectCWExpense", "SQLSelectCWExpenseDetail"},
        {"frmSelectCWInCome", "", "SelectSQLCWIncome", "SelectSQLCWIncomeDetail"},
        {"frmSelectCWBank", "选择银行存取款单", "SQLSelectCWBank", "SQLSelectCWBankDetail"},
        {"frmSelectSCMPlan", "选择主生产计划单", "SQLSelectSCMPlan", ""},
        {"frmSelectSCManu", "选择生产单", "SQLSelectSCManuOrder", "SQLSelectSCManuOrderDetail"},
        {"frmSelectSCTakeMaterial", "选择领料单", "SelectSCTakeMaterial", "SelectSCTakeMaterialDetail", false, true},
        {"frmSelectReturnMaterial", "选择退料单", "SelectReturnMaterial", "SelectReturnMaterialDetail", false, true},
        {"frmSelectSCInstore", "选择生产入库单", "SQLSelectSCInStore", "SQLSelectSCInStoreDetail", false, true},
        {"frmSelectQTSaleORder", "选择前台零售单", "SQLSelectQTSaleOrder", "SQLSelectQTSaleOrderDetail"},
        {"frmSelectCKAdjPrice", "选择成本调价单", "SQLSelectCKAdjPrice", "SQLSelectCKAdjPriceDetail"},
    };
    return defs;
}

// The comparison is exact, including case, so callers must spell names as the table does, for
// instance frmSelectQTSaleORder. The pointer stays valid because the table is never changed; an
// unknown name gives null.
const FinderDef *FindFinderDef(const QString &name)
{
    for (const FinderDef &d : FinderDefs())
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

namespace {

// Every finder is opened by its Name.
const bool registered = [] {
    for (const FinderDef &d : FinderDefs()) {
        const QString name = QLatin1String(d.name);
        // The name is captured by value because the factory outlives this loop.
        FormRegistry::global().add(name, [name](QWidget *owner, const FormArgs &) {
            return new TfrmRootSelectOrder(name, owner);
        });
    }
    return true;
}();

// Keeps a condition whole when others are joined to it: without the brackets, "A=1 Or B=2"
// followed by And would bind the And to B=2 alone.
QString paren(const QString &condition) { return QStringLiteral("(") + condition + QStringLiteral(")"); }

} // namespace

TfrmRootSelectOrder::TfrmRootSelectOrder(const QString &name, QWidget *owner)
    : TfrmRootSui(name, owner), m_ui(std::make_unique<Ui::TfrmRootSelectOrder>())
{
    m_ui->setupUi(this);
    dbtBeginDate = m_ui->dbtBeginDate;
    dbtEndDate = m_ui->dbtEndDate;
    edtOrderNo = m_ui->edtOrderNo;
    suicmbStatus = m_ui->suicmbStatus;
    btQuery = m_ui->btQuery;
    btSelect = m_ui->btSelect;
    suiButton3 = m_ui->suiButton3;
    suiButton4 = m_ui->suiButton4;
    suiButton5 = m_ui->suiButton5;
    suiButton6 = m_ui->suiButton6;
    dbgMain = m_ui->dbgMain;
    dbgDetail = m_ui->dbgDetail;
    m_ui->Splitter1->setStretchFactor(0, 3);
    m_ui->Splitter1->setStretchFactor(1, 2);
    suicmbStatus->setCurrentIndex(0);
    (void)registered;

    // A name outside the table leaves both SQL keys unset here.
    if (const FinderDef *d = FindFinderDef(name)) {
        setWindowTitle(*d->caption ? QString::fromUtf8(d->caption) : name);
        strMDataSQL = QLatin1String(d->master);
        strDDataSQL = QLatin1String(d->detail);
    }
    resize(860, 560);

    dtsMain = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    // The key is passed as a function, so the menu reads strMDataSQL when it needs it and not as
    // it stood at construction.
    suiMainMenu = FormServices::SetUpListGrid(
        *this, dbgMain, dtsMain, [this] { return strMDataSQL; }, QStringLiteral("N1"), QStringLiteral("保存界面"),
        QStringLiteral("N2"));
    suiDetailMenu = FormServices::SetUpListGrid(
        *this, dbgDetail, dtsDetail, [this] { return strDDataSQL; }, QStringLiteral("N3"), QStringLiteral("保存界面"),
        QStringLiteral("N4"));
    // Each move to another bill reloads the lines. A query without bills closes them, so no lines
    // of an earlier bill stay on view.
    dtsMain->afterScroll = [this](qdb::DataSet &) { loadDetail(); };
    dtsMain->afterOpen = [this](qdb::DataSet &ds) {
        if (ds.isEmpty())
            dtsDetail->close();
    };

    connect(btQuery, &QPushButton::clicked, this, &TfrmRootSelectOrder::btQueryClick);
    connect(btSelect, &QPushButton::clicked, this, &TfrmRootSelectOrder::btSelectClick);
    connect(suiButton3, &QPushButton::clicked, this, &TfrmRootSelectOrder::suiButton3Click);
    connect(suiButton5, &QPushButton::clicked, this, &TfrmRootSelectOrder::suiButton5Click);
    connect(suiButton6, &QPushButton::clicked, this, &TfrmRootSelectOrder::suiButton6Click);
    connect(edtOrderNo, &QLineEdit::returnPressed, this, &TfrmRootSelectOrder::btQueryClick);
    connect(dbgMain, &QAbstractItemView::doubleClicked, this, &TfrmRootSelectOrder::btSelectClick);
    // These four need the filter for Enter, and the grids also for focus; the number box has its
    // own returnPressed connection.
    for (QWidget *w : {static_cast<QWidget *>(dbtBeginDate), static_cast<QWidget *>(dbtEndDate),
                       static_cast<QWidget *>(dbgMain), static_cast<QWidget *>(dbgDetail)})
        w->installEventFilter(this);
}

TfrmRootSelectOrder::~TfrmRootSelectOrder() = default;

void TfrmRootSelectOrder::IniRight() { OpNoViewRight = false; }

// Without master SQL the form stays empty, and the query and filter buttons do nothing either,
// since both test strMSQL.
void TfrmRootSelectOrder::IniForm()
{
    TfrmRootSui::IniForm();
    strMSQL = GetModuleSQL(strMDataSQL);
    if (strMSQL.isEmpty())
        return;
    strDSQL = strDDataSQL.isEmpty() ? QString() : GetModuleSQL(strDDataSQL);
    // the workstation's date: the last 15 days and today
    const QDate today = QDate::currentDate();
    // On 20 June the period runs from 5 June to 20 June, 16 days in all.
    dbtBeginDate->setValue(today.addDays(-15));
    dbtEndDate->setValue(today);
    strBeginDate = dbtBeginDate->valueText();
    strEndDate = dbtEndDate->valueText();
    // a picker of audited source bills
    const bool audited = strWhere.toUpper().contains(QStringLiteral("CHECKFLAG=1"));
    suicmbStatus->setCurrentIndex(audited ? 1 : 0);
    suicmbStatus->setEnabled(!audited);
    // An empty condition would leave "()" in the SQL, so a condition that is true for every row
    // takes its place.
    if (strWhere.trimmed().isEmpty())
        strWhere = QStringLiteral(" 1=1 ");
    QVariantList params;
    const QString period = periodCondition(dbtBeginDate->value(), dbtEndDate->value(), params);
    openMain(paren(strWhere) + QStringLiteral(" And ") + paren(GetStatusCondition()) + QStringLiteral(" And ") + period,
             params);
    initDbGrid(dbgMain, strMDataSQL);
    // If no bill was found, the lines were closed when the master opened. This call opens them
    // again without rows, so the detail grid has its columns before initDbGrid sets it up.
    loadDetail();
    if (!strDDataSQL.isEmpty())
        initDbGrid(dbgDetail, strDDataSQL);
    dbgMain->setFocus();
}

// Index 0 gives unaudited bills, 1 audited ones, and anything else both. A null CheckFlag counts
// as unaudited.
QString TfrmRootSelectOrder::GetStatusCondition() const
{
    // isHidden reports an explicit hide, so the box still counts while the window itself has not
    // been shown yet, as isVisible would not.
    if (suicmbStatus->isHidden())
        return QStringLiteral(" 1=1 ");
    switch (suicmbStatus->currentIndex()) {
    case 0:
        return QStringLiteral(" IsNull(CheckFlag,0)=0 ");
    case 1:
        return QStringLiteral(" IsNull(CheckFlag,0)=1 ");
    default:
        return QStringLiteral(" 1=1 ");
    }
}

// Appends its two values to params, so the text must stand in the SQL at the same position among
// the placeholders. The end is the midnight after the last day: 1 to 3 May becomes from 1 May
// 00:00 to before 4 May 00:00, which takes in a bill entered at 23:59 on the 3rd. Both dates must
// be valid.
QString TfrmRootSelectOrder::periodCondition(const QDate &from, const QDate &to, QVariantList &params) const
{
    // whole days, both included
    params << QDateTime(from, QTime(0, 0)) << QDateTime(to.addDays(1), QTime(0, 0));
    return QStringLiteral("(OrderDate>=? And OrderDate<?)");
}

void TfrmRootSelectOrder::btQueryClick()
{
    if (strMSQL.isEmpty())
        return;
    strBeginDate = dbtBeginDate->valueText();
    strEndDate = dbtEndDate->valueText();
    // A filter clears both dates, so they have to be chosen again before a query by period.
    if (!dbtBeginDate->value().isValid() || !dbtEndDate->value().isValid()) {
        ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    QVariantList params;
    // The period puts its two values into params first; the bill number below adds its placeholder
    // and its value third. Placeholders are matched by position, so text and values must keep the
    // same order.
    QString condition = paren(strWhere.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : strWhere) +
                        QStringLiteral(" And ") + paren(GetStatusCondition()) + QStringLiteral(" And ") +
                        periodCondition(dbtBeginDate->value(), dbtEndDate->value(), params);
    const QString fragment = edtOrderNo->text().trimmed();
    if (!fragment.isEmpty()) {
        // a number typed in either letter case (bill numbers compare by
        // their bytes, docs/posting.md)
        condition += QStringLiteral(" And (OrderNo ILike ?)");
        // The fragment may stand anywhere in the number. Escaping makes a typed % or _ match
        // itself instead of acting as a wildcard.
        params << QVariant(QStringLiteral("%") + qdb::escapeLike(fragment) + QStringLiteral("%"));
    }
    openMain(condition, params);
}

// The filter takes the place of the period and the number, which are cleared so that the boxes
// don't show limits that no longer apply. The caller's strWhere and the status still hold.
// Cancelling or an empty filter leaves the current list alone.
void TfrmRootSelectOrder::suiButton3Click()
{
    if (strMSQL.isEmpty())
        return;
    QString found;
    QString explain;
    if (!FormServices::ShowFilterDialog(*this, found, explain) || found.trimmed().isEmpty())
        return;
    strwhereExplain = explain;
    dbtBeginDate->clearValue();
    dbtEndDate->clearValue();
    edtOrderNo->clear();
    const QString condition = paren(strWhere.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : strWhere) +
                              QStringLiteral(" And ") + paren(found) + QStringLiteral(" And ") +
                              paren(GetStatusCondition());
    // the lines follow once, from the first bill
    auto scroll = std::move(dtsMain->afterScroll);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly
    // before the dataset opens.
    dtsMain->afterScroll = nullptr;
    const bool ok = openMain(condition, {});
    // Restored whether or not the query succeeded; otherwise the lines would stop following the
    // bills.
    dtsMain->afterScroll = std::move(scroll);
    if (ok && !dtsMain->isEmpty())
        dtsMain->first();
    // Runs after a failed or empty query too, and then opens the lines without rows.
    loadDetail();
}

// The condition must not be empty, because "where" is always added, and strMSQL must not bring a
// where clause of its own. A database error is shown here and returned as false, so callers need
// no handler.
bool TfrmRootSelectOrder::openMain(const QString &condition, const QVariantList &params)
{
    try {
        dtsMain->close();
        dtsMain->setConnection(&DMFM.PADOConnetion1);
        QString sql = strMSQL + QStringLiteral(" where ") + condition;
        if (!strOrderBy.isEmpty())
            sql += QStringLiteral(" Order By ") + strOrderBy;
        dtsMain->open(sql, params);
        // a bill's cost total, as its lines' costs
        if (const FinderDef *d = FindFinderDef(objectName()); d && d->costPrices && dtsMain->findField(QStringLiteral("CKAmount")))
            MaskCostPriceFields(*dtsMain, QStringLiteral("CKAmount"));
        return true;
    } catch (const qdb::DbError &) {
        ShowError(QStringLiteral("SQL语句存在语法错误！"));
        return false;
    }
}

// Fetches the lines of the current bill by its OrderNo. With no bill, the condition 1=2 returns no
// rows but keeps the columns for the grid.
void TfrmRootSelectOrder::loadDetail()
{
    if (strDSQL.isEmpty())
        return;
    try {
        dtsDetail->close();
        dtsDetail->setConnection(&DMFM.PADOConnetion1);
        if (dtsMain->active() && !dtsMain->isEmpty())
            dtsDetail->open(strDSQL + QStringLiteral(" where OrderNo=?"),
                            {dtsMain->fieldByName(QStringLiteral("OrderNo")).value()});
        else
            dtsDetail->open(strDSQL + QStringLiteral(" where 1=2 "));
        if (dtsDetail->findField(QStringLiteral("SerialNo")))
            dtsDetail->setSort(QStringLiteral("SerialNo"));
        // The masks are applied after each opening, since every reload brings the prices in
        // afresh.
        if (const FinderDef *d = FindFinderDef(objectName()); d && d->buyPrices)
            MaskBuyPriceLines(*dtsDetail);
        if (const FinderDef *d = FindFinderDef(objectName()); d && d->costPrices)
            MaskCostPriceLines(*dtsDetail);
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
}

// Exports the list of bills, not their lines. An empty file name ends it without writing.
void TfrmRootSelectOrder::suiButton5Click()
{
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出"));
    if (file.isEmpty())
        return;
    FormServices::ExportGridToXls(*dbgMain, file);
}

// Also reached by a double click or Enter in the list of bills. With no bill to take, the window
// still closes and the result is empty, the same as a cancel.
void TfrmRootSelectOrder::btSelectClick()
{
    strOrderNo = dtsMain->active() && !dtsMain->isEmpty()
                     ? dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()
                     : QString();
    Close();
}

void TfrmRootSelectOrder::suiButton6Click()
{
    // Cleared so that the caller doesn't take a number left from before as the choice.
    strOrderNo.clear();
    Close();
}

bool TfrmRootSelectOrder::eventFilter(QObject *o, QEvent *e)
{
    // Remembers which grid had the focus last: 1 for the bills, 2 for the lines.
    if (e->type() == QEvent::FocusIn) {
        if (o == dbgMain)
            intGridFlag = 1;
        else if (o == dbgDetail)
            intGridFlag = 2;
    } else if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Enter takes the bill in the master grid and runs the query in a date box. Returning true
        // keeps the widget from handling the key as well; Enter in the detail grid passes on to
        // the base class.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == dbgMain) {
                btSelectClick();
                return true;
            }
            if (o == dbtBeginDate || o == dbtEndDate) {
                btQueryClick();
                return true;
            }
        }
    }
    return TfrmRootSui::eventFilter(o, e);
}

// Finders select different columns, so only those present are handed on for masking.
void MaskBuyPriceLines(qdb::DataSet &lines)
{
    QStringList present;
    for (const char *n : {"OrigPrice", "Price", "BuyAmount", "Amount", "TaxAmount"})
        if (lines.findField(QLatin1String(n)))
            present << QLatin1String(n);
    MaskBuyPriceFields(lines, present); // (the operator's right asked once)
}

void MaskCostPriceLines(qdb::DataSet &lines)
{
    QStringList present;
    for (const char *n : {"CKPrice", "CKAmount"})
        if (lines.findField(QLatin1String(n)))
            present << QLatin1String(n);
    // value() returns an empty string past the end of the list, so a single column is passed with
    // an empty second name.
    if (!present.isEmpty())
        MaskCostPriceFields(lines, present.value(0), present.value(1));
}

// Runs the finder modally and returns the chosen number. An empty string covers a cancel, an empty
// list and a name that creates no finder, so the caller can't tell them apart.
QString SelectOrderNo(const QString &finderName, const QString &where, QWidget *owner, const QString &emptyText)
{
    // Owns the window although it has a parent, so it is destroyed on return and not kept until
    // the owner goes; the number is copied out before that.
    std::unique_ptr<QWidget> w(FormRegistry::global().create(finderName, owner));
    auto *finder = qobject_cast<TfrmRootSelectOrder *>(w.get());
    if (!finder)
        return QString();
    // Must be set before IniForm runs, which builds the first query and the status lock from it.
    finder->strWhere = where;
    finder->dbgMain->setEmptyText(emptyText);
    finder->strwhereExplain.clear();
    FormServices::RunModal(*finder);
    return finder->strOrderNo;
}
