#include "platform/ui/FirstPainting.h"

#include <QApplication>
#include <gtest/gtest.h>

// The texts drawn ahead: each character once a font, each font's first piece
// before the rest; a stop ends the drawing where it stands and the next call
// goes on from there.
TEST(FirstPainting, PiecesOnceAFontAndStopsWhereAsked)
{
    QFont small = QApplication::font();
    small.setPointSize(9);
    QFont bold = small;
    bold.setBold(true);
    qui::addFirstPaintingTexts([=] {
        return std::vector<qui::FirstPaintingText>{{small, QStringLiteral("资料管理 前台管理")},
                                                   {bold, QStringLiteral("功能导航")}};
    });
    qui::addFirstPaintingTexts([=] {
        return std::vector<qui::FirstPaintingText>{{small, QStringLiteral("采购管理")}, {bold, QString()}};
    });
    // small: 资料管理前台采购 (8 characters, two pieces); bold: 功能导航 (one)
    qui::FirstPaintingTextsAhead texts;
    EXPECT_EQ(texts.pieces(), 3);

    int asked = 0;
    EXPECT_FALSE(texts.draw([&] { return ++asked > 2; }));
    EXPECT_EQ(texts.drawn(), 2);
    EXPECT_TRUE(texts.draw());
    EXPECT_EQ(texts.drawn(), 3);
    EXPECT_TRUE(texts.draw([] { return true; })) << "nothing left";
}
