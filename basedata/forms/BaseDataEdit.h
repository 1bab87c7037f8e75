#pragma once
// The record editors of the base data share one way of saving: the required
// fields are tested in a fixed order (the first empty one is named and, where
// the editor says so, focused), then the row is written by the base save inside
// a transaction, where a code left empty gets the next numeric code (drawn
// again when another workstation took it meanwhile); "保存成功" is shown and
// the editor either starts a further record with the values just saved
// ("保留当前数据继续录入"; closing it before anything is typed asks nothing) or
// closes. A failure is told by its cause
// (SaveErrors.h: a code typed that another record has is
// "保存失败，已存在相同编号", the code box focused) and leaves the row open for
// correction.
#include "shell/forms/RootSet.h"

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace qui {
class DBEdit;
}

class TBaseDataEdit : public TfrmRootSet {
    Q_OBJECT
public:
    TBaseDataEdit(const QString &name, QWidget *owner);

    // A required field: its message (the field's name + "不能为空") when
    // isEmpty holds; focus: the control that gets the focus then (none: the
    // focus stays).
    // A check whose refusal names what was entered: refusal gives the text
    // (empty: the check holds).
    struct Required {
        Required(const QString &m, std::function<bool()> e, QWidget *f = nullptr)
            : message(m), isEmpty(std::move(e)), focus(f)
        {
        }
        Required(std::function<QString()> r, QWidget *f = nullptr) : refusal(std::move(r)), focus(f) {}
        QString message;
        std::function<bool()> isEmpty;
        std::function<QString()> refusal;
        QWidget *focus = nullptr;
        // The text the save is refused with (empty: none).
        QString refused() const { return refusal ? refusal() : isEmpty() ? message : QString(); }
    };

    // Opens the row (the base's set-up) and binds the controls to their columns.
    void IniForm() override;
    // Runs the save as described above.
    void suibtSaveClick() override;

protected:
    // ---- set by descendants
    qui::DBEdit *codeEdit = nullptr; // the code box (focused after a failure)
    QString codeTable, codeField;    // the automatic code
    int codeLength = 0;              // 0: no automatic code
    QList<Required> required;
    // false: the editor stays open after "保存成功", on the record it saved.
    // Opened to change a record, a further save changes that record; opened
    // to add, what is typed after a save is a further record, the one saved
    // staying as it was.
    bool closeAfterSave = true;
    // told after a save that succeeded
    QString savedText = QStringLiteral("保存成功");

    // Steps of the save inside its transaction, before and after the base save.
    virtual void BeforeSave() {}
    virtual void AfterBaseSave() {}
    // After "保存成功" with continued input: the further record has been started.
    virtual void AfterAddData() {}
    // After a failed save has been told: by default the code box gets the
    // focus after a duplicate code.
    virtual void AfterSaveFailure(SaveFailure cause);

    // Helpers for descendants.
    // The editor's layout on its body; the caption is the layout's.
    template <class UiT> void setUpBody(UiT &ui)
    {
        ui.setupUi(pnlBody);
        setWindowTitle(pnlBody->windowTitle());
    }
    // Binds the data-aware control of that name to a column at every set-up:
    // for the controls whose name is not "suidb" + their column (the others
    // the layout binds, TfrmRootSet::IniForm).
    void bindField(const QString &objectName, const QString &field);
    // The row in edit state (a new row when the editor holds none).
    void editRow();
    // A text column is empty (null or blank); the code counts as given while
    // the save is to draw it.
    bool fieldEmpty(const QString &field) const;
    // A null value of a switch is stored as 0.
    void nullFlagToZero(const QString &field);
    // An empty key is stored as NULL.
    void emptyToNull(const QString &field);
    // The change of an opening amount moves the running balance by the same
    // difference: on a new record the balance is the opening amount; on a
    // stored one the difference is added in SQL against the stored opening
    // amount, so that postings made meanwhile stay.
    void ApplyOpeningChange(const QString &openingField, const QString &balanceField);
    // Text boxes that show a related name (type, salesman ...): cleared when a
    // further record starts.
    QList<QLineEdit *> relatedTexts;
    // Enter in the first control clicks the button (the pickers of related
    // records).
    QList<std::pair<QWidget *, QAbstractButton *>> enterClicks;

    // "新增" beside a related record's drop-down (EditorAdd.h): editor adds
    // one in add mode; the list is read again and a record saved becomes the
    // row's field; a cancel changes nothing. Nothing in view mode.
    void addRelated(TfrmRootSet &editor, const QString &table, const QString &keyField, const QString &dataNo,
                    qdb::DataSet &list, const QString &field);

    bool FormKeyDown(QKeyEvent *e) override;
    QList<fw::DrawnValue> DrawnValues() override;
    SaveErrorReport SaveErrorTexts() override;

private:
    // The row changed since a save in add mode becomes a further record.
    void changesToFurtherRecord();
    QList<std::pair<QString, QString>> m_bindings; // control name, column
    bool m_drawCode = false; // this save draws the code
    bool m_addedStaysOpen = false; // saved in add mode, the editor open on the record
};
