#pragma once
// TfrmGuidForm ("导航窗体"): the navigation window. A banner with five picture
// buttons, a side bar of thirteen groups whose trees copy branches of the main
// menu (a group's tree is made when the group is first opened, a submenu's
// nodes when its node is first opened), and the module
// frames of tiles. Trees and tiles carry main-menu item
// Names and act by clicking those items, so the main menu decides what can be
// opened. Walking the menu for the trees also hides the main menu's
// separators and its submenus that hold nothing but separators.
#include "shell/forms/RootMDI.h"

#include <functional>

class MainMenu;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TImageEx;
class TModuleFrame;
class TNavBar;
class TTileItem;
class TfrmRootFram;

class TfrmGuidForm : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmGuidForm(QWidget *owner = nullptr);

    // The record of a tree node: the Name of the menu item it stands for.
    static constexpr int MenuNameRole = Qt::UserRole + 1;

    // ---- parts of the window
    QWidget *suiImagePanel1;
    TImageEx *imgGS, *imgLT, *imgQQ, *imgHelp, *imgYS;
    QLabel *Image1, *Image2;
    QMenu *PopupMenu1;
    QMenu *pmColor;
    TNavBar *ZCDHMain;
    // The tree of a side-bar group (suiTreeView1 .. suiTreeView13); null while
    // the group has not been opened.
    QTreeWidget *tree(int group) const;
    QWidget *MainForm;          // the page area
    QLabel *TabSheet1;          // the page caption
    QStackedWidget *framePanel;
    // A module frame by name ("frmFramJH1" ...): the frames are made when first
    // shown or asked for, the first page with the window.
    TModuleFrame *frame(const QString &name) const;
    QWidget *frontFrame() const;

    // ---- operations of the Part
    // Copies the items of a menu branch under a tree node (no node: walks only)
    // and hides separators and separator-only submenus in the menu. False when
    // the branch holds nothing but separators.
    bool AddMenuNodes(const QList<QAction *> &items, QTreeWidgetItem *parent);
    void ClickMainMenuItem(const QString &name);
    void Myclick(TTileItem *tile);
    void AddGroupIcon(const QString &fileName);
    void AddActionIcon(const QString &fileName);
    // The group buttons (bgSysMsgClick .. bgFZClick by index).
    void groupClick(int index);
    void treeDblClick(QTreeWidget *tree);
    // Reloads the banner and its button pictures from their files.
    void loadPictures();
    // The picture files the window's first showing draws, read ahead on a
    // worker (FormRegistry::prepare): the group and tree icons, the banner
    // and its buttons, the first page's tiles.
    static void readPicturesAhead();

    // The main menu this window mirrors: its main window's, else the application's.
    MainMenu *mainMenu() const;
    // The module frame of that name, made now when not made yet.
    QWidget *ensureFrame(const QString &name);

    // Colour and picture choices; replaced in tests. The colour picker returns
    // an invalid colour when cancelled, the picture picker an empty path.
    static inline std::function<QColor(const QColor &)> pickColor;
    static inline std::function<QString()> pickPicture;

    // One entry of the colour menu: writes its key and applies the colour.
    void colorItemClick(const QString &itemName);
    void MenuItem19Click(); // "左侧导航栏默认最小化"
    void N11Click();        // "窗体是否默认自动组合？"
    void N118Click();       // "更换图片"

protected:
    void FormShow() override;

private:
    void buildBanner();
    void buildSideBar();
    void buildPages();
    void buildColorMenu();
    void applyColors();
    QTreeWidget *makeTree(int group);
    // a tree's first level of nodes; a submenu's nodes when it is first opened
    void fillTree(int group);
    void addPendingNodes(QTreeWidgetItem *node);
    void showPictures(bool reread);
    QColor readColor(const QString &section, const QString &key) const;

    QList<QIcon> m_actionIcons; // imgAction: 0 closed, 1 open, 2 leaf
    QList<QIcon> m_groupIcons;
};
