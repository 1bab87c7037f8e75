/*
 * A shared selection dialog is given its own ways of narrowing the list of people. The tree and
 * the query button work separately: a click on a node ignores the ticks, the birthday window and
 * the search text, and a query ignores the node. Each builds SQL conditions with their parameters
 * and hands them to OpenSelect. Choosing then sends one message per selected row to the owner and
 * ends the dialog. The position in suiComboBox1 selects the entry of kTrees, so the order of the
 * two must agree.
 */
#include "frontdesk/sms/SelectMsg.h"
#include "ui_TfrmSelectMsg.h"

#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/forms/FilterString.h"
#include "shell/menu/FormRegistry.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The chooser's trees: table, key, name, and the kind whose rows they hold.
struct TreeKind {
    const char *table, *key, *name;
    int typeCode;
};
// Indexed by the chooser's position: 0 clients, 1 suppliers, 2 departments. The last number is the
// TypeCode and must match the codes in KindCondition. Card holders, code 1, have no tree.
const TreeKind kTrees[] = {{"JBClientType", "TypeNo", "TypeName", 3},
                           {"JBSupplierType", "SupplierTypeNo", "SupplierTypeName", 4},
                           {"JBDepartMent", "DepartmentNo", "DepartmentName", 2}};

// A birthday's month and day as the window compares it: 29 February as 28.
QString monthDay(const QDate &d)
{
    // Two digits each, month first, so that comparing the texts compares the days: 03-05 sorts
    // before 11-20. The SQL in BirthdayCondition folds 29 February in the same way, and the two
    // must stay alike.
    const QString md = d.toString(QStringLiteral("MM-dd"));
    return md == QLatin1String("02-29") ? QStringLiteral("02-28") : md;
}

} // namespace

TfrmSelectMsg::TfrmSelectMsg(QWidget *owner)
    : TfrmSelect(QStringLiteral("frmSelectMsg"), owner), m_ui(std::make_unique<Ui::TfrmSelectMsg>())
{
    setWindowTitle(QStringLiteral("通讯记录"));
    strMDataSQL = QStringLiteral("SQLSelectMsg");
    strRightModuleNo = QStringLiteral("frmCardsInfo");
    // These two names go as they stand into the SQL of SearchCondition, so they must be columns of
    // the list.
    strCodeFieldName = QStringLiteral("CardsCode");
    strNameFieldName = QStringLiteral("HolderNAme");

    // the kinds and the birthday window below the search row, the tree
    // chooser above the tree
    auto *filter = new QFrame(this);
    // The form is set up on a frame of its own because the base class has already given the dialog
    // its layout; the frame is then inserted as that layout's second item.
    m_ui->setupUi(filter);
    static_cast<QBoxLayout *>(layout())->insertWidget(1, filter);
    filter->layout()->removeWidget(m_ui->suiComboBox1);
    static_cast<QBoxLayout *>(Panel3->layout())->insertWidget(0, m_ui->suiComboBox1);
    suiComboBox1 = m_ui->suiComboBox1;
    chkMember = m_ui->chkMember;
    chkEmployee = m_ui->chkEmployee;
    chkClient = m_ui->chkClient;
    chkSupplier = m_ui->chkSupplier;
    CheckBox1 = m_ui->CheckBox1;
    dtBegin = m_ui->dtBegin;
    dtEnd = m_ui->dtEnd;
    // The blank entry stands for a search by code or name, the default branch of SearchCondition.
    suicmbSelectType->addItem(QString());
    suiTreeSelect->headerItem()->setText(0, QStringLiteral("类别"));
    // no editor of its own: the people are kept in their own lists
    suibtAdd->hide();
    suibtEdit->hide();
    dbgSelect->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgSelect->setToolTip(QStringLiteral("按鼠往下拉可多选，按[Ctrl+鼠标] 可任选"));
    lblHint->setText(QStringLiteral("按鼠往下拉可多选，按[Ctrl+鼠标] 可任选"));
    lblHint->setVisible(true);

    // The toggled signal comes only with a change, so the disabled state at the start has to be
    // set by hand.
    for (QWidget *w : {static_cast<QWidget *>(dtBegin), static_cast<QWidget *>(dtEnd),
                       static_cast<QWidget *>(m_ui->lblBegin), static_cast<QWidget *>(m_ui->lblEnd)})
        w->setEnabled(false);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(dtBegin), static_cast<QWidget *>(dtEnd),
                           static_cast<QWidget *>(m_ui->lblBegin), static_cast<QWidget *>(m_ui->lblEnd)})
            w->setEnabled(on);
    });
    connect(suiComboBox1, &QComboBox::currentIndexChanged, this, [this] { suiComboBox1Change(); });
    // the base's query and tree click give way to the kinds and the window
    disconnect(siobtQuery, &QPushButton::clicked, this, nullptr);
    // A disconnect without a named slot cuts every connection from this signal to this dialog, so
    // the new slot must be connected after it. Left connected, the base's query would run on the
    // same click as well.
    connect(siobtQuery, &QPushButton::clicked, this, &TfrmSelectMsg::QueryClick);
    disconnect(suiTreeSelect, &QTreeWidget::itemClicked, this, nullptr);
    connect(suiTreeSelect, &QTreeWidget::itemClicked, this, &TfrmSelectMsg::TreeClick);
}

TfrmSelectMsg::~TfrmSelectMsg() = default;

void TfrmSelectMsg::FormShow()
{
    TfrmSelect::FormShow();
    suiComboBox1Change();
}

void TfrmSelectMsg::suiComboBox1Change()
{
    // The clamp turns -1, a chooser without a current item, into the first tree.
    const TreeKind &k = kTrees[std::clamp(suiComboBox1->currentIndex(), 0, 2)];
    strTypeTableName = QLatin1String(k.table);
    strBTypeNo = QLatin1String(k.key);
    strBTypeName = QLatin1String(k.name);
    strParentFieldName = QStringLiteral("ParentNo");
    // Comes last, since the table and field names set above describe the tree to be loaded.
    ReloadTypeTree(suiTreeSelect, QStringLiteral("类别"), false, typeTreeSource());
}

void TfrmSelectMsg::TreeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QVariantList params;
    QString condition = TypeTreeCondition(item, params);
    // Limits a node to the kind its tree belongs to, so that a person of another kind with an
    // equal type number is not listed. The root gets no such limit.
    if (!IsTreeRoot(item))
        condition += QStringLiteral(" and TypeCode=") +
                     QString::number(kTrees[std::clamp(suiComboBox1->currentIndex(), 0, 2)].typeCode);
    OpenSelect(QStringLiteral(" And (") + condition + QLatin1Char(')'), params);
}

QString TfrmSelectMsg::KindCondition() const
{
    QStringList kinds;
    const std::pair<QCheckBox *, int> boxes[] = {{chkMember, 1}, {chkEmployee, 2}, {chkClient, 3}, {chkSupplier, 4}};
    for (const auto &[box, code] : boxes)
        if (box->isChecked())
            kinds << QStringLiteral("TypeCode=") + QString::number(code);
    // No tick means no restriction, not an empty list. Members and clients ticked give "TypeCode=1
    // Or TypeCode=3"; the callers put the parentheses around it.
    return kinds.isEmpty() ? QStringLiteral("1=1") : kinds.join(QStringLiteral(" Or "));
}

QString TfrmSelectMsg::BirthdayCondition(QVariantList &params) const
{
    if (!CheckBox1->isChecked())
        return QString();
    const QString from = monthDay(dtBegin->date()), to = monthDay(dtEnd->date());
    const QString birthday = QStringLiteral("replace(to_char(BirhtDate,'MM-DD'),'02-29','02-28')");
    // One pair of values serves both forms below, as each has its two marks in the order from, to.
    // A window from 12-20 to 01-10 takes the Or form: 12-25 passes the first test, 01-05 the
    // second, 06-01 neither. People without a birthday match neither form, because a comparison
    // with null is not true.
    params << from << to;
    // a window whose start lies after its end runs over the year's end
    return from <= to ? birthday + QStringLiteral(">=? and ") + birthday + QStringLiteral("<=?")
                      : birthday + QStringLiteral(">=? or ") + birthday + QStringLiteral("<=?");
}

QString TfrmSelectMsg::SearchCondition(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // The text is quoted into the statement instead of being bound, so this condition adds no
    // parameters and cannot disturb the order of the birthday's two.
    const QString like = QuoteSqlLike(QStringLiteral("%"), t, QStringLiteral("%"));
    switch (suicmbSelectType->currentIndex()) {
    case 0:
        return strCodeFieldName + QStringLiteral(" like ") + like;
    case 1:
        return strNameFieldName + QStringLiteral(" like ") + like;
    default:
        return strCodeFieldName + QStringLiteral(" like ") + like + QStringLiteral(" Or ") + strNameFieldName +
               QStringLiteral(" like ") + like;
    }
}

void TfrmSelectMsg::QueryClick()
{
    QVariantList params;
    const QString birthday = BirthdayCondition(params);
    QString extra;
    // The parentheses matter: without them an Or inside one condition would escape the And that
    // joins it to the others.
    for (const QString &c : {SearchCondition(suiCodeWhere->text()), birthday, KindCondition()})
        if (!c.isEmpty())
            extra += QStringLiteral(" And (") + c + QLatin1Char(')');
    OpenSelect(extra, params);
}

void TfrmSelectMsg::suibtSelectClick()
{
    if (!pickCurrentRow())
        return;
    // The row numbers are copied out first, because the loop below moves the current record, which
    // may affect the grid's selection.
    QList<int> rows;
    if (QItemSelectionModel *sel = dbgSelect->selectionModel())
        for (const QModelIndex &ix : sel->selectedRows())
            rows << ix.row();
    // With nothing selected in the grid, the current record alone is sent.
    if (rows.isEmpty())
        rows << dtsSelect->recNo();
    const int cardNo = dtsSelect->fieldIndex(QStringLiteral("CardNo"));
    const int typeCode = dtsSelect->fieldIndex(QStringLiteral("TypeCode"));
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= dtsSelect->recordCount())
            continue;
        bool ok = false;
        const qlonglong no = dtsSelect->valueAt(row, cardNo).toString().trimmed().toLongLong(&ok);
        // A number that cannot be read stops the loop. Recipients sent before it stay with the
        // owner, those after it are not sent, and the dialog still ends with result 1.
        if (!ok) {
            ShowError(QStringLiteral("[") + dtsSelect->valueAt(row, cardNo).toString() +
                      QStringLiteral("]不是有效的编号，其后的收信人未加入。"));
            break;
        }
        // Makes the row being sent the current record while the owner handles the message.
        dtsSelect->setRecNo(row);
        qui::SendMessage(Owner(), qui::WM_SELECTRECIPIENT, qui::WPARAM(no),
                         qui::LPARAM(dtsSelect->valueAt(row, typeCode).toInt()));
    }
    setModalResult(1);
}

// Adds the current row to the selection without clearing it, so rows selected earlier are sent
// along with it.
void TfrmSelectMsg::dbgSelectEnter()
{
    const int row = dtsSelect->recNo();
    if (row >= 0 && dbgSelect->selectionModel())
        dbgSelect->selectionModel()->select(dbgSelect->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    suibtSelectClick();
}

QUENDO_REGISTER_FORM(TfrmSelectMsg);
