/*
 * Builds a tree of modules from XTSqlData and edits the custom column values of the chosen leaf in
 * a grid over XTSQLField. Tree clicks, searches and a preset key all end in suiTreeModuleClick,
 * which settles unsaved changes before OpenModuleColumns loads the rows. blnChange marks changes
 * since the last load or save, while m_dataNo holds the module in the grid, which can differ from
 * the node selected in the tree. The preset key must be set before the dialog is shown, because
 * FormShow reads it.
 */
#include "shell/forms/SetColumns.h"
#include "ui_TfrmSetColumns.h"

#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"

#include <QHash>
#include <functional>
#include <QSet>
#include <QTreeWidget>

namespace {

// Nodes made from a row carry both roles; group nodes carry the name alone, and their empty key is
// what keeps them from being opened as modules.
constexpr int kDataNoRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Columns of the grid: the three defaults read-only, the three custom values.
const struct {
    const char *field, *title;
    int width;
    bool readOnly;
} kColumns[] = {
    {"SqCFieldName", "默认列名", 130, true}, {"FieldWidth", "宽 度", 60, true},
    {"VisibleFlag", "默认可见", 70, true},   {"CClientName", "自定义列名", 140, false},
    {"ClientWidth", "自定义宽度", 80, false}, {"ClientVisibleFlag", "是否可见", 70, false},
};

// These must stay the same fields as the editable entries of kColumns, or clicks on an editable
// cell would no longer count as a change.
bool isCustomField(const QString &field)
{
    return field.compare(QLatin1String("CClientName"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("ClientWidth"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("ClientVisibleFlag"), Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmSetColumns::TfrmSetColumns(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSetColumns"), owner), m_ui(std::make_unique<Ui::TfrmSetColumns>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("设置列"));
    dtsColumns = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsColumns->setObjectName(QStringLiteral("dtsColumns"));
    qui::TDBGrid *grid = m_ui->dbgColumns;
    grid->setDataSet(dtsColumns);
    grid->setAutoSortMarking(false);
    std::vector<qui::GridColumn> cols;
    for (const auto &c : kColumns) {
        qui::GridColumn g;
        g.fieldName = QLatin1String(c.field);
        g.caption = QString::fromUtf8(c.title);
        g.width = c.width;
        g.readOnly = c.readOnly;
        cols.push_back(g);
    }
    grid->setColumns(cols);
    m_ui->splitter->setStretchFactor(1, 1);
    connect(m_ui->suiTreeModule, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { suiTreeModuleClick(item); });
    connect(m_ui->suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(m_ui->suiEdtModlueName, &QLineEdit::returnPressed, this, [this] { suiButton1Click(); });
    connect(m_ui->suiEdtDataNo, &QLineEdit::returnPressed, this, [this] { suiButton1Click(); });
    connect(m_ui->spbtSave, &QPushButton::clicked, this, [this] { spbtSaveClick(); });
    connect(m_ui->spbtCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(m_ui->spbtDefault, &QPushButton::clicked, this, [this] { spbtDefaultClick(); });
    // a click on a custom cell, or an edit of one, is a change to save
    connect(grid, &QAbstractItemView::clicked, this, [this, grid](const QModelIndex &i) {
        if (i.isValid() && isCustomField(grid->column(i.column()).fieldName))
            blnChange = true;
    });
    // Loading rows may raise this signal as well, which is why OpenModuleColumns clears blnChange
    // last.
    connect(dtsColumns, &qdb::DataSet::rowChanged, this, [this] { blnChange = true; });
}

TfrmSetColumns::~TfrmSetColumns() = default;

void TfrmSetColumns::FormShow()
{
    TfrmRootDialog::FormShow();
    // The tree has to be filled before the preset key is looked up, since suiButton1Click searches
    // the nodes and not the database.
    LoadModuleTree();
    blnChange = false;
    blnSave = false;
    m_ui->suiEdtDataNo->setText(strIniDataNo);
    if (!strIniDataNo.isEmpty())
        suiButton1Click();
}

void TfrmSetColumns::LoadModuleTree()
{
    QTreeWidget *tree = m_ui->suiTreeModule;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // The root comes from the form's design and is kept; its children are rebuilt at each showing.
    qDeleteAll(root->takeChildren());
    const qdb::Result rows = DMFM.PADOConnetion1.query(QStringLiteral(
        "Select DataNo, Name, DataType From XTSqlData where ClientUseFlag=1 Order By DataType, DataNo"));
    // rows by the DataType that holds them
    QHash<QString, QList<int>> children;
    // Types and names are stored in lower case, so a DataType finds its parent's Name whatever the
    // case of either.
    QSet<QString> names;
    for (int r = 0; r < rows.rowCount(); ++r) {
        children[rows.value(r, 2).toString().toLower()].append(r);
        names.insert(rows.value(r, 1).toString().toLower());
    }
    QSet<QString> placed; // each row once, so a row naming its own type ends the walk
    // Hangs the rows of one type under parent and then uses each row's Name as the next type. With
    // rows (D1, "Sales", "0") and (D2, "Orders", "sales"), loading "0" places Sales, and loading
    // "Sales" places Orders beneath it.
    std::function<void(QTreeWidgetItem *, const QString &)> load = [&](QTreeWidgetItem *parent, const QString &type) {
        for (int r : children.value(type.toLower())) {
            const QString dataNo = rows.value(r, 0).toString();
            if (placed.contains(dataNo.toLower()))
                continue;
            placed.insert(dataNo.toLower());
            auto *node = new QTreeWidgetItem(parent, {rows.value(r, 1).toString()});
            node->setData(0, kDataNoRole, dataNo);
            node->setData(0, kNameRole, rows.value(r, 1).toString());
            load(node, rows.value(r, 1).toString());
        }
    };
    load(root, QStringLiteral("0"));
    // a DataType that names no row stands as a group of its own at the top
    QStringList groups = children.keys();
    // QHash returns its keys in no fixed order; sorting keeps the groups in the same place from
    // one showing to the next.
    groups.sort();
    for (const QString &type : groups) {
        // Type "0" is already loaded, and a type that is some row's Name is left to that row's own
        // load.
        if (type == QLatin1String("0") || names.contains(type))
            continue;
        // The hash key is in lower case, so the caption is taken from the first row to keep its
        // original spelling.
        const QString caption = rows.value(children.value(type).first(), 2).toString();
        auto *group = new QTreeWidgetItem(root, {caption});
        group->setData(0, kNameRole, caption);
        load(group, caption);
        // A group stays empty when its rows were all placed earlier; deleting the item also takes
        // it out of the tree.
        if (group->childCount() == 0)
            delete group;
    }
    tree->expandAll();
    tree->setFocus();
}

void TfrmSetColumns::suiTreeModuleClick(QTreeWidgetItem *item)
{
    // A node with children is a heading even when it has a key of its own, so its columns are not
    // opened.
    if (!item || item->childCount() > 0)
        return;
    const QString dataNo = item->data(0, kDataNoRole).toString();
    if (dataNo.isEmpty())
        return;
    // The flag catches clicks and row changes, the data set's own test catches updates still
    // waiting; either one brings up the question.
    if (blnChange || dtsColumns->hasPendingUpdates()) {
        if (AskYesNo(QStringLiteral("列设置已改变！要保存设置吗？"), QStringLiteral("提示")))
            spbtSaveClick();
        blnChange = false;
        if (!isVisible())
            return; // a save of the preset module closed the dialog
    }
    OpenModuleColumns(dataNo);
}

void TfrmSetColumns::OpenModuleColumns(const QString &DataNo)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // custom values that are empty take the defaults; values already set stay
    conn.execute(QStringLiteral("Update XTSQLField Set CClientName=SqCFieldName Where IsNull(CClientName,'')=''"));
    // These updates cover the whole table, not just this module. A ClientWidth of null or 0 with
    // FieldWidth 120 becomes 120, while 80 stays; a custom width of 0 therefore does not survive
    // the next opening.
    conn.execute(QStringLiteral("Update XTSQLField Set ClientWidth=FieldWidth Where IsNull(ClientWidth,0)=0 And "
                                "FieldWidth is not null"));
    // Tests for null alone, because 0 is a real choice here: a column hidden by the operator stays
    // hidden.
    conn.execute(QStringLiteral("Update XTSQLField Set ClientVisibleFlag=VisibleFlag Where ClientVisibleFlag is null"));
    dtsColumns->close();
    // The query joins two tables, so the table and the key that identify a row for writing back
    // are named explicitly. The join serves the ClientUseFlag condition; the selected columns are
    // those of XTSQLField.
    dtsColumns->setUpdateTable(QStringLiteral("XTSqlField"), {QStringLiteral("DataNo"), QStringLiteral("SerialNo")});
    dtsColumns->open(QStringLiteral("Select a.*  From XTSQLField a Left Join XTSQLData  b On a.DataNo=b.DataNo where "
                                    "ClientUseFlag=1 And FixFlag=0 And a.DataNo=? Order By a.DataNo,SerialNo"),
                     {DataNo});
    // Set after the open has succeeded, so a failed open does not claim the new module is on show.
    m_dataNo = DataNo;
    blnChange = false;
}

void TfrmSetColumns::suiButton1Click()
{
    const QString name = m_ui->suiEdtModlueName->text().trimmed();
    const QString key = m_ui->suiEdtDataNo->text().trimmed();
    if (name.isEmpty() && key.isEmpty())
        return;
    QTreeWidgetItem *found = nullptr;
    QTreeWidgetItemIterator it(m_ui->suiTreeModule->topLevelItem(0));
    ++it; // after the root
    for (; *it && !found; ++it) {
        const QTreeWidgetItem *node = *it;
        // A typed name takes precedence and the key is then ignored. The first match in tree order
        // wins, by substring: "ord" finds "Orders". A heading can match too; it is selected, but
        // the click below then opens nothing.
        if (!name.isEmpty() ? node->data(0, kNameRole).toString().contains(name, Qt::CaseInsensitive)
                            : node->data(0, kDataNoRole).toString().contains(key, Qt::CaseInsensitive))
            found = *it;
    }
    if (!found)
        return;
    m_ui->suiTreeModule->scrollToItem(found);
    m_ui->suiTreeModule->setCurrentItem(found);
    suiTreeModuleClick(found);
}

bool TfrmSetColumns::spbtSaveClick()
{
    if (!dtsColumns->active())
        return false;
    try {
        // Finishes the row still being edited, so that applyUpdates sends it along with the
        // others.
        dtsColumns->checkBrowseMode();
        dtsColumns->applyUpdates();
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QString(), QStringLiteral("保存失败！原因：") + e.message(), MsgIcon::Error}, this);
        return false;
    }
    blnChange = false;
    if (!strIniDataNo.isEmpty()) {
        // Cleared so that the close after a save happens once per preset. blnSave is set before
        // Close because the opener reads it as soon as the modal run ends; opened without a
        // preset, the dialog stays open and blnSave stays false.
        strIniDataNo.clear();
        blnSave = true;
        Close();
    }
    return true;
}

void TfrmSetColumns::spbtDefaultClick()
{
    QTreeWidgetItem *item = m_ui->suiTreeModule->currentItem();
    // Follows the same rule as a click: just a leaf with a key can be reset.
    if (!item || item->childCount() > 0 || item->data(0, kDataNoRole).toString().isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("确认要恢复默认值吗？"), QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
        return;
    const QString dataNo = item->data(0, kDataNoRole).toString();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // Written straight to the database, so closing the dialog does not undo it. Unlike the filling
    // in OpenModuleColumns this replaces values already set (ClientWidth 80 with FieldWidth 120
    // becomes 120), and it includes the module's fixed columns, which the grid leaves out.
    conn.execute(QStringLiteral("Update XTSQLField Set CClientName=SqCFieldName Where DataNo=?"), {dataNo});
    conn.execute(QStringLiteral("Update XTSQLField Set ClientWidth=FieldWidth Where DataNo=?"), {dataNo});
    conn.execute(QStringLiteral("Update XTSQLField Set ClientVisibleFlag=VisibleFlag Where DataNo=?"), {dataNo});
    // the grid shows what is now stored; edits not saved are dropped
    if (m_dataNo.compare(dataNo, Qt::CaseInsensitive) == 0) {
        dtsColumns->cancelUpdates();
        dtsColumns->requery();
    }
    blnChange = false;
}

bool ShowColumnSettingsDialog(QWidget *owner, const QString &dataNo)
{
    TfrmSetColumns dialog(owner);
    // Given before the modal run, since FormShow looks the module up. With an empty dataNo the
    // result is false even after a save.
    dialog.strIniDataNo = dataNo;
    FormServices::RunModal(dialog);
    return dialog.blnSave;
}

QUENDO_REGISTER_FORM(TfrmSetColumns);
