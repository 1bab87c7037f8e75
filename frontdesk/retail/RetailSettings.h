#pragma once
// Settings the shops' front desk and the hosted WeChat service read:
//   - TfrmSHOPSysSet ("零售店设置"): the one row of QTSysSet (receipt texts,
//     what a receipt prints, points);
//   - TfrmQTVoucherSet ("微信优惠劵设置") and TfrmQTWXVipSet ("微信会员卡设置"):
//     the coupon and member-card campaigns of the official account, stored
//     here and copied at once to the hosted database. The copy replaces the
//     account's hosted row in one transaction of its own connection: a failed
//     copy leaves the hosted row as it was, the local one stays stored,
//     "保存失败" is shown and saving again copies again.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSHOPSysSet;
class TfrmQTVoucherSet;
class TfrmQTWXVipSet;
} // namespace Ui

class TfrmSHOPSysSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSHOPSysSet(QWidget *owner = nullptr);
    ~TfrmSHOPSysSet() override;
    Ui::TfrmSHOPSysSet *ui() const { return m_ui.get(); }
    qdb::DataSet *dtsSysSet;
    // "保存": the receipt content is required ("请选择打印内容！"); the row is
    // stored (added on an empty table) and the dialog closes.
    bool suibtSaveClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSHOPSysSet> m_ui;
};

// The hosted copies, each on a connection of its own opened by
// ConnectWebDatabase: the account's row deleted and the row inserted with
// bound values, in one transaction. False when the hosted database could not
// be reached or refused.
bool CopyVoucherSetToHosted(const qdb::DataSet &row);
bool CopyVipSetToHosted(const qdb::DataSet &row);

// The news replies a campaign can point to: reply messages of the news kind
// that hold exactly one article.
QString SingleNewsRepliesSQL();

class TfrmQTVoucherSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTVoucherSet(QWidget *owner = nullptr);
    ~TfrmQTVoucherSet() override;
    Ui::TfrmQTVoucherSet *ui() const { return m_ui.get(); }
    qdb::DataSet *dtsSet, *dtsMsg;
    bool suibtSaveClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmQTVoucherSet> m_ui;
};

// The member-card campaign: the discount rate belongs to "固定折扣" (shown only
// then; emptied when the kind changes to another). Refused without the
// account's WeChat ID, as the coupon campaign is.
class TfrmQTWXVipSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTWXVipSet(QWidget *owner = nullptr);
    ~TfrmQTWXVipSet() override;
    Ui::TfrmQTWXVipSet *ui() const { return m_ui.get(); }
    qdb::DataSet *dtsSet, *dtsMsg;
    bool suibtSaveClick();

protected:
    void FormShow() override;

private:
    void salesTypeChanged();
    std::unique_ptr<Ui::TfrmQTWXVipSet> m_ui;
};
