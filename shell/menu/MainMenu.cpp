/*
 * Turns the menu table into the main window's menu bar and carries out what the operator picks
 * there. build() makes the actions and records the tree in m_children and m_parents; the QMenus
 * below the bar are made and filled later, so code that walks the menu relies on those hashes. A
 * triggered item goes through run(), which calls a bound command or asks the FormRegistry for a
 * form. Enabling follows the registered forms and bound commands, then climbs to the submenus.
 * Definitions are kept as pointers into the table, which must therefore outlive the menu.
 */
#include "shell/menu/MainMenu.h"

#include "platform/db/DbError.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/Support.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Becomes null by itself when the menu is destroyed with its window, so instance() never returns a
// dangling pointer.
QPointer<MainMenu> g_instance;

// Names are lower-cased on storing and on look-up alike; a name put into the hashes without this
// call must already be in lower case, or it is never found.
QString key(const QString &name) { return name.toLower(); }

QMdiArea *mdiArea(QMainWindow *w)
{
    if (auto *area = qobject_cast<QMdiArea *>(w->centralWidget()))
        return area;
    return w->findChild<QMdiArea *>();
}

// "水平平铺": the windows one above the other, each the full width;
// "垂直平铺": side by side, each the full height.
void tileMdi(QMdiArea *area, Qt::Orientation stack)
{
    // The windows to tile are collected first, because each one's share depends on how many there
    // are.
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *s : area->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible() && !s->isMinimized())
            subs.append(s);
    if (subs.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        // Ends a maximised state first, so that the geometry set next is the one the window takes.
        subs[i]->showNormal();
        if (stack == Qt::Vertical) {
            // Whole-number division: three windows in a height of 1000 get 333 each, at 0, 333 and
            // 666, and one pixel stays free at the bottom.
            const int h = r.height() / n;
            subs[i]->setGeometry(0, i * h, r.width(), h);
        } else {
            const int w = r.width() / n;
            subs[i]->setGeometry(i * w, 0, w, r.height());
        }
    }
}

// "重新排列": the minimised windows in a row along the bottom edge.
void arrangeMinimized(QMdiArea *area)
{
    int x = 0;
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow *s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isMinimized())
            continue;
        // Each window starts where the previous one ended: with widths of 160 they stand at 0,
        // 160, 320, their lower edges on the viewport's bottom.
        s->move(x, bottom - s->height());
        x += s->width();
    }
}

// The menu bar in its window's width: where the menus' whole captions do not
// fit (a screen 1024 wide), the bar shows them in fewer characters
// (NarrowCaption), so that no menu hides behind the bar's "»". Only what the
// bar draws changes: the items keep their captions and keys.
class NarrowMenuBar final : public QProxyStyle {
public:
    explicit NarrowMenuBar(QMenuBar *bar) : m_bar(bar)
    {
        // QWidget::setStyle takes no ownership, so the bar is made the parent and frees the style
        // with itself.
        setParent(bar);
        bar->setStyle(this);
        bar->installEventFilter(this);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize s = size;
        if (type == CT_MenuBarItem && m_narrow)
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
                s.setWidth(item->fontMetrics.size(Qt::TextShowMnemonic, NarrowCaption(item->text)).width());
        return QProxyStyle::sizeFromContents(type, option, s, widget);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuBarItem && m_narrow)
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                // The option is const and describes the real item, so the shorter text goes into a
                // copy and the action keeps its caption.
                QStyleOptionMenuItem narrow = *item;
                narrow.text = NarrowCaption(item->text);
                QProxyStyle::drawControl(element, &narrow, painter, widget);
                return;
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // These events change either the width at hand or the width the captions need. The event
        // itself still goes on to the bar.
        if (o == m_bar && (e->type() == QEvent::Resize || e->type() == QEvent::ActionChanged ||
                           e->type() == QEvent::ActionAdded || e->type() == QEvent::Show))
            fit();
        return QProxyStyle::eventFilter(o, e);
    }

private:
    // The width the bar needs with the whole captions.
    int wholeWidth() const
    {
        QStyleOptionMenuItem item;
        item.initFrom(m_bar);
        int width = 2 * (pixelMetric(PM_MenuBarPanelWidth, nullptr, m_bar) + pixelMetric(PM_MenuBarHMargin, nullptr, m_bar));
        const int spacing = pixelMetric(PM_MenuBarItemSpacing, nullptr, m_bar);
        for (const QAction *a : m_bar->actions()) {
            // Hidden items take no room on the bar.
            if (!a->isVisible())
                continue;
            item.text = a->text();
            const QSize text = item.fontMetrics.size(Qt::TextShowMnemonic, item.text);
            // Calls the base class and not the override above, so the result is the same in both
            // states. Measured with narrow captions, the bar would seem to fit, switch back to the
            // whole ones and overflow again.
            width += QProxyStyle::sizeFromContents(CT_MenuBarItem, &item, text, m_bar).width() + spacing;
        }
        return width;
    }
    void fit()
    {
        const bool narrow = wholeWidth() > m_bar->width();
        // The bar is laid out again only when the state flips; an exact fit still counts as wide
        // enough.
        if (narrow == m_narrow)
            return;
        // Set before the event is sent, because the new layout asks sizeFromContents, which reads
        // it.
        m_narrow = narrow;
        // the bar lays its items out again
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(m_bar, &changed);
        m_bar->update();
    }
    QMenuBar *m_bar;
    bool m_narrow = false;
};

} // namespace

QString PlainCaption(const QString &caption)
{
    // (called for every node and tile: no regular expression)
    const auto ascii = [](QChar ch) {
        return (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
    };
    const QChar open = QLatin1Char('('), close = QLatin1Char(')'), amp = QLatin1Char('&'), nl = QLatin1Char('\n');
    // "(&A)" anywhere, and the bare "(W)" of captions that lost their "&" at the end
    const qsizetype n = caption.size();
    QString bare;
    bare.reserve(n);
    for (qsizetype i = 0; i < n;) {
        // The length test comes first, so a caption that ends in the middle of the pattern is
        // never read past its end.
        if (caption[i] == open && i + 3 < n && caption[i + 1] == amp && caption[i + 2] != nl && caption[i + 3] == close) {
            i += 4;
        } else if (caption[i] == open && i + 2 < n && ascii(caption[i + 1]) && caption[i + 2] == close
                   && (i + 3 == n || (i + 4 == n && caption[i + 3] == nl))) {
            i += 3;
        } else {
            bare += caption[i++];
        }
    }
    // "&&" stands for "&"; a lone "&" marks the accelerator
    QString text;
    text.reserve(bare.size());
    for (qsizetype i = 0; i < bare.size(); ++i) {
        // "R&&D" gives "R&D" and "R&D" gives "RD"; the extra step past the second "&" keeps it
        // from being taken for an accelerator mark.
        if (bare[i] != amp)
            text += bare[i];
        else if (i + 1 < bare.size() && bare[i + 1] == amp)
            text += amp, ++i;
    }
    return text.trimmed();
}

MainMenu::MainMenu(QMainWindow *window, FormRegistry &registry, std::span<const MenuItemDef> table)
    : QObject(window), m_window(window), m_registry(registry)
{
    // The built-in commands must be there before build(), which enables a command item only when
    // its handler is already bound.
    addBuiltInCommands();
    new NarrowMenuBar(menuBar());
    build(table);
    applyAccountVisibility(ProAndFunc::USeOA, ProAndFunc::PinyinFlag);
    // Covers forms registered after the menu was built. Several items may open the same form, so
    // the loop does not stop at the first match.
    connect(&m_registry, &FormRegistry::formAdded, this, [this](const QString &formName) {
        for (auto it = m_defs.cbegin(); it != m_defs.cend(); ++it)
            if ((*it)->formName() == formName)
                updateEnabled(m_items.value(it.key()));
        updateSubmenus();
    });
    g_instance = this;
}

MainMenu::~MainMenu() = default;

MainMenu *MainMenu::instance() { return g_instance.data(); }

QMenuBar *MainMenu::menuBar() const { return m_window->menuBar(); }

void MainMenu::build(std::span<const MenuItemDef> table)
{
    QList<QAction *> parents; // parents[level - 1]: the submenu item holding the items of that level
    QList<QAction *> top;
    QMenuBar *bar = menuBar();
    m_items.reserve(qsizetype(table.size()));
    m_defs.reserve(qsizetype(table.size()));
    for (const MenuItemDef &def : table) {
        // Cuts the chain back to the submenus above this item. After an item at level 2, one at
        // level 1 leaves only parents[0], which becomes its parent; a level 0 item empties the
        // list and goes on the bar.
        parents.resize(def.level);
        QAction *parent = def.level > 0 ? parents.value(def.level - 1) : nullptr;
        const QString name = QString::fromUtf8(def.name);
        auto *action = new QAction(bar);
        if (def.kind == MenuKind::Separator) {
            action->setSeparator(true);
        } else {
            action->setText(QString::fromUtf8(def.caption));
        }
        if (def.kind == MenuKind::Submenu) {
            m_children.insert(action, {});
            parents.append(action);
        } else if (def.kind != MenuKind::Separator) {
            // a twin runs the handler of the item it shares it with
            const MenuItemDef *handlerDef = &def;
            if (def.shares)
                for (const MenuItemDef &other : table)
                    if (qstrcmp(other.name, def.shares) == 0)
                        handlerDef = &other;
            connect(action, &QAction::triggered, this, [this, handlerDef] { run(*handlerDef); });
        }
        action->setObjectName(name);
        if (def.flags & (HiddenItem | HiddenAtStart))
            action->setVisible(false);
        if (parent) {
            m_children[parent].append(action);
            m_parents.insert(action, parent);
        } else {
            top.append(action);
        }
        // Items without a name, such as plain separators, keep their place in the tree but cannot
        // be looked up.
        if (!name.isEmpty()) {
            const QString k = key(name);
            m_items.insert(k, action);
            m_defs.insert(k, &def);
            updateEnabled(action, def);
        }
    }
    // the menu bar's menus are there to be opened; their items come when they are
    for (QAction *action : std::as_const(top))
        if (isSubmenu(action))
            ensureMenu(action);
    // items() without an argument reads the bar's actions, so the top level can be walked only
    // from here on; updateSubmenus() has to run after build().
    bar->addActions(top);
}

QMenu *MainMenu::ensureMenu(QAction *submenu)
{
    if (QMenu *made = submenu->menu())
        return made;
    // Works upwards: for a submenu two levels down, the QMenu of its holder is made first, because
    // it becomes the new menu's parent.
    QAction *parent = parentItem(submenu);
    QWidget *holder = parent ? static_cast<QWidget *>(ensureMenu(parent)) : menuBar();
    auto *menu = new QMenu(holder);
    menu->setObjectName(submenu->objectName());
    submenu->setMenu(menu); // the item is the menu's own action: its caption is the menu's title
    // Fires at each opening, just before the menu appears; m_filled makes the later calls return
    // at once.
    connect(menu, &QMenu::aboutToShow, this, [this, submenu] { fillMenu(submenu); });
    return menu;
}

void MainMenu::fillMenu(QAction *submenu)
{
    if (m_filled.contains(submenu))
        return;
    // Marks the point from which insertItem and removeItem must change the QMenu as well as the
    // list in m_children.
    m_filled.insert(submenu);
    QMenu *menu = ensureMenu(submenu);
    const QList<QAction *> list = items(submenu);
    for (QAction *a : list)
        if (m_children.contains(a))
            ensureMenu(a);
    menu->addActions(list);
}

QList<QAction *> MainMenu::items(const QAction *submenu) const
{
    if (!submenu)
        return menuBar()->actions();
    // The recorded list comes first, since a QMenu not opened yet is empty. The QMenu is asked
    // only for items that brought their own menu, such as one added by insertItem.
    if (const auto it = m_children.constFind(submenu); it != m_children.cend())
        return *it;
    if (const QMenu *menu = submenu->menu())
        return menu->actions();
    return {};
}

QAction *MainMenu::parentItem(const QAction *item) const { return m_parents.value(item); }

bool MainMenu::isSubmenu(const QAction *item) const
{
    return item && (m_children.contains(item) || item->menu());
}

QMenu *MainMenu::submenu(const QString &name)
{
    QAction *action = item(name);
    // An item that is not a submenu of the table returns the menu it brought itself, or nullptr.
    if (!action || !m_children.contains(action))
        return action ? action->menu() : nullptr;
    fillMenu(action);
    return action->menu();
}

void MainMenu::insertItem(QAction *before, QAction *item)
{
    QAction *parent = parentItem(before);
    // Nothing happens when the neighbour stands on the menu bar, when there is no item, or when
    // the item already has a place in a submenu.
    if (!parent || !item || m_parents.contains(item))
        return;
    QList<QAction *> &list = m_children[parent];
    list.insert(std::max<qsizetype>(0, list.indexOf(before)), item);
    m_parents.insert(item, parent);
    // By then the action is partly destroyed, so its pointer serves only as a key for the hashes
    // and is not followed.
    connect(item, &QObject::destroyed, this, [this, item] {
        if (QAction *holder = m_parents.take(item))
            m_children[holder].removeOne(item);
    });
    // A menu not filled yet needs nothing more: fillMenu will take the item from the list, in the
    // right place.
    if (m_filled.contains(parent))
        parent->menu()->insertAction(before, item);
}

void MainMenu::removeItem(QAction *item)
{
    // Takes the entry out and tells whether there was one. The item is not deleted and may be
    // inserted again.
    QAction *parent = m_parents.take(item);
    if (!parent)
        return;
    // Without this, putting the item back later would leave two handlers on its destroyed signal.
    disconnect(item, &QObject::destroyed, this, nullptr);
    m_children[parent].removeOne(item);
    if (m_filled.contains(parent))
        parent->menu()->removeAction(item);
}

QAction *MainMenu::item(const QString &name) const { return m_items.value(key(name)); }

const MenuItemDef *MainMenu::definition(const QString &name) const { return m_defs.value(key(name)); }

bool MainMenu::isItemShown(const QString &name) const
{
    const QAction *action = item(name);
    if (!action)
        return false;
    for (; action; action = parentItem(action))
        if (!action->isVisible())
            return false;
    return true;
}

void MainMenu::updateEnabled(QAction *action)
{
    // Accepts nullptr and actions that are not from the table, and leaves both as they are, so
    // callers can pass a look-up result on unchecked.
    if (const MenuItemDef *def = action ? m_defs.value(key(action->objectName())) : nullptr)
        updateEnabled(action, *def);
}

void MainMenu::updateEnabled(QAction *action, const MenuItemDef &def)
{
    switch (def.kind) {
    case MenuKind::Module:
    case MenuKind::NewModule:
    case MenuKind::Dialog:
        action->setEnabled(m_registry.contains(def.formName()));
        break;
    case MenuKind::Command:
        action->setEnabled(m_commands.contains(key(QString::fromUtf8(def.name))));
        break;
    // Submenus are left to updateSubmenus(), which goes by their items.
    default:
        break;
    }
}

bool MainMenu::click(const QString &name)
{
    QAction *action = item(name);
    if (!action || !action->isEnabled() || isSubmenu(action))
        return false;
    // Runs the handler before returning. True says only that the item was triggered: a form that
    // fails to open is reported by run(), not here.
    action->trigger();
    return true;
}

bool MainMenu::popupSubmenu(const QString &name, const QPoint &globalPos)
{
    // submenu() fills the menu before it pops up, so it works for one whose parents have never
    // been opened.
    QMenu *menu = isSubmenu(item(name)) ? submenu(name) : nullptr;
    if (!menu)
        return false;
    menu->popup(globalPos);
    return true;
}

void MainMenu::run(const MenuItemDef &def)
{
    if (def.kind == MenuKind::Command) {
        // value() gives a copy, so a handler that rebinds its own command through setCommand does
        // not destroy itself while running.
        if (const auto handler = m_commands.value(key(QString::fromUtf8(def.name))))
            handler();
        return;
    }
    FormArgs args;
    if (def.drill)
        args.drillQuery = QString::fromUtf8(def.drill);
    // With no owner, ShowModuleWindow finds no MDI area, so a form outside the form framework
    // opens as a free window.
    QWidget *owner = (def.flags & OwnedByApp) ? nullptr : m_window;
    const OpenMode mode = def.kind == MenuKind::Module      ? OpenMode::Single
                          : def.kind == MenuKind::NewModule ? OpenMode::New
                                                            : OpenMode::Modal;
    // a form that cannot be shown tells why; the menu goes on
    try {
        m_registry.open(def.formName(), mode, owner, args);
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void MainMenu::setCommand(const QString &name, std::function<void()> handler)
{
    // Stored even when no item has that name; the update below then does nothing.
    m_commands.insert(key(name), std::move(handler));
    updateEnabled(item(name));
    updateSubmenus();
}

// Enables the submenus below a submenu by their items; true when it has an
// enabled shown item.
bool MainMenu::enableByItems(const QAction *submenu)
{
    bool any = false;
    for (QAction *a : items(submenu)) {
        if (a->isSeparator())
            continue;
        bool on = a->isEnabled();
        if (isSubmenu(a)) {
            on = enableByItems(a);
            a->setEnabled(on);
        }
        // An enabled item that is hidden does not count, so it cannot keep its submenu enabled
        // alone.
        any = any || (on && a->isVisible());
    }
    return any;
}

void MainMenu::updateSubmenus()
{
    for (QAction *top : items())
        if (isSubmenu(top))
            top->setEnabled(enableByItems(top));
}

void MainMenu::applyAccountVisibility(bool useOA, int pinyinFlag)
{
    for (auto it = m_defs.cbegin(); it != m_defs.cend(); ++it) {
        QAction *action = m_items.value(it.key());
        if ((*it)->flags & OnlyWithOA)
            action->setVisible(useOA);
        if ((*it)->flags & OnlyWithPinyin)
            action->setVisible(pinyinFlag != 0);
    }
    // Comes after the visibility changes, because a submenu's state depends on which of its items
    // are shown.
    updateSubmenus();
}

void MainMenu::toggleDesign()
{
    if (QAction *design = item(QStringLiteral("NDesign")))
        design->setVisible(!design->isVisible());
}

void ToggleDesignMenu()
{
    if (MainMenu *menu = MainMenu::instance())
        menu->toggleDesign();
}

void MainMenu::addBuiltInCommands()
{
    // Looks the area up each time the command runs, so one created after the menu is found too;
    // without an area the command does nothing.
    const auto onArea = [this](auto fn) {
        return [this, fn] {
            if (QMdiArea *area = mdiArea(m_window))
                fn(area);
        };
    };
    // These names go in without key(), so they must be written in lower case here.
    m_commands.insert(QStringLiteral("l1"), onArea([](QMdiArea *a) { a->closeActiveSubWindow(); }));
    m_commands.insert(QStringLiteral("c1"), onArea([](QMdiArea *a) { a->cascadeSubWindows(); }));
    m_commands.insert(QStringLiteral("h2"), onArea([](QMdiArea *a) { tileMdi(a, Qt::Vertical); }));
    m_commands.insert(QStringLiteral("t1"), onArea([](QMdiArea *a) { tileMdi(a, Qt::Horizontal); }));
    m_commands.insert(QStringLiteral("c2"), onArea([](QMdiArea *a) {
        for (QMdiSubWindow *s : a->subWindowList())
            s->showMinimized();
    }));
    m_commands.insert(QStringLiteral("arrange1"), onArea(arrangeMinimized));
    // "组合窗体": tabs on; the navigation window and the simple desktop close
    m_commands.insert(QStringLiteral("n88"), onArea([](QMdiArea *a) {
        a->setViewMode(QMdiArea::TabbedView);
        for (const char *name : {"frmGuidForm", "frmMainDock"})
            if (QWidget *form = FindOpenForm(QString::fromLatin1(name)))
                form->close();
    }));
    m_commands.insert(QStringLiteral("n45"), [this] { m_window->close(); });
    m_commands.insert(QStringLiteral("n55"), StartCalculator);
    m_commands.insert(QStringLiteral("nhelpdocunment"), OpenHelpFile);
    m_commands.insert(QStringLiteral("qq1"), OpenSupportChat);
    m_commands.insert(QStringLiteral("n37"), StartRemoteSupport);
}
