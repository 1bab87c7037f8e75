#pragma once
// TfrmRootSet: the single-record editor. A list or picker owns one editor,
// fills its public fields and shows it modally to add (1), edit (2) or view (3)
// one record; the editor saves the row with a generated key and tells its owner
// to requery with WM_REFRESHDATA. Descendants put their data-aware controls
// on pnlBody; each is bound to dtsBaseInfo by its name in the layout
// (qui::bindFromLayout) when the record is opened.
#include "shell/core/SaveErrors.h"
#include "shell/forms/RootSui.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/NamedRecords.h"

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
    // Values a new record starts with besides the editor's own defaults (the
    // switches a filtered picker lists by), by column; columns the record does
    // not have are left out.
    QVariantMap presetValues;

    // ---- the frame
    QWidget *pnlBody;          // the descendant's controls
    QFrame *pnlBottom;
    QPushButton *suibtSave;    // "保存[F5]"
    QPushButton *suibtCancel;  // "取消[Esc]"
    QCheckBox *suichkContinue; // "保留当前数据继续录入"
    qdb::DataSet *dtsBaseInfo; // the edited row
    qdb::DataSet *dts;         // scratch rows of continued input

    void IniForm() override;
    // Writes the edited row in one transaction with the values the system
    // draws for it (DrawnValues: a new key in add mode, the next DownLogNo
    // where the table has one), the records it names locked in the same
    // round trip (refused as kNamedGone when one is gone), tells the owner,
    // logs the save. A row that was
    // not changed is not written, told or logged. Errors reach the caller
    // (qdb::DbError); the row stays pending.
    virtual void IniSaveBase();
    // Continued input: a new row that starts with the values just saved
    // (no change of the operator's until he changes one).
    void AddData();
    // Editing controls enabled in add and edit mode, disabled in view mode.
    void SetEditState();
    // The record in edit state: the shown row edited, or a new one when there
    // is none.
    void EditRecord();
    // A descendant's layout (its Designer form, ui.setupUi) filling pnlBody;
    // the editor takes the layout's title.
    template <class Layout> void SetUpBody(Layout &ui)
    {
        QWidget *body = NewBody();
        ui.setupUi(body);
        setWindowTitle(body->windowTitle());
    }
    QWidget *NewBody();

    // The list this editor belongs to (its SQL key, table and key column): an
    // editor opened without its list (from a menu, a hand-over) adds a record
    // there, as the list's "新增" would.
    void setHome(const QString &dataNo, const QString &table, const QString &key);

    // Controls that count as editing controls besides the data-aware ones and
    // the check boxes: mark them with this.
    static void markEditControl(QWidget *w);

protected:
    // The key of a new record, drawn inside the save's transaction while the
    // table is held: the organisation sign and a 6-digit serial.
    virtual QVariant NextKey();
    // The values the save draws inside its transaction (DrawnValues.h);
    // descendants add theirs to the base's.
    virtual QList<fw::DrawnValue> DrawnValues();
    virtual void suibtSaveClick();
    // How this editor tells a failed save (SaveErrors.h): the base offers to
    // read a record changed meanwhile again; descendants name their codes.
    virtual SaveErrorReport SaveErrorTexts();
    // Tells a failed save and puts the row back in edit state; the cause. A
    // save refused because the record names one deleted meanwhile names it
    // ("以下资料已在其他工作站删除，不能保存，请重新选择：" and "零售店“一号店”").
    SaveFailure ReportSaveFailure(const qdb::DbError &e);
    // What the save writes, as its lock of the records they name reads it
    // (shell/framework/NamedRecords.h): the edited row (what an edit
    // changes); descendants that write rows of other tables in the save's
    // transaction add them.
    virtual std::vector<fw::Written> NamingWritten() const;
    QStringList TablesWritten() const override;
    // Drops the edits and reads the stored record again (and tells the owner);
    // false when it was deleted meanwhile: the editor then closes.
    bool ReloadRecord();
    virtual void suibtCancelClick();
    // F5 saves (a cell being typed written first, as a click would).
    bool FormKeyDown(QKeyEvent *e) override;
    // Closing over unsaved work asks "基本资料未保存,是否要退出吗？" (Root.h).
    bool FormCloseQuery() override;

private:
    bool m_presetsHooked = false;
    QString m_homeDataNo, m_homeTable, m_homeKey;
};
