/*
 * Maps text one character at a time between two alphabets by position; encoding and decoding run
 * the same loop with the tables exchanged.
 */
#include "shell/core/Password.h"

static const char kPlain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const char kCoded[] = "aPe3u9cmWLQNrBwHxEM6hvUtyzZCD0JVRkqjbg7l8Y1OdXIFA2n/ofpsK45GST+i";
static_assert(sizeof(kPlain) == 65 && sizeof(kCoded) == 65);

static QString substitute(const QString &text, const char *from, const char *to)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const ushort u = out[i].unicode();
        // Without this test the cast to char below would cut wider characters: U+0141 would become
        // 0x41 and match 'A'.
        if (u >= 128)
            continue;
        for (int p = 0; p < 64; ++p)
            if (from[p] == char(u)) {
                out[i] = QLatin1Char(to[p]);
                break;
            }
    }
    return out;
}

QString EncodePassword(const QString &text) { return substitute(text, kPlain, kCoded); }
QString DecodePassword(const QString &text) { return substitute(text, kCoded, kPlain); }
