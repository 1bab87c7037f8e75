#pragma once
// The ten code tables of client relations (levels, sources, statuses, kinds,
// industries and credit levels of clients; contact means and kinds; sales
// chance levels; return-visit types) in the window "客户基础数据": one table at
// a time, chosen in "选择编辑的数据类型", each edited by its editor. The nine
// editors besides the client-level one are one editor class set up by a row
// of a table: caption, code and name boxes, required fields and the text of a
// duplicate. An editor stays open after "保存成功", on the record it saved.
#include "basedata/forms/BaseDataEdit.h"
#include "shell/forms/RootMDI.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;

namespace Ui {
class TfrmCodeTableEdit;
class TfrmKHBaseData;
} // namespace Ui

// One code-table editor: the Name of its class in the system, its caption,
// its boxes (no code box where codeField is empty), its required fields in
// test order and what a duplicate is told.
struct CodeTableEditDef {
    QString name, caption;
    QString codeField, codeLabel;
    QString nameField, nameLabel;
    bool codeRequired = false;       // "编号不能为空" before "名称不能为空"
    QString duplicateText;           // the text of a duplicate code (or name)
    QStringList uniqueColumns;       // the columns whose clash is a duplicate
};
// The nine editors, by Name ("frmClientSoureEdit" ... "frmInterviewType").
const CodeTableEditDef *FindCodeTableEdit(const QString &name);

class TfrmCodeTableEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    TfrmCodeTableEdit(const CodeTableEditDef &def, QWidget *owner = nullptr);
    ~TfrmCodeTableEdit() override;
    const CodeTableEditDef &def() const { return m_def; }

protected:
    void AfterSaveFailure(SaveFailure cause) override;
    SaveErrorReport SaveErrorTexts() override;

private:
    CodeTableEditDef m_def;
    std::unique_ptr<Ui::TfrmCodeTableEdit> m_ui;
};

// One page of the window.
struct CodePageDef {
    QString choice;  // the item of "选择编辑的数据类型"
    QString sql;     // its text, "%s" taking the condition
    QString table, key;
    QList<std::pair<QString, QString>> columns; // field, caption
    std::function<TfrmRootSet *(QWidget *owner)> editor;
};
const QList<CodePageDef> &CodePages();

class TfrmKHBaseData : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmKHBaseData(QWidget *parent = nullptr);
    ~TfrmKHBaseData() override;

    QComboBox *cmbDataType;
    QTabWidget *suiPageControl1;
    QMenu *suipopDetail;
    QAction *NAdd, *NEdit, *NDelete, *NOpen;
    qdb::DataSet *pageDataSet(int page) const { return m_pages.at(page).ds; }
    qui::TDBGrid *pageGrid(int page) const { return m_pages.at(page).grid; }

    // ---- the page last acted on
    qdb::DataSet *dtsDetail = nullptr;
    QString strDetailSQL, strDetailTable, strDetailKey;
    TfrmRootSet *frmRootSet = nullptr;

    // Shows the page of that index and loads it while it has no rows.
    void ShowPage(int index);
    void NAddClick();
    void NEditClick();
    void NDeleteClick();
    void NOpenClick();

    // WM_REFRESHDATA reads the page last acted on again.
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void FormShow() override;

private:
    struct Page {
        qdb::DataSet *ds;
        qui::TDBGrid *grid;
    };
    bool choosePageEditor();
    void runPageEditor(int mode);
    std::unique_ptr<Ui::TfrmKHBaseData> m_ui;
    QList<Page> m_pages;
};
