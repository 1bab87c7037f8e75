#pragma once
// The pickers of clients, suppliers, employees, stores, settlement accounts
// and expense items: each names its SQL text, its columns, its type tree and
// the module whose rights govern adding and editing from it, and owns the
// record editor of its kind.
#include "shell/forms/RootSelect.h"

struct PickerDef {
    QString name, caption;
    QString dataSQL, addEditSQL, rightModule;
    QString keyField, codeField, nameField;
    TypeTreeSource tree; // no table: no tree (its panel is hidden)
    QString rootCaption;
    bool treeByParent = false;
    bool pinyin = false; // offers the search kind "拼音码"
};

class TBasePicker : public TfrmSelect {
    Q_OBJECT
public:
    TBasePicker(const PickerDef &def, QWidget *owner);

    void ReloadTree() override;

protected:
    void FormShow() override;
    PickerDef m_def;
};

class TfrmSelectClient : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectClient(QWidget *owner = nullptr);
};

class TfrmSelectSupplier : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectSupplier(QWidget *owner = nullptr);
};

class TfrmSelectEmployee : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectEmployee(QWidget *owner = nullptr);
};

class TfrmSelectStore : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectStore(QWidget *owner = nullptr);
};

class TfrmSelectRePay : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectRePay(QWidget *owner = nullptr);
};

// Starts on the income types for the income document (ExpenseForIncome),
// else on the expense types; opened on a typed text, on the rows it narrows to.
class TfrmSelectExpense : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectExpense(QWidget *owner = nullptr);

protected:
    void FormShow() override;
};
