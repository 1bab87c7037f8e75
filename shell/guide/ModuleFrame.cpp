/*
 * Builds a page of tiles from its frame definition and binds each tile to the main-menu item whose
 * name it carries. The constructor first creates the tiles, then SetupTileControl copies caption,
 * visibility, enabled state, colours and click action onto them, and last the tiles with a detail
 * page are enabled or disabled by what that page holds. A detail page is another frame of the same
 * class, made on the first click, so pages nest one level at a time. Menu state is copied during
 * setup; nothing here follows later changes to the menu's actions.
 */
#include "shell/guide/ModuleFrame.h"

#include "platform/ini/IniFile.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/guide/ColorText.h"
#include "shell/guide/FrameTable.h"
#include "shell/guide/TileControl.h"
#include "shell/menu/MainMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {
// Qt leaves a child widget's background unpainted unless autofill is on, so setting the palette
// colour alone would let the parent show through.
void paint(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

TfrmRootFram::TfrmRootFram(QWidget *parent) : QFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    paint(Panel1, QColor(0xE7, 0xE7, 0xE7));
    outer->addWidget(Panel1);
    auto *inner = new QVBoxLayout(Panel1);
    // The one-pixel margin leaves Panel1's grey visible as a thin border around the white panels.
    // At a height of 300, pnlMain gets 300 - 2 - 6 = 292.
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    pnlMain = new QFrame(Panel1);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    paint(pnlMain, Qt::white);
    pnlBotoom = new QFrame(Panel1);
    pnlBotoom->setObjectName(QStringLiteral("pnlBotoom"));
    paint(pnlBotoom, Qt::white);
    pnlBotoom->setFixedHeight(6);
    inner->addWidget(pnlMain, 1);
    inner->addWidget(pnlBotoom);
}

// An unknown frame code leaves m_def null: the frame then has no tiles and no object name, but is
// still a valid empty page.
TModuleFrame::TModuleFrame(const QString &frameCode, QWidget *parent, MainMenu *menu)
    : TfrmRootFram(parent), m_code(frameCode), m_def(FindFrameDef(frameCode))
{
    if (!menu)
        menu = MainMenu::instance();
    auto *layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(0, 0, 0, 0);
    dtxTile1 = new TTileControl(pnlMain);
    dtxTile1->setObjectName(QStringLiteral("dtxTile1"));
    layout->addWidget(dtxTile1);
    if (m_def) {
        // Drops the first letter and appends 1, so a class name TfrmFramJH gives frmFramJH1.
        setObjectName(m_def->className.mid(1) + QLatin1Char('1'));
        for (const FrameTile &t : m_def->tiles) {
            TTileItem *tile = dtxTile1->addItem(t.name, t.large, t.group);
            tile->setText(t.caption);
            if (t.detailCode.isEmpty())
                continue;
            // a tile with a detail page keeps its own click: it makes the detail
            // frame the first time and the tile control shows it
            tile->setDetailCaption(t.name);
            const QString detailCode = t.detailCode;
            // The click may come after the menu is destroyed. The guard then yields null, and the
            // new frame falls back to MainMenu::instance().
            QPointer<MainMenu> menuGuard(menu);
            tile->setOnClick([this, detailCode, menuGuard](TTileItem *item) {
                if (item->detailControl())
                    return;
                auto *detail = new TModuleFrame(detailCode, dtxTile1, menuGuard.data());
                // Replaces the object name the detail frame's own constructor has just set from
                // its class name.
                detail->setObjectName(item->objectName() + QStringLiteral("DetailControl"));
                item->setDetailControl(detail);
            });
        }
    }
    // Must follow the loop above, because it walks the finished tiles and leaves the click
    // handlers of detail tiles in place.
    SetupTileControl(m_code, dtxTile1, menu);
    // Runs after the setup because that may have replaced the table's caption with the menu's
    // text.
    for (TTileItem *tile : dtxTile1->items())
        if (tile->hasDetail())
            tile->setDetailCaption(tile->text().isEmpty() ? tile->objectName() : tile->text());
    // a tile whose page offers nothing the operator may use is shown disabled
    if (m_def && menu)
        for (const FrameTile &t : m_def->tiles)
            if (TTileItem *tile = dtxTile1->item(t.name); tile && !t.detailCode.isEmpty())
                tile->setItemEnabled(FrameOffersSomething(t.detailCode, menu));
}

// Searches depth first and stops at the first usable item. Depth starts at 0, so nine levels are
// examined and a tenth counts as empty, which also ends a cycle of pages that refer to each other.
// The menu must not be null.
bool FrameOffersSomething(const QString &frameCode, MainMenu *menu, int depth)
{
    const FrameDef *def = FindFrameDef(frameCode);
    if (!def || depth > 8)
        return false;
    for (const FrameTile &t : def->tiles) {
        // A tile with a detail page is judged by that page alone; its own menu item is not
        // consulted.
        if (!t.detailCode.isEmpty()) {
            if (FrameOffersSomething(t.detailCode, menu, depth + 1))
                return true;
        } else if (QAction *a = menu->item(t.name); a && menu->isItemShown(t.name) && a->isEnabled()) {
            return true;
        }
    }
    return false;
}

QString TModuleFrame::frameClassName() const { return m_def ? m_def->className : QString(); }

namespace {

// the group headers of the first page, which mirror no menu item
bool isHeaderTile(const QString &name)
{
    for (const char *h : {"acXTUseraa", "acJBJXC", "acJBXTReport"})
        if (name.compare(QLatin1String(h), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The index is the tile's position in the control, counting hidden tiles too, so reordering a
// frame's tiles also reassigns their pictures. Index 2 selects 2.png in the frame's folder.
QString TilePictureFile(const QString &frameCode, int index)
{
    return programFile(QStringLiteral("Image\\") + frameCode + QLatin1Char('\\') + QString::number(index) +
                       QStringLiteral(".png"));
}

void SetupTileControl(const QString &frameCode, TTileControl *tiles, MainMenu *menu)
{
    if (!menu)
        menu = MainMenu::instance();
    const IniFile ini(configIniPath());
    const auto color = [&ini](const char *key) {
        return ColorFromText(ini.readString(QStringLiteral("TileColor"), QString::fromLatin1(key)));
    };
    tiles->setCursor(Qt::PointingHandCursor);
    tiles->setFocusedColor(color("DHForm1"));
    tiles->setBackground(color("DHForm2"), color("DHForm3"));
    const QColor small[3] = {color("BtOne"), color("BtTwo"), color("BtThree")};
    const QColor large[3] = {color("BtLOne"), color("BtLTwo"), color("BtLThree")};
    const QColor font = ColorFromText(ini.readString(QStringLiteral("TileColor"), QStringLiteral("BtFont")), Qt::black);
    const QFont textFont = TTileItem::defaultFont();

    QPointer<MainMenu> menuGuard(menu);
    const QList<TTileItem *> &items = tiles->items();
    for (int i = 0; i < items.size(); ++i) {
        TTileItem *tile = items[i];
        // each tile on its own: one that fails leaves the others to be set up
        try {
            const QString name = tile->objectName();
            // With no menu at all, every tile takes the else branch and only the headers stay
            // visible.
            if (QAction *action = menu ? menu->item(name) : nullptr) {
                tile->setItemVisible(menu->isItemShown(name));
                tile->setText(PlainCaption(action->text()));
                // A detail tile keeps the handler from the constructor, which also decides its
                // enabled state afterwards.
                if (!tile->hasDetail()) {
                    // a tile of a submenu opens that submenu below itself
                    tile->setOnClick([menuGuard, name](TTileItem *t) {
                        // The item is looked up by name at click time. When click returns false
                        // the submenu opens at the tile's lower left corner: for a tile 100 pixels
                        // high, local point (0, 100).
                        if (menuGuard && !menuGuard->click(name))
                            menuGuard->popupSubmenu(name, t->mapToGlobal(QPoint(0, t->height())));
                    });
                    // a submenu's item is enabled while one of its items is
                    tile->setItemEnabled(action->isEnabled());
                }
            } else {
                tile->setItemVisible(isHeaderTile(name));
            }
            tile->setPictureFile(TilePictureFile(frameCode, i)); // read when the tile is first drawn
            tile->setTextFont(textFont);
            tile->setTextColor(font);
            const QColor *c = tile->isLarge() ? large : small;
            tile->setColors(c[0], c[1], c[2]);
        } catch (const std::exception &e) {
            // The failed tile keeps whatever was set before the exception, and the loop goes on to
            // the next.
            qWarning("tile %s: %s", qPrintable(tile->objectName()), e.what());
        }
    }
}
