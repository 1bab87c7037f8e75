#pragma once
// The front desk's base data: member and stored-value cards, retail shops and
// cashiers with their front-desk rights; their record editors and pickers.
// The lists of cards, shops and cashiers belong to the front desk.
#include "basedata/forms/BaseDataEdit.h"
#include "basedata/forms/Pickers.h"

#include <memory>

class QCheckBox;

namespace Ui {
class TfrmCardsInfoEdit;
class TfrmShopInfoEdit;
class TfrmCashierEdit;
} // namespace Ui

// "会员卡/储值卡编辑": a new card is issued today by the operator with an
// empty password and nothing on it. The discount rate belongs to "固定折扣"
// cards (above 0, emptied when the card leaves that mode), the amount to
// stored-value cards. A card expires after the day it was issued.
class TfrmCardsInfoEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmCardsInfoEdit(QWidget *owner = nullptr);
    ~TfrmCardsInfoEdit() override;
    Ui::TfrmCardsInfoEdit *ui() const { return m_ui.get(); }

    void IniForm() override;

private:
    void salesTypeChanged();
    void cardTypeChanged();
    std::unique_ptr<Ui::TfrmCardsInfoEdit> m_ui;
};

// "零售店资料编辑": a shop's code has one to seven characters; its store can be
// added from here ("新增").
class TfrmShopInfoEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmShopInfoEdit(QWidget *owner = nullptr);
    ~TfrmShopInfoEdit() override;
    Ui::TfrmShopInfoEdit *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsStore;
    void IniForm() override;
    void btAddStoreClick();

protected:
    void AfterAddData() override;

private:
    std::unique_ptr<Ui::TfrmShopInfoEdit> m_ui;
};

// "收银员资料编辑": the cashier and the 18 front-desk rights of the group
// "收银员权限设置" (RightID 1 to 18 in the group's order), written together in
// one transaction; "全选" / "全清" tick or clear them all.
class TfrmCashierEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmCashierEdit(QWidget *owner = nullptr);
    ~TfrmCashierEdit() override;
    Ui::TfrmCashierEdit *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsShop;
    // The right boxes in RightID order (box i is RightID i + 1).
    QList<QCheckBox *> rightBoxes;

    void IniForm() override;
    void btAddShopClick();
    void SetAllRights(bool on);

protected:
    void BeforeSave() override;
    void AfterBaseSave() override;
    void AfterAddData() override;

private:
    std::unique_ptr<Ui::TfrmCashierEdit> m_ui;
};

// ---- pickers: each owns its editor

class TfrmSelectCards : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectCards(QWidget *owner = nullptr);
};

class TfrmSelectQTShop : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectQTShop(QWidget *owner = nullptr);
};

class TfrmSelectCashier : public TBasePicker {
    Q_OBJECT
public:
    explicit TfrmSelectCashier(QWidget *owner = nullptr);
};
