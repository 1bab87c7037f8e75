#pragma once
// The main menu of the main window, built from the menu table: one QAction per
// item whose objectName is the item's Name (submenus: the QMenu and its menu
// action both carry the Name). A click opens the item's form through the form
// registry; items whose form is not registered yet, and commands nobody has
// bound, are disabled. The navigation window and its tiles find the items by
// Name (without regard to letter case) and click them with click().
//
// Every item's QAction is made with the menu; a submenu's QMenu is made when
// the menu that holds it is first opened, and gets its items when it is
// opened itself (the menu bar's menus are made with the bar). What walks the
// menu (the navigation window's trees, the enabling of submenus, the
// user-report menu) goes by items() and parentItem(), which know every item
// whether or not its QMenu has been made.
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MenuTable.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <functional>
#include <span>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(QMainWindow *window, FormRegistry &registry = FormRegistry::global(),
                      std::span<const MenuItemDef> table = mainMenuTable());
    ~MainMenu() override;

    // The menu of the application's main window (the last one built).
    static MainMenu *instance();

    QMainWindow *window() const { return m_window; }
    QMenuBar *menuBar() const;
    FormRegistry &registry() const { return m_registry; }

    // The item of that Name, letter case ignored; nullptr when there is none.
    QAction *item(const QString &name) const;
    const MenuItemDef *definition(const QString &name) const;
    // Shown in the menu: the item and every submenu above it are visible.
    bool isItemShown(const QString &name) const;

    // The items of a submenu in menu order, the menu bar's with none, whether
    // or not the submenu's QMenu has been made.
    QList<QAction *> items(const QAction *submenu = nullptr) const;
    // The submenu item that holds an item (nullptr on the menu bar).
    QAction *parentItem(const QAction *item) const;
    // The item leads to a submenu (made or not).
    bool isSubmenu(const QAction *item) const;
    // The QMenu of a submenu with its items, made now if it was not yet;
    // nullptr when the item is no submenu.
    QMenu *submenu(const QString &name);
    // Puts an item into the submenu of another, before it (the user-report
    // menu's own submenu); removeItem takes it out again. An item put so that
    // is destroyed leaves the menu by itself.
    void insertItem(QAction *before, QAction *item);
    void removeItem(QAction *item);

    // Clicks the item as the operator would: nothing happens (false) when there
    // is no such item or it is disabled. Hidden items can be clicked.
    bool click(const QString &name);
    // Pops the submenu of that Name up at a point of the screen (a tile that
    // stands for a submenu); false when the item is no submenu.
    bool popupSubmenu(const QString &name, const QPoint &globalPos);

    // Binds the handler of a command item (change operator, change account set
    // ...); replaces the built-in one where there is one. The item is enabled.
    void setCommand(const QString &name, std::function<void()> handler);

    // Account-set dependent items: "OA管理" only with OA, "批量生成拼音码" only
    // with pinyin codes on.
    void applyAccountVisibility(bool useOA, int pinyinFlag);
    // F2 in the organisation and department dialogs: shows or hides "开发制作".
    void toggleDesign();

private:
    void build(std::span<const MenuItemDef> table);
    void run(const MenuItemDef &def);
    void updateEnabled(QAction *action);
    void updateEnabled(QAction *action, const MenuItemDef &def);
    // A submenu (and its tile) is enabled while one of its shown items is:
    // one whose every item is disabled or hidden leads nowhere.
    void updateSubmenus();
    bool enableByItems(const QAction *submenu);
    void addBuiltInCommands();
    // the QMenu of a submenu item (those of the submenus above it first)
    QMenu *ensureMenu(QAction *submenu);
    // a submenu's items into its QMenu, the QMenus of its own submenus made
    void fillMenu(QAction *submenu);

    QMainWindow *m_window;
    FormRegistry &m_registry;
    QHash<QString, QAction *> m_items;             // lower-case Name -> item
    QHash<QString, const MenuItemDef *> m_defs;     // lower-case Name -> definition
    QHash<QString, std::function<void()>> m_commands; // lower-case Name -> handler
    QHash<const QAction *, QList<QAction *>> m_children; // submenu item -> its items
    QHash<const QAction *, QAction *> m_parents;         // item -> the submenu item holding it
    QSet<const QAction *> m_filled;                      // submenus whose QMenu holds its items
};

// F2 of the organisation and department dialogs.
void ToggleDesignMenu();

// A caption as a tree node or tile shows it: without its accelerator
// ("资料管理(&A)" -> "资料管理", "关闭窗口(&l)" -> "关闭窗口", "网络营销(W)" -> "网络营销").
QString PlainCaption(const QString &caption);
