/*
 * Works out what an SMS bill needs before it is sent: the pieces of the text, the due times, the
 * lines with a usable number, and whether the account covers the pieces. No state is kept; the
 * line functions read and delete rows in the DataSet they are given. Both time functions rely on
 * BirthdayIn but differ when the header has no time: RecipientSendTime takes tomorrow at midnight,
 * LineSendTime the server's present time.
 */
#include "frontdesk/sms/SmsRules.h"

#include "platform/db/DataSet.h"

#include <functional>

namespace sms {

int CharacterCount(const QString &text) { return int(text.toUcs4().size()); }

bool NeedsSeveralPieces(const QString &text, const QString &signature)
{
    return CharacterCount(text) + CharacterCount(signature) > kPieceLength;
}

QStringList SplitSmsText(const QString &text, const QString &signature)
{
    // The cut is made on code points because mid() on the QString counts UTF-16 units and could
    // split a surrogate pair.
    const QList<uint> chars = text.toUcs4();
    const int sign = CharacterCount(signature);
    QStringList pieces;
    qsizetype from = 0;
    // With 70 characters and a signature of 4, 74 exceeds 65, so 65 go out unsigned; then 5 + 4
    // fits and the loop ends. from may pass the end of the text, so this difference has to stay
    // signed.
    while ((chars.size() - from) + sign > kPieceLength) {
        const QList<uint> piece = chars.mid(from, kPieceLength);
        pieces << QString::fromUcs4(reinterpret_cast<const char32_t *>(piece.constData()), piece.size());
        from += kPieceLength;
    }
    // The brackets come on top of the limit: 61 characters and a signature of 4 end as a piece of
    // 67.
    if (from < chars.size()) {
        const QList<uint> rest = chars.mid(from);
        pieces << QString::fromUcs4(reinterpret_cast<const char32_t *>(rest.constData()), rest.size()) +
                      QLatin1Char('[') + signature + QLatin1Char(']');
    }
    return pieces;
}

// ---------------------------------------------------------------- sending times

SendMode SendModeOf(const QString &typeNo, bool birthdayMode)
{
    // Any other value, an empty one included, means at once, and birthdayMode then has no effect.
    if (typeNo.trimmed() != QStringLiteral("定时发送"))
        return SendMode::Now;
    return birthdayMode ? SendMode::Birthday : SendMode::OnDate;
}

QDate BirthdayIn(int year, const QDate &birthday, int headDay)
{
    // The lead days come off in the birth year and only month and day are carried over: 2 January
    // less 5 days becomes 28 December of year itself.
    const QDate before = birthday.addDays(-headDay);
    const QDate d(year, before.month(), before.day());
    // 3 March 2000 less 3 days is 29 February; in 2023 that date is invalid, so 28 February
    // results.
    return d.isValid() ? d : QDate(year, before.month(), before.day() - 1);
}

namespace {
QDateTime toSecond(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}
} // namespace

QDateTime RecipientSendTime(SendMode mode, const QDateTime &header, int headDay, const QDate &birthday,
                            const QDateTime &serverNow)
{
    if (mode == SendMode::Now)
        return toSecond(serverNow);
    const QDate base = header.isValid() ? header.date() : serverNow.date().addDays(1);
    const QTime at = header.isValid() ? header.time() : QTime(0, 0);
    if (mode == SendMode::OnDate)
        return QDateTime(base, at);
    // Without a birthday the base date goes through the same subtraction: 10 June with headDay 3
    // gives 7 June.
    return QDateTime(BirthdayIn(base.year(), birthday.isValid() ? birthday : base, headDay), at);
}

QDateTime LineSendTime(SendMode mode, const QDateTime &header, int headDay, const QDate &birthday,
                       const QDateTime &serverNow)
{
    if (mode == SendMode::Now)
        return toSecond(serverNow);
    const QDateTime base = header.isValid() ? header : toSecond(serverNow);
    if (mode == SendMode::OnDate)
        return base;
    return QDateTime(BirthdayIn(base.date().year(), birthday.isValid() ? birthday : base.date(), headDay), QTime(0, 0));
}

// ---------------------------------------------------------------- telephone numbers

PhoneProblem CheckPhone(const QString &phone)
{
    if (phone.isEmpty())
        return PhoneProblem::Empty;
    if (phone.size() != 11)
        return PhoneProblem::NotElevenLong;
    // Only the ASCII digits pass; QChar::isDigit would also accept full-width ones.
    for (const QChar c : phone)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return PhoneProblem::NotDigits;
    return PhoneProblem::None;
}

namespace {
QString lineText(qdb::DataSet &lines, int row, int column)
{
    return column < 0 ? QString() : lines.valueAt(row, column).toString();
}
} // namespace

bool IsRecipientLine(qdb::DataSet &lines, int row)
{
    return !lineText(lines, row, lines.fieldIndex(QStringLiteral("HolderName"))).trimmed().isEmpty() ||
           !lineText(lines, row, lines.fieldIndex(QStringLiteral("Telephone"))).trimmed().isEmpty();
}

namespace {
int deleteLines(qdb::DataSet &lines, const std::function<bool(int)> &doomed)
{
    int deleted = 0;
    lines.disableControls();
    // Runs backwards because a deletion shifts the rows after it, while the rows still to be
    // tested keep their numbers.
    for (int r = lines.recordCount() - 1; r >= 0; --r) {
        if (!doomed(r))
            continue;
        lines.setRecNo(r);
        lines.deleteRecord();
        ++deleted;
    }
    lines.enableControls();
    return deleted;
}
} // namespace

int DeleteLinesWithoutRecipient(qdb::DataSet &lines)
{
    return deleteLines(lines, [&](int r) { return !IsRecipientLine(lines, r); });
}

QString FindBadPhone(qdb::DataSet &lines)
{
    const int name = lines.fieldIndex(QStringLiteral("HolderName"));
    const int phone = lines.fieldIndex(QStringLiteral("Telephone"));
    for (int r = 0; r < lines.recordCount(); ++r) {
        if (!IsRecipientLine(lines, r))
            continue;
        // The number is checked untrimmed, so eleven digits and a trailing blank count as not
        // eleven long.
        const QString number = lineText(lines, r, phone);
        const QString who = lineText(lines, r, name).trimmed().isEmpty() ? number.trimmed() : lineText(lines, r, name);
        const PhoneProblem p = CheckPhone(number);
        if (p == PhoneProblem::None)
            continue;
        return QStringLiteral("收信人[") + who + QStringLiteral("] 的手机号码不正确或为空！") +
               (p == PhoneProblem::NotElevenLong ? QStringLiteral("(非11位)")
                : p == PhoneProblem::NotDigits   ? QStringLiteral("(非数字)")
                                                 : QString());
    }
    return QString();
}

int DeleteBadPhoneLines(qdb::DataSet &lines)
{
    const int phone = lines.fieldIndex(QStringLiteral("Telephone"));
    return deleteLines(lines, [&](int r) {
        // Lines with neither name nor number stay; DeleteLinesWithoutRecipient takes those.
        return IsRecipientLine(lines, r) && CheckPhone(lineText(lines, r, phone)) != PhoneProblem::None;
    });
}

// ---------------------------------------------------------------- the provider account

Balance HasEnoughBalance(const std::optional<SmsAccount> &account, qint64 pieces)
{
    if (!account)
        return Balance::UnknownAccount;
    if (account->Quantity >= pieces)
        return Balance::Enough;
    // The piece count is whole, so the price's scale loses nothing: 100 pieces at 0.08 cost 8.00,
    // and exactly 8.00 left is enough.
    const qdb::Decimal cost = qdb::Decimal::mul(account->Price, qdb::Decimal::fromInteger(pieces), account->Price.scale());
    return cost <= account->Amount ? Balance::Enough : Balance::NotEnough;
}

} // namespace sms
