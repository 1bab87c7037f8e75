#pragma once
// The rules of the SMS bill that need no window: how a message is cut into
// pieces, when each recipient's message is due, which telephone numbers are
// sent to, and whether the provider account can pay for a sending. The bill
// window (SendMsg.h) applies them; they are tested as tables.
#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace qdb {
class DataSet;
}

namespace sms {

// A piece the provider sends is at most 65 characters, the signature's
// brackets not counted.
constexpr int kPieceLength = 65;

// The characters of a text as operators count them: Unicode code points (a
// character beyond the basic plane counts once and is never cut in two).
int CharacterCount(const QString &text);

// Text and signature together are longer than one piece: the bill asks
// before it sends several pieces per recipient.
bool NeedsSeveralPieces(const QString &text, const QString &signature);

// The pieces of a message: while the rest followed by the signature is longer
// than 65 characters, the next 65 characters are a piece of their own
// (without signature); what is left, if anything, is the last piece with
// "[" + signature + "]" after it. So a text of exactly 130 characters with a
// one-character signature is two pieces, neither signed.
QStringList SplitSmsText(const QString &text, const QString &signature);

// ---- sending times

enum class SendMode {
    Now,      // "即时发送"
    OnDate,   // "定时发送", date mode: the header's date
    Birthday, // "定时发送", birthday mode: HeadDay days before each birthday
};
SendMode SendModeOf(const QString &typeNo, bool birthdayMode);

// The day in year of the month and day of (birthday - headDay days); 29
// February in a year without one is the day before.
QDate BirthdayIn(int year, const QDate &birthday, int headDay);

// When a recipient added to the bill (from the picker) is due: at once the
// server's time; on a date, the header's date (tomorrow when it has none) at
// the header's time of day; by birthday, that date's year with the day of
// BirthdayIn (the base date's own day when the birthday is empty), at the
// header's time of day.
QDateTime RecipientSendTime(SendMode mode, const QDateTime &header, int headDay, const QDate &birthday,
                            const QDateTime &serverNow);
// What the save gives a line without a time: at once, and on a date without a
// header time, the server's time; on a date the header's time; by birthday the
// day of BirthdayIn in the year of the header's time (or of now), no time of
// day.
QDateTime LineSendTime(SendMode mode, const QDateTime &header, int headDay, const QDate &birthday,
                       const QDateTime &serverNow);

// ---- telephone numbers

enum class PhoneProblem { None, Empty, NotElevenLong, NotDigits };
// A mobile number is exactly 11 digits.
PhoneProblem CheckPhone(const QString &phone);
// A recipient line has a name (HolderName) or a number typed (Telephone).
bool IsRecipientLine(qdb::DataSet &lines, int row);
// Deletes the lines that are no recipient's; the number deleted.
int DeleteLinesWithoutRecipient(qdb::DataSet &lines);
// The first recipient line whose number is not sent to: "收信人[" + name +
// "] 的手机号码不正确或为空！" (the number in place of a name not given) and
// "(非11位)" or "(非数字)" (nothing for an empty number). Empty when every
// number is good.
QString FindBadPhone(qdb::DataSet &lines);
// Deletes every line whose number is not sent to (an empty line's neither);
// the number of lines deleted.
int DeleteBadPhoneLines(qdb::DataSet &lines);

// ---- the provider account

struct SmsAccount {
    qdb::Decimal Amount;   // money left
    qdb::Decimal Price;    // price of one piece
    qint64 Quantity = 0;   // pieces the account may still send
};
enum class Balance { Enough, NotEnough, UnknownAccount };
// Enough for pieces messages when the account may still send that many, or
// else when their price does not exceed the money left. An account the
// provider does not hold pays for nothing.
Balance HasEnoughBalance(const std::optional<SmsAccount> &account, qint64 pieces);

} // namespace sms
