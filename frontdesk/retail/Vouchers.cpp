/*
 * A start number typed by the user becomes a run of codes, and each code becomes one QTVoucher
 * row. The dialog checks its input, has the codes built in memory and then stores them in a single
 * transaction. InsertVouchers opens no transaction itself and must be called inside one: the
 * numbers it draws are reliable only while the table is held, and an exception has to undo the
 * statements already run.
 */
#include "frontdesk/retail/Vouchers.h"
#include "ui_TfrmAllAddVoucher.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/Formats.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DrawnValues.h"
#include "shell/menu/FormRegistry.h"

#include <QPushButton>

qint64 SplitVoucherNumber(QString &text)
{
    qsizetype digits = 0;
    // Walks back from the end of the text. Eighteen digits fit a qint64, which ends a little above
    // 9.2e18. The test for codes below 128 is needed because isDigit also accepts the digits of
    // other scripts, which toLongLong does not read.
    while (digits < text.size() && digits < 18 && text.at(text.size() - 1 - digits).isDigit() &&
           text.at(text.size() - 1 - digits).unicode() < 128)
        ++digits;
    if (digits == 0)
        return -1;
    const qint64 number = text.right(digits).toLongLong();
    text.chop(digits);
    return number;
}

QStringList VoucherCodes(const QString &start, int count)
{
    QString prefix = start;
    qint64 number = SplitVoucherNumber(prefix);
    if (number < 0)
        return {};
    // The width is that of the typed number, zeros included. B099 gives prefix B and width 3,
    // hence B099, then B100; a number that outgrows the width is not cut, so B99 runs on to B100.
    // A prefix longer than 19 characters makes the width negative, which is raised to 0 below and
    // means no padding.
    const int width = int(std::min<qsizetype>(start.size(), 19) - prefix.size());
    QStringList codes;
    codes.reserve(count);
    for (int i = 0; i < count; ++i, ++number)
        codes << prefix + QString::number(number).rightJustified(std::max(width, 0), QLatin1Char('0'));
    return codes;
}

QString VoucherDatesRefusal(const QDate &begin, const QDate &end)
{
    // A missing date is not refused here; the dialog tests for that separately, with a message of
    // its own.
    if (!begin.isValid() || !end.isValid() || end >= begin)
        return {};
    return QStringLiteral("有效日期（%1）不能早于开始日期（%2）！").arg(qui::formatDate(end), qui::formatDate(begin));
}

void InsertVouchers(qdb::Connection &conn, const QStringList &codes, const qdb::Decimal &amount, const QDate &begin,
                    const QDate &end)
{
    // The table is held before the highest numbers are read. Otherwise two batches stored at the
    // same time could draw the same keys.
    fw::HoldTablesForDrawing(conn, {QStringLiteral("QTVoucher")});
    // the first key as every record key is drawn, the others counting on
    const QString first = NextSerialNo(QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"), 6);
    // Thrown as a database error, so that the transaction is undone and the dialog reports it on
    // the same path as a refused insert.
    if (first.isEmpty())
        throw qdb::DbError(QStringLiteral("表序号超过6位"), QStringLiteral("P0001"));
    // the organisation sign, then a serial of six digits
    constexpr int keyWidth = 6;
    const QString keyPrefix = first.left(first.size() - keyWidth);
    const qint64 firstKey = first.right(keyWidth).toLongLong();
    // Tests the last key of the batch, before any row is written. From 999990, ten codes end at
    // 999999 and pass; eleven would need 1000000, which no longer fits six digits.
    if (firstKey + codes.size() - 1 > 999999)
        throw qdb::DbError(QStringLiteral("数据表 QTVoucher 的6位序号已用完"), QStringLiteral("P0001"));
    // Coalesce makes the numbering start at 1 on an empty table, where Max is null.
    const int firstLog = conn.scalar(QStringLiteral("Select Coalesce(Max(DownLogNo),0)+1 From QTVoucher")).toInt();
    const QVariant value = QVariant::fromValue(amount);
    constexpr int kRowsPerStatement = 1000;
    // 2500 codes go out as statements of 1000, 1000 and 500 rows. The index at + i runs on across
    // them, so keys, codes and log numbers continue without a gap.
    for (int at = 0; at < codes.size(); at += kRowsPerStatement) {
        const int n = std::min<int>(kRowsPerStatement, int(codes.size()) - at);
        QString sql = QStringLiteral(
            "Insert into QTVoucher(VoucherNo,VoucherCode,Amount,BeginDate,EndDate,IsBack,DownLogNo) values ");
        QVariantList params;
        params.reserve(n * 6);
        for (int i = 0; i < n; ++i) {
            // Seven columns but six marks: IsBack is written as a literal 0. The values below must
            // follow the order of the marks.
            sql += i ? QStringLiteral(",(?,?,?,?,?,0,?)") : QStringLiteral("(?,?,?,?,?,0,?)");
            params << QString(keyPrefix + QString::number(firstKey + at + i).rightJustified(keyWidth, QLatin1Char('0')))
                   << codes.at(at + i) << value << begin << end << firstLog + at + i;
        }
        conn.execute(sql, params);
    }
}

TfrmAllAddVoucher::TfrmAllAddVoucher(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmAllAddVoucher"), owner), m_ui(std::make_unique<Ui::TfrmAllAddVoucher>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("批量生成礼卷"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmAllAddVoucher::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmAllAddVoucher::~TfrmAllAddVoucher() = default;

bool TfrmAllAddVoucher::suibtSaveClick()
{
    const QString start = m_ui->suiEdit1->text().trimmed();
    const auto refuse = [](const QString &text, QWidget *focus) {
        ShowInfo(text);
        if (focus)
            focus->setFocus();
        return false;
    };
    if (start.isEmpty())
        return refuse(QStringLiteral("起始号码不能为空！"), m_ui->suiEdit1);
    // Only the first character counts: 0012 is refused, while A0012 is accepted and keeps its
    // zeros.
    if (start.startsWith(QLatin1Char('0')))
        return refuse(QStringLiteral("起始号码不能以0开头！"), m_ui->suiEdit1);
    bool ok = false;
    const int count = m_ui->suiNumberEdit1->text().trimmed().toInt(&ok);
    // Blank text, anything that is not a whole number and a value beyond the range of int leave ok
    // false, and are refused like 0.
    if (!ok || count <= 0)
        return refuse(QStringLiteral("生成张数必须大于0！"), m_ui->suiNumberEdit1);
    const std::optional<qdb::Decimal> amount = qdb::Decimal::fromString(m_ui->suiNumberEdit2->text());
    if (!amount || !(*amount > qdb::Decimal()))
        return refuse(QStringLiteral("面值必须大于0！"), m_ui->suiNumberEdit2);
    const QDate begin = m_ui->suiDBBeginDate->value(), end = m_ui->suiDBEndDate->value();
    if (!begin.isValid() || !end.isValid())
        return refuse(QStringLiteral("开始日期和有效日期不能为空"), m_ui->suiDBBeginDate);
    if (const QString dates = VoucherDatesRefusal(begin, end); !dates.isEmpty())
        return refuse(dates, m_ui->suiDBEndDate);
    const QStringList codes = VoucherCodes(start, count);
    // The count is known to be positive by now, so an empty list can only mean that the start
    // number does not end in a digit.
    if (codes.isEmpty())
        return refuse(QStringLiteral("起始号码必须以数字结尾！"), m_ui->suiEdit1);
    try {
        qdb::inTransaction(DMFM.PADOConnetion1,
                           [&] { InsertVouchers(DMFM.PADOConnetion1, codes, *amount, begin, end); });
    } catch (const qdb::DbError &e) {
        SaveErrorReport how;
        // Names the column whose duplicates are to be reported as a code already taken.
        how.codeColumns = {QStringLiteral("VoucherCode")};
        ReportSaveError(e, how);
        m_ui->suiEdit1->setFocus();
        return false;
    }
    Close();
    return true;
}

QUENDO_REGISTER_FORM(TfrmAllAddVoucher);
