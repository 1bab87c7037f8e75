#pragma once
// The front desk's base data in the back office: the lists of retail shops,
// counter groups, cashiers, member and stored-value cards, points bands, card
// top-ups and vouchers, with the editors of counter groups, bands, top-ups
// and vouchers (shops, cashiers and cards have theirs in basedata/retail).
//
// A top-up and its card move together: saving one takes what it put on its
// card as stored (read under the row's lock) off that card and puts the new
// amount on the card it names now; deleting one takes its amount off the
// card. Every change of a card's balance gives the card the next DownLogNo,
// so the shops' front desk fetches it again. A cashier goes with its rights;
// the system's default cashier is never deleted. A list opened with a
// condition (the menu's WeChat cards and vouchers, the desktop's card) shows
// the rows of that condition within its own.
#include "basedata/forms/BaseDataEdit.h"
#include "basedata/forms/BaseLists.h"

#include <memory>

namespace Ui {
class TfrmShopTemEdit;
class TfrmCardDiscountEdit;
class TfrmAddCardAmountEdit;
class TfrmVoucherEdit;
} // namespace Ui

class TfrmShopInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmShopInfo(QWidget *parent = nullptr);
};

class TfrmShopTemInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmShopTemInfo(QWidget *parent = nullptr);
};

// The cashiers: deleting one deletes its rights with it.
class TfrmCashierInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmCashierInfo(QWidget *parent = nullptr);
};

class TfrmCardsInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmCardsInfo(QWidget *parent = nullptr);
};

class TfrmCardDiscount : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmCardDiscount(QWidget *parent = nullptr);
};

// The top-ups, summed in the footer; deleting one takes its amount off its card.
class TfrmAddCardAmount : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmAddCardAmount(QWidget *parent = nullptr);

protected:
    void FormShow() override;
};

// "购物卷/礼卷资料"; opened with a condition it is "微信优惠卷资料": the
// vouchers handed out through WeChat, which are neither added nor generated
// here.
class TfrmVoucherInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmVoucherInfo(QWidget *parent = nullptr);
    void bAddExecute() override;
    // "批量生成礼劵": the batch dialog, then the list read again.
    void suitbCancelClick();
    bool wechatOnly() const { return m_wechat; }

protected:
    void IniForm() override;

private:
    bool m_wechat = false;
};

// "柜组资料编辑": code, name and shop are required.
class TfrmShopTemEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmShopTemEdit(QWidget *owner = nullptr);
    ~TfrmShopTemEdit() override;
    Ui::TfrmShopTemEdit *ui() const { return m_ui.get(); }
    qdb::DataSet *dtsShop;
    void IniForm() override;

private:
    std::unique_ptr<Ui::TfrmShopTemEdit> m_ui;
};

// "累计积分折扣编辑": both bounds and a discount above 0; bands are not
// checked against each other.
class TfrmCardDiscountEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmCardDiscountEdit(QWidget *owner = nullptr);
    ~TfrmCardDiscountEdit() override;
    Ui::TfrmCardDiscountEdit *ui() const { return m_ui.get(); }

protected:
    void AfterSaveFailure(SaveFailure cause) override;

private:
    std::unique_ptr<Ui::TfrmCardDiscountEdit> m_ui;
};

// "储值卡冲值编辑": the card is looked up among the stored-value cards not
// stopped (Enter or leaving the card box with text, or "......."); the date
// and the operator are the workstation's when the top-up is added.
class TfrmAddCardAmountEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmAddCardAmountEdit(QWidget *owner = nullptr);
    ~TfrmAddCardAmountEdit() override;
    Ui::TfrmAddCardAmountEdit *ui() const { return m_ui.get(); }

    // The record's Amount when the editor opened it (0 for a new one): shown
    // only; the save works from the stored row.
    qdb::Decimal fltOldAmount;

    void IniForm() override;
    // The card lookup: the card's code and balance, or both emptied.
    void btSelectCardClick();

protected:
    void BeforeSave() override;
    void AfterBaseSave() override;
    void AfterSaveFailure(SaveFailure cause) override;
    SaveErrorReport SaveErrorTexts() override;
    bool FormKeyDown(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmAddCardAmountEdit> m_ui;
    QVariant m_storedCard;       // the stored row's card (null: a new top-up)
    qdb::Decimal m_storedAmount; // and its amount
};

// Changes a card's balance by delta on conn and gives it the next DownLogNo
// (QTCards held for the drawing); in the caller's transaction. Returns the
// number of cards changed (0: no card has that code).
int AddCardBalance(qdb::Connection &conn, const QString &cardsCode, const qdb::Decimal &delta);

// "购物卷/礼卷 资料编辑": a new voucher begins on the server's date.
class TfrmVoucherEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmVoucherEdit(QWidget *owner = nullptr);
    ~TfrmVoucherEdit() override;
    Ui::TfrmVoucherEdit *ui() const { return m_ui.get(); }
    void IniForm() override;

private:
    std::unique_ptr<Ui::TfrmVoucherEdit> m_ui;
};
