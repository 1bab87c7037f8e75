/*
 * Collects the texts that registered sources supply, reduces them to distinct characters per font,
 * and draws them in pieces onto a throwaway image. Sources must be added before
 * FirstPaintingTextsAhead is constructed, since the constructor asks them once; draw() then works
 * through the pieces over one or more calls.
 */
#include "platform/ui/FirstPainting.h"

#include <QImage>
#include <QPainter>

namespace qui {

namespace {
std::vector<FirstPaintingTexts> &sources()
{
    // A local static is built on first use, so sources may register during static initialisation
    // too.
    static std::vector<FirstPaintingTexts> s;
    return s;
}
constexpr qsizetype kPiece = 4; // characters drawn between two questions
} // namespace

void addFirstPaintingTexts(FirstPaintingTexts source) { sources().push_back(std::move(source)); }

FirstPaintingTextsAhead::FirstPaintingTextsAhead()
{
    std::vector<std::pair<QFont, QString>> byFont;
    for (const FirstPaintingTexts &source : sources())
        for (const FirstPaintingText &t : source()) {
            auto it = std::find_if(byFont.begin(), byFont.end(), [&](const auto &f) { return f.first == t.font; });
            if (it == byFont.end())
                it = byFont.insert(byFont.end(), {t.font, QString()});
            for (const QChar c : t.text)
                if (!c.isSpace() && !it->second.contains(c))
                    it->second.append(c);
        }
    // A font with ten characters gives four in this round, then four and two in the next.
    for (const auto &[font, chars] : byFont)
        if (!chars.isEmpty())
            m_pieces.emplace_back(font, chars.left(kPiece));
    for (const auto &[font, chars] : byFont)
        for (qsizetype i = kPiece; i < chars.size(); i += kPiece)
            m_pieces.emplace_back(font, chars.mid(i, kPiece));
}

bool FirstPaintingTextsAhead::draw(const std::function<bool()> &stop)
{
    if (m_next == m_pieces.size())
        return true;
    // glyphs are cached by the font engine, whatever the device: a small
    // image will do
    QImage scratch(128, 32, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    p.setPen(Qt::black);
    for (; m_next < m_pieces.size(); ++m_next) {
        // Asked before drawing, so m_next still names the undrawn piece and the next call resumes
        // there.
        if (stop && stop())
            return false;
        p.setFont(m_pieces[m_next].first);
        p.drawText(0, 24, m_pieces[m_next].second);
    }
    return true;
}

} // namespace qui
