#pragma once
// The texts a window draws in its first painting, drawn ahead into a scratch
// image while the program waits for the server (the login's password check),
// so that the window's making and painting find their faces open at their
// sizes and their glyphs rasterised in the font engines' caches. Only the
// caches change: what is painted later is the same.
//
// A part registers the texts of its window once (the fixed captions: menu
// titles, group names, tiles); they are asked for when drawn ahead, so they
// may name what is known only then (the set's name).
#include <QFont>
#include <QString>
#include <functional>
#include <vector>

namespace qui {

struct FirstPaintingText {
    QFont font;
    QString text;
};
using FirstPaintingTexts = std::function<std::vector<FirstPaintingText>()>;

void addFirstPaintingTexts(FirstPaintingTexts source);

// The registered texts, each character once a font, cut into short pieces:
// each font's first piece comes first (a face opened at a size costs more than
// a glyph), then the rest in the order the sources give them.
class FirstPaintingTextsAhead {
public:
    FirstPaintingTextsAhead();
    // Draws the pieces not drawn yet, asking stop() before each: true (the
    // awaited answer has come) ends the drawing until the next call. Whether
    // every piece is drawn.
    bool draw(const std::function<bool()> &stop = {});
    int drawn() const { return int(m_next); }
    int pieces() const { return int(m_pieces.size()); }

private:
    std::vector<std::pair<QFont, QString>> m_pieces;
    size_t m_next = 0;
};

} // namespace qui
