#include "platform/ini/Gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace qini {

namespace {

// One converter per thread and direction: iconv descriptors keep state.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    bool valid() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    // Owned and closed by the destructor, so a Converter must not be copied: the copy would close
    // the same descriptor again.
    iconv_t m_cd;
};

// Converts text, writing what unmapped(code point) gives for each character
// without a GBK form.
template <class Unmapped> QByteArray convertToGbk(const QString &text, Unmapped unmapped)
{
    // Each instantiation of the template has its own converter in each thread.
    thread_local Converter conv("GBK", "UTF-8");
    QByteArray in = text.toUtf8();
    if (!conv.valid()) {
        QByteArray out;
        // Without a converter just ASCII passes; every other character is replaced.
        for (const char32_t c : text.toUcs4())
            out += c < 0x80 ? QByteArray(1, char(c)) : unmapped(c);
        return out;
    }
    // A GBK form is never longer than the UTF-8 form of the same text; the
    // buffer grows when the replacements need more.
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    qsizetype written = 0;
    // Brings the descriptor back to its initial state, as the previous text may have ended in an
    // error.
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    const auto room = [&](qsizetype need) {
        if (out.size() - written < need)
            out.resize(std::max(out.size() * 2, written + need + 16));
    };
    while (srcLeft > 0) {
        char *dst = out.data() + written;
        size_t dstLeft = size_t(out.size() - written);
        const size_t r = iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft);
        // Kept as an offset because room() may move the buffer; dst is worked out anew on each
        // turn.
        written = qsizetype(dst - out.data());
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            // iconv has already moved src past what it converted, so the next turn goes on from
            // there.
            room(qsizetype(srcLeft) + 16);
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A character without a GBK form: replace its UTF-8 sequence.
        const uchar lead = uchar(*src);
        // The lead byte tells the length: 0xE4 opens a sequence of three. The limit to srcLeft
        // keeps the step inside the input.
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, srcLeft);
        const QString one = QString::fromUtf8(src, qsizetype(len));
        const QList<uint> ucs = one.toUcs4();
        const QByteArray rep = unmapped(ucs.isEmpty() ? 0xFFFD : char32_t(ucs.first()));
        src += len;
        srcLeft -= len;
        room(rep.size());
        memcpy(out.data() + written, rep.constData(), size_t(rep.size()));
        written += rep.size();
    }
    out.truncate(written);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text, QByteArrayView standIn)
{
    const QByteArray rep(standIn.data(), standIn.size());
    return convertToGbk(text, [&rep](char32_t) -> QByteArray { return rep; });
}

QByteArray toGbkWithReferences(const QString &text)
{
    return convertToGbk(text, [](char32_t c) -> QByteArray { return "&#" + QByteArray::number(uint(c)) + ';'; });
}

QString fromGbk(const QByteArray &data)
{
    thread_local Converter conv("UTF-8", "GB18030");
    if (!conv.valid())
        return QString::fromLatin1(data);
    // Four bytes for each input byte leave enough room for the UTF-8 form, so the buffer does not
    // grow here.
    QByteArray out(data.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(data.constData());
    size_t inLeft = size_t(data.size());
    char *o = out.data();
    size_t outLeft = size_t(out.size());
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(conv.get(), &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            if (errno == E2BIG)
                break;
            // skip a byte that is not GBK
            ++in;
            --inLeft;
        }
    }
    out.truncate(qsizetype(out.size() - qsizetype(outLeft)));
    return QString::fromUtf8(out);
}

} // namespace qini
