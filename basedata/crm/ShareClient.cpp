/*
 * Shares chosen clients with other operators or hands them over, in two pages run by one form
 * class, with m_handOver choosing the texts and the effect. FormShow loads the clients, the
 * candidate operators and an empty target list; the user ticks clients, NextPage checks that there
 * are ticks, and MoveTarget carries operators between the two lists. Finish gathers the ticked
 * clients, the targets and the giver and passes them to WriteClientShares inside one transaction,
 * which sets the shares and writes the history. strFixWhere, set by FormShow, limits the later
 * queries as well, so FormShow must run before Query.
 */
#include "basedata/crm/ShareClient.h"
#include "ui_TfrmShareClient.h"

#include "basedata/forms/TypeDialogs.h"
#include "platform/ui/DBGrid.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The whole condition travels as one text parameter to the database function, so it is built as
// SQL text but not pasted into this statement.
const QString kClientSQL = QStringLiteral("Select * From P_MoveShareClient(?)");

// Builds the client grid's columns from two parallel lists.
std::vector<qui::GridColumn> clientColumns()
{
    std::vector<qui::GridColumn> cols;
    const std::pair<const char *, int> specs[] = {
        {"SelectFlag", 40},   {"ClientCode", 80},     {"ClientName", 160},   {"TypeName", 90},
        {"LevelName", 70},    {"ClientKindName", 80}, {"KHSoureceName", 80}, {"KHStatusNAme", 80},
        {"CreaditNAme", 70},  {"IndustryName", 80},   {"Demand", 200}};
    // The caption at position i belongs to the field at position i of specs, so a new column needs
    // an entry at the same place in both lists.
    const char *captions[] = {"选择",     "客户代码", "客户名称", "客户区域", "客户级别",    "客户类型",
                              "客户来源", "客户状态", "信用等级", "行业类型", "客户需求描述"};
    for (size_t i = 0; i < std::size(specs); ++i) {
        qui::GridColumn c;
        c.fieldName = QLatin1String(specs[i].first);
        c.caption = QString::fromUtf8(captions[i]);
        c.width = specs[i].second;
        // The first column, SelectFlag, is a check box and the one column that can be changed; the
        // client data beside it is read-only.
        c.checkBox = i == 0;
        c.readOnly = i != 0;
        cols.push_back(c);
    }
    return cols;
}

std::vector<qui::GridColumn> operatorColumns()
{
    qui::GridColumn code, name;
    code.fieldName = QStringLiteral("UserCode");
    code.caption = QStringLiteral("操作员代码");
    code.width = 90;
    name.fieldName = QStringLiteral("UserName");
    name.caption = QStringLiteral("操作员名称");
    name.width = 120;
    return {code, name};
}

// A LIKE test that finds the text anywhere, its wildcards matching themselves.
QString containsTest(const QString &column, const QString &text)
{
    // The text is escaped before the outer percent signs are added, so those two alone act as
    // wildcards; quoting comes last and covers the whole pattern. For "ab" in a.ClientName the
    // result is: And (a.ClientName Like '%ab%').
    return QStringLiteral(" And (") + column + QStringLiteral(" Like ") +
           qdb::quoteLiteral(QStringLiteral("%") + qdb::escapeLike(text) + QStringLiteral("%")) + QStringLiteral(")");
}

QString equalsTest(const QString &column, const QString &text)
{
    return QStringLiteral(" And (") + column + QStringLiteral("=") + qdb::quoteLiteral(text) + QStringLiteral(")");
}

// Fills a box from the first column of the query. The items are names without keys, because
// QueryCondition compares by name.
void fillList(QComboBox *box, const QString &sql)
{
    box->clear();
    box->addItem(QString()); // no choice: no condition
    const qdb::Result r = DMFM.PADOConnetion1.query(sql);
    for (int i = 0; i < r.rowCount(); ++i)
        box->addItem(r.value(i, 0).toString());
}

} // namespace

TfrmShareClient::TfrmShareClient(QWidget *parent) : TfrmShareClient(QStringLiteral("frmShareClient"), false, parent) {}

// Sets up the widgets, data sets and buttons for both uses. No data is read here; that waits for
// FormShow.
TfrmShareClient::TfrmShareClient(const QString &name, bool handOver, QWidget *parent)
    : TfrmRootMDI(name, parent), m_handOver(handOver), m_ui(std::make_unique<Ui::TfrmShareClient>())
{
    m_ui->setupUi(this);
    setWindowTitle(handOver ? QStringLiteral("转移客户资料") : QStringLiteral("共享客户资料"));
    Ui::TfrmShareClient &u = *m_ui;
    suiEdtClientCode = u.suiEdtClientCode;
    suiEdtClientNAme = u.suiEdtClientNAme;
    suiEdtClientType = u.suiEdtClientType;
    suiCmbLevel = u.suiCmbLevel;
    suiCmbSource = u.suiCmbSource;
    suiCmbStatus = u.suiCmbStatus;
    btClientType = u.btClientType;
    suiButton1 = u.suiButton1;
    grpOperator = u.grpOperator;
    dbCmbOperator = u.dbCmbOperator;
    dbgClient = u.dbgClient;
    dbgOperator = u.dbgOperator;
    dbgTarget = u.dbgTarget;
    suiMoveReason = u.suiMoveReason;
    suiPageControl1 = u.suiPageControl1;
    // Hidden until FormShow knows whether this user may choose whose clients are handed over.
    grpOperator->setVisible(false);

    dtsClient = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsClient->setObjectName(QStringLiteral("dtsClient"));
    dtsOperator = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsOperator->setObjectName(QStringLiteral("dtsOperator"));
    dtsTarget = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsTarget->setObjectName(QStringLiteral("dtsTarget"));
    dbgClient->setDataSet(dtsClient);
    dbgClient->setColumns(clientColumns());
    // The tick, the client code and the client name stay in view while the other columns scroll.
    dbgClient->setFrozenCols(3);
    // The list of candidates and the list of targets look alike and are read-only; operators
    // change sides through MoveTarget alone.
    for (qui::TDBGrid *g : {dbgOperator, dbgTarget}) {
        g->setDataSet(g == dbgOperator ? dtsOperator : dtsTarget);
        g->setColumns(operatorColumns());
        g->setReadOnly(true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    // Lists operators who are neither system users nor stopped, a null flag counting as 0. The
    // text ends inside its Where clause, so more conditions can be added with And, as FormShow
    // does for the target list.
    strOperatorSQL = QStringLiteral(" Select a.*,b.DepartmentName From JBUser a  Left Join JBDepartment b On "
                                    "a.DepartmentNo=b.DepartmentNo Where ISNull(a.SystemFlag,0)=0 And "
                                    "ISNull(a.StopFlag,0)=0");

    connect(suiButton1, &QPushButton::clicked, this, &TfrmShareClient::Query);
    connect(btClientType, &QToolButton::clicked, this, &TfrmShareClient::ChooseClientType);
    connect(u.btSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(u.btClearAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(u.btNext, &QPushButton::clicked, this, &TfrmShareClient::NextPage);
    connect(u.btPrior, &QPushButton::clicked, this, &TfrmShareClient::PriorPage);
    connect(u.btFinish, &QPushButton::clicked, this, [this] { Finish(); });
    connect(u.btCancel1, &QPushButton::clicked, this, [this] { Close(); });
    connect(u.btCancel2, &QPushButton::clicked, this, [this] { Close(); });
    connect(u.btToTarget, &QPushButton::clicked, this, [this] { MoveTarget(true, false); });
    connect(u.btAllToTarget, &QPushButton::clicked, this, [this] { MoveTarget(true, true); });
    connect(u.btToSource, &QPushButton::clicked, this, [this] { MoveTarget(false, false); });
    connect(u.btAllToSource, &QPushButton::clicked, this, [this] { MoveTarget(false, true); });
    connect(dbgOperator, &QAbstractItemView::doubleClicked, this, [this] { MoveTarget(true, false); });
    connect(dbgTarget, &QAbstractItemView::doubleClicked, this, [this] { MoveTarget(false, false); });
}

TfrmShareClient::~TfrmShareClient() = default;

// Runs the same code under its own form name; the flag passed as true is what makes it a
// hand-over.
TfrmMoveClient::TfrmMoveClient(QWidget *parent) : TfrmShareClient(QStringLiteral("frmMoveClient"), true, parent) {}

// Goes back to the first page and reads the lists anew at each showing, so the targets start
// empty.
void TfrmShareClient::FormShow()
{
    TfrmRootMDI::FormShow();
    suiPageControl1->setCurrentIndex(0);
    // the condition is passed as a value: its quotes stay single
    strFixWhere = ProAndFunc::ClientShareFilter(ProAndFunc::UserNo, ProAndFunc::UserCode, false);
    dtsClient->close();
    // The first list is limited by strFixWhere alone; the search boxes count once Query runs.
    dtsClient->open(kClientSQL, {strFixWhere});
    dtsOperator->close();
    dtsOperator->open(strOperatorSQL);
    dtsTarget->close();
    // The same query with a condition no row meets gives the target list the columns of the
    // candidate list, so MoveTarget can copy fields by the same names.
    dtsTarget->open(strOperatorSQL + QStringLiteral(" And 1=2"));
    fillList(suiCmbSource, QStringLiteral("select KHSoureceName From KHBSourece"));
    fillList(suiCmbLevel, QStringLiteral("select LevelName From JBClientLevel"));
    fillList(suiCmbStatus, QStringLiteral("select KHStatusNAme From KHBStatus"));
    // Only an administrator in a hand-over picks the giver; otherwise the operator logged in
    // gives, and the box stays hidden and empty.
    m_chooseGiver = m_handOver && IsSystemAdmin(ProAndFunc::UserCode);
    grpOperator->setVisible(m_chooseGiver);
    dbCmbOperator->clear();
    if (m_chooseGiver) {
        const qdb::Result r = DMFM.PADOConnetion1.query(QStringLiteral(
            "Select UserNo,UserName From JBUser Where ISNull(StopFlag,0)=0 And IsNull(SysTemFlag,0)=0"));
        // The name is shown and the UserNo is kept as the item's data, where Finish reads it.
        for (int i = 0; i < r.rowCount(); ++i)
            dbCmbOperator->addItem(r.value(i, 1).toString(), r.value(i, 0));
        // The first operator is preselected; with none found the index is -1, which Finish turns
        // away.
        dbCmbOperator->setCurrentIndex(dbCmbOperator->count() > 0 ? 0 : -1);
    }
}

// Joins a test for each filled box to the fixed limit. Code and name match anywhere in the text,
// while type, level, source and status must be equal. With only the code "A1" given, the result
// is: 1=1 And (a.ClientCode Like '%A1%') And (...), the last brackets holding strFixWhere.
QString TfrmShareClient::QueryCondition() const
{
    // A condition that is true for every row lets each test begin with And, whichever of them
    // comes first.
    QString condition = QStringLiteral(" 1=1");
    if (const QString t = suiEdtClientCode->text(); !t.isEmpty())
        condition += containsTest(QStringLiteral("a.ClientCode"), t);
    if (const QString t = suiEdtClientNAme->text(); !t.isEmpty())
        condition += containsTest(QStringLiteral("a.ClientName"), t);
    if (const QString t = suiEdtClientType->text(); !t.isEmpty())
        condition += equalsTest(QStringLiteral("b.TypeName"), t);
    if (const QString t = suiCmbLevel->currentText(); !t.isEmpty())
        condition += equalsTest(QStringLiteral("d.LevelName"), t);
    if (const QString t = suiCmbSource->currentText(); !t.isEmpty())
        condition += equalsTest(QStringLiteral("e.KHSoureceName"), t);
    if (const QString t = suiCmbStatus->currentText(); !t.isEmpty())
        condition += equalsTest(QStringLiteral("f.KHStatusNAme"), t);
    // The limit is added whatever the boxes hold, and its brackets keep an Or inside it from
    // loosening the other tests.
    return condition + QStringLiteral(" And (") + strFixWhere + QStringLiteral(")");
}

// Reads the rows anew, so ticks made in the former list do not carry over to the new one.
void TfrmShareClient::Query()
{
    dtsClient->close();
    dtsClient->open(kClientSQL, {QueryCondition()});
}

void TfrmShareClient::ChooseClientType()
{
    TfrmClientTpye dialog(this);
    FormServices::RunModal(dialog);
    // An empty number means no type was chosen, and the box keeps its text. The name goes into the
    // box because QueryCondition tests TypeName.
    if (!dialog.strReturnTypeNo.isEmpty())
        suiEdtClientType->setText(dialog.strReturnTypeName);
}

void TfrmShareClient::SelectAll(bool on)
{
    if (dtsClient->active())
        SetAllRowsFlag(*dtsClient, on, QStringLiteral("SelectFlag"));
}

// Lets the user on to the second page once at least one client is ticked.
void TfrmShareClient::NextPage()
{
    if (!dtsClient->active())
        return;
    // Settles the row being edited first, so that a tick made just now is seen by the filter.
    dtsClient->checkBrowseMode();
    // The filter serves only to find out whether a ticked row exists; it is lifted before the
    // message, so the list on screen is whole again either way.
    SetDataSetFilter(*dtsClient, QStringLiteral("SelectFlag=1"));
    const bool none = dtsClient->isEmpty();
    SetDataSetFilter(*dtsClient, QString());
    if (none) {
        ShowInfo(QStringLiteral("请选择客户"));
        return;
    }
    // Appending keeps a reason already typed; this line is added below it.
    suiMoveReason->appendPlainText(QStringLiteral("操作员：") + ProAndFunc::UserName +
                                   (m_handOver ? QStringLiteral("  转移客户") : QStringLiteral("  共享客户")));
    suiPageControl1->setCurrentIndex(1);
}

void TfrmShareClient::PriorPage() { suiPageControl1->setCurrentIndex(0); }

// Moves the current operator, or all of them, from one list to the other. As an operator leaves
// the one list on entering the other, the same operator cannot be picked twice as a target.
void TfrmShareClient::MoveTarget(bool toTargets, bool all)
{
    qdb::DataSet &from = toTargets ? *dtsOperator : *dtsTarget;
    qdb::DataSet &to = toTargets ? *dtsTarget : *dtsOperator;
    if (!from.active() || from.isEmpty())
        return;
    auto copyCurrent = [&] {
        to.append();
        // These four fields are all that is carried over; Finish needs UserNo and UserName, and
        // the grids show UserCode and UserName.
        for (const char *f : {"UserNo", "UserCode", "UserName", "DepartmentName"})
            to.setValue(QLatin1String(f), from.value(QLatin1String(f)));
        to.post();
    };
    if (all) {
        for (from.first(); !from.eof(); from.next())
            copyCurrent();
        // The source is emptied after the loop, since deleting rows inside it would move the
        // cursor that the loop steps with.
        ClearDataSet(from);
    } else {
        copyCurrent();
        from.deleteRecord();
    }
}

// Returns true once the shares are written and the form has been told to close. A missing choice,
// a refusal or a database error returns false and leaves the form open with its lists as they
// were.
bool TfrmShareClient::Finish()
{
    dtsTarget->checkBrowseMode();
    if (dtsTarget->isEmpty()) {
        ShowInfo(m_handOver ? QStringLiteral("请选择需转移的目的操作员") : QStringLiteral("请选择需共享的目的操作员"));
        return false;
    }
    // Only a hand-over asks back, because it also changes the giver's own share.
    if (m_handOver && !AskYesNo(QStringLiteral("确实要转移客户资料？"), QStringLiteral("询问")))
        return false;
    // who gives: the operator logged in, or for an administrator handing over
    // the operator chosen in "选择所属用户"; passed on, never put in the
    // operator's place
    ShareTarget giver{ProAndFunc::UserNo, ProAndFunc::UserName};
    if (m_chooseGiver) {
        if (dbCmbOperator->currentIndex() < 0) {
            ShowInfo(QStringLiteral("请选择所属用户"));
            return false;
        }
        giver = {dbCmbOperator->currentData().toString(), dbCmbOperator->currentText()};
    }
    // Brings a tick still being edited into the rows before they are read below.
    dtsClient->checkBrowseMode();
    QStringList clients;
    const int flag = dtsClient->fieldIndex(QStringLiteral("SelectFlag")),
              key = dtsClient->fieldIndex(QStringLiteral("ClientNo"));
    // Rows are read by index, which leaves the grid's current row alone. A null flag converts to 0
    // and counts as not ticked.
    for (int r = 0; r < dtsClient->recordCount(); ++r)
        if (dtsClient->valueAt(r, flag).toInt() == 1)
            clients << dtsClient->valueAt(r, key).toString();
    QList<ShareTarget> targets;
    for (int r = 0; r < dtsTarget->recordCount(); ++r)
        targets.push_back({dtsTarget->valueAt(r, dtsTarget->fieldIndex(QStringLiteral("UserNo"))).toString(),
                           dtsTarget->valueAt(r, dtsTarget->fieldIndex(QStringLiteral("UserName"))).toString()});
    try {
        // All shares and history rows belong to one transaction, so an error part of the way
        // leaves none of them behind.
        qdb::inTransaction(DMFM.PADOConnetion1,
                           [&] { WriteClientShares(clients, targets, giver, m_handOver, suiMoveReason->toPlainText()); });
    } catch (const qdb::DbError &e) {
        ShowError((m_handOver ? QStringLiteral("转移资料失败！原因：") : QStringLiteral("共享失败！原因：")) +
                  e.message());
        return false;
    }
    ShowInfo(m_handOver ? QStringLiteral("转移资料完毕") : QStringLiteral("共享完毕"));
    Close();
    return true;
}

// Sets the shares for each pair of target and client and writes one history row per pair. The
// caller must have a transaction open, since the table held for drawing keys has to stay held
// until the rows are in.
void WriteClientShares(const QStringList &clients, const QList<ShareTarget> &targets, const ShareTarget &giver,
                       bool handOver, const QString &reason)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // the history keys are drawn while the table is held: the first as the
    // table gives it, the next ones counted on from it
    fw::HoldTablesForDrawing(conn, {QStringLiteral("KHOPChange")});
    // One number is drawn and the rest are counted on from it: 2 clients and 3 targets make 6
    // rows, which for a first key of 100 take 100 to 105.
    const qlonglong firstKey = NextSerialNo(QStringLiteral("KHOPChange"), QStringLiteral("KHOPChangeNo"), 4).toLongLong();
    // Taken once from the server, so all rows of one action bear the same time.
    const QDateTime now = GetServerTime();
    const QString type = handOver ? QStringLiteral("转移") : QStringLiteral("共享");
    struct Row {
        QString client, target;
    };
    std::vector<Row> rows;
    for (const ShareTarget &t : targets)
        for (const QString &c : clients) {
            // In a hand-over the giver's share is set with true before the target's is set with
            // false; in plain sharing the giver's share is not touched.
            if (handOver)
                ProAndFunc::SetClientShare(c, giver.userNo, true);
            ProAndFunc::SetClientShare(c, t.userNo, false);
            // The target's name is kept rather than the number, because the history stores the
            // names of both operators.
            rows.push_back({c, t.userName});
        }
    // The order here is tied to the case numbers in the callback below; a column added or moved
    // must change in both places.
    const QStringList columns = {QStringLiteral("KHOPChangeNo"), QStringLiteral("ChangeDate"),
                                 QStringLiteral("ClientNo"),     QStringLiteral("OldOpName"),
                                 QStringLiteral("NewOpName"),    QStringLiteral("Reasons"),
                                 QStringLiteral("ChangeType")};
    fw::insertRows(conn, QStringLiteral("KHOPChange"), columns, QStringList(columns.size(), QStringLiteral("?")),
                   int(rows.size()), [&](int row, int k) -> QVariant {
                       switch (k) {
                       // The row index is the offset from the drawn key, so the keys follow the
                       // order in which the pairs were collected: by target, then by client.
                       case 0: return QString::number(firstKey + row);
                       case 1: return now;
                       case 2: return rows[size_t(row)].client;
                       case 3: return giver.userName;
                       case 4: return rows[size_t(row)].target;
                       case 5: return reason;
                       default: return type;
                       }
                   });
}

QUENDO_REGISTER_FORM(TfrmShareClient);
QUENDO_REGISTER_FORM(TfrmMoveClient);
