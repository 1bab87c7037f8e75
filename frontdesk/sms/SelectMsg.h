#pragma once
// "通讯记录": the picker of SMS recipients over everybody the firm can text
// (V_Msg: member-card holders, employees, clients, suppliers). The list is
// narrowed by a type tree (client types, supplier types or departments; a
// node lists its subtree of that kind), by the kinds ticked, by a birthday
// window ("按生日", month and day; a start after the end runs over the year's
// end) and by a search text by code, by name or by either, which finds itself
// as typed ("%", "_" and "'" included). Several rows may be chosen; each is
// sent to the owner (the SMS bill) as WM_SELECTRECIPIENT, in the order they
// were selected: wParam the record's number (CardNo), lParam its kind
// (1 会员, 2 员工, 3 客户, 4 供应商).
#include "shell/forms/RootSelect.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace Ui {
class TfrmSelectMsg;
}

class TfrmSelectMsg : public TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectMsg(QWidget *owner = nullptr);
    ~TfrmSelectMsg() override;

    QComboBox *suiComboBox1; // the tree: "客户类别", "供应商类别", "部门"
    QCheckBox *chkMember, *chkEmployee, *chkClient, *chkSupplier;
    QCheckBox *CheckBox1; // "按生日"
    QDateEdit *dtBegin, *dtEnd;

    // The tree of the chooser's item, expanded.
    void suiComboBox1Change();
    // A node: its subtree of the item's kind; the root: everybody.
    void TreeClick(QTreeWidgetItem *item);
    // "查询".
    void QueryClick();
    // "选择": every selected row to the owner, then closed.
    void suibtSelectClick() override;

    // The conditions of "查询" (without the leading " and "), values bound.
    QString KindCondition() const;
    QString BirthdayCondition(QVariantList &params) const;
    QString SearchCondition(const QString &text) const;

protected:
    void FormShow() override;
    void dbgSelectEnter() override;

private:
    std::unique_ptr<Ui::TfrmSelectMsg> m_ui;
};
