/*
 * Shows the components of goods as a tree over all levels and edits the direct components of one
 * node. The two criteria texts go to Expand, whose rows stay in dtsReport for the printout and are
 * also turned into tree items that carry goods number and quantity. Selecting an item reads its
 * goods data again for the side panel, and the panel's labels then supply the editor's heading.
 * The editor works on its own dataset, filled by typed codes or by picker messages that both end
 * in AddComponent, and confirming replaces the stored components in one transaction. A successful
 * save sets blnOK, which lets the editor close without a question and makes the tree reload.
 */
#include "documents/production/SCBom.h"
#include "ui_TfrmSetBom.h"

#include "documents/production/PlanningForms.h"
#include "platform/db/DataSet.h"
#include "platform/report/ListPrint.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/WindowMessages.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/BomComponents.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using qdb::Decimal;

namespace {

// A quantity as the tree shows it: no trailing zeros.
QString plain(const QVariant &v)
{
    // A value that does not convert to a number is shown as 0.
    QString s = Decimal::fromVariant(v).value_or(Decimal()).toPlainString();
    // Zeros are cut only behind a decimal point, otherwise 100 would become 1. So 2.500 gives 2.5,
    // and 3.000 loses its zeros and then the bare point to give 3.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// What each tree item carries besides its text: the goods number for the queries, and the quantity
// already formatted for the side panel. Counting from Qt::UserRole keeps them clear of Qt's own
// roles.
enum Role { GoodsRole = Qt::UserRole, QuantityRole };

} // namespace

TfrmSCBom::TfrmSCBom(QWidget *owner, const FormArgs &args) : TfrmRootReport(QStringLiteral("frmSCBom"), owner, args)
{
    setWindowTitle(QStringLiteral("物料清单"));
    strMDataSQL = QStringLiteral("SQLQrySCBOM");
    for (QWidget *w : {static_cast<QWidget *>(suitbAdd), static_cast<QWidget *>(bbtCC), static_cast<QWidget *>(bbtBB),
                       static_cast<QWidget *>(bbtAA)})
        w->setVisible(false);
    // the criteria
    auto *criteria = new QHBoxLayout(pnlCriteria);
    criteria->setContentsMargins(0, 0, 0, 0);
    criteria->addWidget(new QLabel(QStringLiteral("成品编号"), pnlCriteria));
    suiEdtOrderNo = new QLineEdit(pnlCriteria);
    suiEdtOrderNo->setObjectName(QStringLiteral("suiEdtOrderNo"));
    criteria->addWidget(suiEdtOrderNo);
    criteria->addWidget(new QLabel(QStringLiteral("成品名称"), pnlCriteria));
    suiEditGoodsName = new QLineEdit(pnlCriteria);
    suiEditGoodsName->setObjectName(QStringLiteral("suiEditGoodsName"));
    criteria->addWidget(suiEditGoodsName);
    // The base form's connections from this button are dropped first, so that a click runs
    // QueryTree and nothing else of this form. The order matters: a disconnect after the connect
    // would remove the new connection too.
    disconnect(suiBtQuery, nullptr, this, nullptr);
    connect(suiBtQuery, &QPushButton::clicked, this, &TfrmSCBom::QueryTree);

    // the tree in place of the grid, the node's data beside it
    dbgReport->setVisible(false);
    auto *area = new QWidget(pnlReport);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    suitreeBase = new QTreeWidget(area);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    row->addWidget(suitreeBase, 1);
    auto *side = new QGroupBox(area);
    auto *form = new QFormLayout(side);
    // Adds one row to the side panel and returns its still empty value label, which
    // suitreeBaseClick fills. The captions are Chinese and need UTF-8 decoding, while the object
    // names are plain ASCII.
    const auto label = [&](const char *caption, const char *name) {
        auto *l = new QLabel(side);
        l->setObjectName(QLatin1String(name));
        form->addRow(QString::fromUtf8(caption), l);
        return l;
    };
    lblCode = label("编号：", "lblCode");
    lblName = label("名称：", "lblName");
    lblModel = label("规格：", "lblModel");
    lblUnit = label("单位：", "lblUnit");
    lblType = label("类别：", "lblType");
    lblCostPrice = label("成本价：", "lblCostPrice");
    lblSTQty = label("库存数：", "lblSTQty");
    lblCQty = label("组成数：", "lblCQty");
    suiButton1 = new QPushButton(QStringLiteral("物料清单维护"), side);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    form->addRow(suiButton1);
    row->addWidget(side);
    if (pnlReport->layout())
        pnlReport->layout()->addWidget(area);
    // Bound to the selection and not to a mouse click, so moving through the tree with the
    // keyboard updates the panel as well.
    connect(suitreeBase, &QTreeWidget::itemSelectionChanged, this, &TfrmSCBom::suitreeBaseClick);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmSCBom::suiButton1Click);
}

void TfrmSCBom::FormShow()
{
    TfrmRootReport::FormShow();
    QueryTree();
}

void TfrmSCBom::QueryTree()
{
    // the old tree goes, and the new one is built detached and attached in
    // one step: no per-item notifications, no selection signals meanwhile
    {
        const QSignalBlocker quiet(suitreeBase);
        suitreeBase->setCurrentItem(nullptr);
        suitreeBase->clear();
    }
    // one explosion read, the printout's dataset too (its name indented by
    // the level, a cycle marked); nothing is written
    dtsReport->close();
    // The rows must arrive in walk order, a parent directly followed by its subtree, because the
    // loop below finds each parent from the level alone. NodeName is for the printout only: one
    // full-width space per level, then the name, or the goods number where the name is null.
    dtsReport->open(QStringLiteral("select e.*, repeat('　', e.LevelNo) || coalesce(e.GoodsName, e.GoodsNo) || "
                                   "case when e.CycleFlag = 1 then '（循环）' else '' end as NodeName "
                                   "from Expand(?, ?) e"),
                    {suiEdtOrderNo->text().trimmed(), suiEditGoodsName->text().trimmed()});
    // The branch being built: path[i] is the item at level i, so the last entry is the parent of
    // the next deeper row.
    std::vector<QTreeWidgetItem *> path;
    QList<QTreeWidgetItem *> tops;
    const int cLevel = dtsReport->fieldIndex(QStringLiteral("LevelNo")), cGoods = dtsReport->fieldIndex(QStringLiteral("GoodsNo")),
              cName = dtsReport->fieldIndex(QStringLiteral("GoodsName")), cModel = dtsReport->fieldIndex(QStringLiteral("Model")),
              cQty = dtsReport->fieldIndex(QStringLiteral("Quantity")), cUnit = dtsReport->fieldIndex(QStringLiteral("BaseUnit")),
              cCycle = dtsReport->fieldIndex(QStringLiteral("CycleFlag"));
    for (int r = 0; r < dtsReport->recordCount(); ++r) {
        const int level = dtsReport->valueAt(r, cLevel).toInt();
        const QString name = dtsReport->valueAt(r, cName).toString(), model = dtsReport->valueAt(r, cModel).toString();
        QString text;
        // A top goods is nobody's component, so its text has no quantity or unit.
        if (level == 0)
            text = name + QStringLiteral("  ") + model;
        else
            text = name + QLatin1Char(' ') + model + QStringLiteral("  ") + plain(dtsReport->valueAt(r, cQty)) +
                   QLatin1Char(' ') + dtsReport->valueAt(r, cUnit).toString();
        if (dtsReport->valueAt(r, cCycle).toInt() == 1)
            text += QStringLiteral("（循环）");
        // Cuts the branch back to the row's ancestors. With levels 0, 1, 2, 1 the fourth row
        // shortens the path from three entries to one, and the item goes under the level 0 goods.
        // A level may grow by only one from row to row: a jump from 0 to 2 would leave a null
        // entry as the parent.
        path.resize(level);
        auto *item = new QTreeWidgetItem(QStringList{text});
        if (level == 0)
            tops.append(item);
        else
            path.back()->addChild(item);
        item->setData(0, GoodsRole, dtsReport->valueAt(r, cGoods));
        // Kept per item because the same goods can be a component of several parents with
        // different quantities. A top goods gets an empty text.
        item->setData(0, QuantityRole, level == 0 ? QString() : plain(dtsReport->valueAt(r, cQty)));
        path.push_back(item);
    }
    // The first blocker ended with its block, so a second one covers attaching the items and
    // expanding them.
    const QSignalBlocker quiet(suitreeBase);
    suitreeBase->addTopLevelItems(tops);
    suitreeBase->expandAll();
}

// The field names must match the columns of the query in QueryTree. NodeName is made there, and
// the others come from Expand itself.
qreport::Template TfrmSCBom::PrintTemplate()
{
    const auto column = [](const char *field, const char *caption, int width, Qt::Alignment align = Qt::AlignLeft) {
        qreport::ListColumn c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.alignment = align;
        return c;
    };
    return qreport::ListTemplate(QStringLiteral("物料清单"),
                                 {column("LevelNo", "层次", 40, Qt::AlignCenter), column("NodeName", "物料名称", 220),
                                  column("GoodsCode", "商品编号", 100), column("Model", "规格", 90),
                                  column("BaseUnit", "单位", 50), column("Quantity", "用量", 80, Qt::AlignRight),
                                  column("LoseRate", "损耗率(%)", 70, Qt::AlignRight),
                                  column("TotalQty", "单位成品用量", 100, Qt::AlignRight)});
}

// Fills the side panel from the database, not from the explosion, so price and stock are those of
// the moment of selection. suiButton1Click calls it too, to have the labels match the node it
// edits.
void TfrmSCBom::suitreeBaseClick()
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    if (!item)
        return;
    // The left join keeps a goods without a type, and a goods without any stock row counts as 0.
    // The stock is the sum over all its rows in CKCurrStore.
    const qdb::Result r = fw::sharedConn().query(
        QStringLiteral("select g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, t.GoodsTypeName, g.CostPrice, "
                       "(select coalesce(sum(c.Quantity), 0) from CKCurrStore c where c.GoodsNo = g.GoodsNo) "
                       "from JBGoods g left join JBGoodsType t on t.GoodsTypeNo = g.GoodsTypeNo where g.GoodsNo = ?"),
        {item->data(0, GoodsRole)});
    if (r.rowCount() == 0)
        return;
    lblCode->setText(r.value(0, 0).toString());
    lblName->setText(r.value(0, 1).toString());
    lblModel->setText(r.value(0, 2).toString());
    lblUnit->setText(r.value(0, 3).toString());
    lblType->setText(r.value(0, 4).toString());
    lblCostPrice->setText(HasModuleAccess(QStringLiteral("CostPriceView")) ? plain(r.value(0, 5)) : QStringLiteral("******"));
    lblSTQty->setText(plain(r.value(0, 6)));
    // The quantity belongs to the place in the tree and not to the goods, so it comes from the
    // item.
    lblCQty->setText(item->data(0, QuantityRole).toString());
}

void TfrmSCBom::suiButton1Click()
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    // A node marked as a cycle has no children either and gets the same answer.
    if (!item || item->childCount() == 0) {
        ShowInfo(QStringLiteral("该商品不包含物料，不能进行物料清单维护。\n物料清单在商品资料中录入：勾选“可拆分/组装”，"
                                "在“商品组成”页添加物料（物料也须是勾选了“可拆分/组装”且未停用的商品）。"));
        return;
    }
    // The editor's code, name and model are taken from the labels, so these are refreshed first.
    suitreeBaseClick();
    TfrmSetBom editor(this);
    editor.strGoodsNo = item->data(0, GoodsRole).toString();
    editor.strGoodsCode = lblCode->text();
    editor.strGoodsName = lblName->text();
    editor.strGoodsModel = lblModel->text();
    FormServices::RunModal(editor);
    // The reload deletes every item of the tree, so item must not be used after it.
    if (editor.blnOK)
        QueryTree();
}

// ================================================================ the editor

TfrmSetBom::TfrmSetBom(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSetBom"), owner), m_ui(std::make_unique<Ui::TfrmSetBom>())
{
    m_ui->setupUi(this);
    dbgGoodsCombine = m_ui->dbgGoodsCombine;
    dtsGoodsCombine = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsGoodsCombine->setObjectName(QStringLiteral("dtsGoodsCombine"));
    dbgGoodsCombine->setDataSet(dtsGoodsCombine);
    std::vector<qui::GridColumn> columns = planning::Columns(
        {QStringLiteral("GoodsCode|商品代码|90|e"), QStringLiteral("GoodsName|商品名称|160"), QStringLiteral("Model|规格|80"),
         QStringLiteral("BaseUnit|基本单位|60"), QStringLiteral("Quantity|数量|70|e"), QStringLiteral("LoseRate|损耗率(%)|80|e")});
    // Gives the code cell its button. This relies on GoodsCode staying the first entry of the list
    // above.
    columns[0].editButton = true;
    dbgGoodsCombine->setColumns(columns);
    bom::FitToColumns(*dbgGoodsCombine);
    dbgGoodsCombine->setAllowAppend(true);
    auto *menu = new QMenu(dbgGoodsCombine);
    menu->addAction(QStringLiteral("删除行"), this, &TfrmSetBom::N1Click);
    // Without this policy Qt does not send customContextMenuRequested, and the menu would not
    // open.
    dbgGoodsCombine->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgGoodsCombine, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(dbgGoodsCombine->viewport()->mapToGlobal(p)); });
    // the "……" button: every component it may have
    connect(dbgGoodsCombine, &qui::TDBGrid::editButtonClicked, this, [this](int) {
        // Set before the picker opens, so that the first goods of every new choice goes to the
        // current line again.
        m_firstPick = true;
        bom::PickComponents(*this, QString(), strGoodsNo);
    });
    connect(m_ui->suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    // "取消" gives the typed components up; Esc and the close box ask first
    connect(m_ui->suiButton2, &QPushButton::clicked, this, [this] { CloseDiscarding(); });
}

// Defined here and not in the header because destroying m_ui needs the complete Ui::TfrmSetBom,
// which the header only declares.
TfrmSetBom::~TfrmSetBom() = default;

// After a save blnOK is true and the question is skipped.
bool TfrmSetBom::FormCloseQuery()
{
    return blnOK || AskToGiveUpWork(QStringLiteral("物料清单没有保存，确实要退出吗？"), QStringLiteral("提示"));
}

// The caller must have set the four strGoods strings before showing the form: strGoodsNo selects
// the components, the others are the heading. blnOK is reset so that the result of an earlier
// showing does not count for this one.
void TfrmSetBom::FormShow()
{
    TfrmRootDialog::FormShow();
    blnOK = false;
    m_ui->lblSCode->setText(QStringLiteral("编号：") + strGoodsCode);
    m_ui->lblSName->setText(QStringLiteral("名称：") + strGoodsName);
    m_ui->lblSModel->setText(QStringLiteral("规格：") + strGoodsModel);
    OpenComponents();
}

void TfrmSetBom::OpenComponents()
{
    dtsGoodsCombine->close();
    // The left join keeps a component whose goods record is not found; its code and name are then
    // empty. The change handler is attached once the query has supplied the GoodsCode field.
    dtsGoodsCombine->open(QStringLiteral("select a.*, c.GoodsCode, c.GoodsName, c.BaseUnit, c.Model from JBGoodsCombine a "
                                         "left join JBGoods c on a.CGoodsNo = c.GoodsNo where a.GoodsNo = ? "
                                         "order by c.GoodsCode, a.CGoodsNo"),
                          {strGoodsNo});
    // a code typed into a cell is looked up
    if (qdb::Field *code = dtsGoodsCombine->findField(QStringLiteral("GoodsCode")))
        code->onChange = [this](qdb::Field &f) { LookupComponent(f.asString()); };
}

void TfrmSetBom::LookupComponent(const QString &text)
{
    qdb::DataSet &lines = *dtsGoodsCombine;
    // AddComponent writes GoodsCode itself; with the field's events on, that would start this
    // lookup again.
    const qdb::FieldEventsOff quiet{lines.findField(QStringLiteral("GoodsCode"))};
    // The lookup may end in the picker, whose first choice belongs on the line where the text was
    // typed.
    m_firstPick = true;
    if (!lines.active())
        return;
    // An empty grid has no line that could take the component, so one is made before recNo is
    // passed on.
    if (lines.isEmpty())
        lines.append();
    bom::TypeComponent(*this, lines, lines.recNo(), text, {strGoodsNo, strGoodsCode, strGoodsName},
                       [this](const QString &goodsNo) { AddComponent(goodsNo); });
}

// A line counts as taken once its CGoodsNo is not blank; a code that is only typed does not make
// it one.
bool TfrmSetBom::isComponent(int row) const
{
    const int c = dtsGoodsCombine->fieldIndex(QStringLiteral("CGoodsNo"));
    return c >= 0 && !dtsGoodsCombine->valueAt(row, c).toString().trimmed().isEmpty();
}

// Each message carries one goods number in wParam, so several chosen goods arrive as several
// calls, with m_firstPick as the only memory between them. Other messages go to the base class.
qui::LRESULT TfrmSetBom::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    if (msg != qui::WM_SELECTGOODS)
        return TfrmRootDialog::WndMessage(msg, wParam, lParam);
    // the first goods chosen takes the current line, the others a blank line
    // each (the first one below, else a new one): no component is replaced
    qdb::DataSet &lines = *dtsGoodsCombine;
    lines.checkBrowseMode();
    if (!m_firstPick || lines.isEmpty()) {
        int r = std::max(lines.recNo(), 0);
        while (r < lines.recordCount() && isComponent(r))
            ++r;
        if (r < lines.recordCount())
            lines.setRecNo(r);
        else
            lines.append();
    }
    // Cleared even if AddComponent then refuses the goods. A current line left blank is still
    // found by the next pick, whose search starts there.
    m_firstPick = false;
    AddComponent(QString::number(qlonglong(wParam)));
    lines.checkBrowseMode();
    return 1;
}

// The common end of typing and picking. Refusal and goods lookup come before the first change to
// the line, so a goods that is refused or not found leaves it as it was.
void TfrmSetBom::AddComponent(const QString &goodsNo)
{
    if (const QString refusal = bom::OwnComponentRefusal(goodsNo, strGoodsNo); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    const qdb::Result g = fw::sharedConn().query(
        QStringLiteral("select GoodsNo, GoodsCode, GoodsName, Model, BaseUnit from JBGoods where GoodsNo=?"), {goodsNo});
    if (g.rowCount() == 0)
        return;
    // The loop below sets GoodsCode, which would otherwise call LookupComponent and through it
    // this method again.
    const qdb::FieldEventsOff quiet{dtsGoodsCombine->findField(QStringLiteral("GoodsCode"))};
    // A line already being typed or just appended is filled as it is; only in browse state must an
    // edit be opened, or a line appended to an empty grid.
    if (dtsGoodsCombine->state() == qdb::DataSet::Browse) {
        if (dtsGoodsCombine->isEmpty())
            dtsGoodsCombine->append();
        else
            dtsGoodsCombine->edit();
    }
    dtsGoodsCombine->fieldByName(QStringLiteral("GoodsNo")).setValue(strGoodsNo);
    dtsGoodsCombine->fieldByName(QStringLiteral("CGoodsNo")).setValue(goodsNo);
    for (const char *n : {"GoodsCode", "GoodsName", "Model", "BaseUnit"})
        dtsGoodsCombine->fieldByName(QLatin1String(n)).setValue(g.value(0, QLatin1String(n)));
    // The loss rate is not touched; if it stays empty, the save stores 0.
    dtsGoodsCombine->fieldByName(QStringLiteral("Quantity")).setValue(1);
    dtsGoodsCombine->post();
    // The line is posted first, so the check runs over rows that include it. On a repeat the
    // current line, the one just filled, is removed and the earlier one stays.
    if (IsValueRepeated(*dtsGoodsCombine, QStringLiteral("CGoodsNo"), goodsNo)) {
        ShowInfo(QStringLiteral("商品") + g.value(0, QStringLiteral("GoodsName")).toString() + QStringLiteral(" 已存在！"));
        dtsGoodsCombine->deleteRecord();
    }
}

// Takes the line out of the editor only; the stored component goes when the list is saved.
void TfrmSetBom::N1Click()
{
    if (dtsGoodsCombine->active() && !dtsGoodsCombine->isEmpty())
        dtsGoodsCombine->deleteRecord();
}

// Checks and copies all lines before touching the database, and stops at the first one refused
// with the editor still open.
bool TfrmSetBom::suiButton1Click()
{
    // Ends an edit in progress, so that the rows read below include the last cell typed.
    dtsGoodsCombine->checkBrowseMode();
    if (const QString refusal = bom::UnfilledLineRefusal(*dtsGoodsCombine); !refusal.isEmpty()) {
        ShowError(refusal);
        return false;
    }
    struct Line {
        QString goods;
        QVariant quantity, lose;
    };
    std::vector<Line> lines;
    const int cGoods = dtsGoodsCombine->fieldIndex(QStringLiteral("CGoodsNo")),
              cQty = dtsGoodsCombine->fieldIndex(QStringLiteral("Quantity")),
              cLose = dtsGoodsCombine->fieldIndex(QStringLiteral("LoseRate"));
    for (int r = 0; r < dtsGoodsCombine->recordCount(); ++r) {
        const QString goods = dtsGoodsCombine->valueAt(r, cGoods).toString().trimmed();
        // Lines with something typed but no component were refused above, so what is skipped here
        // is an empty line.
        if (goods.isEmpty())
            continue;
        // An empty quantity counts as 0 and is refused below.
        const Decimal q = Decimal::fromVariant(dtsGoodsCombine->valueAt(r, cQty)).value_or(Decimal());
        const QVariant lose = dtsGoodsCombine->valueAt(r, cLose);
        // Skipped lines count too, so the number is the line's place in the grid: index 2 is
        // reported as 第3行.
        const QString at = QStringLiteral("第%1行：").arg(r + 1);
        if (q <= Decimal()) {
            ShowError(at + QStringLiteral("数量必须大于0！"));
            return false;
        }
        // An empty loss rate counts as 0 and passes.
        if (Decimal::fromVariant(lose).value_or(Decimal()) < Decimal()) {
            ShowError(at + QStringLiteral("损耗率不能小于0！"));
            return false;
        }
        lines.push_back({goods, QVariant::fromValue(q), lose});
    }
    qdb::Connection &conn = fw::sharedConn();
    try {
        qdb::inTransaction(conn, [&] {
            // The lock comes before any change. Without it, one user adding B to A while another
            // adds A to B could both pass the cycle check, neither seeing the other's rows.
            conn.execute(QStringLiteral("select P_LockBom()"));
            // The list is replaced as a whole, so lines removed in the editor disappear, and
            // saving an empty list leaves the goods without components.
            conn.execute(QStringLiteral("delete from JBGoodsCombine where GoodsNo=?"), {strGoodsNo});
            for (const Line &l : lines)
                conn.execute(QStringLiteral("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) "
                                            "values (?, ?, ?, coalesce(?::numeric, 0))"),
                             {strGoodsNo, l.goods, l.quantity, l.lose});
            // Checked after the inserts, since the cycle can only be found with the new rows in
            // place. An error raised here undoes the delete and the inserts together.
            conn.execute(QStringLiteral("select P_CheckBomCycle(?)"), {strGoodsNo});
        });
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return false;
    }
    // Must be set before Close, because FormCloseQuery reads it and would otherwise ask about
    // unsaved work.
    blnOK = true;
    Close();
    return true;
}

namespace {
// Carries the same form name as the one the TfrmSCBom constructor hands to its base.
const rpt::ReportDef kSCBom{.name = QStringLiteral("frmSCBom"), .caption = QStringLiteral("物料清单")};
} // namespace

QUENDO_REGISTER_REPORT_CLASS(TfrmSCBom, kSCBom);
