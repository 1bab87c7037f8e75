#pragma once
// The personal memo book "备忘录": each operator sees and keeps only the own
// memos, each with the time it was written and the time it is due. The
// operator's name is part of the list's own condition, so every requery, the
// advanced find and a condition handed over by the simple desktop (" 
// FZMemoryNo='…'") stay within the operator's memos.
#include "basedata/forms/BaseDataEdit.h"
#include "basedata/forms/BaseLists.h"

#include <memory>

namespace Ui {
class TfrmFZMemoryEdit;
}

class TfrmFZMemory : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmFZMemory(QWidget *parent = nullptr);
};

// "备忘录编辑": the written and the due time each with a date and a time
// editor on the one column. A new memo is the operator's, written now (the
// server's clock); the due date is required ("请输入执行时间！").
class TfrmFZMemoryEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmFZMemoryEdit(QWidget *owner = nullptr);
    ~TfrmFZMemoryEdit() override;

    void IniForm() override;

protected:
    void AfterSaveFailure(SaveFailure cause) override;

private:
    std::unique_ptr<Ui::TfrmFZMemoryEdit> m_ui;
};
