#pragma once
// The base-data lists: clients, suppliers, employees, stores, brands, client
// levels, settlement accounts, settlement methods, expense and income items and
// the types of other receipts and issues. Each names its SQL text, table and
// key, its editor, its type tree and the reports of its "报表" drop-down; the
// client and supplier lists add a quick search by code and name.
#include "shell/forms/RootBaseInfo.h"

#include <QFrame>
#include <QLayout>

class QLineEdit;
class QPushButton;

struct ListDef {
    QString name{}, caption{}, dataSQL{}, table{}, keyField{};
    TypeTreeSource tree{}; // no table: no tree
    QString treeName{}, rootCaption{};
    bool treeByParent = false;
    // main-menu items of the "报表" drop-down in order; "-" separates
    QStringList reports{};
};

class TBaseList : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    TBaseList(const ListDef &def, QWidget *parent);

    // ---- the quick search (clients and suppliers)
    QFrame *pnlQuik = nullptr;
    QLineEdit *edtQuikCode = nullptr, *edtQuikName = nullptr;
    QPushButton *btQuik = nullptr;
    // "查询" of the quick search: rows whose code and name contain what was
    // typed (either may be empty), the texts bound.
    void QuickSearch();

    void ReloadTree() override;

protected:
    void FormShow() override;
    // The quick search on the code and name columns; its panel comes from the
    // list's layout and the button "快速查询" shows or hides it.
    template <class UiT> void setUpQuickSearch(UiT &ui, const QString &codeField, const QString &nameField)
    {
        auto *page = new QWidget(pnlTop);
        ui.setupUi(page);
        pnlTop->layout()->addWidget(page);
        pnlTop->setVisible(true);
        pnlQuik = ui.pnlQuik;
        edtQuikCode = ui.edtQuikCode;
        edtQuikName = ui.edtQuikName;
        btQuik = ui.btQuik;
        m_quickCode = codeField;
        m_quickName = nameField;
        wireQuickSearch();
    }

    ListDef m_def;

private:
    void wireQuickSearch();
    QString m_quickCode, m_quickName;
};

class TfrmClientInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmClientInfo(QWidget *parent = nullptr);
};

class TfrmSupplierInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmSupplierInfo(QWidget *parent = nullptr);
};

class TfrmEmployeeInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmEmployeeInfo(QWidget *parent = nullptr);
};

class TfrmStoreInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmStoreInfo(QWidget *parent = nullptr);
};

class TfrmBrandInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmBrandInfo(QWidget *parent = nullptr);
};

class TfrmClientLevelInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmClientLevelInfo(QWidget *parent = nullptr);
};

class TfrmRePayTypeInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmRePayTypeInfo(QWidget *parent = nullptr);
};

// The settlement methods: its SQL text and columns are read under its Name.
class TfrmBalanceType : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmBalanceType(QWidget *parent = nullptr);
};

class TfrmExpenseInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmExpenseInfo(QWidget *parent = nullptr);
};

class TfrmInOutTypeInFo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmInOutTypeInFo(QWidget *parent = nullptr);
};
