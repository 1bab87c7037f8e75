#pragma once
// The type trees of suppliers, clients and goods, the departments, the expense
// and income types and the account subjects: each a type dialog with its node
// editor that only name their table and columns.
#include "shell/forms/RootTypeBase.h"

#include "platform/ui/DataControls.h"

// ---- node editors

class TfrmSupplierTypeEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmSupplierTypeEdit(QWidget *owner = nullptr);
};

class TfrmClientTypEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmClientTypEdit(QWidget *owner = nullptr);
};

class TfrmGoodsTypEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmGoodsTypEdit(QWidget *owner = nullptr);
};

class TfrmDepartmentEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmDepartmentEdit(QWidget *owner = nullptr);
};

class TfrmExpenseTypeEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmExpenseTypeEdit(QWidget *owner = nullptr);
};

// The subject's code and name, and its note.
class TfrmAccountObjEdit : public TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmAccountObjEdit(QWidget *owner = nullptr);
    qui::DBMemo *suidbMemo;
};

// ---- type dialogs

class TfrmSupplierType : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmSupplierType(QWidget *owner = nullptr);
};

class TfrmClientTpye : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmClientTpye(QWidget *owner = nullptr);
};

class TfrmGoodsType : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmGoodsType(QWidget *owner = nullptr);
};

// The department tree; F2 shows or hides the developer menu.
class TfrmDepartMent : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmDepartMent(QWidget *owner = nullptr);

protected:
    bool FormKeyDown(QKeyEvent *e) override;
};

// The expense and income types, loaded by parent keys.
class TfrmExpenseType : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmExpenseType(QWidget *owner = nullptr);
};

class TfrmAccountObj : public TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmAccountObj(QWidget *owner = nullptr);
};
