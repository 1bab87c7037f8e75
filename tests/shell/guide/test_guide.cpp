/*
 * Checks the shell's graphical navigation: colour texts, the table of frames, tiles, the side bar,
 * hover pictures, and the guide window with its trees. The first tests need no menu; the later
 * ones use a fixture that makes a temporary program folder, registers a few forms and builds a
 * main menu beside an MDI area. They click tiles, tree nodes or menu handlers, then look for the
 * effect in the MDI area, the menu's actions or the ini file. The environment variable, the
 * ProAndFunc values, the message handler and the pick hooks are shared by the whole process, so
 * they are put back after use.
 */
#include "platform/ini/IniFile.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/guide/ColorText.h"
#include "shell/guide/FrameTable.h"
#include "shell/guide/GuidForm.h"
#include "shell/guide/ModuleFrame.h"
#include "shell/guide/NavBar.h"
#include "shell/guide/TImageEx.h"
#include "shell/guide/TileControl.h"
#include "shell/menu/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// An empty form to open. It sets no object name itself, yet openForms() counts by that name, so
// the name comes from the code that opens the form. Closing it also deletes it.
class DummyForm : public QWidget {
public:
    DummyForm(QWidget *owner, const FormArgs &) : QWidget(owner) { setAttribute(Qt::WA_DeleteOnClose); }
};

// A program folder of its own (pictures copied from the real one, an empty
// ConfigServer.ini) and a main window with the main menu and an MDI area.
class GuideTest : public ::testing::Test {
protected:
    // The order matters: the folder and the ini path are redirected first, then the forms are
    // registered, and only then is the menu built on the window.
    void SetUp() override
    {
        // Taken before the variable changes below, so it still names the shipped pictures;
        // copyPictures() needs that path later.
        m_pictures = programDir() + QStringLiteral("/Image");
        m_oldDir = qgetenv("QUENDO_PROGRAM_DIR");
        // A link saves copying every picture, but writing below Image would then reach the shipped
        // files. Tests that change pictures replace the link first.
        QFile::link(m_pictures, dir.filePath(QStringLiteral("Image")));
        qputenv("QUENDO_PROGRAM_DIR", dir.path().toLocal8Bit());
        ini = dir.filePath(QStringLiteral("ConfigServer.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.close();
        ProAndFunc::ConfigIniFile = ini;

        // These six are the only forms the tests can open. Items that lead to other forms, such as
        // NJHPay, count as missing and are expected to be disabled, so adding a name here can
        // break those checks.
        for (const char *name : {"frmBuyOrder", "frmSupplierInfo", "frmOASend", "frmGoodsType", "frmExpenseType", "frmMRPCalculate"})
            registry.add(QString::fromLatin1(name), [](QWidget *o, const FormArgs &a) { return new DummyForm(o, a); });
        window.setCentralWidget(area);
        menu = new MainMenu(&window, registry);
        window.resize(1100, 700);
        window.show();
    }
    // The window and its children still exist here, as the fixture's members are destroyed after
    // TearDown(). Only state that outlives the fixture is reset.
    void TearDown() override
    {
        qputenv("QUENDO_PROGRAM_DIR", m_oldDir);
        ProAndFunc::ConfigIniFile.clear();
        ProAndFunc::USeOA = false;
        ProAndFunc::PinyinFlag = 0;
        // The handlers the tests install capture their local variables by reference. Left in
        // place, one would refer to variables that are gone.
        setMessageHandler({});
    }
    // the pictures of one frame as real files, to change them
    void copyPictures(const QString &frameFolder)
    {
        const QString target = dir.filePath(QStringLiteral("Image/") + frameFolder);
        // Removes the link and not the folder it points to. With the link still there, the copies,
        // and a test's later removal of a picture, would act on the shipped files. Afterwards
        // Image holds just the one frame's folder.
        QFile::remove(dir.filePath(QStringLiteral("Image")));
        QDir().mkpath(target);
        for (const QFileInfo &fi : QDir(m_pictures + QLatin1Char('/') + frameFolder).entryInfoList(QDir::Files))
            QFile::copy(fi.filePath(), target + QLatin1Char('/') + fi.fileName());
    }
    // Counts the MDI windows whose inner widget has this object name. A subwindow may hold no
    // widget, hence the null check; each match adds 1 through the bool.
    int openForms(const QString &name) const
    {
        int n = 0;
        for (QMdiSubWindow *s : area->subWindowList())
            n += s->widget() && s->widget()->objectName() == name;
        return n;
    }
    // Opens a guide window as an MDI child and lets pending events run, so that visibility and
    // layout are settled before a test looks at them. Each call makes another window and leaves
    // the earlier ones open.
    TfrmGuidForm *showGuide()
    {
        auto *guide = new TfrmGuidForm(&window);
        area->addSubWindow(guide)->show();
        QApplication::processEvents();
        return guide;
    }
    // Every node of a tree, each opened as the operator opens it (a submenu's
    // nodes are made when it is first opened).
    static QStringList nodeNames(QTreeWidget *tree)
    {
        QStringList names;
        // The iterator goes depth first and looks for children only when it is advanced. Nodes
        // made by the setExpanded() below are therefore visited by the next step of the same walk.
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) {
            // This policy marks a submenu node that shows it can be opened although its children
            // may not be made yet.
            if ((*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                (*it)->setExpanded(true);
            names.append((*it)->data(0, TfrmGuidForm::MenuNameRole).toString());
        }
        return names;
    }
    // A node and those below it as text: caption, name, disabled, with the
    // nodes below in brackets.
    static QStringList nodeTree(const QTreeWidgetItem *node)
    {
        // An enabled leaf with caption A and name B gives "A|B|0". A parent with that leaf gives
        // its own text, then "[", "A|B|0", "]". The brackets keep the depth, so two trees with the
        // same nodes nested differently do not compare equal.
        QStringList out{QStringLiteral("%1|%2|%3")
                            .arg(node->text(0), node->data(0, TfrmGuidForm::MenuNameRole).toString())
                            .arg(node->isDisabled())};
        if (node->childCount() > 0) {
            out << QStringLiteral("[");
            for (int i = 0; i < node->childCount(); ++i)
                out << nodeTree(node->child(i));
            out << QStringLiteral("]");
        }
        return out;
    }

    QTemporaryDir dir;
    QString ini;
    // Declared before the window and so destroyed after it, which keeps the registry alive as long
    // as the widgets of the window.
    FormRegistry registry;
    QMainWindow window;
    // Made without a parent; setCentralWidget() in SetUp() hands it to the window, which then
    // deletes it.
    QMdiArea *area = new QMdiArea;
    MainMenu *menu = nullptr;

private:
    QString m_pictures;
    QByteArray m_oldDir;
};

} // namespace

// Plain numbers hold red in the lowest byte: 255 is 0x0000FF and gives red, 16711680 is 0xFF0000
// and gives blue. A "#rrggbb" text has red first instead. -16777201 is 0xFF00000F in 32 bits and
// must give the same grey as clBtnFace. Empty, blank, unknown and out-of-range texts give the
// caller's fallback.
TEST(ColorText, ReadsColourNamesNumbersAndQtNames)
{
    // An unusual colour, so that a result equal to it can only be the fallback and not a parsed
    // value from the table.
    const QColor fallback(1, 2, 3);
    const struct {
        const char *text;
        QColor expected;
    } cases[] = {
        {"#ff8000", QColor(255, 128, 0)},  {"clRed", QColor(255, 0, 0)},       {"CLWHITE", QColor(255, 255, 255)},
        {"clNavy", QColor(0, 0, 128)},     {"255", QColor(255, 0, 0)},         {"16711680", QColor(0, 0, 255)},
        {"$00FF0000", QColor(0, 0, 255)},  {"0x0000FF00", QColor(0, 255, 0)},  {"clBtnFace", QColor(240, 240, 240)},
        {"-16777201", QColor(240, 240, 240)}, {"steelblue", QColor(70, 130, 180)}, {"", fallback},
        {"  ", fallback},                  {"nonsense", fallback},             {"$1FFFFFFF", fallback},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ColorFromText(QString::fromLatin1(c.text), fallback), c.expected) << c.text;
    // The three channels differ (0x12, 0x34, 0x56), so writing and reading back with red and blue
    // swapped on one side only would show.
    EXPECT_EQ(ColorFromText(ColorToText(QColor(18, 52, 86))), QColor(18, 52, 86));
}

// A detail code is only text in the table, so a misspelt one would compile and leave a tile
// without its page. The loop resolves each code that is set.
TEST(FrameTable, DetailPagesNameFramesOfTheTable)
{
    EXPECT_EQ(AllFrameDefs().size(), 44);
    for (const FrameDef &f : AllFrameDefs())
        for (const FrameTile &t : f.tiles)
            if (!t.detailCode.isEmpty()) {
                EXPECT_NE(FindFrameDef(t.detailCode), nullptr) << qPrintable(f.code) << " " << qPrintable(t.name);
            }
    // The C++ escape stands for one backslash, which separates a parent frame's code from its
    // page's.
    EXPECT_EQ(FindFrameDef(QStringLiteral("BBZX\\QTPOSXSTJ"))->tiles.size(), 14);
    // Other tests ask for this frame as "ZDH"; the lower case here shows that the lookup ignores
    // case.
    EXPECT_EQ(FindFrameDef(QStringLiteral("zdh"))->tiles.at(1).caption, QStringLiteral("资料管理"));
}

// A tile draws its caption as it is now: a new caption (or font) after it was
// drawn is broken into lines afresh, as a tile given it from the start breaks it.
TEST(TTileItem, ACaptionChangedAfterDrawingIsDrawnAsNew)
{
    TTileControl tiles;
    TTileItem *changed = tiles.addItem(QStringLiteral("a"));
    TTileItem *fresh = tiles.addItem(QStringLiteral("b"));
    const QString longCaption = QStringLiteral("期初库存商品录入单汇总表");
    changed->setText(QStringLiteral("商品"));
    // Drawing once with the short caption matters: it gives the tile the chance to keep line
    // breaks that the next caption must replace.
    const QImage before = changed->grab().toImage();
    changed->setText(longCaption);
    fresh->setText(longCaption);
    // Without this check the comparison below could pass with both tiles drawing no caption at
    // all.
    EXPECT_NE(changed->grab().toImage(), before);
    EXPECT_EQ(changed->grab().toImage(), fresh->grab().toImage());
    QFont bigger = TTileItem::defaultFont();
    bigger.setPointSize(14);
    changed->setTextFont(bigger);
    fresh->setTextFont(bigger);
    EXPECT_EQ(changed->grab().toImage(), fresh->grab().toImage());
}

// The side bar's group buttons in their states' colours: the open group's
// (style 5) over the one under the mouse (1), else the plain one (0); a colour
// set later is drawn at once.
TEST(TNavBar, GroupButtonsTakeTheirStatesColours)
{
    TNavBar bar;
    for (int i = 0; i < 3; ++i)
        bar.addGroup(QStringLiteral("g%1").arg(i), QStringLiteral("组%1").arg(i), [] { return new QWidget; });
    bar.resize(210, 300);
    // Both colours of a style are the same, so the pixel read does not depend on where in the
    // button it is taken.
    bar.setStyleColors(0, Qt::red, Qt::red);
    bar.setStyleColors(1, Qt::green, Qt::green);
    bar.setStyleColors(5, Qt::blue, Qt::blue);
    bar.setActiveGroup(1);
    bar.show();
    // Reads one pixel close to the top right corner, at x = width - 3 and y = 3, as the button's
    // background colour.
    const auto colourOf = [](QWidget *button) { return button->grab().toImage().pixelColor(button->width() - 3, 3); };
    EXPECT_EQ(colourOf(bar.groupButton(0)), QColor(Qt::red));
    EXPECT_EQ(colourOf(bar.groupButton(1)), QColor(Qt::blue));
    // The attribute is set by hand because no mouse moves in a test. It goes on a closed group and
    // on the open one, to show which state wins when both apply.
    bar.groupButton(2)->setAttribute(Qt::WA_UnderMouse);
    bar.groupButton(1)->setAttribute(Qt::WA_UnderMouse);
    EXPECT_EQ(colourOf(bar.groupButton(2)), QColor(Qt::green));
    EXPECT_EQ(colourOf(bar.groupButton(1)), QColor(Qt::blue)) << "the open group stays in its colour";
    bar.setStyleColors(0, Qt::yellow, Qt::yellow);
    EXPECT_EQ(colourOf(bar.groupButton(0)), QColor(Qt::yellow));
}

TEST(TImageEx, HotPictureShiftAndActiveChange)
{
    TImageEx img;
    QPixmap normal(40, 40), hot(40, 40);
    normal.fill(Qt::red);
    hot.fill(Qt::blue);
    img.setPicture(normal);
    img.setHotPicture(hot);
    QSignalSpy spy(&img, &TImageEx::activeChange);
    const QRect rest = img.pictureRect();
    // (105 - 40) / 2 is 32.5, cut to 32 on both axes.
    EXPECT_EQ(rest, QRect(32, 32, 40, 40)) << "centred in 105 x 105";
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&img, &enter);
    EXPECT_TRUE(img.isActive());
    EXPECT_EQ(img.Picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Under the mouse the picture moves 2 pixels up and left, from 32 to 30, and the next check
    // but one expects it back in its old place.
    EXPECT_EQ(img.pictureRect(), rest.translated(-2, -2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&img, &leave);
    EXPECT_EQ(img.Picture().toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(img.pictureRect(), rest);
    // An assertion and not an expectation, because the lines below index both signals and would
    // read past the end if one had not come.
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());

    // a hot picture given by its file is read when the mouse first comes over
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hot.png"));
    QPixmap green(40, 40);
    green.fill(Qt::green);
    // The file does not exist yet at this point. Reading it here would find nothing, so the green
    // seen later proves the picture is loaded on entering.
    img.setHotPictureFile(file);
    ASSERT_TRUE(green.save(file, "PNG")); // (written after it was given)
    QApplication::sendEvent(&img, &enter);
    EXPECT_EQ(img.Picture().toImage().pixelColor(0, 0), QColor(Qt::green));
    QApplication::sendEvent(&img, &leave);
    EXPECT_EQ(img.Picture().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(GuideTest, TilesMirrorTheirMenuItems)
{
    // The frame gets the menu to mirror; each tile finds its item there by name and takes over
    // caption, visibility and whether it can be used.
    TModuleFrame first(QStringLiteral("ZDH"), nullptr, menu);
    TTileControl *zdh = first.dtxTile1;
    EXPECT_EQ(zdh->item(QStringLiteral("nqt"))->text(), QStringLiteral("前台管理")) << "found without letter case";
    EXPECT_TRUE(zdh->item(QStringLiteral("acJBJXC"))->isItemVisible()) << "a group header";
    EXPECT_EQ(zdh->item(QStringLiteral("acJBJXC"))->text(), QStringLiteral("进销存"));

    TModuleFrame buy(QStringLiteral("CGGL"), nullptr, menu);
    EXPECT_FALSE(buy.dtxTile1->item(QStringLiteral("NJHExpense"))->isItemVisible()) << "hidden in the menu";
    // a mirrored tile clicks its menu item; one whose form is missing does nothing
    buy.dtxTile1->item(QStringLiteral("NJHORder"))->click();
    // The second click must bring back the open form and not make another, so the count below
    // stays at 1.
    buy.dtxTile1->item(QStringLiteral("NJHORder"))->click();
    EXPECT_EQ(openForms(QStringLiteral("frmBuyOrder")), 1);
    EXPECT_FALSE(buy.dtxTile1->item(QStringLiteral("NJHPay"))->isItemEnabled());
    buy.dtxTile1->item(QStringLiteral("NJHPay"))->click();
    // One window in all: the order form. The click on the disabled NJHPay tile has added none.
    EXPECT_EQ(area->subWindowList().size(), 1);

    // a tile of a submenu without a detail page opens the submenu below itself
    TModuleFrame production(QStringLiteral("SCGL"), nullptr, menu);
    // Shown first, because the popup is to open below a tile on the screen.
    production.show();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    production.dtxTile1->item(QStringLiteral("MRP1"))->click();
    QMenu *mrp = menu->item(QStringLiteral("MRP1"))->menu();
    ASSERT_NE(mrp, nullptr);
    EXPECT_TRUE(mrp->isVisible());
    // The same action pointers in the same order, so the popup is the main menu's own submenu and
    // not a copy that could drift from it.
    EXPECT_EQ(mrp->actions(), menu->items(menu->item(QStringLiteral("MRP1"))));
    mrp->close();

    // OA off: the OA tiles are hidden, the OA submenu's items included
    TModuleFrame tools(QStringLiteral("FZGJ"), nullptr, menu);
    for (const char *name : {"NFZOA", "NOASend", "OA3", "N95"})
        EXPECT_FALSE(tools.dtxTile1->item(QString::fromLatin1(name))->isItemVisible()) << name;
    menu->applyAccountVisibility(true, 0);
    // A new frame is built after the change, so the check is about what a frame reads from the
    // menu when it is made. The earlier one is not looked at again.
    TModuleFrame toolsWithOA(QStringLiteral("FZGJ"), nullptr, menu);
    for (const char *name : {"NFZOA", "NOASend", "OA3"})
        EXPECT_TRUE(toolsWithOA.dtxTile1->item(QString::fromLatin1(name))->isItemVisible()) << name;
    EXPECT_TRUE(toolsWithOA.dtxTile1->item(QStringLiteral("NOASend"))->isItemEnabled()) << "its form is registered";
}

TEST_F(GuideTest, DetailFrameIsMadeOnceAndKeepsItsOwnClick)
{
    TModuleFrame base(QStringLiteral("JBZL"), nullptr, menu);
    TTileItem *types = base.dtxTile1->item(QStringLiteral("N27"));
    ASSERT_TRUE(types->hasDetail());
    EXPECT_EQ(types->text(), QStringLiteral("类别资料"));
    EXPECT_EQ(types->detailControl(), nullptr) << "made on the first click only";
    types->click();
    QWidget *detail = types->detailControl();
    ASSERT_NE(detail, nullptr);
    // The page's name is the tile's name with "DetailControl" added.
    EXPECT_EQ(detail->objectName(), QStringLiteral("N27DetailControl"));
    EXPECT_EQ(base.dtxTile1->activeDetail(), types);
    base.dtxTile1->closeDetail();
    types->click();
    // Closing hides the page and keeps it: the second click gives the same pointer, and the search
    // below finds one such page and not two.
    EXPECT_EQ(types->detailControl(), detail);
    EXPECT_EQ(base.findChildren<TModuleFrame *>(QStringLiteral("N27DetailControl")).size(), 1);
    // the detail page is a frame of the table with its own mirrored tiles
    auto *page = qobject_cast<TModuleFrame *>(detail);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frameCode(), QStringLiteral("JBZL\\LBZL"));
    EXPECT_FALSE(page->dtxTile1->item(QStringLiteral("NJBClientLevel"))->isItemVisible());
    EXPECT_FALSE(page->dtxTile1->item(QStringLiteral("NJBBrand"))->isItemVisible()) << "no such menu item";
}

// A tile whose pages lead to nothing the operator may use is disabled and
// opens nothing; pages inside pages show one "返回" bar, naming the page shown
// and going back one page.
TEST_F(GuideTest, EmptyPagesAreDisabledAndPagesInPagesShareOneBackBar)
{
    TModuleFrame first(QStringLiteral("ZDH"), nullptr, menu);
    first.resize(900, 600);
    first.show();
    TTileItem *baseData = first.dtxTile1->item(QStringLiteral("NJB"));
    ASSERT_TRUE(baseData->isItemEnabled());
    baseData->click();
    auto *base = qobject_cast<TModuleFrame *>(baseData->detailControl());
    ASSERT_NE(base, nullptr);
    // 期初库存: none of its items has its form here
    TTileItem *opening = base->dtxTile1->item(QStringLiteral("NJBInitStore"));
    EXPECT_FALSE(opening->isItemEnabled());
    opening->click();
    // A disabled tile ignores the click altogether, so the page is not even made, let alone shown.
    EXPECT_EQ(opening->detailControl(), nullptr);
    EXPECT_EQ(base->dtxTile1->activeDetail(), nullptr);
    // 其他资料 > 费用/收入项目: three pages deep, one bar
    TTileItem *other = base->dtxTile1->item(QStringLiteral("N28"));
    ASSERT_TRUE(other->isItemEnabled());
    other->click();
    auto *otherPage = qobject_cast<TModuleFrame *>(other->detailControl());
    ASSERT_NE(otherPage, nullptr);
    TTileItem *expenses = otherPage->dtxTile1->item(QStringLiteral("N49"));
    ASSERT_TRUE(expenses->isItemEnabled());
    expenses->click();
    // Collected anew for each use, because every page has a bar of its own and which of them is
    // visible changes with each step. The buttons share one name, so visibility within the outer
    // frame tells them apart.
    const auto shownBars = [&] {
        QList<QToolButton *> out;
        for (QToolButton *b : first.findChildren<QToolButton *>(QStringLiteral("btnBack")))
            if (b->isVisibleTo(&first))
                out << b;
        return out;
    };
    ASSERT_EQ(shownBars().size(), 1);
    // The label is looked up in the button's parent, the bar itself. Call it only while a bar is
    // shown, since first() needs a non-empty list.
    const auto title = [&] {
        return shownBars().first()->parentWidget()->findChild<QLabel *>()->text();
    };
    EXPECT_EQ(title(), expenses->detailCaption());
    // Leaves the innermost page only: the page of N49 closes while the page of N28 stays open and
    // gives the bar its title.
    shownBars().first()->click();
    EXPECT_EQ(otherPage->dtxTile1->activeDetail(), nullptr);
    EXPECT_EQ(base->dtxTile1->activeDetail(), other);
    ASSERT_EQ(shownBars().size(), 1);
    EXPECT_EQ(title(), other->detailCaption());
    shownBars().first()->click();
    // The first of these two clicks closes the page of N28, the second that of NJB, which leads
    // back to the outer frame without a bar.
    shownBars().first()->click();
    EXPECT_EQ(first.dtxTile1->activeDetail(), nullptr);
    EXPECT_TRUE(shownBars().isEmpty());
}

TEST_F(GuideTest, MissingPictureLeavesTheOtherTilesSetUp)
{
    copyPictures(QStringLiteral("JBZL"));
    // The assertion also proves that the picture had been copied; otherwise the missing picture
    // would be no test of this one tile.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Image/JBZL/0.png"))));
    // The colours are written before the frame is built, in two spellings and one "#rrggbb" text.
    // In $00FF0000 the 0xFF is the blue byte, so the large tiles must end in blue.
    IniFile(ini).writeString(QStringLiteral("TileColor"), QStringLiteral("BtOne"), QStringLiteral("clRed"));
    IniFile(ini).writeString(QStringLiteral("TileColor"), QStringLiteral("BtLThree"), QStringLiteral("$00FF0000"));
    IniFile(ini).writeString(QStringLiteral("TileColor"), QStringLiteral("BtFont"), QStringLiteral("#336699"));
    TModuleFrame base(QStringLiteral("JBZL"), nullptr, menu);
    const QList<TTileItem *> &tiles = base.dtxTile1->items();
    ASSERT_EQ(tiles.size(), 13);
    EXPECT_TRUE(tiles[0]->picture().isNull());
    // Starts at 1, as tile 0 is the one without a picture. Pictures and colours on all later tiles
    // show that the setup did not stop there.
    for (int i = 1; i < tiles.size(); ++i) {
        EXPECT_FALSE(tiles[i]->picture().isNull()) << i;
        EXPECT_EQ(tiles[i]->textColor(), QColor(0x33, 0x66, 0x99)) << i;
        // Large and small tiles have separate keys: BtLThree reaches only the large ones' end
        // colour, BtOne only the small ones' begin colour.
        if (tiles[i]->isLarge()) {
            EXPECT_EQ(tiles[i]->endColor(), QColor(0, 0, 255)) << i;
        } else {
            EXPECT_EQ(tiles[i]->beginColor(), QColor(255, 0, 0)) << i;
        }
    }
    // later tiles still mirror the menu: pinyin codes off hides NPinyin, and
    // NColorSize, which mirrors nothing, is hidden
    EXPECT_FALSE(base.dtxTile1->item(QStringLiteral("NPinyin"))->isItemVisible());
    EXPECT_FALSE(base.dtxTile1->item(QStringLiteral("NColorSize"))->isItemVisible());
    EXPECT_EQ(tiles[0]->text(), QStringLiteral("本单位信息"));
    // empty keys give the default look
    EXPECT_EQ(tiles[1]->borderColor(), TTileItem::defaultBorder(false));
}

TEST_F(GuideTest, TreesMirrorTheMenuAndTheWalkHidesSeparators)
{
    // Counted before the guide window exists, because building it hides the separators. More than
    // 20 visible now makes the later check for none worth something.
    int separators = 0;
    for (QAction *a : window.menuBar()->findChildren<QAction *>())
        separators += a->isSeparator() && a->isVisible();
    ASSERT_GT(separators, 20);

    TfrmGuidForm *guide = showGuide();
    QTreeWidget *all = guide->tree(0);
    ASSERT_NE(all, nullptr) << "the open group's tree is made with the window";
    const QStringList names = nodeNames(all);
    EXPECT_TRUE(names.contains(QStringLiteral("NJHORder")));
    EXPECT_TRUE(names.contains(QStringLiteral("NJB")));
    for (const char *hidden : {"NJHReORder", "NFZOA", "NOASend", "OA3", "NDesign", "SQL1", "NPinyin"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(hidden))) << hidden;
    EXPECT_EQ(all->topLevelItem(0)->text(0), QStringLiteral("菜单树"));
    EXPECT_EQ(all->topLevelItem(0)->child(0)->text(0), QStringLiteral("资料管理"));

    // no separator of the main menu is visible any more (hidden submenus included)
    for (QAction *a : window.menuBar()->findChildren<QAction *>())
        EXPECT_FALSE(a->isSeparator() && a->isVisible()) << qPrintable(a->parent()->objectName());
    EXPECT_FALSE(menu->item(QStringLiteral("NUDeRpt"))->isVisible());

    // a closed group's tree is made when it is first opened, with its branch
    // as it stands then; a leaf opens its form; a parent only folds
    for (int group = 1; group < guide->ZCDHMain->groupCount(); ++group)
        EXPECT_EQ(guide->tree(group), nullptr) << group;
    QAction *expense = menu->item(QStringLiteral("NJHExpense"));
    // This item starts hidden in the menu. It is shown after the window was built but before its
    // group is opened, so finding it in the tree proves that the branch is read on opening.
    expense->setVisible(true);
    guide->groupClick(3);
    EXPECT_EQ(guide->frontFrame()->objectName(), QStringLiteral("frmFramJH1"));
    EXPECT_EQ(guide->TabSheet1->text(), QStringLiteral("采购管理-图形导航"));
    QTreeWidget *buy = guide->tree(3);
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->isVisible());
    EXPECT_FALSE(all->isVisible());
    // Tree names count from 1, groups from 0: group 3 has suiTreeView4.
    EXPECT_EQ(buy->objectName(), QStringLiteral("suiTreeView4"));
    QTreeWidgetItem *order = nullptr, *reports = nullptr, *pay = nullptr;
    QTreeWidgetItemIterator it(buy);
    for (; *it; ++it) {
        const QString n = (*it)->data(0, TfrmGuidForm::MenuNameRole).toString();
        if (n == QLatin1String("NJHORder"))
            order = *it;
        if (n == QLatin1String("NJHReport"))
            reports = *it;
        if (n == QLatin1String("NJHPay"))
            pay = *it;
    }
    // The three pointers are used below, so a node that was not found must end the test here.
    ASSERT_TRUE(order && reports && pay);
    EXPECT_TRUE(nodeNames(buy).contains(QStringLiteral("NJHExpense"))) << "shown since the window opened";
    EXPECT_FALSE(nodeNames(buy).contains(QStringLiteral("NJHReORder")));
    EXPECT_TRUE(pay->isDisabled()) << "its form is not registered";
    EXPECT_FALSE(order->isDisabled());
    // a submenu's node can be used while one of its functions can
    EXPECT_EQ(reports->isDisabled(), !menu->item(QStringLiteral("NJHReport"))->isEnabled());
    // treeDblClick() takes the tree's current item, so that has to be set before each call.
    buy->setCurrentItem(reports);
    guide->treeDblClick(buy);
    buy->setCurrentItem(order);
    guide->treeDblClick(buy);
    EXPECT_EQ(openForms(QStringLiteral("frmBuyOrder")), 1);

    // a separator-only submenu disappears from the menu
    const MenuItemDef table[] = {
        {0, "NA", "甲", MenuKind::Submenu},
        {1, "NA1", "只有分隔", MenuKind::Submenu},
        {2, "", "-", MenuKind::Separator},
        {1, "NA2", "采购订单", MenuKind::Module, "TfrmBuyOrder"},
    };
    QMainWindow other;
    auto *otherArea = new QMdiArea;
    other.setCentralWidget(otherArea);
    MainMenu small(&other, registry, table);
    auto *guide2 = new TfrmGuidForm(&other);
    otherArea->addSubWindow(guide2)->show();
    other.show();
    QApplication::processEvents();
    EXPECT_FALSE(small.item(QStringLiteral("NA1"))->isVisible());
    EXPECT_TRUE(small.item(QStringLiteral("NA2"))->isVisible());
    EXPECT_FALSE(nodeNames(guide2->tree(0)).contains(QStringLiteral("NA1")));
}

// The whole-menu tree makes its first level with the window and a submenu's
// nodes when that node is first opened: opened, it is the tree the walk of
// the whole menu makes at once.
TEST_F(GuideTest, ASubmenusNodesAreMadeWhenItIsOpened)
{
    TfrmGuidForm *guide = showGuide();
    QTreeWidget *all = guide->tree(0);
    ASSERT_NE(all, nullptr);
    QTreeWidgetItem *root = all->topLevelItem(0);
    QTreeWidgetItem *base = root->child(0);
    ASSERT_EQ(base->data(0, TfrmGuidForm::MenuNameRole).toString(), QStringLiteral("NJB"));
    // No children yet: the indicator checked next is forced by the policy, as Qt by default shows
    // one only for a node with children.
    EXPECT_EQ(base->childCount(), 0);
    EXPECT_EQ(base->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << "it shows it can be opened";
    EXPECT_GT(all->visualItemRect(base).height(), 0);
    // a double click on it opens no form and keeps its icon
    const qint64 closedIcon = base->icon(0).cacheKey();
    all->setCurrentItem(base);
    guide->treeDblClick(all);
    EXPECT_EQ(base->icon(0).cacheKey(), closedIcon);
    EXPECT_EQ(area->subWindowList().size(), 1);

    // the same menu walked and copied at once
    QTreeWidgetItem whole;
    guide->AddMenuNodes(menu->items(), &whole);
    base->setExpanded(true);
    EXPECT_GT(base->childCount(), 0);
    EXPECT_NE(base->icon(0).cacheKey(), closedIcon) << "the open folder";
    nodeNames(all); // every node opened
    QStringList lazily;
    // Compared from the children of the root on, because the root is a caption node that has no
    // counterpart in the copy.
    for (int i = 0; i < root->childCount(); ++i)
        lazily << nodeTree(root->child(i));
    QStringList atOnce;
    for (int i = 0; i < whole.childCount(); ++i)
        atOnce << nodeTree(whole.child(i));
    EXPECT_EQ(lazily, atOnce);
    // Guards against two equal but nearly empty lists. The brackets are counted as entries as
    // well.
    EXPECT_GT(lazily.size(), 250);
}

TEST_F(GuideTest, GroupsFollowTheirMenusAndTheCollapseSettingPersists)
{
    // Both the hidden item and the stored "True" have to be in place before the window is made,
    // which reads them while it is built.
    menu->item(QStringLiteral("NKH"))->setVisible(false);
    IniFile(ini).writeString(QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm"), QStringLiteral("True"));
    TfrmGuidForm *guide = showGuide();
    EXPECT_TRUE(guide->ZCDHMain->isCollapsed());
    EXPECT_FALSE(guide->ZCDHMain->isGroupVisible(6)) << "客户关系管理 follows NKH";
    EXPECT_TRUE(guide->ZCDHMain->isGroupVisible(7));

    // "左侧导航栏默认最小化": No expands and stores False, Yes the reverse
    MsgResult answer = MsgResult::No;
    QString asked;
    setMessageHandler([&](const MessageRequest &r) {
        asked = r.caption;
        return answer;
    });
    guide->MenuItem19Click();
    EXPECT_EQ(asked, QStringLiteral("询问"));
    EXPECT_FALSE(guide->ZCDHMain->isCollapsed());
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm")), QStringLiteral("False"));
    // A second window starts from the stored value, which shows that the setting survives and is
    // not just the state of the first one.
    TfrmGuidForm *second = showGuide();
    EXPECT_FALSE(second->ZCDHMain->isCollapsed());
    answer = MsgResult::Yes;
    second->MenuItem19Click();
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm")), QStringLiteral("True"));
    EXPECT_TRUE(showGuide()->ZCDHMain->isCollapsed());
    guide->N11Click();
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag")), QStringLiteral("True"));
}

TEST_F(GuideTest, ColourMenuWritesItsKeyAndCancelWritesTheDefault)
{
    TfrmGuidForm *guide = showGuide();
    // An invalid QColor is what Qt's own colour dialog returns on cancel. The choice is then not
    // dropped: the key gets its default, #ffffff for MainForm and #000000 for BtOne.
    TfrmGuidForm::pickColor = [](const QColor &) { return QColor(); }; // cancelled
    guide->colorItemClick(QStringLiteral("MenuItem13"));
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("TileColor"), QStringLiteral("MainForm")), QStringLiteral("#ffffff"));
    EXPECT_EQ(guide->MainForm->palette().color(QPalette::Window), QColor(Qt::white));
    guide->colorItemClick(QStringLiteral("MenuItem1"));
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("TileColor"), QStringLiteral("BtOne")), QStringLiteral("#000000"));
    TfrmGuidForm::pickColor = [](const QColor &) { return QColor(0x12, 0x9A, 0x55); };
    guide->colorItemClick(QStringLiteral("MenuItem2"));
    // The stored text is in lower case, as QColor::name() writes it: 0x12, 0x9A, 0x55 become
    // #129a55.
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("TileColor"), QStringLiteral("BtTwo")), QStringLiteral("#129a55"));
    TTileItem *tile = guide->frame(QStringLiteral("frmframsysmsg1"))->dtxTile1->item(QStringLiteral("NJH"));
    EXPECT_EQ(tile->borderColor(), QColor(0x12, 0x9A, 0x55)) << "the first page takes it at once";
    // The hook is static and TearDown() does not touch it, so it is put back here for the tests
    // that follow.
    TfrmGuidForm::pickColor = nullptr;
}

TEST_F(GuideTest, BannerPictureIsReplacedOnlyByAFinishedCopy)
{
    // a banner of its own in place of the link to the shipped pictures
    QFile::remove(dir.filePath(QStringLiteral("Image")));
    QDir().mkpath(dir.filePath(QStringLiteral("Image")));
    // Returns nothing, as an ASSERT needs a void function, and a failure leaves only this lambda.
    // The file is closed when f goes out of scope, so the bytes are there for the next reader.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A file that cannot be opened gives an empty array, so a lost banner fails the comparisons
    // instead of stopping the test.
    const auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString banner = dir.filePath(QStringLiteral("Image/MainTop.jpg"));
    write(banner, "old");
    QStringList told;
    setMessageHandler([&](const MessageRequest &r) {
        told << r.text;
        return MsgResult::Ok;
    });
    auto *guide = new TfrmGuidForm(&window);

    // a picture that cannot be read: told, and the old banner stays
    TfrmGuidForm::pickPicture = [this] { return dir.filePath(QStringLiteral("gone.jpg")); };
    guide->N118Click();
    EXPECT_EQ(told, QStringList{QStringLiteral("更换图片失败！")});
    EXPECT_EQ(read(banner), "old");

    const QString chosen = dir.filePath(QStringLiteral("new.jpg"));
    // The content is no real picture; the test compares bytes only, to tell the new file from the
    // old one.
    write(chosen, "new");
    TfrmGuidForm::pickPicture = [chosen] { return chosen; };
    guide->N118Click();
    EXPECT_EQ(read(banner), "new");
    // The banner is the only file left, so neither the failed attempt nor the finished copy leaves
    // a temporary or backup file behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Image"))).entryList(QDir::Files),
              QStringList{QStringLiteral("MainTop.jpg")});
    TfrmGuidForm::pickPicture = nullptr;
}
