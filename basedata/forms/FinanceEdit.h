#pragma once
// The record editors of settlement accounts, settlement methods, expense and
// income items and the types of other stock receipts and issues.
#include "basedata/forms/BaseDataEdit.h"

#include <memory>

namespace Ui {
class TfrmRePayEdit;
class TfrmExepenseEdit;
class TfrmInOutTypeEdit;
} // namespace Ui

// A settlement account below the subject "货币资金"; a change of its opening
// amount moves its current balance by the same difference.
class TfrmRePayEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmRePayEdit(QWidget *owner = nullptr);
    ~TfrmRePayEdit() override;
    Ui::TfrmRePayEdit *ui() const { return m_ui.get(); }

    qdb::Decimal fltOldFirstAmount = 0; // BeginAmount when the editor was set up
    qdb::Decimal fltOldAmount = 0;      // Amount then
    qdb::DataSet *dtsSubject;     // the subjects below "货币资金"

    void IniForm() override;

protected:
    void BeforeSave() override;

private:
    std::unique_ptr<Ui::TfrmRePayEdit> m_ui;
};

// The settlement-method list's editor: a bare record editor.
class TfrmBalanceTypeEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmBalanceTypeEdit(QWidget *owner = nullptr);
};

// An expense or income item; its type comes from the expense-type tree.
class TfrmExepenseEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmExepenseEdit(QWidget *owner = nullptr);
    ~TfrmExepenseEdit() override;
    Ui::TfrmExepenseEdit *ui() const { return m_ui.get(); }

    void IniForm() override;
    void btGoodsTypeClick();

private:
    std::unique_ptr<Ui::TfrmExepenseEdit> m_ui;
};

// A type of other receipts (0) and issues (1). Its key is the largest one plus
// 1; the editor stays open after saving, on the record it saved.
class TfrmInOutTypeEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmInOutTypeEdit(QWidget *owner = nullptr);
    ~TfrmInOutTypeEdit() override;
    Ui::TfrmInOutTypeEdit *ui() const { return m_ui.get(); }

    void IniForm() override;

protected:
    // a plain number: the largest plus one
    QVariant NextKey() override;
    void BeforeSave() override;

private:
    void flagChosen(int flag);
    std::unique_ptr<Ui::TfrmInOutTypeEdit> m_ui;
};
