#pragma once
// The server's texts as an error keeps them: a server's message can be as
// long as what it quotes (an invalid input of 40 MB is quoted whole), and
// every message box, log line and refusal built on a DbError shows it. A
// DbError keeps at most kMaxErrorText characters of its message and of its
// detail; a longer text is cut there and ends with kCutMark.
#include <QString>

namespace qdb {

constexpr qsizetype kMaxErrorText = 2000;
inline constexpr char16_t kCutMark[] = u"…(已截断)";
// The text cut to kMaxErrorText characters (never inside a character), with
// kCutMark when anything was left out.
QString cutErrorText(const QString &text);
// A text of the server or the client library (UTF-8, null for none) as an
// error keeps it: only as many of its bytes are converted as can make more
// than kMaxErrorText characters, so that what is left out is never converted.
QString serverText(const char *utf8);

} // namespace qdb
