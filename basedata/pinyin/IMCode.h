#pragma once
// Pinyin codes: the Latin transcription of a Chinese name (whole syllables or
// initials) that suppliers, clients and goods carry in PinyinCode so that an
// operator can find them by typing letters.
#include <QByteArray>
#include <QString>

// Flag bits of TextToPinyin.
enum PinyinFlags {
    PinyinWhole = 1,     // whole syllables, otherwise the first letter of each
    PinyinUnread = 2,    // "?" for a character without a reading, otherwise nothing
    PinyinKeepOther = 4, // keep characters other than ASCII letters and digits
};

// The text in GBK (code page 936). A character that has no GBK form becomes a
// double-byte code without a reading.
QByteArray TextToGbk(const QString &text);

// The pinyin code of GBK bytes: ASCII letters upper-cased, other ASCII dropped
// (kept with PinyinKeepOther); full-width ASCII as ASCII keeping its letter case;
// the numbered symbols of row 0xA2 as their numbers and Greek letters as their
// Latin spelling, whole in both modes; cut to maxLength characters. A byte that
// begins no double-byte code counts as a single byte. Negative flags give an
// empty text.
QString TextToPinyinGbk(const QByteArray &gbk, int flags, int maxLength = 255);
QString TextToPinyin(const QString &text, int flags, int maxLength = 255);

// The code the editors and the batch dialog store: empty while the account
// set's pinyin option (ProAndFunc::PinyinFlag) is 0, else TextToPinyin(text,
// flags, 255). Callers pass the option itself as flags: 1 whole syllables,
// 2 initials with "?" for characters without a reading.
QString MakePinyinCode(const QString &text, int flags);
QString MakePinyinCode(const QString &text);

// The work of the batch dialog "批量生成拼音码": refills PinyinCode of every row
// (stopped ones included) of the chosen tables, suppliers, clients and goods in
// this order, with MakePinyinCode(name, PinyinFlag), so that option 0 empties
// the codes. Each table is written in one transaction on DMFM.PADOConnetion1
// (or inside the caller's); returns the number of rows read (rows whose code
// does not change are not written again). The caller checks that the operator
// is a system administrator.
int CreatePinyinCodes(bool suppliers, bool clients, bool goods);
