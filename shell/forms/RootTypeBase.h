#pragma once
// The type-tree dialogs. TfrmTypeBase shows one type table as a tree, adds,
// renames and deletes nodes, exports the table and, when another form opened
// it to choose a type, returns the node the operator double-clicks.
// TfrmTypeEdit edits the code and name of one node, generating the code, the
// key and the AutoCode of a new one and handing back what it wrote.
//
// The table and columns are given when the dialog is made (the tree is loaded
// then); descendants create their node editor right after.
#include "shell/forms/RootSui.h"
#include "shell/forms/TypeTree.h"

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmTypeEdit;

namespace qui {
class DBEdit;
}
namespace Ui {
class TfrmTypeBase;
class TfrmTypeEdit;
} // namespace Ui

class TfrmTypeBase : public TfrmRootDialog {
    Q_OBJECT
public:
    // src: the type table (key, name and parent columns); rootCaption: the
    // node that stands for all types. The module "frmExpenseType" loads its
    // tree by parent keys, every other by AutoCode.
    TfrmTypeBase(const QString &name, const TypeTreeSource &src, const QString &rootCaption, QWidget *owner = nullptr);
    ~TfrmTypeBase() override;

    QString strTableName;                // the type table
    QString strParaID;                   // parent-key column
    QString strSelfID;                   // key column
    QString strName;                     // name column
    TfrmTypeEdit *frmTypeEdit = nullptr; // the node editor, made by the descendant

    // the chosen node (empty until a node is chosen)
    QString strReturnTypeNo, strReturnAutoCode, strReturnTypeName;
    // the name and the parent's AutoCode of the last node added or renamed
    QString strCaption, strPAutoVaue;

    QTreeWidget *suitreeBase;
    QPushButton *suibtAdd, *suibtEdit, *suibtQuit, *suibtDelete, *suiButton1;

    // Reads the table again into the tree.
    void LoadTree();
    // Double click: the chosen node's key, AutoCode and name (also in
    // ReturnTypeNo / ReturnTypeName), and the dialog closes. Nothing when the
    // main window owns the dialog or the root is chosen.
    void ReturnSelectedType();
    // AutoCode of the row whose key column holds key; empty when none.
    static QString GetAutoCode(const QString &table, const QString &keyField, const QString &key);

    void bAddExecute();
    void bEditExecute();
    void bDeleteOrderExecute();
    void bExportExecute();

protected:
    void FormShow() override;
    bool ownedByMainWindow() const;

private:
    QString m_rootCaption;
    std::unique_ptr<Ui::TfrmTypeBase> m_ui;
};

class TfrmTypeEdit : public TfrmRootDialog {
    Q_OBJECT
public:
    // codeField / nameField: the columns the two boxes edit.
    TfrmTypeEdit(const QString &name, const QString &codeField, const QString &nameField, QWidget *owner = nullptr);
    ~TfrmTypeEdit() override;

    // ---- set by the type dialog before each showing
    QString strTableName;
    QString strPIDValue = QStringLiteral("0"); // parent's key, "0" at the root
    QString strPAutoValue;                     // parent's AutoCode, empty at the root
    QString strFieldPID;                       // parent-key column
    QString strFieldCode;                      // code column
    QString strFieldName;                      // name column
    QString strSql;                            // the row to edit ("... where 1=2" for a new one)
    QVariantList sqlParams;                    // its bound values
    QString KeyNo;                             // key column

    // ---- written by a save (empty when the editor closed without one)
    QString strName;     // the saved name, trimmed
    QString strKeyValue; // the row's key
    QString strAutoCode; // the row's AutoCode

    qdb::DataSet *dtsDialog;
    qui::DBEdit *suidbCode, *suidnName;
    QLabel *lblCode, *lblName;
    QWidget *pnlExtra; // descendants' further boxes
    QPushButton *suibtSave, *suibtQuit;

    void suibtSaveClick();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    bool m_adding = false;
    std::unique_ptr<Ui::TfrmTypeEdit> m_ui;
};
