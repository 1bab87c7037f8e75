#pragma once
// TfrmSetColumns ("设置列"): an administrator gives a module's grid columns
// custom captions, widths and visibility. The module tree lists the SQL texts
// offered for it (XTSqlData rows with ClientUseFlag 1; a node's children are
// the rows whose DataType is the node's Name, the top the rows of DataType
// "0" and every DataType that names no row); a leaf shows its columns, fixed
// columns left out, the developer's defaults read-only beside the custom
// values. Opened on a preset module (a grid's "修改模块列") the dialog shows
// that module at once and closes after a save (blnSave).
#include "shell/forms/RootSui.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TfrmSetColumns;
}

class TfrmSetColumns : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSetColumns(QWidget *owner = nullptr);
    ~TfrmSetColumns() override;

    QString strIniDataNo; // the module to open with (empty from the main menu)
    bool blnChange = false;
    bool blnSave = false;
    qdb::DataSet *dtsColumns;

    Ui::TfrmSetColumns *ui() const { return m_ui.get(); }

    // The node's module (nothing for a node with children), after the save
    // question when custom values were changed.
    void suiTreeModuleClick(QTreeWidgetItem *item);
    // Fills the custom values that are empty from the defaults, then opens the
    // module's columns.
    void OpenModuleColumns(const QString &DataNo);
    // "查找": the first module whose name contains the typed text, else whose
    // key contains the hidden key; chosen as by a click.
    void suiButton1Click();
    // "保   存": false when the server refused (the edits stay).
    bool spbtSaveClick();
    // "恢复默认值": the module's custom values from the defaults.
    void spbtDefaultClick();
    // The module shown (empty for none).
    QString currentDataNo() const { return m_dataNo; }

protected:
    void FormShow() override;
    void FormClose() override {}

private:
    void LoadModuleTree();
    std::unique_ptr<Ui::TfrmSetColumns> m_ui;
    QString m_dataNo;
};

// The opener's side: the dialog on dataNo, modal; true when it saved.
bool ShowColumnSettingsDialog(QWidget *owner, const QString &dataNo);
