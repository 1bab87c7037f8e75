#pragma once
// TfrmRootSet: the single-record editor. A list or picker owns one editor,
// fills its public fields and shows it modally to add (1), edit (2) or view (3)
// one record; the editor saves the row with a generated key and tells its owner
// to requery with WM_REFRESHDATA. Descendants put their data-aware controls,
// bound to dtsBaseInfo, on pnlBody.
#include "shell/forms/RootSui.h"

class QCheckBox;
class QFrame;
class QPushButton;

class TfrmRootSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRootSet(const QString &name, QWidget *owner = nullptr);

    // ---- filled by the opener before every showing
    QString strTableName;  // table of the record
    QString strTableKey;   // its key column
    QString strBaseSQL;    // the module's SELECT text, its "%s" already "1=1" (edit, view) or "1=2" (add)
    QString strKeyValue;   // key of the record to edit or view; empty when adding
    int intEdit = 1;       // 1 add, 2 edit, 3 view
    QString strTypeNOValue;
    QString strTypeNameValue;

    // ---- the frame
    QWidget *pnlBody;          // the descendant's controls
    QFrame *pnlBottom;
    QPushButton *suibtSave;    // "保存[F5]"
    QPushButton *suibtCancel;  // "取消[Esc]"
    QCheckBox *suichkContinue; // "保留当前数据继续录入"
    qdb::DataSet *dtsBaseInfo; // the edited row
    qdb::DataSet *dts;         // scratch rows of continued input

    void IniForm() override;
    // Writes the edited row (a new key in add mode, the next DownLogNo where
    // the table has one) in one transaction, tells the owner, logs the save.
    // A row that was not changed is not written, told or logged. Errors
    // reach the caller (qdb::DbError); the row stays pending.
    virtual void IniSaveBase();
    // Continued input: a new row that starts with the values just saved.
    void AddData();
    // Editing controls enabled in add and edit mode, disabled in view mode.
    void SetEditState();

    // Controls that count as editing controls besides the data-aware ones and
    // the check boxes: mark them with this.
    static void markEditControl(QWidget *w);

protected:
    // The key of a new record, drawn inside the save's transaction while the
    // table is held: the organisation sign and a 6-digit serial.
    virtual QVariant NextKey();
    virtual void suibtSaveClick();
    virtual void suibtCancelClick();
    bool FormKeyDown(QKeyEvent *e) override;
    bool FormCloseQuery() override;
};
