#pragma once
// TfrmRootBaseInfo: the module window that lists one kind of base data. It
// shows the rows of the module's SQL text (its "%s" gets the list's condition)
// in a grid whose columns come from the module's column rows, optionally beside
// a type tree, and adds, edits, views and deletes records through the list's
// own record editor, which answers with WM_REFRESHDATA. It also carries the
// advanced find, the spreadsheet export, printing from templates, the "报表"
// drop-down of related reports and the column-layout commands.
//
// Descendants set strMDataSQL, strWhere, strMTableName, strBTableKey and the
// type-tree fields in their constructor, create their editor into
// frmSRootSet (or name how to make it, setEditorFactory), and after the base's
// FormShow load their tree and fill their report drop-down.
#include "shell/forms/RootMDI.h"
#include "shell/forms/TypeTree.h"

#include <functional>
#include <memory>

class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmRootSet;

namespace Ui {
class TfrmRootBaseInfo;
}

class TfrmRootBaseInfo : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootBaseInfo(const QString &name, QWidget *parent = nullptr);
    ~TfrmRootBaseInfo() override;

    // ---- set by descendants, read by the base
    QString strWhere = QStringLiteral("1=1"); // the list's own condition
    QString strBSQL;                          // the module's SELECT text (IniForm)
    QString strBTableKey;                     // key column (IniForm, from the column rows)
    QString strTypeTableName;                 // the type tree's table
    QString strBTypeNo;                       // its key column
    QString strBTypeCode;                     // its code column
    QString strBTypeName;                     // its name column
    QString strParentFieldName;               // its parent column
    QString strBTypeNoValue;                  // the type node chosen (preset of new records)
    QString strBTypeNameValue;
    TfrmRootSet *frmSRootSet = nullptr; // the list's editor, owned by the list
    // The editor made when first needed: a list only read never builds it.
    void setEditorFactory(std::function<TfrmRootSet *()> make) { m_makeEditor = std::move(make); }
    // What the list's delete does besides deleting the row: step runs in the
    // delete's transaction before the row goes and refuses it by throwing
    // (DeleteCurrentRecord).
    void setDeleteStep(std::function<void(const QVariant &key)> step) { m_deleteStep = std::move(step); }
    // frmSRootSet, made by the factory when there is none yet.
    TfrmRootSet *editor();
    // Forgets the statements each list's windows opened their rows with
    // (ReadsAhead's guess), as the program does when it starts.
    static void ForgetOpenings();

    // ---- components
    QFrame *suitbHead;
    QToolButton *suitbAdd, *suitbEdit, *suitbDeleteOrder, *suitbSave, *suitbCancel, *bbtAA, *suitbWord, *suitbExcel,
        *suitbQuery, *suitbPrint, *btBB, *suitbQuit;
    QFrame *pnlTop; // above the grid: descendants' quick search
    QFrame *Panel1; // left of the grid: descendants' type tree (hidden until one is made)
    QSplitter *Splitter2;
    qui::TDBGrid *dbgBaseInfo;
    qdb::DataSet *dtsBaseData;
    QMenu *suipopReport; // the "报表" drop-down
    QMenu *popGrid;      // the grid's pop-up: "保存列界面", "修改模块列"
    QTreeWidget *treeType = nullptr;

    // ---- virtual operations
    void initDbGrid(qui::TDBGrid *grid, const QString &DataNo) override;
    bool CanPrint() override;
    void IniForm() override;

    // ---- commands
    virtual void bAddExecute();
    void bEditExecute();
    void dbgBaseInfoDblClick(); // view the current record
    // Deletes the current row (with the list's delete step); true when it went.
    bool bDeleteOrderExecute();
    void bQueryExecute();
    void bExcelExecute();

    // Reopens the list with strBSQL formatted with condition; values a person
    // typed are in params, bound. The client list and the client process
    // window add the operator's client rights to every condition. False after
    // the box "打开数据失败！原因：".
    bool OpenBaseData(const QString &condition, const QVariantList &params = {});
    // The condition of an advanced find: the list's own condition and the
    // found one, each parenthesised.
    QString FindCondition(const QString &condition) const;

    // Appends to a pop-up menu an item with the caption, name and click of a
    // main-menu item; the "报表" button shows once its menu has items.
    QAction *AddReportMenuItem(QMenu *menu, QAction *item);
    void AddReportSeparator(QMenu *menu);

    // The type tree in Panel1, with its root node; a click filters the list.
    // It is loaded with ReloadTypeTree on typeTreeSource().
    QTreeWidget *CreateTypeTree(const QString &objectName, const QString &rootCaption);
    TypeTreeSource typeTreeSource() const;
    // A click on a node: the root lists everything ("1=1"); another node
    // becomes the preset type of new records and lists its subtree.
    virtual void TypeTreeClick(QTreeWidgetItem *item);
    // Reads the type tree again (rows of its table changed); the base has none.
    virtual void ReloadTree() {}

    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void FormShow() override;
    // The type tree's rows and the list's rows as the last window of this
    // module read them, read ahead with the metadata; OpenBaseData takes the
    // rows only when the statement it runs is exactly that one.
    std::vector<qdb::Connection::Statement> ReadsAhead() const override;
    // Edits (2) or views (3) the current row, and comes back to it.
    void editCurrentRow(int mode);

private:
    std::unique_ptr<Ui::TfrmRootBaseInfo> m_ui;
    std::function<TfrmRootSet *()> m_makeEditor;
    std::function<void(const QVariant &key)> m_deleteStep;
};

// Deletes the current row of ds, as every list deletes: nothing without a key;
// a system row (SysFlag or SystemFlag 1) is refused with "系统默认，不能删除";
// the operator is asked; before (when given) and the delete by the bound key
// run as one; the log line logText + key is written once the row is gone; a
// refusal is told by its cause ("该记录可能已经发生业务关系！，不能删除" when
// other records name the row). Then ds is read again, on the row that
// followed or the last one. True when the row was deleted.
bool DeleteCurrentRecord(TfrmRoot &form, qdb::DataSet &ds, const QString &table, const QString &keyField,
                         const QString &logText, const std::function<void(const QVariant &key)> &before = {});

// Opens a list's record editor as every list does: the table, its key column
// and the list's text (its "%s" "1=2" to add (1), "1=1" to edit (2) or view
// (3)), in that mode, on the current row of ds; shown modally, after which ds
// is back on that row. Adding needs the organisation sign
// ("请在本单位信息中设置机构标志"); editing a current row with a key, viewing a
// current row. False when the editor was not shown.
bool RunRecordEditor(TfrmRootSet &ed, qdb::DataSet &ds, const QString &table, const QString &keyField,
                     const QString &sql, int mode);
