#pragma once
// "批量生成拼音码": fills the pinyin code of every supplier, client and goods
// item (of the kinds ticked) from its name, with the account set's pinyin
// option. Administrators only.
#include "shell/forms/RootSui.h"

#include <memory>

class QCheckBox;
class QPushButton;

namespace Ui {
class TfrmCreatePinyinCode;
}

class TfrmCreatePinyinCode : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCreatePinyinCode(QWidget *owner = nullptr);
    ~TfrmCreatePinyinCode() override;

    QCheckBox *chkSupplier, *chkClient, *chkGoods;
    QPushButton *btStart;

    // "开始生成"; returns the number of rows written.
    int btStartClick();

private:
    std::unique_ptr<Ui::TfrmCreatePinyinCode> m_ui;
};
