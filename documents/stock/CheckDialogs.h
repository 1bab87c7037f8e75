#pragma once
// The small dialogs of the stock-takings: what to do with goods counted again
// (TfrmCKCheckOptions), the count's method at audit (TfrmCheckMethod), and
// the whole stock-taking's lists of goods perhaps missed or counted in excess
// (TfrmAllCheckMsg).
#include "shell/forms/RootSui.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TfrmCKCheckOptions;
class TfrmCheckMethod;
class TfrmAllCheckMsg;
} // namespace Ui

// A choice of two (the first preselected): intResult -1 when shown, the item
// chosen on 确定 (0 the first, 1 the second), -1 on 取消.
class TfrmCheckChoice : public TfrmRootDialog {
    Q_OBJECT
public:
    int intResult = -1;
    QRadioButton *first = nullptr, *second = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;

protected:
    using TfrmRootDialog::TfrmRootDialog;
    // The layout's two choices and its 确定 / 取消.
    void bind(QRadioButton *a, QRadioButton *b, QPushButton *ok, QPushButton *cancel);
    void FormShow() override;
};

// "选择操作方式": 0 "累加原来的盘点数量", 1 "覆盖原来的盘点数量".
class TfrmCKCheckOptions : public TfrmCheckChoice {
    Q_OBJECT
public:
    explicit TfrmCKCheckOptions(QWidget *owner = nullptr);
    ~TfrmCKCheckOptions() override;
    QRadioButton *rbAdd, *rbReplace;

private:
    std::unique_ptr<Ui::TfrmCKCheckOptions> m_ui;
};

// "选择盘点方法": 0 a partial count (goods not counted keep their stock), 1 a
// full count (their stock is cleared).
class TfrmCheckMethod : public TfrmCheckChoice {
    Q_OBJECT
public:
    explicit TfrmCheckMethod(QWidget *owner = nullptr);
    ~TfrmCheckMethod() override;
    QRadioButton *rbPart, *rbWhole;

private:
    std::unique_ptr<Ui::TfrmCheckMethod> m_ui;
};

// "盘点单检查信息框": the store, the goods perhaps missed (suiMemo1) and
// counted in excess (suiMemo2); the confirmation labels only at audit.
// blnOK is true after "确 定".
class TfrmAllCheckMsg : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAllCheckMsg(QWidget *owner = nullptr);
    ~TfrmAllCheckMsg() override;
    bool blnOK = false;
    QLabel *lblStoreName, *Label3, *Label4;
    QPlainTextEdit *suiMemo1, *suiMemo2;
    QPushButton *suiButton1, *suiButton2;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmAllCheckMsg> m_ui;
};
