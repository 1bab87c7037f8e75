#pragma once
// The goods pickers and the barcode dialog of the goods editor.
//
// TfrmSelectGoods is the multi-select goods picker of documents, the goods
// editor and the bill-of-materials editor: it is made with the receiving form
// as its owner and hands every chosen goods item to it as WM_SELECTGOODS (wParam
// the GoodsNo as a number, lParam 2 for the last message, 1 for the others)
// while it is still shown. Afterwards the opener reads intChangeTap: 0 nothing
// handed over, 1 chosen with Enter, 2 with "选择" or a double click.
// TfrmSelectGoodsOne is the single-choice picker of LookupGoods.
#include "shell/forms/RootSelect.h"

#include <memory>

class QLineEdit;
class QRadioButton;

namespace Ui {
class TfrmBarCodeInPut;
}

class TfrmSelectGoods : public TfrmSelect {
    Q_OBJECT
    Q_PROPERTY(int intChangeTap MEMBER intChangeTap)
public:
    explicit TfrmSelectGoods(QWidget *owner = nullptr);
    int intChangeTap = 0;

    // "选择": the current row is picked, then one message per selected row
    // (in the order of the selection); the picker closes.
    void suibtSelectClick() override;

protected:
    void FormShow() override;
    // Enter: the current row joins the selection and "选择" runs.
    void dbgSelectEnter() override;
};

class TfrmSelectGoodsOne : public TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectGoodsOne(QWidget *owner = nullptr);

protected:
    void FormShow() override;
};

// One extra barcode of a goods item with the unit it belongs to (0 base, 1
// small, 2 big unit), entered (blnEdit) or shown read-only.
class TfrmBarCodeInPut : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmBarCodeInPut(QWidget *owner = nullptr);
    ~TfrmBarCodeInPut() override;

    QString strBarCode;
    int intBarType = 0;
    bool blnEdit = true;

    QLineEdit *suidbBarCode;
    QRadioButton *suiRadioButton1, *suiRadioButton2, *suiRadioButton3;
    QPushButton *suibtOK, *suibtCancel;

    void suibtOKClick();
    void suibtCancelClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmBarCodeInPut> m_ui;
};
