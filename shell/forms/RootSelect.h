#pragma once
// TfrmSelect: the modal dialog for picking one record. The opener presets a
// typed code and/or name and the picker opens already narrowed to the rows
// whose code, name (or, with pinyin codes on, pinyin code) contains it, within
// the opener's condition; the operator narrows further by keyword or by the
// type tree, may add or edit a record through the picker's own editor, and
// picks a row. The opener reads blnSelect and the return values.
//
// A picker applies no input method, makes no rights check and writes no log:
// its show step only sets it up (IniForm).
#include "shell/forms/RootSui.h"
#include "shell/forms/TypeTree.h"

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmRootSet;

namespace Ui {
class TfrmSelect;
}

// The switches a condition demands of every row it keeps: its terms
// "[alias.]...Flag=<number>" when the terms are joined by And only (a
// condition with Or demands nothing for sure). A record added through a
// picker gets them, so that the picker lists it.
QVariantMap SwitchesRequiredBy(const QString &condition);

class TfrmSelect : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelect(const QString &name, QWidget *owner = nullptr);
    ~TfrmSelect() override;

    // ---- set by the descendant
    QString strTableKey;      // key column (from the column rows when empty)
    QString strCodeFieldName; // code column
    QString strNameFieldName; // name column
    QString strTypeTableName, strBTypeNo, strBTypeCode, strBTypeName, strParentFieldName;
    QString strRightModuleNo; // module whose "bAdd"/"bEdit" rights govern adding and editing here
    QString AddEditSQL;       // key of the editor's SQL text; empty: the picker's own
    TfrmRootSet *frmSRootSet = nullptr;

    // ---- set by the opener
    QString strCodeFieldValue; // typed code to narrow by
    QString strNameFieldValue; // typed name to narrow by
    QString strWhereSelect;    // condition for the text's "%s"; " 1=1" when empty

    // ---- results
    QString strSelectSQL; // the text, formatted with strWhereSelect (IniForm)
    bool blnSelect = false;
    QString returnKeyValue, returnCodeValue, returnNameValue;

    // ---- components
    QFrame *Panel1, *Panel2, *Panel3, *Panel4;
    QLineEdit *suiCodeWhere;
    QComboBox *suicmbSelectType;
    QPushButton *siobtQuery, *suibtSelect, *suibtEdit, *suibtAdd, *suibtQuit;
    QLabel *lblHint;
    QLabel *lblFound; // the status line: where a keyword search found its rows, where an empty list's records are made
    QTreeWidget *suiTreeSelect;
    qui::TDBGrid *dbgSelect;
    qdb::DataSet *dtsSelect;
    QMenu *popGrid; // "保存界面", "修改模块列"

    void IniForm() override;
    void IniRight() override;

    // Adds the search kind "拼音码" while pinyin codes are on.
    void AddPinyinSearchKind();
    // The pinyin search kind is offered and pinyin codes are on.
    bool pinyinSearch() const;
    // The opener typed a text: the picker opens on the rows it narrows to
    // (a descendant's opening filter, such as a type node, gives way to it).
    bool openedOnText() const;

    // ---- commands
    void siobtQueryClick(); // "查询"
    void suiTreeSelectClick(QTreeWidgetItem *item);
    // Picks the current row: the return values, blnSelect, the picker closes.
    // Nothing happens on an empty list.
    virtual void suibtSelectClick();
    void suibtQuitClick();
    void bAddExecute();
    void bEditExecute();

    // Reopens the rows on strSelectSQL + extra (values bound through params).
    // fragment: the length of the shortest search text in extra (-1: none);
    // the whole list and short fragments come in pages as the operator
    // scrolls (DataSet::openPaged), a longer fragment's rows at once.
    void OpenSelect(const QString &extra, const QVariantList &params = {}, int fragment = -1);

    // The picker's type tree (loaded with ReloadTypeTree on it).
    TypeTreeSource typeTreeSource() const;
    // Reads the type tree again (rows of its table changed); the base has none.
    virtual void ReloadTree() {}

protected:
    void FormShow() override;
    // what the searches read once a session (FormServices::SearchReadsAhead)
    // and the type tree
    std::vector<qdb::Connection::Statement> ReadsAhead() const override;
    void FormClose() override {}
    bool FormKeyDown(QKeyEvent *e) override;
    // Enter in the grid.
    virtual void dbgSelectEnter();
    // The base's choice of the current row (without closing); false on an empty list.
    bool pickCurrentRow();
    // The editor's fields for a showing from the picker.
    void runEditor(int mode, const QString &keyValue);
    // The status line of a text that no code, name or pinyin code holds.
    QString foundNowhere(const QString &typed) const;

private:
    std::unique_ptr<Ui::TfrmSelect> m_ui;
};
