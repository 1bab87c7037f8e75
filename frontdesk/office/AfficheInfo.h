#pragma once
// The bulletin board "公告栏": any operator posts a notice; only its author,
// or an administrator, may change or delete it ("只有公告人本人才可以修改！",
// "只有公告人本人才可以删除！"). The notice the list is on is shown whole
// beside the list. A notice keeps the date and author it was posted with
// when it is edited. The simple desktop opens the board on the notice that
// was clicked (the hand-over " AfficheNo='…'").
#include "basedata/forms/BaseDataEdit.h"
#include "basedata/forms/BaseLists.h"

#include <memory>

namespace Ui {
class TfrmAfficheInfo;
class TfrmAfficheEdit;
} // namespace Ui

class TfrmAfficheInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmAfficheInfo(QWidget *parent = nullptr);
    ~TfrmAfficheInfo() override;

    QFrame *pnlAffiche; // the notice the list is on

    // "修改" and "删除" of the board: the author's or an administrator's.
    void EditAffiche();
    void DeleteAffiche();

private:
    void showCurrent();
    // The current notice may be changed by the operator; else refusal is
    // shown. False without a current notice.
    bool mayChange(const QString &refusal);
    std::unique_ptr<Ui::TfrmAfficheInfo> m_ui;
};

// "公告栏编辑": subject and content are required; a new notice gets the
// server's date and time and the operator's name.
class TfrmAfficheEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmAfficheEdit(QWidget *owner = nullptr);
    ~TfrmAfficheEdit() override;

protected:
    void BeforeSave() override;
    void AfterSaveFailure(SaveFailure cause) override;

private:
    std::unique_ptr<Ui::TfrmAfficheEdit> m_ui;
};
