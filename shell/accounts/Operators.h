#pragma once
// Operators and their rights: the operator list TfrmUserInfo ("操作员资料")
// with its editor TfrmUserEdit ("操作员编辑"), the rights editor
// TfrmUserRightEdit ("权限设置") and the password change TfrmChangePasswoed
// ("修改密码").
//
// Passwords are stored as salted hashes and checked by the one check of
// shell/framework/Rights.h. An operator and his rights are deleted together
// or not at all; a set of rights is saved in one transaction per press of
// "保  存". Every typed value reaches SQL bound.
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace Ui {
class TfrmUserEdit;
class TfrmUserRightEdit;
class TfrmChangePasswoed;
} // namespace Ui

class TfrmUserEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmUserEdit(QWidget *owner = nullptr);
    ~TfrmUserEdit() override;
    Ui::TfrmUserEdit *ui() const { return m_ui.get(); }

    void IniForm() override;
    // Checks, stores the password's hash, saves; "保存成功" or the failure:
    // a taken code "保存失败，已存在相同编号", a taken name "保存失败，已存在相同
    // 名称", anything else "保存失败！原因：" with the server's message.
    void suibtSaveClick() override;

private:
    std::unique_ptr<Ui::TfrmUserEdit> m_ui;
};

class TfrmUserInfo : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmUserInfo(QWidget *parent = nullptr);
    // "权限": the rights editor for the current operator.
    void bbtAAClick();

protected:
    void FormShow() override;
};

class TfrmUserRightEdit : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmUserRightEdit(QWidget *owner = nullptr);
    ~TfrmUserRightEdit() override;
    Ui::TfrmUserRightEdit *ui() const { return m_ui.get(); }

    // ---- set by the opener
    QString strOPN0, strOPCode, strOPName;

    int intViewFlag = 1; // 1 view, 2 grant
    bool blnChange = false;
    qdb::DataSet *dtsGroupRight; // the right types of the chosen top group
    qdb::DataSet *dtsModule;     // the modules of the chosen group

    // ---- the operator's steps
    void nodeClicked(QTreeWidgetItem *node);
    void suibtRightClick();            // 授 权 / 查 看
    void toggleModule(int row);        // a click in a module's "选   择"
    void toggleRight(int row);         // a click in a right's "选  择"
    void selectAllModules(bool on);    // 全  选 / 全 清
    void suibtSaveClick();             // 保  存
    void suibtCancelClick();           // 取  消
    void findModule();                 // 查找
    // The rights of the current module as the operator holds them.
    void showModuleRights();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void loadGroups(QTreeWidgetItem *parent, int parentNo, int depth);
    void askToSave();
    void setRight(bool granted);
    void setModule(bool selected);
    void setViewState(int state);
    bool editedIsAdmin() const;
    std::unique_ptr<Ui::TfrmUserRightEdit> m_ui;
    bool m_closing = false;
};

class TfrmChangePasswoed : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmChangePasswoed(QWidget *owner = nullptr);
    ~TfrmChangePasswoed() override;
    Ui::TfrmChangePasswoed *ui() const { return m_ui.get(); }
    void suibtSaveClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmChangePasswoed> m_ui;
};
