/*
 * Runs the window of one business document, a header record with optional lines, whose SQL names,
 * rules, sources and posting steps come from a DocDef. A bill reaches the screen when dtsMain is
 * opened: its after-open handler loads the lines and then sets the actions and stamps from the
 * bill's flags. Saving goes from bSaveExecute through SaveOrder to saveBill, where m_saveCount,
 * taken when the bill was shown, detects a change made elsewhere. Audit, un-audit and red reversal
 * share runAction, which locks, reads, checks, posts and marks in one transaction. SetsuiToolar
 * switches the window between editing and browsing, and an enabled bSave is what the other methods
 * read as "being edited".
 */
#include "documents/framework/RootOrder.h"
#include "ui_TfrmRootOrder.h"

#include "documents/framework/DocHelpers.h"
#include "documents/framework/RootSelectOrder.h"
#include "platform/db/Filter.h"
#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/framework/UserLog.h"

#include <QApplication>
#include <map>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

using doc::Action;
using doc::ActionContext;
using doc::Refusal;
using doc::conn;
using doc::ident;

namespace {

// Told when a save finds the bill changed since it was read, and also when an action has locked
// again twice and the stored bill still names other bills.
const QString kChangedMeanwhile = QStringLiteral("该单已被其他用户修改，请关闭后重新打开！");
// (the state a save's check of the bill fails with: not the server's)
const QString kBillNotAsRead = QStringLiteral("QB001");

// A stamp picture: the text in red inside a red frame (drawn once per text
// and font; every bill window shows the same three).
QPixmap stamp(const QString &text)
{
    // The newline keeps the text and the font description apart in the key. Copies of a QPixmap
    // share their data, so handing out the cached picture by value costs no second drawing.
    static QHash<QString, QPixmap> made;
    const QString key = text + QLatin1Char('\n') + QApplication::font().key();
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    QPixmap pm(96, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0xD0, 0x10, 0x10), 3);
    p.setPen(pen);
    // The pen is 3 wide and centred on the outline, so the frame covers 0.5 to 95.5 across and 0.5
    // to 39.5 down and stays whole within the 96 by 40 picture.
    p.drawRoundedRect(QRectF(2, 2, 92, 36), 6, 6);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    // Painting is ended before the picture is stored and returned, so that both copies share the
    // finished drawing.
    p.end();
    made.insert(key, pm);
    return pm;
}

bool flagSet(const qdb::DataSet &ds, const char *field)
{
    // False stands for three cases alike: the column is not selected, there is no row, or the
    // value is not 1. A caller that has to tell a missing column from a cleared flag looks the
    // field up itself, as setStamps does.
    const qdb::Field *f = ds.findField(QLatin1String(field));
    return f && !ds.isEmpty() && f->asInteger() == 1;
}

// The header's current row meets a condition of the filter syntax.
bool meets(qdb::DataSet &ds, const QString &condition)
{
    // A blank condition counts as met. Sources and posting rows without a condition therefore
    // apply to each bill, whereas a validation rule with a blank condition, unless it is a noLines
    // rule, refuses the save.
    if (condition.trimmed().isEmpty())
        return true;
    // Names are turned into field indexes of this dataset while parsing, and the values are then
    // taken from its current row, so the header has to stand on the row that is meant.
    const auto expr = qdb::FilterExpr::parse(condition, [&](const QString &n) { return ds.fieldIndex(n); });
    return expr->eval([&](int c) { return ds.field(c).value(); });
}

// The stored lines that count: every used column filled (any: one of them).
QString usedCondition(const QStringList &used, bool any)
{
    // For the used columns A and B this gives "((A is not null and A<>'') and (B is not null and
    // B<>''))", with "or" between the two when any is set. An empty list would leave "()", which
    // is not valid SQL, so a document with a line table has to name at least one used column.
    QStringList parts;
    for (const QString &u : used)
        parts << QStringLiteral("(") + ident(u) + QStringLiteral(" is not null and ") + u + QStringLiteral("<>'')");
    return QStringLiteral("(") + parts.join(any ? QStringLiteral(" or ") : QStringLiteral(" and ")) + QStringLiteral(")");
}

// A line of the dataset counts: every used column it has is filled (any: one
// of them).
bool lineUsed(const qdb::DataSet &ds, int row, const std::vector<int> &used, bool any)
{
    // The loop returns at the first column that settles the answer. With A filled and B blank, the
    // any mode says true at A, while the other mode passes A and says false at B.
    for (const int c : used) {
        // A column the dataset does not have (index -1) is given the value that cannot settle the
        // answer: filled where all are required, empty where one is enough. Text made of blanks
        // counts as empty.
        const bool filled = c < 0 ? !any : !ds.valueAt(row, c).toString().trimmed().isEmpty();
        if (filled == any)
            return any;
    }
    // No column settled it: all were filled, or none was although one would have done. An empty
    // list gives true in the all mode and false in the any mode.
    return !any;
}

std::vector<int> usedColumns(const qdb::DataSet &ds, const QStringList &used)
{
    // A name the dataset does not know stays in the result as -1. lineUsed passes over such an
    // entry, while showsStoredLines takes it as a reason not to trust the comparison.
    std::vector<int> out;
    for (const QString &u : used)
        out.push_back(ds.fieldIndex(u));
    return out;
}

// True when GoodsNo alone decides whether a line is used. This switches on the zero quantity check
// in ValidateOrder and the check for unknown goods in SaveOrder; a list with a second column
// switches both off.
bool goodsLines(const QStringList &used) { return used == QStringList{QStringLiteral("GoodsNo")}; }

// The reads of a bill: its header (none: an empty one) and its lines by
// SerialNo; navigation names the header's key with the alias a.
std::vector<qdb::Connection::Statement> billReads(const QString &msql, const QString &mkey, const QString &dsql,
                                                  const QString &dkey, const QString &no, bool navigation)
{
    // The impossible condition still returns the columns, so a new bill has fields the editors can
    // be bound to although no row was read.
    QString head = msql + QStringLiteral(" where 1=2");
    QVariantList params;
    if (!no.isEmpty()) {
        // The configured header text therefore has to give its table the alias a, and both texts
        // have to end where a where clause may follow.
        head = msql + (navigation ? QStringLiteral(" where a.") : QStringLiteral(" where ")) + ident(mkey) +
               QStringLiteral("=?");
        params << no;
    }
    // The places are relied on: openBill takes the header from the first result and the lines,
    // where the document has them, from the second.
    std::vector<qdb::Connection::Statement> reads{{head, params}};
    if (!dsql.isEmpty())
        reads.push_back(no.isEmpty() ? qdb::Connection::Statement{dsql + QStringLiteral(" where 1=2"), {}}
                                     : qdb::Connection::Statement{dsql + QStringLiteral(" where ") + ident(dkey) +
                                                                      QStringLiteral("=? Order By SerialNo"),
                                                                  {no}});
    return reads;
}

// The header and line texts and key columns of each document as its window
// last opened them: what its next window is expected to read.
struct BillTexts {
    QString msql, mkey, dsql, dkey;
};
QHash<QString, BillTexts> &lastBillTexts()
{
    // Shared by the document windows of the program and keyed by the two configured text names
    // with a newline between them. OpenOrderData fills it, ReadsAhead looks it up and
    // ForgetBillTexts empties it.
    static QHash<QString, BillTexts> texts;
    return texts;
}

} // namespace

// ================================================================ action context

namespace doc {

// The connection is that of the postings, so a document's own checks and steps that go through the
// context work on the same connection as the postings do.
ActionContext::ActionContext(TfrmRootOrder &f, Action a, posting::Postings &p, const QString &no)
    : form(f), action(a), post(p), conn(p.connection()), orderNo(no)
{
}

ActionContext::~ActionContext() = default;

const SideDef &ActionContext::side() const { return sideOf(form.def().side); }

// Numbers a bill that an action creates: storeRedCopy calls it for the red copy, and runAction
// hands it to the postings as their source of numbers. Both failures are thrown as refusals, so
// the action stops, its transaction is rolled back and the text is shown.
QString ActionContext::drawNumber(const QString &billName)
{
    // (the numbering would tell a missing row in a box of its own)
    if (fw::sharedConn().query(QStringLiteral("select 1 from JBBill where BillName=?"), {billName}).rowCount() == 0)
        refuse(QStringLiteral("未找到该表相关单类型名"));
    const QString no = GetBillNo(billName, true);
    if (no.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    return no;
}

} // namespace doc

// ================================================================ creation

TfrmRootOrder::TfrmRootOrder(const doc::DocDef &def, QWidget *parent)
    : TfrmRootMDI(def.name, parent), m_def(def), m_ui(std::make_unique<Ui::TfrmRootOrder>())
{
    // The order of these steps counts. takeControls sets the pointers the later ones use, the
    // datasets must exist before the grid and the editors are bound to them, and hideLines
    // searches the menu that buildOrderMenu makes, comparing it with an action text that
    // bindToolButtons sets.
    m_ui->setupUi(this);
    takeControls();
    readDefinition();
    setUpDataSets();
    setUpLineGrid();
    bindBaseEditors();
    drawStamps();
    bindToolButtons();
    buildOrderMenu();
    connectActions();
    if (def.lines.table.isEmpty())
        hideLines();
}

// The layout's controls under the names the documents know them by.
void TfrmRootOrder::takeControls()
{
    // These are plain pointers without ownership: setupUi made the widgets as children of this
    // window, which deletes them.
    suitbHead = m_ui->suitbHead;
    pnlMain = m_ui->pnlMain;
    pnlHead = m_ui->pnlHead;
    pnlDetail = m_ui->pnlDetail;
    pnlBottom = m_ui->pnlBottom;
    pnlSum = m_ui->pnlSum;
    pnlBarcodeInput = m_ui->pnlBarcodeInput;
    Label11 = m_ui->Label11;
    imgRed = m_ui->imgRed;
    imgCheck = m_ui->imgCheck;
    imgHasRed = m_ui->imgHasRed;
    lbRecordCount = m_ui->lbRecordCount;
    dbOrderNo = m_ui->dbOrderNo;
    dbOrderDate = m_ui->dbOrderDate;
    suidbOperator = m_ui->suidbOperator;
    suidbCheckMan = m_ui->suidbCheckMan;
    dbCheckDate = m_ui->dbCheckDate;
    suitbAdd = m_ui->suitbAdd;
    suitbEdit = m_ui->suitbEdit;
    suitbDeleteLine = m_ui->suitbDeleteLine;
    suitbDeleteOrder = m_ui->suitbDeleteOrder;
    suitbCancel = m_ui->suitbCancel;
    suitbSave = m_ui->suitbSave;
    suitbCheck = m_ui->suitbCheck;
    suitbUnCheck = m_ui->suitbUnCheck;
    suitbCopyOrder = m_ui->suitbCopyOrder;
    suitbRed = m_ui->suitbRed;
    suitbQuery = m_ui->suitbQuery;
    suitbPrint = m_ui->suitbPrint;
    suitbExcel = m_ui->suitbExcel;
    btAA = m_ui->btAA;
    btBB = m_ui->btBB;
    suitbQuit = m_ui->suitbQuit;
    suiEdtBarcodeQty = m_ui->suiEdtBarcodeQty;
    suiEdtBarcode = m_ui->suiEdtBarcode;
    dbgDetail = m_ui->dbgDetail;
}

// The document's keys: its caption, texts, tables and key column.
void TfrmRootOrder::readDefinition()
{
    setWindowTitle(m_def.caption);
    Label11->setText(m_def.caption);
    QFont title = Label11->font();
    title.setPointSize(18);
    title.setBold(true);
    Label11->setFont(title);
    // strMDataSQL and strDDataSQL are the names under which the statement texts are looked up. The
    // texts themselves arrive in strMsql and strDSql when OpenOrderData runs.
    strMDataSQL = m_def.master.sql;
    strDDataSQL = m_def.lines.sql;
    strMTableName = m_def.master.table;
    strDTableName = m_def.lines.table;
    // OrderNo is a starting value for both keys; OpenOrderData replaces them with the key fields
    // found for the document's texts.
    strMTableID = strDTableID = QStringLiteral("OrderNo");
    strJBBillName = m_def.numbering();
    slstFieldNames = m_def.footer;
    // a form made while a bill is handed over opens on it
    strMTableIDValue = ProAndFunc::DrillOrderNo;
}

// The header and the lines, their handlers, and the printed lines.
void TfrmRootOrder::setUpDataSets()
{
    dtsMain = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    // Opening the header is what brings in the lines. Whoever opens dtsMain, openBill as well as
    // showActed, passes through this handler, so nothing else has to load them.
    dtsMain->afterOpen = [this](qdb::DataSet &) { dtsMainAfterOpen(); };
    // SetDetailOrderNo takes this handler off while it writes the bill number into the lines and
    // puts it back afterwards.
    dtsDetail->afterPost = [this](qdb::DataSet &) { dtsDetailAfterPost(); };
    // the printed lines
    frDBDataSet1->setDataSet(dtsDetail);
    frDBDataSet1->onOpen = [this](qreport::Report &r) { frDBDataSet1Open(r.variableText(QStringLiteral("StortStr"))); };
    frDBDataSet1->onClose = [this](qreport::Report &) { frDBDataSet1Close(); };
}

// The line grid: read only, its pop-up menu, and its sort marks.
void TfrmRootOrder::setUpLineGrid()
{
    dbgDetail->setDataSet(dtsDetail);
    dbgDetail->setRowNumbersVisible(true);
    dbgDetail->setMultiSortMarking(true);
    dbgDetail->setAutoSortMarking(false); // sorted only while browsing (below)
    // The grid is opened for typing by SetsuiToolar when a bill is added or edited, and closed
    // again with the browsing state.
    dbgDetail->setReadOnly(true);
    DrawRowNoTitle(dbgDetail);
    QAction *saveDesk = suiDetailMenu->addAction(QStringLiteral("保存列界面"));
    saveDesk->setObjectName(QStringLiteral("btSaveDesk"));
    QAction *n15 = suiDetailMenu->addAction(QStringLiteral("修改模块列"));
    n15->setObjectName(QStringLiteral("N15"));
    // Both menu entries work with strDDataSQL, the same name initDbGrid is given when the lines
    // are first shown.
    connect(saveDesk, &QAction::triggered, this, [this] { SaveGridColumns(dbgDetail, strDDataSQL); });
    connect(n15, &QAction::triggered, this, [this] { FormServices::EditModuleColumns(this, strDDataSQL); });
    dbgDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { suiDetailMenu->popup(dbgDetail->viewport()->mapToGlobal(p)); });
    // While a bill is being edited, seen by the enabled save action, a click on a title may change
    // the marks but leaves the rows in the SerialNo order that EditOrder gave them.
    connect(dbgDetail, &qui::TDBGrid::sortMarkingChanged, this, [this] {
        // the lines are sorted by the marked columns only while browsing
        if (dtsDetail->active() && !bSave->isEnabled())
            dtsDetail->setSort(dbgDetail->sortSpec());
    });
}

// The editors every bill's header has.
void TfrmRootOrder::bindBaseEditors()
{
    const std::pair<qui::DBEdit *, const char *> base[] = {{dbOrderNo, "OrderNo"},
                                                           {dbOrderDate, "OrderDate"},
                                                           {suidbOperator, "Operator"},
                                                           {suidbCheckMan, "CheckMan"},
                                                           {dbCheckDate, "CheckDate"}};
    for (const auto &[edit, field] : base)
        edit->bind(dtsMain, QLatin1String(field));
    // IniForm enables the number box again where GetBillType is 2, the mode in which the operator
    // types the number. SetsuiToolar leaves the operator box out of what it opens for editing.
    dbOrderNo->setEnabled(false);
    suidbOperator->setEnabled(false);
}

void TfrmRootOrder::drawStamps()
{
    // Only the pictures are set here. Whether a stamp is visible follows from the flags of the
    // open bill, in setStamps.
    imgCheck->setPixmap(stamp(QStringLiteral("已审核")));
    imgRed->setPixmap(stamp(QStringLiteral("红字")));
    imgHasRed->setPixmap(stamp(QStringLiteral("已冲红")));
}

// A bill of a header alone: no line panel (grid, footer, barcode bar), no
// export of lines, no line menu.
void TfrmRootOrder::hideLines()
{
    for (QWidget *w : {static_cast<QWidget *>(pnlDetail), static_cast<QWidget *>(pnlBarcodeInput),
                       static_cast<QWidget *>(pnlSum), static_cast<QWidget *>(suitbExcel),
                       static_cast<QWidget *>(suitbDeleteLine)})
        w->setVisible(false);
    // The menu entries are actions of their own without object names, so the one for deleting a
    // line is found by caption. The second comparison covers a tool button whose text differs from
    // the caption written in buildOrderMenu.
    for (QAction *a : suiOrderMenu->actions())
        if (a->text() == bDeleteLine->text() || a->text() == QStringLiteral("删除行"))
            a->setVisible(false);
    bExcel->setVisible(false);
    bDeleteLine->setVisible(false);
    // Takes back the custom menu policy that setUpLineGrid has given the grid, since that step
    // runs for documents without lines too.
    dbgDetail->setContextMenuPolicy(Qt::NoContextMenu);
    // the panels keep their heights at the top; the room the lines took
    // stays empty below them (else it spreads between the panels and the
    // tool bar floats down the window)
    m_ui->layMain->addStretch(1);
}

// Defined here because the unique_ptr to Ui::TfrmRootOrder can be destroyed only where that type
// is complete, as it is through the ui header.
TfrmRootOrder::~TfrmRootOrder() = default;

// The tool buttons and the keys of their actions and of the navigation.
void TfrmRootOrder::bindToolButtons()
{
    const struct {
        QToolButton *button;
        qui::TAction *action;
        QKeySequence key;
    } bound[] = {{suitbAdd, bAdd, QKeySequence(Qt::CTRL | Qt::Key_A)},
                 {suitbEdit, bEdit, QKeySequence(Qt::CTRL | Qt::Key_E)},
                 {suitbDeleteLine, bDeleteLine, QKeySequence(Qt::CTRL | Qt::Key_D)},
                 {suitbDeleteOrder, bDeleteOrder, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                 {suitbCancel, bCancel, QKeySequence(Qt::CTRL | Qt::Key_B)},
                 {suitbSave, bSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
                 {suitbCheck, bCheck, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
                 {suitbUnCheck, bUnCheck, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)},
                 {suitbRed, bRed, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
                 {suitbQuery, bQuery, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                 {suitbPrint, bPrint, QKeySequence()},
                 {suitbExcel, bExcel, QKeySequence()},
                 {suitbQuit, bQuit, QKeySequence()}};
    // The texts have to move from the buttons to the actions before setDefaultAction, because from
    // then on a button shows the text of its action and the caption of the layout would be lost.
    for (const auto &b : bound) {
        b.action->setText(b.button->text());
        b.action->setShortcut(b.key);
        // The shortcut acts only while the focus is in a widget the action belongs to or below it,
        // so several open bill windows do not claim the same key from one another.
        b.action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (!b.key.isEmpty())
            b.action->setToolTip(b.key.toString(QKeySequence::NativeText));
        b.button->setDefaultAction(b.action);
        b.button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b.button->setAutoRaise(true);
    }
    // Comes after the loop, which has just copied the button's caption from the layout into this
    // action. The button follows its default action and shows the new text.
    bUnCheck->setText(QStringLiteral("反审核"));
    // These three buttons have no entry in the table above and so get the same look by hand.
    for (QToolButton *b : {suitbCopyOrder, btAA, btBB}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
    }
    // InstantPopup opens the menu on a plain click, so bPrint needs no handler in connectActions.
    suitbPrint->setMenu(suiPrintMenu);
    suitbPrint->setPopupMode(QToolButton::InstantPopup);
    // Navigation has no tool buttons: it is reached by these keys and by the entries that
    // buildOrderMenu adds.
    const std::pair<qui::TAction *, QKeySequence> nav[] = {{bFirOrder, QKeySequence(Qt::CTRL | Qt::Key_Home)},
                                                           {bPreOrder, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                                                           {bNextOrder, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                                                           {bLastOrder, QKeySequence(Qt::CTRL | Qt::Key_End)}};
    for (const auto &[a, key] : nav) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
}

// The pop-up menu of the header panel: the actions, 冲红 where the document
// has it, 查询单, and the navigation.
void TfrmRootOrder::buildOrderMenu()
{
    suiOrderMenu = new QMenu(this);
    suiOrderMenu->setObjectName(QStringLiteral("suiOrderMenu"));
    const std::pair<qui::TAction *, const char *> items[] = {
        {bAdd, "新增"},   {bEdit, "修改"},   {bDeleteLine, "删除行"}, {bDeleteOrder, "删除单"},
        {bCancel, "取消"}, {bSave, "保存"},   {bCheck, "审核"},     {bUnCheck, "反审核"}};
    for (const auto &[a, caption] : items) {
        // The entry is separate from the action it triggers so that it can carry its own caption.
        // Its enabled state has to be copied, once at the start and again at each change signal,
        // or the menu would not follow what SetsuiToolar and applyBillState switch.
        QAction *m = suiOrderMenu->addAction(QString::fromUtf8(caption), a, &QAction::trigger);
        // The form a = a copies the structured binding into a plain variable of the lambda; before
        // C++20 a binding cannot be captured directly.
        connect(a, &QAction::changed, m, [a = a, m] { m->setEnabled(a->isEnabled()); });
        m->setEnabled(a->isEnabled());
    }
    N16 = suiOrderMenu->addAction(QStringLiteral("冲红"), bRed, &QAction::trigger);
    N16->setObjectName(QStringLiteral("N16"));
    // The entry exists in documents without a red reversal too, hidden. There bRed is also kept
    // disabled by applyBillState, and runAction refuses the action in any case.
    N16->setVisible(m_def.red);
    connect(bRed, &QAction::changed, N16, [this] { N16->setEnabled(bRed->isEnabled()); });
    suiOrderMenu->addAction(QStringLiteral("查询单"), bQuery, &QAction::trigger);
    suiOrderMenu->addSeparator();
    for (qui::TAction *a : {bFirOrder, bPreOrder, bNextOrder, bLastOrder}) {
        QAction *m = suiOrderMenu->addAction(a->text(), a, &QAction::trigger);
        connect(a, &QAction::changed, m, [a = a, m] { m->setEnabled(a->isEnabled()); });
    }
    suiOrderMenu->addSeparator();
    connect(pnlMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { suiOrderMenu->popup(pnlMain->mapToGlobal(p)); });
}

void TfrmRootOrder::connectActions()
{
    connect(bAdd, &QAction::triggered, this, [this] { bAddExecute(); });
    connect(bEdit, &QAction::triggered, this, [this] { bEditExecute(); });
    connect(bDeleteLine, &QAction::triggered, this, &TfrmRootOrder::bDeleteLineExecute);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmRootOrder::bDeleteOrderExecute);
    connect(bCancel, &QAction::triggered, this, &TfrmRootOrder::bCancelExecute);
    connect(bSave, &QAction::triggered, this, &TfrmRootOrder::bSaveExecute);
    connect(bCheck, &QAction::triggered, this, &TfrmRootOrder::bCheckExecute);
    connect(bUnCheck, &QAction::triggered, this, &TfrmRootOrder::bUnCheckExecute);
    connect(bRed, &QAction::triggered, this, &TfrmRootOrder::bRedExecute);
    connect(bQuery, &QAction::triggered, this, [this] { bQueryExecute(); });
    connect(bExcel, &QAction::triggered, this, &TfrmRootOrder::bExcelExecute);
    connect(bQuit, &QAction::triggered, this, [this] { Close(); });
    connect(bFirOrder, &QAction::triggered, this, &TfrmRootOrder::bFirOrderExecute);
    connect(bPreOrder, &QAction::triggered, this, &TfrmRootOrder::bPreOrderExecute);
    connect(bNextOrder, &QAction::triggered, this, &TfrmRootOrder::bNextOrderExecute);
    connect(bLastOrder, &QAction::triggered, this, &TfrmRootOrder::bLastOrderExecute);
}

void TfrmRootOrder::addHeaderWidget(QWidget *w)
{
    // pnlHead must already have a layout from the form.
    pnlHead->layout()->addWidget(w);
    // the layout names each control's column
    for (QWidget *child : w->findChildren<QWidget *>()) {
        // A document can add header editors without code for each of them: a data control anywhere
        // below w that has a dataField property is bound to that column of dtsMain. Other children
        // stay as they are, and w itself is not looked at, since findChildren returns descendants
        // only.
        const QVariant field = child->property("dataField");
        if (auto *c = dynamic_cast<qui::DBControl *>(child); c && field.isValid())
            c->bind(dtsMain, field.toString());
    }
}

// ================================================================ showing

void TfrmRootOrder::FormShow()
{
    TfrmRootMDI::FormShow();
    if (slstFieldNames.isEmpty())
        dbgDetail->setFooterVisible(false);
    else
        SetGridFooter();
}

void TfrmRootOrder::IniForm()
{
    TfrmRootMDI::IniForm();
    // 2 is the mode in which the operator types the number; in the others SaveOrder draws one for
    // a new bill.
    const bool manual = ProAndFunc::GetBillType == 2;
    dbOrderNo->setEnabled(manual);
    dbOrderNo->setReadOnly(!manual);
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    // Opens the number the constructor took from DrillOrderNo, or an empty header when there was
    // none. DrillOrderNo is cleared at the end, so that a window made later does not open on the
    // same bill.
    OpenOrderData();
    IniPrintMenu();
    ProAndFunc::DrillOrderNo.clear();
}

void TfrmRootOrder::OpenOrderData()
{
    // The browsing state is set before anything can fail. When a text or a key field is missing
    // and the method returns early, the window is then still in a defined state, with no dataset
    // opened.
    SetsuiToolar(3);
    strMsql = GetModuleSQL(strMDataSQL);
    if (strMsql.isEmpty())
        return;
    strMTableID = GetModuleKeyField(strMDataSQL);
    if (strMTableID.isEmpty())
        return;
    // For a document without lines strDSql stays empty, and openBill, dtsMainAfterOpen and
    // savedLines take that as the sign that there are none.
    if (!strDDataSQL.isEmpty()) {
        strDSql = GetModuleSQL(strDDataSQL);
        if (strDSql.isEmpty())
            return;
        strDTableID = GetModuleKeyField(strDDataSQL);
        if (strDTableID.isEmpty())
            return;
        // When changes are written back, a line is identified by the bill number together with
        // SerialNo, and the header by its key alone.
        dtsDetail->setUpdateTable(strDTableName, {strDTableID, QStringLiteral("SerialNo")});
    }
    dtsMain->setUpdateTable(strMTableName, {strMTableID});
    // Stored after the early returns above, so an entry in the table has the texts and keys its
    // document needs.
    lastBillTexts().insert(strMDataSQL + QLatin1Char('\n') + strDDataSQL,
                           {strMsql, strMTableID, strDSql, strDTableID});
    openBill(strMTableIDValue, false);
}

// Until a window of the document has passed through OpenOrderData again, ReadsAhead has nothing to
// offer for it.
void TfrmRootOrder::ForgetBillTexts() { lastBillTexts().clear(); }

// Names beforehand the statements openBill will send when the window is shown, using the texts a
// former window of the same document found. The two lists must agree in text and order: header,
// lines, then what BillReadsBeside adds. For a document not opened yet the list is empty.
std::vector<qdb::Connection::Statement> TfrmRootOrder::ReadsAhead() const
{
    const auto it = lastBillTexts().constFind(strMDataSQL + QLatin1Char('\n') + strDDataSQL);
    if (it == lastBillTexts().constEnd())
        return {};
    std::vector<qdb::Connection::Statement> reads =
        billReads(it->msql, it->mkey, it->dsql, it->dkey, strMTableIDValue, false);
    // The same condition as in openBill: without lines or without a bill number nothing is read
    // beside.
    if (!it->dsql.isEmpty() && !strMTableIDValue.isEmpty())
        for (qdb::Connection::Statement &s : BillReadsBeside(it->dkey, strMTableIDValue))
            reads.push_back(std::move(s));
    return reads;
}

// Shows the bill with the given number, or an empty header when the number is empty. The lines are
// fetched along with the header and parked in members, because opening dtsMain calls
// dtsMainAfterOpen, which picks them up there.
void TfrmRootOrder::openBill(const QString &no, bool navigation)
{
    // the header and its lines in one round trip (read ahead while shown),
    // with what the document reads beside them
    std::vector<qdb::Connection::Statement> reads =
        billReads(strMsql, strMTableID, strDSql, strDTableID, no, navigation);
    // Marks where the document's own reads begin. For a bill with lines and two such reads beside
    // is 2, and of the four results the last two go to BillReadBeside.
    const size_t beside = reads.size();
    if (!strDSql.isEmpty() && !no.isEmpty())
        for (qdb::Connection::Statement &s : BillReadsBeside(strDTableID, no))
            reads.push_back(std::move(s));
    const QString head = reads[0].sql;
    const QVariantList params = reads[0].params;
    try {
        std::vector<qdb::Result> results = fw::readAll(reads);
        // Handed over before the header is opened, since that opening already runs the handlers
        // that may want to use these results.
        if (results.size() > beside)
            BillReadBeside({results.begin() + qsizetype(beside), results.end()});
        // The number is kept with the lines so that dtsMainAfterOpen can make sure they belong to
        // the header it finds.
        if (beside > 1) {
            m_prefetched = results[1];
            m_prefetchedFor = no;
            m_prefetchedSql = reads[1];
        }
        dtsMain->close();
        dtsMain->setConnection(&DMFM.PADOConnetion1);
        dtsMain->setCommandText(head, params);
        dtsMain->openResult(results[0]);
    } catch (const qdb::DbError &) {
        m_prefetched.reset();
        ShowError(QStringLiteral("该模块SQL语句有语法错误"));
    }
    // Dropped whether or not the handler took it. A result left here could be shown as the lines
    // of the same number at a later opening, when it is out of date.
    m_prefetched.reset();
}

void TfrmRootOrder::dtsMainAfterOpen()
{
    const bool hasBill = !dtsMain->isEmpty();
    // The request is cleared as it is read and so holds for this one opening. showActed makes it
    // after an action, when the lines on the screen have been found equal to the stored ones.
    if (std::exchange(m_keepLines, false)) {
        dtsDetail->first(); // (the lines stay as shown, from the first)
    } else if (!strDSql.isEmpty()) {
        // The controls stay off while the lines are closed and opened again. The catch for
        // database errors sits inside, so that enableControls below is still reached after one.
        dtsDetail->disableControls();
        try {
            dtsDetail->close();
            dtsDetail->setConnection(&DMFM.PADOConnetion1);
            // The number is taken from the header that was read. If bill 17 was asked for but is
            // gone, the header is empty and the number blank, which differs from the 17 kept with
            // the prefetched lines, so the empty line set is opened instead. A new bill has a
            // blank number on both sides and takes the prefetched empty result.
            const QString no = hasBill ? dtsMain->fieldByName(strMTableID).asString() : QString();
            if (m_prefetched && m_prefetchedFor == no) {
                // read with the header
                dtsDetail->setCommandText(m_prefetchedSql.sql, m_prefetchedSql.params);
                dtsDetail->openResult(*m_prefetched);
                m_prefetched.reset();
            } else if (hasBill) {
                dtsDetail->open(strDSql + QStringLiteral(" where ") + ident(strDTableID) +
                                    QStringLiteral("=? Order By SerialNo"),
                                {no});
            } else {
                dtsDetail->open(strDSql + QStringLiteral(" where 1=2"));
            }
            dbgDetail->setReadOnly(true);
            // Columns are built while the grid has none of its own. Later bills in the same window
            // keep the columns as they stand.
            if (dbgDetail->columnCount() == 0 || !dbgDetail->dataModel()->hasOwnColumns())
                initDbGrid(dbgDetail, strDDataSQL);
            if (slstFieldNames.isEmpty())
                dbgDetail->setFooterVisible(false);
            else
                SetGridFooter();
            dtsDetailAfterOpen();
        } catch (const qdb::DbError &) {
            ShowError(QStringLiteral("该模块SQL语句有语法错误"));
        }
        dtsDetail->enableControls();
    }
    applyBillState();
    // the change counter of the shown bill, for the next save
    m_saveCount = 0;
    if (hasBill) {
        // A header text that does not select SaveCount costs one more query. An empty counter
        // becomes 0 there, the same reading that saveBill's check uses on the server.
        if (const qdb::Field *f = dtsMain->findField(QStringLiteral("SaveCount")))
            m_saveCount = f->asInteger();
        else
            m_saveCount = conn()
                              .scalar(QStringLiteral("select coalesce(SaveCount,0) from ") + ident(strMTableName) +
                                          QStringLiteral(" where OrderNo=?"),
                                      {dtsMain->fieldByName(strMTableID).value()})
                              .toInt();
    }
}

// Refines what SetsuiToolar has set and so has to come after it: the browsing state alone would
// leave editing and auditing open on an audited bill and un-auditing closed.
void TfrmRootOrder::applyBillState()
{
    setHeaderFieldsReadOnly(!bSave->isEnabled());
    // the actions by the bill's state
    const bool audited = flagSet(*dtsMain, "CheckFlag");
    // An unaudited bill may be edited, deleted and audited, an audited one reversed or un-audited.
    // In both cases an action whose Tag is not 1 stays off.
    for (qui::TAction *a : {bEdit, bDeleteOrder, bCheck})
        a->setEnabled(!audited && a->Tag == 1);
    for (qui::TAction *a : {bRed, bUnCheck})
        a->setEnabled(audited && a->Tag == 1);
    // A red copy, or a bill that has one, can be neither reversed nor un-audited. checkState
    // applies the same rule to the stored bill, since the window may be out of date.
    if (flagSet(*dtsMain, "RedFlag") || flagSet(*dtsMain, "HasRed")) {
        bRed->setEnabled(false);
        bUnCheck->setEnabled(false);
    }
    if (!m_def.red)
        bRed->setEnabled(false);
    setStamps();
}

void TfrmRootOrder::setStamps()
{
    const auto show = [this](QLabel *img, const char *field) {
        // A stamp whose column the header text does not select is left as it is and not hidden,
        // which is why other methods hide the three stamps themselves.
        if (dtsMain->findField(QLatin1String(field)))
            img->setVisible(flagSet(*dtsMain, field));
    };
    show(imgCheck, "CheckFlag");
    show(imgRed, "RedFlag");
    show(imgHasRed, "HasRed");
}

// ================================================================ states

void TfrmRootOrder::SetsuiToolar(int intType)
{
    // 1 is a new bill, 2 a stored one being edited, 3 browsing; another value reaches only the
    // loop at the end. While editing, cancel, save and quit are the ways on, since the other
    // actions would leave the bill or work on its stored form.
    if (intType == 1 || intType == 2) {
        for (qui::TAction *a : {bAdd, bEdit, bDeleteOrder, bPrint, bQuery, bFirOrder, bPreOrder, bNextOrder,
                                bLastOrder, bCheck, bRed, bUnCheck})
            a->setEnabled(false);
        for (qui::TAction *a : {bCancel, bSave, bDeleteLine, bQuit})
            a->setEnabled(true);
    } else if (intType == 3) {
        for (qui::TAction *a : {bAdd, bEdit, bDeleteOrder, bPrint, bQuery, bFirOrder, bPreOrder, bNextOrder,
                                bLastOrder, bQuit, bCheck})
            a->setEnabled(true);
        for (qui::TAction *a : {bCancel, bSave, bDeleteLine, bRed, bUnCheck})
            a->setEnabled(false);
    }
    if (intType >= 1 && intType <= 3) {
        const bool readOnly = intType == 3;
        // the header's editors (the number follows the numbering; the
        // operator and the audit marks are the system's)
        for (QWidget *panel : {static_cast<QWidget *>(pnlMain), static_cast<QWidget *>(pnlBottom)})
            for (QWidget *w : panel->findChildren<QWidget *>()) {
                if (w == dbOrderNo || w == suidbOperator || w == suidbCheckMan || w == dbCheckDate ||
                    !dynamic_cast<qui::DBControl *>(w))
                    continue;
                // Text editors are made read only, so their text can still be selected and copied.
                // The other data controls are disabled instead.
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    e->setReadOnly(readOnly);
                else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                    m->setReadOnly(readOnly);
                else
                    w->setEnabled(!readOnly);
            }
        // The number can be typed for a new bill under manual numbering. A stored bill being
        // edited keeps its number.
        dbOrderNo->setReadOnly(!(intType == 1 && ProAndFunc::GetBillType == 2));
        setHeaderFieldsReadOnly(readOnly);
        dbgDetail->setReadOnly(readOnly);
        dbgDetail->setAllowAppend(!readOnly);
    }
    // Comes last, so that a Tag of 0 wins over what the state has just enabled. bExcel is named
    // here although the states above do not switch it.
    for (qui::TAction *a : {bAdd, bEdit, bDeleteOrder, bPrint, bExcel, bCheck, bRed, bUnCheck})
        if (a->Tag == 0)
            a->setEnabled(false);
}

void TfrmRootOrder::setHeaderFieldsReadOnly(bool readOnly)
{
    // the fields themselves, so that the controls bound to them stay as the
    // state says whatever they show (a read-only box also opens no picker)
    if (!dtsMain->active())
        return;
    // Relies on intEdit, so that has to be set before SetsuiToolar is called. With intEdit 2 the
    // key field stays read only, and a stored bill cannot be given another number.
    const bool typedNumber = !readOnly && intEdit == 1 && ProAndFunc::GetBillType == 2;
    for (int i = 0; i < dtsMain->fieldCount(); ++i) {
        qdb::Field &f = dtsMain->field(i);
        f.readOnly = f.name().compare(strMTableID, Qt::CaseInsensitive) == 0 ? !typedNumber : readOnly;
    }
}

void TfrmRootOrder::SetBrowseState() { SetsuiToolar(3); }

// strMTableIDValue keeps the number of the bill shown before, so that cancelling the new bill
// returns to that one.
void TfrmRootOrder::NewOrder()
{
    // fresh datasets: nothing of the bill shown before can be written
    openBill(QString(), false);
    // Set before SetsuiToolar, which asks for it when it decides whether the number may be typed.
    intEdit = 1;
    SetsuiToolar(1);
}

void TfrmRootOrder::EditOrder()
{
    if (!dtsMain->active() || dtsMain->isEmpty())
        return;
    dtsMain->edit();
    // A sort chosen while browsing may still be in force, and the grid no longer sorts once
    // editing has begun, so the lines are put back in their stored order first.
    if (dtsDetail->active() && dtsDetail->findField(QStringLiteral("SerialNo")))
        dtsDetail->setSort(QStringLiteral("SerialNo"));
    intEdit = 2;
    SetsuiToolar(2);
    dbOrderNo->setReadOnly(true);
    // The stamps describe the stored bill and stay hidden while it is edited; applyBillState
    // brings them back after the save or the cancel.
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
}

void TfrmRootOrder::RefreshOrder()
{
    // Without a number, as in a window that has not shown a bill yet, this opens an empty header.
    openBill(strMTableIDValue, false);
}

void TfrmRootOrder::ShowOrder(const QString &orderNo)
{
    strMTableIDValue = orderNo;
    RefreshOrder();
}

void TfrmRootOrder::SetGridFooter()
{
    dbgDetail->clearFooters();
    dbgDetail->setFooterVisible(true);
    // The first name carries the label and the others a sum: for GoodsNo, Quantity, Amount the
    // label stands under GoodsNo and totals stand under the other two.
    for (int i = 0; i < slstFieldNames.size(); ++i)
        dbgDetail->setFooter(slstFieldNames[i], i == 0 ? qui::FooterKind::Text : qui::FooterKind::Sum,
                             i == 0 ? QStringLiteral("合计") : QString());
}

// Being in a new or edited bill is enough, whether or not something was typed. With OpNoViewRight
// set nothing counts as unsaved.
bool TfrmRootOrder::HasUnsavedWork() const { return !OpNoViewRight && bSave->isEnabled(); }

void TfrmRootOrder::DiscardUnsavedWork()
{
    // Nothing has to be undone in the database, as both datasets are written there only in
    // saveBill.
    dtsDetail->cancel();
    dtsMain->cancel();
    dbgDetail->setFooterVisible(false);
}

bool TfrmRootOrder::FormCloseQuery()
{
    return AskToGiveUpWork(QStringLiteral("数据没有保存，确实要退出吗？"), QStringLiteral("提示"));
}

// ================================================================ actions

void TfrmRootOrder::bAddExecute()
{
    NewOrder();
    // Opening the empty header does not hide a stamp whose column is not selected, so the three
    // are hidden here.
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
}

void TfrmRootOrder::bEditExecute() { EditOrder(); }

void TfrmRootOrder::bDeleteLineExecute()
{
    // The line leaves the dataset now and the database with the next save, when saveBill sends the
    // changes of dtsDetail.
    if (dtsDetail->active() && !dtsDetail->isEmpty())
        dtsDetail->deleteRecord();
}

void TfrmRootOrder::bCancelExecute()
{
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    // The state has to change before the bill is read again: applyBillState, which runs when the
    // header opens, adjusts the browsing state and takes an enabled bSave for editing.
    SetsuiToolar(3);
    RefreshOrder();
    // These controls exist in some documents only, so they are looked up by name and passed over
    // where they are absent.
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(false);
}

void TfrmRootOrder::bQueryExecute()
{
    if (m_def.finder.isEmpty())
        return;
    const QString no = SelectOrderNo(m_def.finder, m_def.finderWhere, this);
    // An empty number means that nothing was chosen, and the shown bill stays.
    if (!no.isEmpty())
        ShowOrder(no);
}

void TfrmRootOrder::bExcelExecute()
{
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出"));
    if (file.isEmpty())
        return;
    // the lines in use only: the padding lines stay out of the sheet and come
    // back afterwards
    if (!dtsDetail->active()) {
        FormServices::ExportGridToXls(*dbgDetail, file);
        return;
    }
    // A line without a value in its key column is taken as padding. Stored lines have it, because
    // SetDetailOrderNo writes the bill number into them before they are saved.
    DeleteEmptyRows(*dtsDetail, strDTableID);
    FormServices::ExportGridToXls(*dbgDetail, file);
    if (dtsDetail->active())
        PadDataSetRows(*dtsDetail, 30);
}

// ---------------------------------------------------------------- navigation

void TfrmRootOrder::navigate(const QString &sql, const QVariantList &params, bool forward, bool backward)
{
    // The statement yields one number. Min and max over no rows give null, which arrives here as
    // an empty text; the shown bill then stays, and the caller can tell from the closed button
    // that no step was made.
    const QString no = conn().scalar(sql, params).toString();
    if (no.isEmpty()) {
        // past the first or the last bill: only the way on is closed
        if (forward)
            bNextOrder->setEnabled(false);
        if (backward)
            bPreOrder->setEnabled(false);
        return;
    }
    strMTableIDValue = no;
    // Passing true makes the header text be searched by its alias a, as navigation does.
    openBill(no, true);
}

void TfrmRootOrder::bFirOrderExecute()
{
    navigate(QStringLiteral("Select Min(") + ident(strMTableID) + QStringLiteral(") As OrderNo From ") +
                 ident(strMTableName),
             {}, false, false);
    // On the first bill there is nothing further back, so that way is closed and the way on is
    // opened, even if an earlier step had closed it.
    if (!dtsMain->isEmpty()) {
        bPreOrder->setEnabled(false);
        bNextOrder->setEnabled(true);
    }
}

void TfrmRootOrder::bLastOrderExecute()
{
    navigate(QStringLiteral("Select Max(") + ident(strMTableID) + QStringLiteral(") As OrderNo From ") +
                 ident(strMTableName),
             {}, false, false);
    if (!dtsMain->isEmpty()) {
        bPreOrder->setEnabled(true);
        bNextOrder->setEnabled(false);
    }
}

void TfrmRootOrder::bPreOrderExecute()
{
    const QString key = ident(strMTableID);
    // With no bill on the screen the step back starts from the end and shows the bill with the
    // greatest number.
    if (dtsMain->isEmpty())
        navigate(QStringLiteral("select max(") + key + QStringLiteral(") As OrderNo from ") + ident(strMTableName), {},
                 false, true);
    else
        navigate(QStringLiteral("select max(") + key + QStringLiteral(") As OrderNo from ") + ident(strMTableName) +
                     QStringLiteral(" where ") + key + QStringLiteral("<?"),
                 {dtsMain->fieldByName(strMTableID).value()}, false, true);
    // navigate has turned bPreOrder off if no smaller number was found. With bills 001, 002 and
    // 003 and 002 shown, the first press shows 001 and opens the way forward; the next finds
    // nothing and closes the way back.
    if (bPreOrder->isEnabled())
        bNextOrder->setEnabled(true);
}

void TfrmRootOrder::bNextOrderExecute()
{
    const QString key = ident(strMTableID);
    // The mirror image of bPreOrderExecute: from 002 the smallest greater number is 003, and
    // without a bill on the screen the step starts at the first one.
    if (dtsMain->isEmpty())
        navigate(QStringLiteral("select min(") + key + QStringLiteral(") As OrderNo from ") + ident(strMTableName), {},
                 true, false);
    else
        navigate(QStringLiteral("select min(") + key + QStringLiteral(") As OrderNo from ") + ident(strMTableName) +
                     QStringLiteral(" where ") + key + QStringLiteral(">?"),
                 {dtsMain->fieldByName(strMTableID).value()}, true, false);
    if (bNextOrder->isEnabled())
        bPreOrder->setEnabled(true);
}

// ---------------------------------------------------------------- printing

bool TfrmRootOrder::CanPrint()
{
    if (dtsMain->active() && !dtsMain->isEmpty())
        return true;
    ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

void TfrmRootOrder::PrintMenuClick(QAction *sender)
{
    // The base class does the printing. The wrapper keeps the padding lines out of the report and
    // puts them back afterwards.
    WithPrintedLines([&] { TfrmRootMDI::PrintMenuClick(sender); });
}

void TfrmRootOrder::WithPrintedLines(const std::function<void()> &print)
{
    dtsDetail->disableControls();
    // Runs its destructor even if print throws. The padding returns while the controls are still
    // off, so the grid does not follow it line by line.
    struct Restore {
        TfrmRootOrder *f;
        ~Restore()
        {
            if (f->dtsDetail->active())
                PadDataSetRows(*f->dtsDetail, 30);
            f->dtsDetail->enableControls();
        }
    } restore{this};
    // Done after the restoring object exists, so that a failure in the removal is made good too.
    if (dtsDetail->active())
        DeleteEmptyRows(*dtsDetail, strDTableID);
    print();
}

// ================================================================ save

bool TfrmRootOrder::postPendingEdits(QString &ErrText)
{
    // a cell being typed into is written first
    if (QWidget *focus = QApplication::focusWidget(); focus && dbgDetail->isAncestorOf(focus) && focus != dbgDetail)
        dbgDetail->setFocus();
    // a header value refused stays on the screen, told, and stops the save
    if (!qui::FieldDataLink::updateRecord(dtsMain, &ErrText))
        return false;
    // Closes the row being edited in each set, so that the checks and totals in SaveOrder see the
    // values as posted.
    if (dtsDetail->active())
        dtsDetail->checkBrowseMode();
    if (dtsMain->active())
        dtsMain->checkBrowseMode();
    return true;
}

void TfrmRootOrder::bSaveExecute()
{
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    QString err;
    const QString verb = intEdit == 1 ? QStringLiteral("新增") : QStringLiteral("修改");
    // the log line of a save that succeeds goes with its COMMIT
    m_saveLogVerb = verb;
    // None, Written and Failed tell after SaveOrder what became of the log line that saveBill
    // sends with the bill.
    m_saveLog = SaveLog::None;
    SaveOrder(1, err);
    // Cleared so that a save started in another way does not send a log line with a verb left over
    // from this one.
    m_saveLogVerb.clear();
    // A failed save has taken its own log line back with the transaction, so the failure is logged
    // here, after it.
    if (!err.isEmpty()) {
        logAction(verb, dbOrderNo->text(), err, false);
        return;
    }
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(false);
    // Failed means that the bill was saved but its line was not. None means that saveBill did not
    // send a line, and it is written here.
    if (m_saveLog == SaveLog::Failed)
        ShowLogWriteFailure();
    else if (m_saveLog == SaveLog::None)
        logAction(verb, dbOrderNo->text(), QString(), true);
}

void TfrmRootOrder::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // The text is shown here and also handed back. SaveOrder stops at a text that is not empty
    // without showing it again.
    const auto refuse = [&](const QString &text, QWidget *focus) {
        ShowError(text);
        ErrText = text;
        if (focus)
            focus->setFocus();
    };
    // a goods line of quantity 0 (the stock-taking counts excepted)
    if (!m_def.zeroQuantity && Lines.active() && goodsLines(m_def.used) &&
        Lines.findField(QStringLiteral("Quantity"))) {
        // Counted along with the loop, so the message names the line by its place, starting from
        // 1. The dataset is left standing on the refused line.
        int row = 0;
        for (Lines.first(); !Lines.eof(); Lines.next()) {
            ++row;
            const qdb::Field &q = Lines.fieldByName(QStringLiteral("Quantity"));
            // A quantity left empty counts as 0.
            if (q.isNull() || q.asDecimal().isZero()) {
                refuse(QStringLiteral("第%1行：数量不可为0").arg(row), dbgDetail);
                return;
            }
        }
    }
    // The rules run in the order of the definition and the first that applies ends the check, so
    // one message appears at a time. Apart from the noLines kind, a condition describes the header
    // that is to be refused, not the one that is accepted.
    for (const doc::Rule &r : m_def.rules) {
        if (r.noLines) {
            // SaveOrder has already taken out the unused lines, so an empty set here means that no
            // line counts.
            if (!Lines.active() || Lines.isEmpty()) {
                refuse(r.message, r.focus.isEmpty() ? nullptr : findChild<QWidget *>(r.focus));
                return;
            }
            continue;
        }
        if (meets(Header, r.condition)) {
            refuse(r.message, r.focus.isEmpty() ? nullptr : findChild<QWidget *>(r.focus));
            return;
        }
    }
}

// Goes through fixed stages: close the open edits, drop unused lines, sum the totals, check,
// settle the number, write. A stop before the end leaves the reason in ErrText and the window in
// its editing state, as that is left only by the SetsuiToolar call after a successful write.
void TfrmRootOrder::SaveOrder(int, QString &ErrText)
{
    ErrText.clear();
    if (!postPendingEdits(ErrText) || !dtsMain->active())
        return;
    const bool lines = savedLines() != nullptr;
    if (lines) {
        // a line whose goods text found no goods is not dropped silently (read
        // in place: moving the grid's row through thousands of lines is slow)
        const int used = dtsDetail->fieldIndex(m_def.used.value(0));
        // Holds the columns in which a user types the goods, as far as the lines have them. For
        // other documents it stays empty and the loop below refuses nothing.
        std::vector<int> texts;
        if (goodsLines(m_def.used))
            for (const char *t : {"GoodsCode", "GoodsName"})
                if (const int c = dtsDetail->fieldIndex(QLatin1String(t)); c >= 0)
                    texts.push_back(c);
        for (int r = 0; used >= 0 && r < dtsDetail->recordCount(); ++r) {
            if (!dtsDetail->valueAt(r, used).toString().trimmed().isEmpty())
                continue;
            for (const int c : texts)
                if (!dtsDetail->valueAt(r, c).toString().trimmed().isEmpty()) {
                    dtsDetail->setRecNo(r);
                    ErrText = QStringLiteral("第%1行商品不存在，请重新输入！").arg(r + 1);
                    ShowError(ErrText);
                    return;
                }
        }
    }
    dtsDetail->disableControls();
    // Set up before the first line is removed, so that the padding and the controls come back
    // however the method is left.
    struct Refill {
        TfrmRootOrder *f;
        bool lines;
        ~Refill()
        {
            if (lines)
                PadDataSetRows(*f->dtsDetail, 30);
            f->dtsDetail->enableControls();
        }
    } refill{this, lines};
    if (lines) {
        // Here each used column is required, so one pass per column removes the lines in which it
        // is blank.
        if (!m_def.usedAny) {
            for (const QString &used : m_def.used)
                DeleteEmptyRows(*dtsDetail, used);
        } else {
            const std::vector<int> used = usedColumns(*dtsDetail, m_def.used);
            // Runs from the last line upwards, because a deletion moves the lines after it down by
            // one. After row 3 is deleted the next one looked at is row 2, whose index has not
            // changed.
            for (int r = dtsDetail->recordCount() - 1; r >= 0; --r)
                if (!lineUsed(*dtsDetail, r, used, true)) {
                    dtsDetail->setRecNo(r);
                    dtsDetail->deleteRecord();
                }
        }
        // the header's totals: the sums of its lines, exactly
        dtsMain->edit();
        // Summed after the unused lines are gone, or they would still count. Lines of 10.50, 4.50
        // and -5.00 give a header total of 10.00. A pair whose column is missing on either side is
        // passed over.
        for (const auto &[head, line] : m_def.totals) {
            const int column = dtsDetail->fieldIndex(line);
            if (qdb::Field *f = dtsMain->findField(head); f && column >= 0)
                f->setValue(QVariant::fromValue(dtsDetail->columnSum(column)));
        }
        dtsMain->checkBrowseMode();
    }

    // The rules see the finished totals, and they run before a number is drawn, so a bill they
    // refuse uses none up.
    ValidateOrder(*dtsMain, *dtsDetail, ErrText);
    if (!ErrText.isEmpty())
        return;

    QString no = dtsMain->findField(QStringLiteral("OrderNo")) ? dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()
                                                                 : QString();
    if (intEdit == 1 && ProAndFunc::GetBillType != 2) {
        // the number is final from here on, whatever happens to this save
        no = GetBillNo(strJBBillName, true);
        // intEdit is still 1 after a save that fails, so the next attempt asks for a number again.
        if (no.isEmpty()) {
            ErrText = QStringLiteral("存取单号时失败！");
            return;
        }
        dtsMain->edit();
        dtsMain->fieldByName(QStringLiteral("OrderNo")).setValue(no);
        dtsMain->post();
    }
    // Under manual numbering the number is whatever the operator typed, which may be nothing.
    if (no.trimmed().isEmpty()) {
        ErrText = QStringLiteral("请输入单据编号！");
        ShowError(ErrText);
        dbOrderNo->setFocus();
        return;
    }
    // Comes this late because the number of a new bill has only now been settled.
    if (lines)
        SetDetailOrderNo(*dtsDetail, no);
    int saved = 0;
    try {
        // The statements saveBill queues are answered at the latest with the COMMIT, so saved
        // holds the new counter once this returns. For a new bill no counter comes back and it
        // stays 0.
        qdb::inTransaction(conn(), [&] { saveBill(no, saved); });
    } catch (const Refusal &r) {
        ShowRefusal(r.message());
        ErrText = r.message();
        return;
    } catch (const qdb::DbError &e) {
        if (SaveRefused(e, ErrText))
            return;
        if (e.sqlState() == kBillNotAsRead) {
            // the bill is no longer the one the form read: audited, or saved
            // at another workstation since
            QString text = kChangedMeanwhile;
            // The failed check does not say which of its conditions was not met. Reading the flag
            // again tells an audited bill from one that was merely saved elsewhere.
            try {
                if (conn().scalar(QStringLiteral("select CheckFlag from ") + ident(strMTableName) +
                                      QStringLiteral(" where OrderNo=?"),
                                  {no})
                        .toInt() == 1)
                    text = QStringLiteral("该单已审核，不允许操作！");
            } catch (const qdb::DbError &) {
                // (the refusal stands as it is)
            }
            ShowRefusal(text);
            ErrText = text;
            return;
        }
        ShowSaveError(e);
        ErrText = e.message();
        return;
    }
    // the form shows what is stored: each written row was read back
    m_saveCount = saved;
    // The browsing state comes first, then applyBillState narrows it by the flags. The number
    // stored in between is the one a later cancel or refresh returns to.
    SetsuiToolar(3);
    strMTableIDValue = no;
    applyBillState();
}

void TfrmRootOrder::saveBill(const QString &no, int &saved)
{
    // Everything goes with the COMMIT, in one round trip, each write checked
    // on the server: the first that fails stops the rest and the transaction
    // is rolled back.
    if (intEdit == 2) {
        // the bill is the one the form read, unaudited, and nobody saved it since
        qdb::Connection::Statement check{
            QStringLiteral("update ") + ident(strMTableName) +
                QStringLiteral(" set SaveCount=coalesce(SaveCount,0)+1 where OrderNo=? and "
                               "coalesce(SaveCount,0)=? and coalesce(CheckFlag,0)<>1 returning SaveCount"),
            {no, m_saveCount}};
        // If the window read counter 3 and another workstation has saved since, the stored counter
        // is 4 and the update finds no row. The state given for that case lets SaveOrder tell it
        // from an error of the server.
        check.noRow = check.manyRows = kChangedMeanwhile;
        check.noRowState = kBillNotAsRead;
        // The raised counter becomes m_saveCount after the COMMIT. Without it a second save from
        // the same window would compare with the old value and be refused.
        conn().executeLater(check, [&saved](const qdb::Result &r) { saved = r.value(0, 0).toInt(); });
    }
    // what the bill names is there, and stays while the save runs
    if (const std::vector<fw::Named> named = fw::NamedBy(conn(), writtenNaming()); !named.empty())
        conn().executeLater(fw::LockNamed(named), [](const qdb::Result &) {});
    // The document's own checks come after the locks on the named records have been queued and
    // before the rows of the bill are.
    SaveChecks();
    dtsMain->applyUpdatesLater(&conn());
    if (savedLines())
        dtsDetail->applyUpdatesLater(&conn());
    // The verb is empty unless bSaveExecute started the save, and then no line goes along. Written
    // is assumed when the line is queued and withdrawn by the callback, because the server's
    // answer comes later.
    if (!m_saveLogVerb.isEmpty()) {
        // the log line cannot fail the save
        m_saveLog = SaveLog::Written;
        conn().executeLaterForgiven(UserLogInsert(ProAndFunc::UserName, logText(m_saveLogVerb, no, QString(), true)),
                                    [this](const qdb::DbError &) { m_saveLog = SaveLog::Failed; });
    }
}

const qdb::DataSet *TfrmRootOrder::savedLines() const
{
    // The one test for whether a save writes lines. SaveOrder, saveBill and writtenNaming use it
    // alike, so the rows that are locked, checked and written are the same.
    return dtsDetail->active() && !strDSql.isEmpty() ? dtsDetail : nullptr;
}

bool TfrmRootOrder::SaveRefused(const qdb::DbError &e, QString &ErrText)
{
    // Deals only with the refusal that a named record is gone. For other errors it returns false,
    // and SaveOrder goes on to its own cases.
    if (e.sqlState() != fw::kNamedGone)
        return false;
    // which of the records named are gone, and where the bill names them
    int line = -1;
    const QString text = fw::GoneTextAfterRefusal(
        conn(), writtenNaming(), QStringLiteral("以下资料已在其他工作站删除，单据不能保存，请重新选择："), line);
    // line keeps its -1 unless the missing record can be tied to a line; then the grid is moved
    // there.
    if (line >= 0)
        dtsDetail->setRecNo(line);
    // Where the missing records cannot be named any more, the text of the error itself is shown.
    ErrText = text.isEmpty() ? e.message() : text;
    ShowRefusal(ErrText);
    return true;
}

std::vector<fw::Written> TfrmRootOrder::writtenNaming() const
{
    // The last value tells the lines (true) from the header (false). The lock before the save and
    // the message after a refusal are both built from this list and so look at the same rows.
    std::vector<fw::Written> w{{dtsMain, strMTableName, false}};
    if (const qdb::DataSet *lines = savedLines())
        w.push_back({lines, strDTableName, true});
    return w;
}

void TfrmRootOrder::SetDetailOrderNo(qdb::DataSet &Lines, const QString &OrderNo)
{
    // The afterPost handler is taken off for the loop, so that it does not run for each line
    // merely because its number is written. The object below puts it back even if a post throws.
    auto after = std::move(Lines.afterPost);
    Lines.afterPost = nullptr;
    struct Restore {
        qdb::DataSet &ds;
        std::function<void(qdb::DataSet &)> &fn;
        ~Restore() { ds.afterPost = std::move(fn); }
    } restore{Lines, after};
    for (Lines.first(); !Lines.eof(); Lines.next()) {
        qdb::Field &f = Lines.fieldByName(QStringLiteral("OrderNo"));
        // A line that already has the number is not touched, so saving an edited bill does not
        // turn its unchanged lines into changed ones.
        if (f.asString() == OrderNo)
            continue;
        Lines.edit();
        f.setValue(OrderNo);
        Lines.post();
    }
    Lines.checkBrowseMode();
}

// ================================================================ delete

void TfrmRootOrder::bDeleteOrderExecute()
{
    const QString no = dtsMain->active() && !dtsMain->isEmpty() ? dtsMain->fieldByName(strMTableID).asString()
                                                                 : QString();
    if (no.isEmpty()) {
        // nothing on screen (a new window, or the bill just deleted): nothing to delete, nothing to log
        ShowError(QStringLiteral("没有可删除的单据！"));
        return;
    }
    if (!AskYesNo(QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"), QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
        return;
    try {
        qdb::inTransaction(conn(), [&] {
            DeleteOrderData(no, 1);
            logAction(QStringLiteral("删除"), no, QString(), true);
        });
    } catch (const qdb::DbError &e) {
        ShowError(QStringLiteral("删除单据失败！，原因：") + e.message());
        logAction(QStringLiteral("删除"), no, e.message(), false);
    }
    // After a deletion the number finds no row and the window shows an empty header; after a
    // failure the bill appears as it is stored.
    RefreshOrder();
}

void TfrmRootOrder::DeleteOrderData(const QString &OrderNo, int)
{
    DeleteOrderRows(strMTableName, strDTableName, QStringLiteral("OrderNo"), OrderNo);
}

void TfrmRootOrder::DeleteOrderRows(const QString &MasterTable, const QString &DetailTable, const QString &KeyField,
                                    const QString &KeyValue)
{
    const QString key = ident(KeyField);
    // The row stays locked until the transaction ends, so the bill cannot be audited elsewhere
    // between this look at its flag and the deletes below. The method therefore has to be called
    // within a transaction.
    const qdb::Result r = conn().query(QStringLiteral("select CheckFlag from ") + ident(MasterTable) +
                                           QStringLiteral(" where ") + key + QStringLiteral("=? for update"),
                                       {KeyValue});
    if (r.rowCount() == 0)  // deleted at another workstation meanwhile: not a deletion of ours
        throw Refusal(QStringLiteral("该单据不存在，可能已被其他用户删除！"));
    if (r.value(0, 0).toInt() == 1)
        throw Refusal(QStringLiteral("该单已审核，不允许操作！"));
    // The lines go before their header, so no line is left without one in between.
    if (!DetailTable.isEmpty())
        conn().execute(QStringLiteral("delete from ") + ident(DetailTable) + QStringLiteral(" where ") + key +
                           QStringLiteral("=?"),
                       {KeyValue});
    conn().execute(QStringLiteral("delete from ") + ident(MasterTable) + QStringLiteral(" where ") + key +
                       QStringLiteral("=?"),
                   {KeyValue});
}

// Deletes a bill that another one generated, even if it is audited, provided the two name each
// other. If source S1 links to G7 and G7 has S1 in BillOrderNo, G7 goes; if S1 links to G8, then
// G7 falls under DeleteOrderRows, which refuses it when audited.
void TfrmRootOrder::DeleteGeneratedBill(const QString &MasterTable, const QString &DetailTable, const QString &OrderNo,
                                        const QString &SourceTable, const QString &SourceNo, const QString &LinkField)
{
    const qdb::Result r = conn().query(QStringLiteral("select BillOrderNo from ") + ident(MasterTable) +
                                           QStringLiteral(" where OrderNo=? for update"),
                                       {OrderNo});
    // A generated bill that is already gone is not an error here, unlike in DeleteOrderRows.
    if (r.rowCount() == 0)
        return;
    const QString link = conn()
                             .scalar(QStringLiteral("select ") + ident(LinkField) + QStringLiteral(" from ") +
                                         ident(SourceTable) + QStringLiteral(" where OrderNo=?"),
                                     {SourceNo})
                             .toString();
    if (r.value(0, 0).toString() != SourceNo || link != OrderNo) {
        // not generated by that source: the bill's own rule holds
        DeleteOrderRows(MasterTable, DetailTable, QStringLiteral("OrderNo"), OrderNo);
        return;
    }
    if (!DetailTable.isEmpty())
        conn().execute(QStringLiteral("delete from ") + ident(DetailTable) + QStringLiteral(" where OrderNo=?"),
                       {OrderNo});
    conn().execute(QStringLiteral("delete from ") + ident(MasterTable) + QStringLiteral(" where OrderNo=?"), {OrderNo});
}

// ================================================================ audit, un-audit, red reversal

void TfrmRootOrder::bCheckExecute()
{
    QString err;
    // runAction sets this once an action has gone through, as the log line was then dealt with in
    // the transaction. It stays false after a failure, and the line is written below.
    m_actionLogged = false;
    // Reset before the call, so that an outcome of Declined can only come from this audit.
    m_outcome = doc::ActionOutcome::Done;
    AuditOrder(*dtsMain, *dtsDetail, err);
    // declined by the operator: nothing was done, nothing to tell or log
    if (std::exchange(m_outcome, doc::ActionOutcome::Done) == doc::ActionOutcome::Declined)
        return;
    if (!std::exchange(m_actionLogged, false))
        logAction(QStringLiteral("审核"), dbOrderNo->text(), err, err.isEmpty());
    if (err.isEmpty()) {
        imgCheck->show();
        strMTableIDValue = dbOrderNo->text();
    }
}

void TfrmRootOrder::bUnCheckExecute()
{
    QString err;
    m_actionLogged = false;
    UnAuditOrder(*dtsMain, *dtsDetail, err);
    if (!std::exchange(m_actionLogged, false))
        logAction(QStringLiteral("反审核"), dbOrderNo->text(), err, err.isEmpty());
    if (err.isEmpty())
        imgCheck->hide();
}

void TfrmRootOrder::bRedExecute()
{
    if (!AskYesNo(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")))
        return;
    QString err;
    m_actionLogged = false;
    RedOrder(*dtsMain, *dtsDetail, err);
    if (!std::exchange(m_actionLogged, false))
        logAction(QStringLiteral("冲红"), dbOrderNo->text(), err, err.isEmpty());
    if (err.isEmpty()) {
        // The window now shows the red copy. Its original had to be audited, and storeRedCopy
        // carries CheckFlag over unless the definition's lists name that column.
        imgCheck->show();
        strMTableIDValue = dbOrderNo->text();
    }
}

// The two datasets go unused, since runAction takes the bill from the form and the database. An
// empty ErrText afterwards means that the action went through; otherwise it holds a reason that
// has already been shown.
void TfrmRootOrder::AuditOrder(qdb::DataSet &, qdb::DataSet &, QString &ErrText) { ErrText = runAction(Action::Audit); }

void TfrmRootOrder::UnAuditOrder(qdb::DataSet &, qdb::DataSet &, QString &ErrText)
{
    ErrText = runAction(Action::UnAudit);
}

void TfrmRootOrder::RedOrder(qdb::DataSet &, qdb::DataSet &, QString &ErrText) { ErrText = runAction(Action::Red); }

std::vector<posting::BillRef> TfrmRootOrder::RelatedBills(Action, qdb::DataSet &header, qdb::DataSet &)
{
    // the bills generated from this one
    std::vector<posting::BillRef> out;
    const doc::SideDef &side = doc::sideOf(m_def.side);
    if (side.side == doc::Side::None)
        return out;
    const std::pair<const QString &, const QString &> links[] = {{side.goodsLink, side.goodsBill},
                                                                 {side.payLink, side.payBill}};
    // A filled link column means that this bill has generated a goods or payment bill of that
    // number. A column the header does not have and a blank one add nothing.
    for (const auto &[link, table] : links)
        if (const qdb::Field *f = header.findField(link); f && !f->asString().isEmpty())
            out.push_back({table, f->asString()});
    return out;
}

// Places where a document can add its own work; here they do nothing. CheckBillState runs after
// the check of the flags, CheckAction after that of the sources, and PostAction between the
// postings and the marks.
void TfrmRootOrder::CheckBillState(ActionContext &) {}
void TfrmRootOrder::CheckAction(ActionContext &) {}

void TfrmRootOrder::PostAction(ActionContext &) {}

void TfrmRootOrder::ShowRefusal(const QString &text)
{
    ShowMessageBox({QString(), text, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok});
}

bool TfrmRootOrder::showsStoredLines(qdb::DataSet &header, qdb::DataSet &stored) const
{
    // nobody saved the bill since the window read it
    const qdb::Field *count = header.findField(QStringLiteral("SaveCount"));
    // In doubt the answer is no. A missing counter, an open edit or a used column that is absent
    // gives false, and the cost of that is just that showActed reads the lines again.
    if (!count || header.isEmpty() || count->asInteger() != m_saveCount || !dtsDetail->active() ||
        dtsDetail->state() != qdb::DataSet::Browse || !stored.active())
        return false;
    // its lines with goods, in their order, hold what the stored ones hold in
    // every column they share
    const std::vector<int> used = usedColumns(*dtsDetail, m_def.used);
    if (std::find(used.begin(), used.end(), -1) != used.end())
        return false;
    // Pairs the columns by name, since the window's own line text may select other columns, in
    // another order, than the stored row read with "select *".
    std::vector<std::pair<int, int>> shared;
    for (int c = 0; c < dtsDetail->fieldCount(); ++c)
        if (const int sc = stored.fieldIndex(dtsDetail->field(c).name()); sc >= 0)
            shared.emplace_back(c, sc);
    const auto same = [](const QVariant &a, const QVariant &b) {
        // Two nulls are the same, but a null and an empty text are not.
        const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
        if (an || bn)
            return an == bn;
        // Values of one type are compared directly. Where the two reads deliver different types,
        // the comparison goes by value.
        return a.metaType() == b.metaType() ? a == b : qdb::compareValues(a, b, false) == 0;
    };
    int s = 0;
    for (int r = 0; r < dtsDetail->recordCount(); ++r) {
        if (!lineUsed(*dtsDetail, r, used, m_def.usedAny))
            continue; // (a padding line, or one the save drops)
        // The window has more used lines than are stored.
        if (s >= stored.recordCount())
            return false;
        for (const auto &[c, sc] : shared)
            if (!same(dtsDetail->valueAt(r, c), stored.valueAt(s, sc)))
                return false;
        ++s;
    }
    // Stored lines left over would mean that the window lacks some. Two used lines, padding and
    // two stored lines end with s at 2 and give true.
    return s == stored.recordCount();
}

// ---------------------------------------------------------------- the phases

namespace {

// The stored bill named other bills than were locked: the transaction starts
// again with those.
struct LockAgain {};

bool sameBills(const std::vector<posting::BillRef> &a, const std::vector<posting::BillRef> &b)
{
    // The sequence counts: the same bills in another order are taken as different and cost one
    // more attempt. Lists of different length are unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.table.compare(y.table, Qt::CaseInsensitive) == 0 && x.orderNo.compare(y.orderNo, Qt::CaseInsensitive) == 0;
    });
}

// The row versions of a bill's stored lines, in their order.
qdb::Connection::Statement linesVersions(const QString &table, const QString &no)
{
    // In PostgreSQL xmin is the transaction that wrote a row version, so changing, adding or
    // removing a line changes the joined text: 815,815,815 becomes 815,920,815 when transaction
    // 920 changes the second line. The table name goes in as it is, so callers pass it through
    // ident first.
    return {QStringLiteral("select string_agg(xmin::text, ',' order by SerialNo) from ") + table +
                QStringLiteral(" where OrderNo=?"),
            {no}};
}

QString verbOf(Action action)
{
    // LogText compares its verb with these same three words to recognise an action, so a change
    // here has to be made there too.
    switch (action) {
    case Action::Audit: return QStringLiteral("审核");
    case Action::UnAudit: return QStringLiteral("反审核");
    case Action::Red: break;
    }
    return QStringLiteral("冲红");
}

// What a source's lines are checked against in an action: what is open on
// them for an audit, what a take-back may give back for an un-audit or a red
// reversal (empty: not checked).
const QString &quantityLimit(const doc::Source &s, Action action)
{
    return action == Action::Audit ? s.open : s.held;
}

// "OrderNo in (?,?)" with the numbers bound.
QString inList(const QStringList &nos, QVariantList &params)
{
    // The numbers are added to params in the order of their marks. The list must not be empty, as
    // "in ()" is not valid SQL; sourcesOf leaves out a source without numbers.
    QStringList marks;
    for (const QString &n : nos) {
        marks << QStringLiteral("?");
        params << n;
    }
    return QStringLiteral("OrderNo in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The savepoint that lockPhase sets ahead of the log line and that lockAndRead releases, or goes
// back to when the line fails.
const QString kLogMark = QStringLiteral("doc_log");

} // namespace

// Returns an empty text when the action went through, otherwise the reason, which has already been
// shown. What can be refused from the window alone is refused before a transaction is begun.
QString TfrmRootOrder::runAction(Action action)
{
    QString refused;
    if (action == Action::Red && !m_def.red)
        refused = QStringLiteral("该单据不能冲红！");
    else if (!dtsMain->active() || dtsMain->isEmpty())
        refused = action == Action::Audit ? QStringLiteral("空单不能审核！") : QStringLiteral("该单未审核，不能反审核。");
    if (!refused.isEmpty()) {
        ShowRefusal(refused);
        return refused;
    }
    posting::Postings post = posting::Postings::forModule(strModuleNo);
    post.billNumber = [](const QString &bill) { return ActionContext::drawNumber(bill); };
    ActionContext ctx(*this, action, post, dtsMain->fieldByName(strMTableID).asString());
    // the bills the window's copy names, locked with the bill before anything
    // is read; the stored bill read under the locks decides
    try {
        // A first guess taken from the window. If it is out of date or incomplete it costs another
        // attempt, not a wrong result, because lockAndRead compares it with the stored bill.
        ctx.m_locked = lockedBills(action, *dtsMain, *dtsDetail);
        ctx.m_sources = sourcesOf(*dtsMain, *dtsDetail);
    } catch (const qdb::DbError &) {
        // a column the window does not show: known under the lock
    }
    // After a red reversal the window moves on to the red copy, so its present lines cannot be
    // kept.
    ctx.m_keepLines = action != Action::Red && !strDTableName.isEmpty() && !strDSql.isEmpty();
    try {
        // LockAgain is thrown on attempts 0 and 1 only, so the third attempt is the last: it
        // succeeds or leaves the loop with another exception.
        for (int attempt = 0;; ++attempt) {
            try {
                runTransaction(ctx, attempt);
                break;
            } catch (const LockAgain &) {
            }
        }
    } catch (const Refusal &r) {
        ShowRefusal(r.message());
        // Set when the stored bill turned out to be audited already, which the window did not
        // show.
        if (ctx.m_refreshOnRefusal)
            RefreshOrder();
        return r.message();
    } catch (const qdb::DbError &error) {
        // (a shortfall of a posting sent with others comes back as an error of its statement)
        const std::unique_ptr<posting::NegativeStock> shortfall = posting::Postings::ShortfallOf(error);
        // If the error is really a shortage of stock, the richer object is used from here on,
        // since ShowActionError takes the store from it.
        const qdb::DbError &e = shortfall ? *shortfall : error;
        if (posting::IsRefusal(e)) {
            // refused by the books' own rules (a settlement beyond a bill's amount)
            ShowRefusal(e.message());
            return e.message();
        }
        ShowActionError(ctx, e);
        RefreshOrder();
        return e.message();
    }
    // Set before the result is shown. The action has gone through, and the button's handler must
    // not log it a second time.
    m_actionLogged = true;
    showActed(ctx);
    return QString();
}

void TfrmRootOrder::runTransaction(ActionContext &ctx, int attempt)
{
    ctx.m_refreshed.clear();
    // Within a transaction the caller has begun, the commit and the rollback are left to the
    // caller. m_refreshed then stays empty and showActed does the reads itself.
    if (conn().inTransaction()) {
        runPhases(ctx, attempt);
        return;
    }
    conn().begin();
    try {
        runPhases(ctx, attempt);
    } catch (...) {
        // LockAgain passes here as well. The locks of the failed attempt are given up before the
        // next one takes the full set.
        conn().rollback();
        throw;
    }
    // (the window's reads after the COMMIT: the rows the action posted, other
    // workstations' goods among them, are free again before they run)
    ctx.m_refreshed = ctx.m_keepLines ? conn().commitThenRead(refreshReads(ctx, false)) : conn().commit({});
}

void TfrmRootOrder::runPhases(ActionContext &ctx, int attempt)
{
    // The sequence is binding: nothing is judged before the locks are held, nothing is posted
    // before the checks have passed, and the marks come late because a posting may already have
    // written them.
    lockAndRead(ctx, attempt); // 1, 2
    checkPhase(ctx);           // 3
    postPhase(ctx);            // 4
    PostAction(ctx);           // 5
    markPhase(ctx);            // 6
}

std::vector<posting::BillRef> TfrmRootOrder::lockedBills(Action action, qdb::DataSet &header, qdb::DataSet &lines)
{
    // The bills generated from this one come first, then its sources in the order of the
    // definition. sameBills depends on that fixed order when it compares the window's list with
    // that of the stored bill.
    std::vector<posting::BillRef> out = RelatedBills(action, header, lines);
    for (const ActionContext::SourceRows &s : sourcesOf(header, lines))
        for (const QString &no : s.nos)
            out.push_back({s.def->table, no});
    return out;
}

std::vector<ActionContext::SourceRows> TfrmRootOrder::sourcesOf(qdb::DataSet &header, qdb::DataSet &lines)
{
    std::vector<ActionContext::SourceRows> out;
    if (!header.active() || header.isEmpty())
        return out;
    for (const doc::Source &s : m_def.sources) {
        if (!meets(header, s.when))
            continue;
        QStringList nos;
        // The link stands either on the header, which gives one number, or on the lines, where
        // each used line may name a bill of its own.
        if (!s.onLines) {
            nos << header.fieldByName(s.link).asString().trimmed();
        } else if (lines.active()) {
            const int c = lines.fieldIndex(s.link);
            const std::vector<int> used = usedColumns(lines, m_def.used);
            for (int r = 0; c >= 0 && r < lines.recordCount(); ++r)
                if (lineUsed(lines, r, used, m_def.usedAny))
                    nos << lines.valueAt(r, c).toString().trimmed();
        }
        // Blank links are dropped and repeated ones kept once: lines linked to A, A, nothing and B
        // leave A and B.
        nos.removeAll(QString());
        nos.removeDuplicates();
        // The entry points into m_def.sources, which lives as long as the form. Its two results
        // start empty and are filled by readPhase.
        if (!nos.isEmpty())
            out.push_back({&s, nos, {}, {}});
    }
    return out;
}

qdb::Result TfrmRootOrder::readBill(const QString &orderNo, std::unique_ptr<qdb::DataSet> &head,
                                    std::unique_ptr<qdb::DataSet> &lines, std::vector<qdb::Connection::Statement> before,
                                    std::vector<qdb::Connection::Statement> after, std::vector<qdb::Result> *afterResults)
{
    // The answers are told apart by place. With three statements before and a line table, the
    // header is r[3], the lines are r[4] and the results for after begin at r[5].
    const size_t first = before.size();
    before.push_back({QStringLiteral("select * from ") + ident(strMTableName) + QStringLiteral(" where OrderNo=?"), {orderNo}});
    if (!strDTableName.isEmpty()) {
        before.push_back({QStringLiteral("select * from ") + ident(strDTableName) + QStringLiteral(" where OrderNo=? and ") +
                              usedCondition(m_def.used, m_def.usedAny) + QStringLiteral(" order by SerialNo"),
                          {orderNo}});
    }
    const size_t firstAfter = before.size();
    before.insert(before.end(), after.begin(), after.end());
    const std::vector<qdb::Result> r = conn().queryAll(before);
    head = std::make_unique<qdb::DataSet>(&conn());
    head->openResult(r[first]);
    // Made even for a document without a line table, as a closed dataset, so that callers can use
    // it and ask whether it is active.
    lines = std::make_unique<qdb::DataSet>(&conn());
    if (!strDTableName.isEmpty())
        lines->openResult(r[first + 1]);
    if (afterResults)
        afterResults->assign(r.begin() + firstAfter, r.end());
    return r[first];
}

std::vector<qdb::Connection::Statement> TfrmRootOrder::lockPhase(ActionContext &ctx)
{
    // The statements are only put together here. readPhase sends them ahead of its own reads, so
    // the bill is read when the locks are already held.
    std::vector<qdb::Connection::Statement> locks =
        posting::Postings::LockStatements(strMTableName, ctx.orderNo, ctx.m_locked);
    // an audit's or un-audit's log line rides with them under a savepoint of
    // its own (a line that cannot be written leaves the locks and the action
    // going); a red reversal's line names the red copy, which comes later
    if (ctx.action != Action::Red) {
        locks.push_back({QStringLiteral("savepoint ") + kLogMark, {}});
        locks.push_back(UserLogInsert(ProAndFunc::UserName, logText(verbOf(ctx.action), ctx.orderNo, QString(), true)));
    }
    return locks;
}

void TfrmRootOrder::readPhase(ActionContext &ctx, std::vector<qdb::Connection::Statement> before)
{
    // after the stored bill: the server's clock, the lines' versions, an
    // audit's sources, the source lines a take-back is checked against
    std::vector<qdb::Connection::Statement> after{{QStringLiteral("Select GetDate()"), {}}};
    if (ctx.m_keepLines)
        after.push_back(linesVersions(ident(strDTableName), ctx.orderNo));
    // The answers from here on depend on the action and the definition. For an audit with two
    // sources of which only the second has a limit, they are the first source's headers, the
    // second's headers and the second's lines. The loop that takes them out has to use the same
    // order and the same conditions.
    const size_t firstSource = after.size();
    const bool audit = ctx.action == Action::Audit;
    for (const ActionContext::SourceRows &s : ctx.m_sources) {
        QVariantList params;
        const QString in = inList(s.nos, params);
        if (audit)
            after.push_back({QStringLiteral("select * from ") + ident(s.def->table) + QStringLiteral(" where ") + in, params});
        // The limit is an SQL expression from the definition, worked out over the source's Detail
        // table and returned under the name Open.
        if (const QString &limit = quantityLimit(*s.def, ctx.action); !limit.isEmpty())
            after.push_back({QStringLiteral("select OrderNo, SerialNo, (") + limit + QStringLiteral(") as Open from ") +
                                 ident(s.def->table + QStringLiteral("Detail")) + QStringLiteral(" where ") + in,
                             params});
    }
    std::vector<qdb::Result> r;
    ctx.state = posting::Postings::BillStateOf(
        readBill(ctx.orderNo, ctx.m_original, ctx.m_originalLines, std::move(before), after, &r));
    const QDateTime now = r[0].value(0, 0).toDateTime();
    // Cut down to whole seconds: 10:15:42.730 becomes 10:15:42. The marks take this server time,
    // not the clock of the workstation.
    ctx.when = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (ctx.m_keepLines)
        ctx.m_linesAtLock = r[1].value(0, 0).toString();
    size_t i = firstSource;
    for (ActionContext::SourceRows &s : ctx.m_sources) {
        if (audit)
            s.heads = r[i++];
        if (!quantityLimit(*s.def, ctx.action).isEmpty())
            s.lines = r[i++];
    }
}

void TfrmRootOrder::lockAndRead(ActionContext &ctx, int attempt)
{
    // The context is used again after LockAgain, so what an earlier attempt left in it is cleared
    // first.
    ctx.m_header.reset();
    ctx.m_lines.reset();
    ctx.redNo.clear();
    ctx.m_logFailed = false;
    ctx.m_marked = false;
    ctx.m_notices.clear();
    const bool logged = ctx.action != Action::Red;
    try {
        readPhase(ctx, lockPhase(ctx));
        if (logged)
            conn().releaseSavepoint(kLogMark);
    } catch (const qdb::DbError &e) {
        // the log line could not be written when its savepoint stands (the
        // locks before it were taken): the bill is read again, the action goes on
        if (!logged || e.connectionLost())
            throw;
        // If going back fails, the savepoint was not reached. The error then came from the locks
        // and not from the log line, and it is passed on.
        try {
            conn().rollbackToSavepoint(kLogMark);
            conn().releaseSavepoint(kLogMark);
        } catch (const qdb::DbError &) {
            throw e;
        }
        ctx.m_logFailed = true;
        // An error in one of the reads after the log line also ends up here. The reads are
        // repeated without the log line, so such an error is raised again and stops the action.
        readPhase(ctx, {});
    }
    // a stored bill naming other bills than were locked: locked again with
    // those (so that every action takes its locks in the one order of all
    // postings, in one go); one that keeps changing is refused
    if (ctx.state.exists) {
        std::vector<posting::BillRef> stored = lockedBills(ctx.action, ctx.original(), ctx.originalLines());
        // If the window named B1 as the source and the stored bill now names B2, the first attempt
        // held B1. It is rolled back, and the second locks the bill together with B2.
        if (!sameBills(stored, ctx.m_locked)) {
            ctx.m_locked = std::move(stored);
            ctx.m_sources = sourcesOf(ctx.original(), ctx.originalLines());
            if (attempt < 2)
                throw LockAgain{};
            ActionContext::refuse(kChangedMeanwhile);
        }
    }
    // Decided only now because the comparison needs the stored rows. If it fails, showActed reads
    // the lines again.
    ctx.m_keepLines = ctx.m_keepLines && showsStoredLines(ctx.original(), ctx.originalLines());
}

void TfrmRootOrder::checkPhase(ActionContext &ctx)
{
    // Comes first, as the later checks suppose that the bill exists and is in the right state for
    // the action.
    checkState(ctx);
    CheckBillState(ctx);
    checkSources(ctx);
    CheckAction(ctx);
}

void TfrmRootOrder::checkState(ActionContext &ctx)
{
    const posting::BillState &st = ctx.state;
    if (!st.exists)
        ActionContext::refuse(QStringLiteral("该单据不存在，可能已被其他用户删除！"));
    switch (ctx.action) {
    case Action::Audit:
        if (st.checkFlag == 1) {
            // The window still shows the bill as unaudited, so runAction reads it again after the
            // refusal.
            ctx.m_refreshOnRefusal = true;
            ActionContext::refuse(QStringLiteral("该单已审核，不能再次审核。"));
        }
        // These are the stored lines that pass the used condition, so a bill holding nothing but
        // blank lines counts as empty too.
        if (!strDTableName.isEmpty() && !m_def.linesOptional && ctx.originalLines().isEmpty())
            ActionContext::refuse(QStringLiteral("空单不能审核！"));
        break;
    case Action::UnAudit:
        if (st.checkFlag != 1)
            ActionContext::refuse(QStringLiteral("该单未审核，不能反审核。"));
        if (st.redFlag == 1 || st.hasRed == 1)
            ActionContext::refuse(QStringLiteral("该单已冲红，不能反审核。"));
        break;
    case Action::Red:
        if (st.hasRed == 1)
            ActionContext::refuse(QStringLiteral("该单已冲红，不能再次冲红。"));
        if (st.redFlag == 1)
            ActionContext::refuse(QStringLiteral("红字单据不能冲红！"));
        if (st.checkFlag != 1)
            ActionContext::refuse(QStringLiteral("该单未审核，不能冲红。"));
        break;
    }
}

void TfrmRootOrder::checkSources(ActionContext &ctx)
{
    for (const ActionContext::SourceRows &s : ctx.sources()) {
        // The state of a source matters for an audit alone. Its quantities are checked for each
        // action whose limit the definition gives.
        if (ctx.action == Action::Audit)
            for (const QString &no : s.nos)
                checkSourceState(s, no);
        if (!quantityLimit(*s.def, ctx.action).isEmpty())
            checkSourceQuantities(ctx.action, s, ctx.originalLines());
    }
}

void TfrmRootOrder::checkSourceState(const ActionContext::SourceRows &s, const QString &no)
{
    const doc::Source &d = *s.def;
    const QString named = QStringLiteral("该单引用的") + d.word + QStringLiteral("《") + no + QStringLiteral("》");
    int row = -1;
    const int key = s.heads.column(QStringLiteral("OrderNo"));
    for (int r = 0; row < 0 && r < s.heads.rowCount(); ++r)
        if (s.heads.value(r, key).toString().compare(no, Qt::CaseInsensitive) == 0)
            row = r;
    // A number the bill names but the read did not return belongs to a deleted source.
    if (row < 0)
        ActionContext::refuse(named + QStringLiteral("已被删除，不能审核！"));
    // A column that is missing or null counts as not set. For CheckFlag this means that a source
    // without the column is refused as unaudited.
    const auto flag = [&](const char *name) {
        const int c = s.heads.column(QLatin1String(name));
        return c >= 0 && !s.heads.isNull(row, c) && s.heads.value(row, c).toInt() == 1;
    };
    if (!flag("CheckFlag"))
        ActionContext::refuse(named + QStringLiteral("未审核，不能审核！"));
    if (flag("RedFlag"))
        ActionContext::refuse(named + QStringLiteral("是红字单据，不能审核！"));
    if (flag("HasRed"))
        ActionContext::refuse(named + QStringLiteral("已冲红，不能审核！"));
    // The definition's text is both the switch and the message: where it is empty, a finished or
    // stopped source is accepted.
    if (!d.finished.isEmpty() && flag("FinishFlag"))
        ActionContext::refuse(d.finished);
    if (!d.stopped.isEmpty() && flag("StopFlag"))
        ActionContext::refuse(d.stopped);
}

void TfrmRootOrder::checkSourceQuantities(Action action, const ActionContext::SourceRows &s, qdb::DataSet &lines)
{
    const doc::Source &d = *s.def;
    const int cOrder = lines.fieldIndex(d.lineOrder), cSerial = lines.fieldIndex(d.lineSerial),
              cQty = lines.fieldIndex(QStringLiteral("Quantity"));
    // A bill whose lines lack one of these columns cannot be matched with source lines and is not
    // checked.
    if (cOrder < 0 || cSerial < 0 || cQty < 0)
        return;
    // what the lines take of each source line (the first line taking it named)
    struct Taken {
        int firstRow;
        qdb::Decimal quantity;
    };
    // The quantities are added up for each source line before they are compared, because several
    // lines may draw on the same one. With 10 open, lines of 6 and 5 would each pass alone but are
    // refused together as 11. The order number is put in lower case so that its spelling does not
    // split the sum.
    std::map<std::pair<QString, int>, Taken> taken;
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString order = lines.valueAt(r, cOrder).toString().trimmed();
        if (!s.nos.contains(order, Qt::CaseInsensitive) || lines.valueAt(r, cSerial).isNull())
            continue;
        const qdb::Decimal q = qdb::Decimal::fromVariant(lines.valueAt(r, cQty)).value_or(qdb::Decimal());
        const auto [it, added] = taken.try_emplace({order.toLower(), lines.valueAt(r, cSerial).toInt()}, Taken{r, q});
        if (!added)
            it->second.quantity += q;
    }
    const int lo = s.lines.column(QStringLiteral("OrderNo")), ls = s.lines.column(QStringLiteral("SerialNo")),
              lq = s.lines.column(QStringLiteral("Open"));
    for (const auto &[line, t] : taken) {
        // Staying empty, for a source line that is not found, differs from a quantity of 0: an
        // audit is then refused, while an un-audit or a red reversal goes on.
        std::optional<qdb::Decimal> open;
        for (int r = 0; !open && r < s.lines.rowCount(); ++r)
            if (s.lines.value(r, lo).toString().toLower() == line.first && s.lines.value(r, ls).toInt() == line.second)
                open = qdb::Decimal::fromVariant(s.lines.value(r, lq)).value_or(qdb::Decimal());
        // (what is open below zero leaves nothing to take, whatever its size;
        // a source line no longer there holds nothing a take-back could upset)
        if (open ? !(t.quantity.abs() > *open) : action != Action::Audit)
            continue;
        // refuse throws, so one excess is told at a time. The map is sorted by source number and
        // serial, so it need not be the first such line of the bill that is named.
        ActionContext::refuse(QStringLiteral("该单第") + QString::number(t.firstRow + 1) + QStringLiteral("行的数量超出") +
                              d.word + QStringLiteral("《") + lines.valueAt(t.firstRow, cOrder).toString().trimmed() +
                              QStringLiteral("》") + (action == Action::Audit ? d.openWord : d.heldWord) +
                              QStringLiteral("的数量（") + open.value_or(qdb::Decimal()).toPlainString() +
                              QStringLiteral("），不能") + verbOf(action) + QStringLiteral("！"));
    }
}

void TfrmRootOrder::postPhase(ActionContext &ctx)
{
    // The red copy is stored first and read back into the context, so that the steps work on its
    // own, already negated values. The other two actions post the bill itself.
    if (ctx.action == Action::Red) {
        ctx.redNo = storeRedCopy(ctx);
        readBill(ctx.redNo, ctx.m_header, ctx.m_lines);
    }
    postRows(ctx);
}

void TfrmRootOrder::markPhase(ActionContext &ctx)
{
    // (unless a posting of the action wrote them just so)
    switch (ctx.action) {
    case Action::Audit:
        // postStep sets m_marked when a posting has written the same marks along with its own
        // work; a second update would be superfluous.
        if (!ctx.m_marked)
            SetCheckFlag(strMTableName, ctx.orderNo, ProAndFunc::UserName, ctx.when);
        break;
    case Action::UnAudit:
        if (!ctx.m_marked)
            ClearCheckFlag(strMTableName, ctx.orderNo);
        break;
    // There are no flags to write here: storeRedCopy has set HasRed on the original and the red
    // flag on the copy.
    case Action::Red:
        // its log line, now that the red copy's number is known
        ctx.m_logFailed = !WriteLogQuietly(ProAndFunc::UserName, logText(verbOf(ctx.action), ctx.redNo, QString(), true));
        break;
    }
}

std::vector<qdb::Connection::Statement> TfrmRootOrder::refreshReads(ActionContext &ctx, bool prepare) const
{
    const QString shown = ctx.redNo.isEmpty() ? ctx.orderNo : ctx.redNo;
    const qdb::Connection::Statement versions = linesVersions(ident(strDTableName), shown);
    // The header comes first, read with the window's own text, and the line versions second;
    // showActed takes them as the first and the last result.
    return {{strMsql + QStringLiteral(" where ") + ident(strMTableID) + QStringLiteral("=?"), {shown}, prepare},
            {versions.sql, versions.params, prepare}};
}

void TfrmRootOrder::showActed(ActionContext &ctx)
{
    // Told after the action has gone through, which a log line that could not be written does not
    // stop.
    if (ctx.m_logFailed)
        ShowLogWriteFailure();
    for (const QString &notice : ctx.m_notices)
        ShowRefusal(notice);
    const QString shown = ctx.redNo.isEmpty() ? ctx.orderNo : ctx.redNo;
    if (ctx.m_keepLines) {
        // After an audit or an un-audit the window keeps the lines it shows
        // when they are the stored ones as read under the lock and nobody (the
        // action included) wrote a line since: the header as the window reads
        // it, and the lines' versions only (read right after the COMMIT, in its
        // round trip; else now, both prepared: a header whose columns changed
        // since fails and is read again below)
        const std::vector<qdb::Connection::Statement> reads = refreshReads(ctx, ctx.m_refreshed.empty());
        try {
            const std::vector<qdb::Result> r = ctx.m_refreshed.empty() ? conn().queryAll(reads) : ctx.m_refreshed;
            if (r.back().value(0, 0).toString() == ctx.m_linesAtLock) {
                strMTableIDValue = shown;
                // Set before the header is opened, because the opening runs dtsMainAfterOpen,
                // which reads and clears it.
                m_keepLines = true;
                dtsMain->close();
                dtsMain->setConnection(&DMFM.PADOConnetion1);
                dtsMain->setCommandText(reads.front().sql, reads.front().params);
                dtsMain->openResult(r.front());
                m_keepLines = false;
                return;
            }
        } catch (const qdb::DbError &) {
            m_keepLines = false; // (read again below, where a failure is shown)
        }
        // (a line was written: the lines are read too)
    }
    ShowOrder(shown);
}

QString TfrmRootOrder::storeRedCopy(ActionContext &ctx)
{
    const QString red = ActionContext::drawNumber(strJBBillName);
    const auto copy = [&](const QString &table, const QStringList &negate, const QStringList &reset,
                          const QString &extra, bool header) {
        // The columns are asked of the database, so the copy follows the table as it is and no
        // column list has to be kept here.
        const QStringList cols = fw::insertableColumns(conn(), table);
        QStringList exprs;
        // The original's number is $1 and the copy's $2. Further values are numbered as they are
        // bound, so the first of them becomes $3.
        QVariantList params{ctx.orderNo, red};
        const auto bind = [&](const QVariant &v) -> QString {
            params << v;
            return QStringLiteral("$") + QString::number(params.size());
        };
        // The first match wins, so the special header columns go before the two lists, and a
        // column named nowhere is copied unchanged. With Quantity in the negate list, a line of
        // quantity 5 at price 3 is stored as -5 at 3.
        for (const QString &c : cols) {
            const auto is = [&](const char *n) { return c.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
            if (is("OrderNo"))
                exprs << QStringLiteral("$2");
            else if (header && is("RedFlag"))
                exprs << QStringLiteral("1");
            else if (header && is("RedMan"))
                exprs << bind(ProAndFunc::UserName);
            else if (header && is("RedDate"))
                exprs << bind(QDateTime(ctx.when.date(), QTime(0, 0)));
            else if (header && is("Memo"))
                exprs << bind(QString(QStringLiteral("冲红单据[") + ctx.orderNo + QStringLiteral("]")));
            else if (header && (is("HasRed") || is("SaveCount")))
                exprs << QStringLiteral("0");
            else if (fw::indexOfName(negate, c) >= 0)
                exprs << QStringLiteral("-") + c;
            else if (fw::indexOfName(reset, c) >= 0)
                exprs << QStringLiteral("0");
            else
                exprs << c;
        }
        conn().execute(QStringLiteral("insert into ") + table + QLatin1Char('(') + cols.join(QLatin1Char(',')) +
                           QStringLiteral(") select ") + exprs.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                           table + QStringLiteral(" where OrderNo=$1") + extra,
                       params);
    };
    copy(ident(strMTableName), m_def.redCopy.negate, m_def.redCopy.reset, QString(), true);
    // Only the lines that count are copied, by the same condition readBill uses, so the copy
    // matches the lines that were checked.
    if (!strDTableName.isEmpty()) {
        copy(ident(strDTableName), m_def.redCopy.lineNegate, m_def.redCopy.lineReset,
             QStringLiteral(" and ") + usedCondition(m_def.used, m_def.usedAny), false);
    }
    // Marks the original, so that checkState refuses a second reversal as well as an un-audit of
    // it.
    SetHasRed(strMTableName, ctx.orderNo);
    return red;
}

namespace {

// The header's goods in or out of its store (the HeaderGoods step); taken
// back (an un-audit, a red reversal) at the cost it carries.
void postHeaderGoods(posting::Postings &p, qdb::DataSet &h, const doc::step::HeaderGoods &s, bool takenBack)
{
    const QString goods = h.fieldByName(QStringLiteral("GoodsNo")).asString();
    const QString store = h.fieldByName(QStringLiteral("StoreNo")).asString();
    const qdb::Decimal q = h.fieldByName(QStringLiteral("Quantity")).asDecimal();
    if (goods.isEmpty())
        return;
    // An audit touches the cost price only where the step asks for it, whereas a take-back does so
    // whatever the step says.
    if (s.cost || takenBack)
        p.UpdateCostPrice(goods, s.inOut, posting::Qty(q), posting::Price(h.fieldByName(QStringLiteral("CKPrice")).asDecimal()),
                          store);
    // A shortage stops the action only when the step has a text for it and the postings do not
    // permit negative stock. Otherwise the movement is allowed.
    const bool refuse = !s.refusal.isEmpty() && !p.minusStorage();
    qdb::Decimal stock;
    if (p.InOutCurrStock(goods, store, q, refuse ? posting::NegIn::Refuse : posting::NegIn::Allow, s.inOut, stock) == 1 &&
        refuse) {
        const QString name =
            p.connection().scalar(QStringLiteral("select GoodsName from JBGoods where GoodsNo=?"), {goods}).toString();
        // runAction catches this and, through ShowActionError, adds the store to the message,
        // which is why the store is passed along.
        throw posting::NegativeStock(s.refusal.arg(name, stock.toPlainString()), name, stock, store);
    }
}

// Each line's amount out of one account into another (the LineAccounts step),
// every account of the lines locked first.
void postLineAccounts(posting::Postings &p, qdb::DataSet &lines, posting::Sign sign)
{
    const int out = lines.fieldIndex(QStringLiteral("OutRePayType")), in = lines.fieldIndex(QStringLiteral("InRePayType")),
              amount = lines.fieldIndex(QStringLiteral("Amount"));
    // Without all three columns there is nothing to move between accounts.
    if (out < 0 || in < 0 || amount < 0)
        return;
    QStringList accounts;
    for (int r = 0; r < lines.recordCount(); ++r)
        accounts << lines.valueAt(r, out).toString() << lines.valueAt(r, in).toString();
    accounts.removeAll(QString());
    accounts.removeDuplicates();
    p.LockBalances({}, {}, accounts);
    // The outgoing account gets the opposite sign. With Add, a line of 100 from A to B lowers A by
    // 100 and raises B by 100; with Subtract, for taking it back, both are reversed.
    const posting::Sign back = sign == posting::Sign::Add ? posting::Sign::Subtract : posting::Sign::Add;
    for (int r = 0; r < lines.recordCount(); ++r) {
        const qdb::Decimal a = qdb::Decimal::fromVariant(lines.valueAt(r, amount)).value_or(qdb::Decimal());
        p.UpdateAccountBalance(lines.valueAt(r, out).toString(), back, a);
        p.UpdateAccountBalance(lines.valueAt(r, in).toString(), sign, a);
    }
}

} // namespace

void TfrmRootOrder::postRows(ActionContext &ctx)
{
    qdb::DataSet &h = ctx.header();
    // what the client's postings revalue is the posted bill's (the red copy's)
    ctx.post.setStockBill({strMTableName, h.fieldByName(QStringLiteral("OrderNo")).asString(),
                           h.fieldByName(QStringLiteral("OrderDate")).asDateTime()});
    // The steps are picked before the first one runs. One that reads the header again, as
    // CurrentCost does, cannot change the choice halfway.
    std::vector<const doc::Step *> steps;
    bool headerGoods = false;
    for (const doc::PostRow &row : m_def.postings)
        if (row.action == ctx.action && meets(h, row.when)) {
            steps.push_back(&row.step);
            headerGoods = headerGoods || std::holds_alternative<doc::step::HeaderGoods>(row.step);
        }
    // an action that moves the header's goods and its lines' in several calls
    // holds all of them first, in the one order of all postings
    if (headerGoods) {
        QStringList goods{h.fieldByName(QStringLiteral("GoodsNo")).asString()};
        qdb::DataSet &lines = ctx.lines();
        const int c = lines.active() ? lines.fieldIndex(QStringLiteral("GoodsNo")) : -1;
        for (int r = 0; c >= 0 && r < lines.recordCount(); ++r)
            goods << lines.valueAt(r, c).toString().trimmed();
        goods.removeAll(QString());
        ctx.post.LockGoods(goods);
    }
    // The steps run in the order in which the definition lists them.
    for (const doc::Step *step : steps)
        postStep(ctx, *step);
}

void TfrmRootOrder::postStep(ActionContext &ctx, const doc::Step &step)
{
    using namespace doc::step;
    posting::Postings &p = ctx.post;
    qdb::DataSet &h = ctx.header();
    qdb::DataSet &lines = ctx.lines();
    const doc::SideDef &side = ctx.side();
    // In a red reversal this is the number of the copy, while ctx.orderNo remains that of the
    // original.
    const QString billNo = h.fieldByName(QStringLiteral("OrderNo")).asString();
    const auto text = [&](const QString &f) { return h.fieldByName(f).asString(); };
    const auto amount = [&](const QString &f) { return h.fieldByName(f).asDecimal(); };
    // An audit's and un-audit's whole-bill postings wait for the next
    // statement or the COMMIT, in its round trip (a red reversal's log line
    // is written under a savepoint of its own after them).
    const bool later = ctx.action != Action::Red;
    // Queued statements are checked when they are sent, so a shortage may surface at a later
    // statement or at the COMMIT. runAction sorts that out with ShortfallOf.
    const auto send = [&](const qdb::Connection::Statement &st) { conn().executeLater(st.sql, st.params); };
    // the bill's audit marks written (cleared) as the action's mark phase would
    const bool unAudit = ctx.action == Action::UnAudit;
    // Once set it stays set for the rest of the action. It is claimed only if the posting wrote
    // the marks exactly as markPhase would: a user name of 51 characters, of which the stock
    // procedure keeps 50, leaves it unset, and markPhase then writes the full name.
    const auto marked = [&](bool wrote) { ctx.m_marked = ctx.m_marked || wrote; };
    // A new kind of step needs a branch of its own in this chain. Without one the code still
    // compiles and the step posts nothing.
    std::visit(
        [&](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, BillStock>) {
                const QString man = s.marks == posting::Marks::Keep ? QString() : ProAndFunc::UserName;
                if (later)
                    send(p.UpdateCKStockStatement(billNo, strMTableName, s.inOut, s.cost, s.jx, s.marks, man));
                else
                    p.UpdateCKStock(billNo, strMTableName, s.inOut, s.cost, s.jx, s.marks, man);
                // (the procedure keeps 50 characters of the name)
                marked(s.marks == (unAudit ? posting::Marks::UnAudit : posting::Marks::Audit) && man.size() <= 50);
            } else if constexpr (std::is_same_v<S, BillPay>) {
                // A copy, because the collate case sets one of the flags from the header of this
                // bill and the definition has to stay as it is.
                posting::PayFlags f = s.flags;
                if (s.collate)
                    f.isQingKuan = h.fieldByName(QStringLiteral("CollateType")).asInteger() != 0 ? 1 : 0;
                const bool sale = side.side == doc::Side::Sale;
                // A posting that draws a bill number runs at once, in an audit as well. The others
                // wait for the next statement unless this is a red reversal.
                if (later && !p.DrawsNumber(f))
                    send(sale ? p.UpdateXSPayStatement(billNo, f, ProAndFunc::UserName)
                              : p.UpdateJHPayStatement(billNo, f, ProAndFunc::UserName));
                else if (sale)
                    p.UpdateXSPay(billNo, f, ProAndFunc::UserName);
                else
                    p.UpdateJHPay(billNo, f, ProAndFunc::UserName);
                // a receipt's (delivery's) own payable posted or taken back
                // marks it (20 characters of the name)
                marked(f.intType == 0 && f.blnGetJHPay == 0 && f.isUnCheck == (unAudit ? 1 : 0) &&
                       ProAndFunc::UserName.size() <= 20 &&
                       strMTableName.compare(sale ? QLatin1String("CKXSCheck") : QLatin1String("CKJHCheck"),
                                             Qt::CaseInsensitive) == 0);
            } else if constexpr (std::is_same_v<S, LinesStock>) {
                // The cost is the line's own where the step says so. Otherwise an audit takes the
                // current cost, and a take-back the cost the lines already carry.
                p.PostLinesStock(lines, text(s.store), s.inOut,
                                 s.cost                         ? posting::LineCost::Own
                                 : ctx.action == Action::Audit ? posting::LineCost::Current
                                                                : posting::LineCost::Carried);
            } else if constexpr (std::is_same_v<S, Progress>) {
                p.UpdateOrderFinish(lines, s.addFlag, s.jx, s.line);
            } else if constexpr (std::is_same_v<S, ManuProgress>) {
                p.UpdateManuFinish(lines, s.addFlag);
            } else if constexpr (std::is_same_v<S, ReturnQty>) {
                if (s.viaReturn)
                    p.UpdateReturnQtyViaReturn(s.kind, lines, s.add);
                else
                    p.UpdateOrderReturnQty(s.kind, lines, s.add);
            } else if constexpr (std::is_same_v<S, PartnerBalance>) {
                if (side.side == doc::Side::Sale)
                    p.UpdateClientBalance(text(side.party), s.balance, amount(s.amount), s.sign);
                else
                    p.UpdateSupplierBalance(text(side.party), s.balance, amount(s.amount), s.sign);
            } else if constexpr (std::is_same_v<S, AccountBalance>) {
                p.UpdateAccountBalance(text(s.account), s.sign, amount(s.amount));
            } else if constexpr (std::is_same_v<S, LastBuyPrice>) {
                p.RestoreLastBuyPrice(ctx.orderNo);
            } else if constexpr (std::is_same_v<S, HeaderGoods>) {
                postHeaderGoods(p, h, s, ctx.action != Action::Audit);
            } else if constexpr (std::is_same_v<S, CurrentCost>) {
                p.TakeCurrentCost(strMTableName, billNo, s.header);
                // TakeCurrentCost works on the stored rows, so they are read again for the steps
                // that follow. The references h and lines taken at the top may be stale from here
                // on and must not be used after this call.
                readBill(billNo, ctx.m_header, ctx.m_lines);
            } else if constexpr (std::is_same_v<S, LossTotals>) {
                p.UpdateCKLose(text(QStringLiteral("StoreNo")), billNo, s.sign);
            } else if constexpr (std::is_same_v<S, LineAccounts>) {
                postLineAccounts(p, lines, s.sign);
            } else if constexpr (std::is_same_v<S, Own>) {
                s.run(ctx);
            }
        },
        step);
}

void TfrmRootOrder::SetCheckFlag(const QString &Table, const QString &OrderNo, const QString &CheckMan,
                                 const QDateTime &CheckDate)
{
    // (in a transaction: sent with the next statement or the commit)
    conn().executeLater(QStringLiteral("update ") + ident(Table) +
                       QStringLiteral(" set CheckMan=?,CheckDate=?,CheckFlag=1 where OrderNo=?"),
                   {CheckMan, CheckDate, OrderNo});
}

void TfrmRootOrder::ClearCheckFlag(const QString &Table, const QString &OrderNo)
{
    conn().executeLater(QStringLiteral("update ") + ident(Table) +
                       QStringLiteral(" set CheckMan='',CheckDate=null,CheckFlag=0 where OrderNo=?"),
                   {OrderNo});
}

void TfrmRootOrder::SetHasRed(const QString &Table, const QString &OrderNo)
{
    // Sent at once and not queued, as part of storing the red copy.
    conn().execute(QStringLiteral("update ") + ident(Table) + QStringLiteral(" set HasRed=1 where OrderNo=?"),
                   {OrderNo});
}

void TfrmRootOrder::ShowActionError(ActionContext &ctx, const qdb::DbError &e)
{
    // the bill stands as it was saved: the action is what failed, and a
    // shortfall of stock names the store as well as the goods
    QString where;
    if (const auto *shortfall = dynamic_cast<const posting::NegativeStock *>(&e);
        shortfall && !shortfall->storeNo().isEmpty()) {
        QString store = shortfall->storeNo();
        // The store's name only makes the message clearer. If it cannot be read, or there is none,
        // the number is shown in its place.
        try {
            const QString name =
                conn().scalar(QStringLiteral("select StoreName from JBStore where StoreNo=?"), {store}).toString();
            if (!name.isEmpty())
                store = name;
        } catch (const qdb::DbError &) {
        }
        where = QStringLiteral("仓库\"") + store + QStringLiteral("\"中");
    }
    ShowSaveError(e, verbOf(ctx.action) + QStringLiteral("失败！失败原因：") + where);
}

void TfrmRootOrder::ShowSaveError(const qdb::DbError &E) { ShowSaveError(E, QStringLiteral("单据保存失败！失败原因：")); }

void TfrmRootOrder::ShowSaveError(const qdb::DbError &E, const QString &refusedPrefix)
{
    SaveErrorReport how;
    how.codeColumns = {QStringLiteral("OrderNo")};
    how.duplicateText = QStringLiteral("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。");
    how.refusedPrefix = refusedPrefix;
    // A conflict between two writers gets the plain request to open the bill again. The other
    // failures go to the common report with the texts prepared above.
    if (SaveFailureOf(E, how.codeColumns) == SaveFailure::Conflict)
        ShowError(kChangedMeanwhile);
    else
        ReportSaveError(E, how);
}

// ================================================================ user log

QString TfrmRootOrder::LogText(const QString &verb, const QString &M, const QString &N, const QString &E, bool ok)
{
    // Success and failure, and within them the three actions, have slightly different wordings. A
    // save of X01 in module M gives "新增[M]完毕,单据编号为(X01)", while an audit has a space before the
    // bracket: "审核[M ]完毕,单据编号为(X01)".
    const bool posting = verb == QStringLiteral("审核") || verb == QStringLiteral("反审核") || verb == QStringLiteral("冲红");
    QString text;
    if (ok)
        text = verb + QStringLiteral("[") + M + (posting ? QStringLiteral(" ]") : QStringLiteral("]")) +
               QStringLiteral("完毕,单据编号为(") + N + QStringLiteral(")");
    else if (verb == QStringLiteral("删除"))
        text = verb + QStringLiteral("[") + M + QStringLiteral("]失败！,单据编号为(") + N + QStringLiteral(")  原因:") + E;
    else
        text = verb + QStringLiteral("[") + M + QStringLiteral("]发生错误,单据编号为(") + N + QStringLiteral("),原因:") + E;
    // In the lines of the three actions a single quote is doubled, so a module called O'K appears
    // there as O''K.
    if (posting)
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return text;
}

QString TfrmRootOrder::logText(const QString &verb, const QString &N, const QString &E, bool ok)
{
    // The module name is filled from the window title at the first log line if nothing else has
    // set it, and is kept from then on.
    if (strModuleCName.isEmpty())
        strModuleCName = windowTitle();
    return LogText(verb, strModuleCName, N, E, ok);
}

void TfrmRootOrder::logAction(const QString &verb, const QString &N, const QString &E, bool ok)
{
    // Written at the moment of the call, unlike the success lines of saveBill and lockPhase, which
    // travel with other statements of their transaction.
    WriteLog(ProAndFunc::UserName, logText(verb, N, E, ok));
}
