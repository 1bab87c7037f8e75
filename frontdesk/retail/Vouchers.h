#pragma once
// Vouchers in batches ("批量生成礼卷"): codes counted up from a start number
// whose numeric tail runs and whose left part stays as the prefix, zero-padded
// to the length typed (A0012 gives A0012, A0013 ...; A98 gives A98, A99,
// A100). The whole batch is stored in one transaction or not at all.
#include "shell/core/SaveErrors.h"
#include "shell/forms/RootSui.h"

#include <QDate>
#include <memory>

namespace Ui {
class TfrmAllAddVoucher;
}

// Splits a start number: returns the value of its longest tail of digits (at
// most 18) and leaves the part before it in text; -1 when it does not end in
// a digit (text unchanged).
qint64 SplitVoucherNumber(QString &text);

// The codes of a batch: count codes from start (its prefix kept, the number
// zero-padded to start's length, at most 19 characters). Empty when start has
// no numeric tail.
QStringList VoucherCodes(const QString &start, int count);

// The refusal of a voucher valid until (有效日期) a day before it begins
// (开始日期), naming both dates; empty when the dates are in order (one day,
// begin = end, is in order).
QString VoucherDatesRefusal(const QDate &begin, const QDate &end);

// Stores the vouchers of codes, face value amount, valid from begin to end,
// not redeemed, with keys and change numbers drawn while QTVoucher is held,
// inserted many rows a statement; in conn's open transaction. Errors reach the
// caller.
void InsertVouchers(qdb::Connection &conn, const QStringList &codes, const qdb::Decimal &amount, const QDate &begin,
                    const QDate &end);

class TfrmAllAddVoucher : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAllAddVoucher(QWidget *owner = nullptr);
    ~TfrmAllAddVoucher() override;
    Ui::TfrmAllAddVoucher *ui() const { return m_ui.get(); }

    // "确定": the checks in order, then the batch; closes when stored, else
    // tells why (a code taken: "保存失败，已存在相同编号") and stays.
    bool suibtSaveClick();

private:
    std::unique_ptr<Ui::TfrmAllAddVoucher> m_ui;
};
