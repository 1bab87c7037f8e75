#pragma once
// The record editors of employees, stores, brands and client levels.
#include "basedata/forms/BaseDataEdit.h"

#include <memory>

class QLineEdit;
class QToolButton;

namespace Ui {
class TfrmEmployeeEdit;
class TfrmStoreEdit;
class TfrmBrandEdit;
class TfrmClientLevelEdit;
} // namespace Ui

// A new employee is a salesman unless the operator unticks it; the department
// comes from the department tree. The shop and counter of a shop assistant
// apply only with "导购员", whose box is hidden.
class TfrmEmployeeEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmEmployeeEdit(QWidget *owner = nullptr);
    ~TfrmEmployeeEdit() override;
    Ui::TfrmEmployeeEdit *ui() const { return m_ui.get(); }

    void IniForm() override;
    void btDepartmentClick();

protected:
    void BeforeSave() override;
    void AfterAddData() override;

private:
    void openShopLists();
    void shopAssistantToggled(bool on);
    std::unique_ptr<Ui::TfrmEmployeeEdit> m_ui;
    qdb::DataSet *dtsShop, *dtsShopTem;
};

// The keeper may be any employee.
class TfrmStoreEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmStoreEdit(QWidget *owner = nullptr);
    ~TfrmStoreEdit() override;
    Ui::TfrmStoreEdit *ui() const { return m_ui.get(); }

    void IniForm() override;
    void btEmpolyeeClick();

protected:
    void BeforeSave() override;

private:
    std::unique_ptr<Ui::TfrmStoreEdit> m_ui;
};

class TfrmBrandEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmBrandEdit(QWidget *owner = nullptr);
    ~TfrmBrandEdit() override;

private:
    std::unique_ptr<Ui::TfrmBrandEdit> m_ui;
};

class TfrmClientLevelEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmClientLevelEdit(QWidget *owner = nullptr);
    ~TfrmClientLevelEdit() override;

private:
    std::unique_ptr<Ui::TfrmClientLevelEdit> m_ui;
};
