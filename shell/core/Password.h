#pragma once
#include <QString>

// The administrator password in "ConfigServer.ini" is kept through a character
// substitution over two 64-character alphabets; characters outside the first
// alphabet are kept as they are. (scripts/setup.sh decodes with the same pair.)
QString EncodePassword(const QString &text);
QString DecodePassword(const QString &text);
