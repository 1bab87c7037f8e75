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
    iconv_t m_cd;
};

} // namespace

QByteArray toGbk(const QString &text, QByteArrayView standIn)
{
    thread_local Converter conv("GBK", "UTF-8");
    QByteArray in = text.toUtf8();
    // A GBK form is never longer than the UTF-8 form of the same text; the
    // margin keeps room for the stand-ins of characters without one.
    QByteArray out(in.size() * std::max<qsizetype>(2, standIn.size()) + 2, Qt::Uninitialized);
    char *src = in.data(), *dst = out.data();
    size_t srcLeft = size_t(in.size()), dstLeft = size_t(out.size());
    if (!conv.valid())
        return QByteArray(standIn.data(), standIn.size()).repeated(text.size());
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A character without a GBK form: skip its UTF-8 sequence.
        const uchar lead = uchar(*src);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, srcLeft);
        src += len;
        srcLeft -= len;
        memcpy(dst, standIn.data(), size_t(standIn.size()));
        dst += standIn.size();
        dstLeft -= size_t(standIn.size());
    }
    out.truncate(qsizetype(dst - out.data()));
    return out;
}

QString fromGbk(const QByteArray &data)
{
    thread_local Converter conv("UTF-8", "GB18030");
    if (!conv.valid())
        return QString::fromLatin1(data);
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
