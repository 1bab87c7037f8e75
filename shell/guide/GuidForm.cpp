/*
 * Builds the navigation window: a banner with picture buttons, a side bar of groups with menu
 * trees, and a stack of tile pages. The constructor makes the widgets, and FormShow then loads
 * icons, fills the first tree and applies the stored colours. A group click chooses a page and
 * rebuilds that group's tree; a double click on a function's node ends in the main menu's own
 * click by item name. Trees, submenu nodes and most pages are made when first needed, so code must
 * reach them through the functions that create them. Colours are kept in the settings file and
 * read back from there.
 */
#include "shell/guide/GuidForm.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/FirstPainting.h"
#include "platform/ui/KeyboardRules.h"
#include "platform/ui/PictureFiles.h"
#include "shell/core/Messages.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/core/StartupMarks.h"
#include "shell/guide/ColorText.h"
#include "shell/guide/FrameTable.h"
#include "shell/guide/ModuleFrame.h"
#include "shell/guide/NavBar.h"
#include "shell/guide/TImageEx.h"
#include "shell/guide/TileControl.h"
#include "shell/menu/MainMenu.h"
#include "shell/menu/MenuTable.h"
#include "shell/menu/Support.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One side-bar group. Its position in kGroups is the group number used by ZCDHMain, makeTree,
// fillTree and groupClick, and it also decides which icon the group gets.
struct GroupDef {
    const char *name;
    const char *caption;
    const char *branch; // main-menu item whose items the tree shows; empty: the whole menu
    // Must equal a name in kFrames, letter case included; otherwise ensureFrame returns nullptr
    // and groupClick leaves the old page in front.
    const char *frame;
    const char *pageCaption;
};
// FormShow names the groups 2, 6 and 7 by number, so a group inserted before them means changing
// those numbers as well.
const GroupDef kGroups[] = {
    {"bgSysMsg", "我的工作台", "", "frmframsysmsg1", "我的工作台-工作备忘录"},
    {"bgJB", "资料管理", "NJB", "frmFramBaseInfo1", "基本资料-图形导航"},
    {"bgQT", "前台管理", "NQT", "frmFramPOSInfo1", "前台管理-图形导航"},
    {"bgCK", "采购管理", "NJH", "frmFramJH1", "采购管理-图形导航"},
    {"bgXS", "销售管理", "NXS", "frmFramXS1", "销售管理-图形导航"},
    {"bgKC", "仓库管理", "NCK", "frmFramCK1", "仓库管理-图形导航"},
    {"bgKH", "客户关系管理", "NKH", "frmFramKH1", "客户管理-图形导航"},
    {"bgCW", "财务管理", "NCW", "frmFramCW1", "财务管理-图形导航"},
    {"bgBB", "报表中心", "NReport", "frmFramReport1", "报表中心-图形导航"},
    {"bgWL", "网络营销", "Nwl", "frmframWL1", "网络营销管理-图形导航"},
    {"bgYD", "移动互联网办公", "NMobile", "frmframyd1", "移动互联网办公-图形导航"},
    {"bgXT", "系统管理", "NXT", "frmFramXT1", "系统管理-图形导航"},
    {"bgFZ", "辅助工具", "NFZ", "frmframFZGJ1", "辅助功能-图形导航"},
};

// the module frames stacked in the page area, by Name and frame code
const struct {
    const char *name;
    // An empty code gives a plain TfrmRootFram instead of a page of tiles.
    const char *code;
} kFrames[] = {
    {"frmFramBaseInfo1", "JBZL"}, {"frmFramPOSInfo1", "QTGL"}, {"frmFramJH1", "CGGL"},  {"frmFramXS1", "XSGL"},
    {"frmFramCK1", "CKGL"},       {"frmFramSC1", "SCGL"},      {"frmFramKH1", "KHGL"},  {"frmFramCW1", "CWGL"},
    {"frmFramReport1", "BBZX"},   {"frmFramXT1", "XTGL"},      {"frmFramHelp1", ""},    {"frmframsysmsg1", "ZDH"},
    {"frmframyd1", "YDHLWBG"},    {"frmframWL1", "WLYX"},      {"frmframFZGJ1", "FZGJ"},
};

// the colour menu: item, caption, section, key, colour written when cancelled;
// side-bar items also name their style and which of its two colours
struct ColorItem {
    const char *item;
    const char *caption;
    const char *section;
    const char *key;
    Qt::GlobalColor cancelled;
    // -1 marks an item that is not about the side bar; other values go to setStyleColors as they
    // are.
    int style = -1;
    // 0 for the first colour of the style, 1 for the second; read only when style is not negative.
    int which = 0;
};
const ColorItem kColorItems[] = {
    {"MenuItem1", "小按钮背景色", "TileColor", "BtOne", Qt::black},
    {"MenuItem2", "小按钮渐变开始颜色", "TileColor", "BtTwo", Qt::black},
    {"MenuItem3", "小按钮渐变结束颜色", "TileColor", "BtThree", Qt::black},
    {"MenuItem5", "大按钮背景色", "TileColor", "BtLOne", Qt::black},
    {"MenuItem6", "大按钮渐变开始颜色", "TileColor", "BtLTwo", Qt::black},
    {"MenuItem7", "大按钮渐变结束颜色", "TileColor", "BtLThree", Qt::black},
    {"MenuItem9", "按钮字体颜色", "TileColor", "BtFont", Qt::black},
    {"MenuItem13", "导航窗体背景颜色", "TileColor", "MainForm", Qt::white},
    {"MenuItem15", "导航图背景色", "TileColor", "DHForm1", Qt::white},
    {"MenuItem16", "导航图渐变开始颜色", "TileColor", "DHForm2", Qt::white},
    {"MenuItem17", "导航图渐变结束颜色", "TileColor", "DHForm3", Qt::white},
    {"N3", "渐变开始颜色", "ZCDHColor", "TitleColor1", Qt::black, 7, 0},
    {"N4", "渐变结束颜色", "ZCDHColor", "TitleColor2", Qt::black, 7, 1},
    {"N5", "渐变开始颜色", "ZCDHColor", "ButtonColor1", Qt::black, 0, 0},
    {"N6", "渐变结束颜色", "ZCDHColor", "ButtonColor2", Qt::black, 0, 1},
    {"N7", "渐变开始颜色", "ZCDHColor", "HitButtonColor1", Qt::black, 5, 0},
    {"N8", "渐变结束颜色", "ZCDHColor", "HitButtonColor2", Qt::black, 5, 1},
    {"N9", "渐变开始颜色", "ZCDHColor", "HotButtonColor1", Qt::black, 1, 0},
    {"N10", "渐变结束颜色", "ZCDHColor", "HotButtonColor2", Qt::black, 1, 1},
};

// Returns a pointer into the constant table, or nullptr for an unknown name. The names are
// case-sensitive.
const ColorItem *colorItem(const QString &name)
{
    for (const ColorItem &c : kColorItems)
        if (name == QLatin1String(c.item))
            return &c;
    return nullptr;
}

// The banner: its picture stretched over the strip, the popup menu on a right click.
class BannerPanel : public QWidget {
public:
    explicit BannerPanel(QWidget *parent) : QWidget(parent) {}
    QPixmap picture;
    QMenu *popup = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Without a picture the strip is filled with a flat blue, so a missing file still leaves a
        // usable banner.
        QPainter p(this);
        if (picture.isNull())
            p.fillRect(rect(), QColor(0x25, 0x6F, 0xB0));
        else
            p.drawPixmap(rect(), picture);
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        if (popup)
            popup->popup(e->globalPos());
    }
};

QString str(const char *s) { return QString::fromUtf8(s); }

// the banner's picture buttons, in the order of their fields, and its picture
struct BannerPicture {
    const char *normal;
    const char *hot;
};
// showPictures pairs these by index with imgGS, imgLT, imgQQ, imgHelp and imgYS, so both lists
// must keep the same order and length.
const BannerPicture kBannerPictures[] = {{"NET", "NET1"}, {"bbs", "bbs1"}, {"QQ", "QQ1"}, {"Help", "Help1"}, {"Color", "Color1"}};
const QString kBannerFile = QStringLiteral("Image\\MainTop.jpg");

QString bannerPictureFile(const char *name)
{
    return programFile(QStringLiteral("Image\\") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// the icons of a folder, in name order
QStringList iconFiles(const QString &folder)
{
    // Name order matters because the position of a file decides which group or node state its icon
    // serves. A folder that does not exist gives an empty list.
    QStringList out;
    for (const QFileInfo &fi : QDir(programFile(folder)).entryInfoList(QDir::Files, QDir::Name))
        out << fi.filePath();
    return out;
}

} // namespace

// The parts are built in an order the layout depends on: suiImagePanel1, ZCDHMain and MainForm are
// null until their build function has run, and each is added to a layout only afterwards. Settings
// and pictures are left to FormShow.
TfrmGuidForm::TfrmGuidForm(QWidget *owner) : TfrmRootMDI(QStringLiteral("frmGuidForm"), owner)
{
    setWindowTitle(QStringLiteral("导航窗体"));
    // Enter, Escape and the arrow keys stay with the controls here
    keyboard()->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBanner();
    layout->addWidget(suiImagePanel1);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    layout->addLayout(body, 1);
    StartupMark("guide_banner");
    buildSideBar();
    StartupMark("guide_sidebar");
    buildPages();
    StartupMark("guide_pages");
    body->addWidget(ZCDHMain);
    body->addWidget(MainForm, 1);
    buildColorMenu();
    resize(1000, 640);
    StartupMark("guide_made");
}

void TfrmGuidForm::buildBanner()
{
    auto *banner = new BannerPanel(this);
    suiImagePanel1 = banner;
    banner->setObjectName(QStringLiteral("suiImagePanel1"));
    // 72 is the buttons' height of 66 plus the row's margins of 3 above and 3 below; changing one
    // of them means changing the others.
    banner->setFixedHeight(72);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *change = PopupMenu1->addAction(QStringLiteral("更换图片"));
    change->setObjectName(QStringLiteral("N118"));
    connect(change, &QAction::triggered, this, &TfrmGuidForm::N118Click);
    banner->popup = PopupMenu1;

    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 3, 16, 3);
    row->setSpacing(6);
    Image1 = new QLabel(banner);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(banner);
    Image2->setObjectName(QStringLiteral("Image2"));
    row->addWidget(Image1);
    row->addWidget(Image2);
    row->addStretch(1);
    const struct {
        // The address of the form's own field, so the loop can store each button where the rest of
        // the class expects it. The connections below need these fields set.
        TImageEx **field;
        const char *name;
        const char *hint;
    } buttons[] = {{&imgGS, "imgGS", "公司网站"}, {&imgLT, "imgLT", "论坛"}, {&imgQQ, "imgQQ", "在线客服"},
                   {&imgHelp, "imgHelp", "帮助说明"}, {&imgYS, "imgYS", "颜色设置"}};
    for (const auto &b : buttons) {
        auto *img = new TImageEx(banner);
        img->setObjectName(QString::fromLatin1(b.name));
        img->setToolTip(str(b.hint));
        img->setFixedSize(66, 66);
        row->addWidget(img);
        *b.field = img;
    }
    connect(imgGS, &TImageEx::clicked, this, [] { OpenHomePage(); });
    connect(imgLT, &TImageEx::clicked, this, [] { OpenForum(); });
    connect(imgQQ, &TImageEx::clicked, this, [] { OpenSupportChat(); });
    connect(imgHelp, &TImageEx::clicked, this, [this] { ClickMainMenuItem(QStringLiteral("NHelpDocunment")); });
    // Reacts to the press rather than the click, because it needs the mouse button and the
    // position at which the menu opens. pmColor is made later in the constructor, which is fine as
    // it is read only when the press comes.
    connect(imgYS, &TImageEx::pressed, this, [this](Qt::MouseButton button, QPoint at) {
        if (button == Qt::LeftButton)
            pmColor->popup(at);
    });
}

void TfrmGuidForm::buildSideBar()
{
    // The group is handed a function instead of a tree. It captures the index by value, since the
    // loop variable is gone by the time the function is called.
    ZCDHMain = new TNavBar(this);
    // the trees are made when their group is first opened (filled by fillTree)
    for (int i = 0; i < int(std::size(kGroups)); ++i)
        ZCDHMain->addGroup(QString::fromLatin1(kGroups[i].name), str(kGroups[i].caption), [this, i] { return makeTree(i); });
    connect(ZCDHMain, &TNavBar::groupClicked, this, &TfrmGuidForm::groupClick);
}

QTreeWidget *TfrmGuidForm::makeTree(int group)
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("suiTreeView%1").arg(group + 1));
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(16, 16));
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree] { treeDblClick(tree); });
    // The tree icons are used by position: 0 for a closed submenu, 1 for an open one, 2 for a
    // function. The list can be shorter when files are missing, hence the size checks.
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!m_actionIcons.isEmpty())
            item->setIcon(0, m_actionIcons.value(0));
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // The children must exist before the node is shown open. The call does nothing for a node
        // that has been filled already.
        addPendingNodes(item);
        if (m_actionIcons.size() > 1 && item->parent())
            item->setIcon(0, m_actionIcons.value(1));
    });
    return tree;
}

QTreeWidget *TfrmGuidForm::tree(int group) const
{
    // Looks without creating, unlike fillTree, which uses ensureGroupContent; the result is
    // nullptr when the content is not a tree.
    return qobject_cast<QTreeWidget *>(ZCDHMain->groupContent(group));
}

void TfrmGuidForm::buildPages()
{
    MainForm = new QWidget(this);
    MainForm->setObjectName(QStringLiteral("MainForm"));
    // Needed for the palette colour set in applyColors to be painted at all; a plain child widget
    // does not fill its background by itself.
    MainForm->setAutoFillBackground(true);
    auto *pl = new QVBoxLayout(MainForm);
    pl->setContentsMargins(6, 4, 6, 6);
    pl->setSpacing(4);
    TabSheet1 = new QLabel(MainForm);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    QFont f = TabSheet1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    TabSheet1->setFont(f);
    TabSheet1->setStyleSheet(QStringLiteral("color: #1F4E8C; padding: 2px 4px;"));
    pl->addWidget(TabSheet1);
    framePanel = new QStackedWidget(MainForm);
    framePanel->setObjectName(QStringLiteral("framePanel"));
    pl->addWidget(framePanel, 1);
    // the page shown first; the others are made when first shown
    ensureFrame(QStringLiteral("frmframsysmsg1"));
}

// Returns the page of that name, making it on the first request, or nullptr when kFrames does not
// list it. Callers use this instead of searching framePanel themselves, since a page not yet
// visited does not exist.
QWidget *TfrmGuidForm::ensureFrame(const QString &name)
{
    // Direct children only, so that a widget of the same name inside a page is not taken for the
    // page itself.
    if (QWidget *made = framePanel->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        return made;
    for (const auto &f : kFrames) {
        if (name != QLatin1String(f.name))
            continue;
        QWidget *frame;
        if (*f.code)
            frame = new TModuleFrame(QString::fromLatin1(f.code), framePanel, mainMenu());
        else
            frame = new TfrmRootFram(framePanel);
        // The object name is what the search above goes by; without it each call would make
        // another page.
        frame->setObjectName(name);
        framePanel->addWidget(frame);
        return frame;
    }
    return nullptr;
}

// Builds the menu from kColorItems. Each colour action carries only its item name, and
// colorItemClick looks up section, key and style when it is triggered, so one handler serves them
// all.
void TfrmGuidForm::buildColorMenu()
{
    pmColor = new QMenu(this);
    pmColor->setObjectName(QStringLiteral("pmColor"));
    const auto add = [this](QMenu *menu, const ColorItem &c) {
        QAction *a = menu->addAction(str(c.caption));
        a->setObjectName(QString::fromLatin1(c.item));
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { colorItemClick(name); });
    };
    // The result is dereferenced unchecked, so each name listed below must be present in
    // kColorItems.
    const auto byName = [](const char *n) { return *colorItem(QString::fromLatin1(n)); };
    for (const char *n : {"MenuItem1", "MenuItem2", "MenuItem3"})
        add(pmColor, byName(n));
    pmColor->addSeparator();
    for (const char *n : {"MenuItem5", "MenuItem6", "MenuItem7"})
        add(pmColor, byName(n));
    pmColor->addSeparator();
    add(pmColor, byName("MenuItem9"));
    pmColor->addSeparator();
    add(pmColor, byName("MenuItem13"));
    pmColor->addSeparator();
    for (const char *n : {"MenuItem15", "MenuItem16", "MenuItem17"})
        add(pmColor, byName(n));
    pmColor->addSeparator();
    QMenu *side = pmColor->addMenu(QStringLiteral("左侧导航栏颜色设置"));
    const struct {
        const char *caption;
        const char *first;
        const char *second;
    } sideMenus[] = {{"Title颜色设置", "N3", "N4"},
                     {"Button背景颜色设置", "N5", "N6"},
                     {"HitButton颜色设置", "N7", "N8"},
                     {"HotButton颜色设置", "N9", "N10"}};
    for (const auto &s : sideMenus) {
        QMenu *sub = side->addMenu(str(s.caption));
        add(sub, byName(s.first));
        add(sub, byName(s.second));
    }
    pmColor->addSeparator();
    QAction *collapse = pmColor->addAction(QStringLiteral("左侧导航栏默认最小化"));
    collapse->setObjectName(QStringLiteral("MenuItem19"));
    connect(collapse, &QAction::triggered, this, &TfrmGuidForm::MenuItem19Click);
    QAction *tabs = pmColor->addAction(QStringLiteral("窗体是否默认自动组合？"));
    tabs->setObjectName(QStringLiteral("N11"));
    connect(tabs, &QAction::triggered, this, &TfrmGuidForm::N11Click);
    pmColor->addSeparator();
    QAction *reload = pmColor->addAction(QStringLiteral("广告栏按钮图替换"));
    reload->setObjectName(QStringLiteral("N1"));
    // Reads the banner and button pictures again from disk, so files exchanged while the program
    // runs show up at once.
    connect(reload, &QAction::triggered, this, &TfrmGuidForm::loadPictures);
    QAction *banner = pmColor->addAction(QStringLiteral("广告栏图片替换"));
    banner->setObjectName(QStringLiteral("MenuItem11"));
    banner->setVisible(false);
    connect(banner, &QAction::triggered, this, &TfrmGuidForm::N118Click);
}

MainMenu *TfrmGuidForm::mainMenu() const
{
    // Asks the window this form sits in first, then a parent that is a QMainWindow, and last the
    // shared instance. The constructor already gets here through buildPages and ensureFrame, so
    // the search cannot rely on anything FormShow sets up.
    if (QWidget *top = window(); top && top != this)
        if (auto *menu = top->findChild<MainMenu *>())
            return menu;
    if (auto *mw = qobject_cast<QMainWindow *>(parentWidget()))
        if (auto *menu = mw->findChild<MainMenu *>())
            return menu;
    return MainMenu::instance();
}

TModuleFrame *TfrmGuidForm::frame(const QString &name) const
{
    // The const_cast is there because asking for a page may create it. The cast to TModuleFrame
    // gives nullptr for an unknown name and for a page without a code.
    return qobject_cast<TModuleFrame *>(const_cast<TfrmGuidForm *>(this)->ensureFrame(name));
}

QWidget *TfrmGuidForm::frontFrame() const { return framePanel->currentWidget(); }

// Runs on each showing and puts the window back to the first group and page. Icons are loaded
// before fillTree because nodes copy their icon when they are made; one loaded later would not
// reach them.
void TfrmGuidForm::FormShow()
{
    // the side-bar group icons and the tree icons, in name order (the trees use them)
    m_groupIcons.clear();
    for (const QString &file : iconFiles(QStringLiteral("image\\Dico")))
        AddGroupIcon(file);
    m_actionIcons.clear();
    for (const QString &file : iconFiles(QStringLiteral("image\\DTico")))
        AddActionIcon(file);

    StartupMark("guide_icons");
    // Group 0 has an empty branch, so this walks the whole main menu and hides submenus that hold
    // nothing but separators. The visibility check further down therefore has to come after it.
    fillTree(0);
    StartupMark("guide_tree");
    TabSheet1->setText(QStringLiteral("我的工作台"));
    TfrmRootMDI::FormShow();
    framePanel->setCurrentWidget(ensureFrame(QStringLiteral("frmframsysmsg1")));
    ZCDHMain->setActiveGroup(0);
    // false takes the pictures from the cache, which readPicturesAhead may have filled already.
    showPictures(false);
    StartupMark("guide_pictures");
    applyColors();
    const IniFile ini(configIniPath());
    // The comparison is exact: "True" collapses the bar, while a missing key or another spelling
    // leaves it open. MenuItem19Click writes the value.
    ZCDHMain->setCollapsed(ini.readString(QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm")) == QLatin1String("True"));
    if (MainMenu *menu = mainMenu()) {
        // The numbers are positions in kGroups: 2 is "bgQT", 6 "bgKH" and 7 "bgCW". A group is
        // hidden when its menu item exists but is invisible; nothing here shows it again.
        const struct {
            int group;
            const char *item;
        } mirrored[] = {{2, "NQT"}, {6, "NKH"}, {7, "NCW"}};
        for (const auto &m : mirrored)
            if (QAction *a = menu->item(QString::fromLatin1(m.item)); a && !a->isVisible())
                ZCDHMain->setGroupVisible(m.group, false);
    }
    Image2->hide();
    Image1->show();
}

QColor TfrmGuidForm::readColor(const QString &section, const QString &key) const
{
    // Opens the settings file for a single value. A missing or unreadable text gives an invalid
    // colour, because no fallback is passed.
    return ColorFromText(IniFile(configIniPath()).readString(section, key));
}

// Applies the stored page background and side-bar colours. It takes them from the file, so a new
// colour has to be written before this is called.
void TfrmGuidForm::applyColors()
{
    // the settings file read once for all the colours
    const IniFile ini(configIniPath());
    const auto readColor = [&ini](const QString &section, const QString &key) {
        return ColorFromText(ini.readString(section, key));
    };
    const QColor back = readColor(QStringLiteral("TileColor"), QStringLiteral("MainForm"));
    QPalette pal = MainForm->palette();
    pal.setColor(QPalette::Window, back.isValid() ? back : QColor(Qt::white));
    MainForm->setPalette(pal);
    for (const ColorItem &c : kColorItems)
        if (c.style >= 0) {
            const QColor color = readColor(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
            // An unreadable entry is skipped and leaves the side bar's colour as it is. Each key
            // holds one colour of a pair, and the other is passed as an invalid QColor:
            // "HitButtonColor2" calls setStyleColors(5, QColor(), color).
            if (color.isValid())
                ZCDHMain->setStyleColors(c.style, c.which == 0 ? color : QColor(), c.which == 1 ? color : QColor());
        }
}

void TfrmGuidForm::loadPictures() { showPictures(true); }

// Collects the files the first showing will ask for, without touching any member, so it can run
// before a window exists. The paths have to be formed as in FormShow and showPictures, or the
// picture read ahead is not the one looked up. The hot pictures are left out, since they are not
// read until the mouse arrives.
void TfrmGuidForm::readPicturesAhead()
{
    QStringList files = iconFiles(QStringLiteral("image\\Dico")) + iconFiles(QStringLiteral("image\\DTico"));
    for (const BannerPicture &p : kBannerPictures)
        files << bannerPictureFile(p.normal);
    files << programFile(kBannerFile);
    if (const FrameDef *first = FindFrameDef(QStringLiteral("ZDH")))
        for (int i = 0; i < first->tiles.size(); ++i)
            files << TilePictureFile(QStringLiteral("ZDH"), i);
    qui::ReadPicturesAhead(files);
}

// With reread set, each file is dropped from the cache just before it is fetched, which forces a
// new read; otherwise the cached picture is used.
void TfrmGuidForm::showPictures(bool reread)
{
    // each picture on its own: a missing one leaves the others loaded; read
    // again from the files when asked, else as read before (or ahead)
    const auto picture = [reread](const QString &file) {
        if (reread)
            qui::ForgetCachedPicture(file);
        return qui::CachedPicture(file);
    };
    TImageEx *const buttons[] = {imgGS, imgLT, imgQQ, imgHelp, imgYS};
    for (int i = 0; i < int(std::size(kBannerPictures)); ++i)
        buttons[i]->setPicture(picture(bannerPictureFile(kBannerPictures[i].normal)));
    // read when the mouse first comes over the button
    for (int i = 0; i < int(std::size(kBannerPictures)); ++i)
        buttons[i]->setHotPictureFile(bannerPictureFile(kBannerPictures[i].hot));
    // The cast is valid because buildBanner stores a BannerPanel in this field. Assigning the
    // picture does not repaint by itself, hence the update.
    auto *banner = static_cast<BannerPanel *>(suiImagePanel1);
    banner->picture = picture(programFile(kBannerFile));
    banner->update();
}

void TfrmGuidForm::AddGroupIcon(const QString &fileName)
{
    // A picture that is missing or not TNavBar::ImageSize high is skipped without taking a number,
    // so the icons after it move up by one group.
    const QPixmap pixmap = qui::CachedPicture(fileName);
    if (pixmap.isNull() || pixmap.height() != TNavBar::ImageSize)
        return;
    m_groupIcons.append(QIcon(pixmap));
    // The position after appending is the group number: the third accepted icon has index 2 and
    // goes to "bgQT". Icons beyond the last group stay in the list unused.
    const int index = int(m_groupIcons.size()) - 1;
    if (index < ZCDHMain->groupCount())
        ZCDHMain->setGroupIcon(index, m_groupIcons.last());
}

// Fills the list the tree handlers use by position. As with the group icons, a file that is not 16
// pixels high takes no number, so the next one gets its role.
void TfrmGuidForm::AddActionIcon(const QString &fileName)
{
    const QPixmap pixmap = qui::CachedPicture(fileName);
    if (pixmap.isNull() || pixmap.height() != 16)
        return;
    m_actionIcons.append(QIcon(pixmap));
}

namespace {

// A submenu's node whose own nodes are made when it is first opened.
constexpr int PendingRole = TfrmGuidForm::MenuNameRole + 1;

// The two answers differ when a branch holds only invisible functions: result is true, so the
// submenu stays, but nodes is false, so its node gets no sign that it can be opened.
struct MenuWalk {
    bool result = false; // the branch holds more than separators
    bool nodes = false;  // it has nodes (made, or to be made when opened)
};

// The walk of AddMenuNodes below a node, by the menu's own list of items (a
// submenu's QMenu is made only when the operator opens it). underNode: the
// items get nodes (under parent, or under a node whose nodes come later).
// lazy: a submenu's node gets its own nodes when it is first opened; the walk
// below it (which hides what it hides) is done now all the same.
MenuWalk addMenuNodes(MainMenu &menu, const QList<QAction *> &items, QTreeWidgetItem *parent, bool underNode,
                      const QList<QIcon> &icons, bool lazy)
{
    MenuWalk walk;
    for (QAction *c : items) {
        // Separators are given the caption "-", so that real separators and items merely captioned
        // "-" are treated alike below.
        const QString caption = c->isSeparator() ? QStringLiteral("-") : c->text();
        const QList<QAction *> children = menu.isSubmenu(c) ? menu.items(c) : QList<QAction *>();
        const bool hasChildren = !children.isEmpty();
        // An invisible item gets no node, and its children are walked with underNode false, so
        // nothing below it gets one either.
        const bool noded = underNode && !caption.isEmpty() && caption != QLatin1String("-") && c->isVisible();
        QTreeWidgetItem *node = nullptr;
        if (noded && parent) {
            node = new QTreeWidgetItem(parent, {PlainCaption(caption)});
            // The name is the node's only link to the menu: treeDblClick and addPendingNodes both
            // find the item again through it.
            node->setData(0, TfrmGuidForm::MenuNameRole, c->objectName());
            node->setIcon(0, icons.value(hasChildren ? 0 : 2));
            // a function whose form is not there cannot be opened from its node
            // either, nor a submenu none of whose functions can
            if (!c->isEnabled())
                node->setDisabled(true);
        }
        if (hasChildren) {
            // (a submenu of the user's own, known by no name, is copied at once)
            const bool later = lazy && node && menu.item(c->objectName()) == c;
            // the descent hides separators below a hidden item too, adding no nodes
            const MenuWalk below = addMenuNodes(menu, children, later ? nullptr : node, noded, icons, lazy);
            // Results come up from the bottom. If A holds only B, and B only a separator, B is
            // hidden and reports nothing to A, so A is hidden as well.
            if (below.result) {
                walk.result = true;
                walk.nodes = walk.nodes || noded;
                // The node has no children yet, so the arrow must be forced for the operator to be
                // able to open it; the mark tells itemExpanded that there is work to do.
                if (later && below.nodes) {
                    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                    node->setData(0, PendingRole, true);
                }
            } else {
                c->setVisible(false);
                // Deleting a QTreeWidgetItem also takes it out of its parent. The pointer may be
                // null when no node was made, which delete allows.
                delete node; // hidden now, so no node either
            }
        } else if (caption == QLatin1String("-")) {
            // This hides the separator in the main menu itself, not just in the tree, because the
            // walk works on the menu's own actions.
            c->setVisible(false);
        } else {
            // A function counts even when it is invisible or disabled. A submenu without any items
            // also ends up here and is treated as a function.
            walk.result = true;
            walk.nodes = walk.nodes || noded;
        }
    }
    return walk;
}

} // namespace

// The complete walk, with nodes made at once to full depth. With a null parent it makes none and
// just hides empty branches. Returns whether something other than separators was found, and false
// when there is no main menu.
bool TfrmGuidForm::AddMenuNodes(const QList<QAction *> &items, QTreeWidgetItem *parent)
{
    MainMenu *menu = mainMenu();
    return menu && addMenuNodes(*menu, items, parent, parent != nullptr, m_actionIcons, false).result;
}

void TfrmGuidForm::addPendingNodes(QTreeWidgetItem *node)
{
    if (!node->data(0, PendingRole).toBool())
        return;
    // The mark is cleared first, so opening the node again does not add its children twice.
    node->setData(0, PendingRole, QVariant());
    // Back to the normal rule: the arrow now depends on the children the node really has.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    MainMenu *menu = mainMenu();
    // One more level is added, whose submenus are pending in turn. If the menu no longer knows the
    // name, the node stays without children.
    if (QAction *item = menu ? menu->item(node->data(0, MenuNameRole).toString()) : nullptr)
        addMenuNodes(*menu, menu->items(item), node, true, m_actionIcons, true);
}

void TfrmGuidForm::fillTree(int group)
{
    // Creates the group's tree if it has not been opened before, so this also works for group 0 in
    // FormShow, ahead of any click.
    auto *tree = qobject_cast<QTreeWidget *>(ZCDHMain->ensureGroupContent(group));
    MainMenu *menu = mainMenu();
    if (!tree || !menu)
        return;
    // The tree is rebuilt on each call, so it follows the menu's present captions and visibility;
    // which nodes were open is not kept.
    tree->clear();
    // the nodes made apart and given to the tree at once (each one added to a
    // node in the tree is an insertion the view takes note of)
    auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("菜单树")});
    root->setIcon(0, m_actionIcons.value(1));
    const QString branch = QString::fromLatin1(kGroups[group].branch);
    // (the nodes below the first level are made when their node is opened)
    if (branch.isEmpty()) {
        // An empty branch stands for the whole menu. For a named branch that is not a submenu, the
        // tree shows just its root.
        addMenuNodes(*menu, menu->items(), root, true, m_actionIcons, true);
    } else if (QAction *item = menu->item(branch); menu->isSubmenu(item)) {
        addMenuNodes(*menu, menu->items(item), root, true, m_actionIcons, true);
    }
    tree->addTopLevelItem(root);
    // Must follow addTopLevelItem: setExpanded has no effect on an item that is not in a tree yet.
    root->setExpanded(true);
}

void TfrmGuidForm::groupClick(int index)
{
    // The index comes from the side bar and is used on kGroups directly, so it is checked first.
    if (index < 0 || index >= int(std::size(kGroups)))
        return;
    const GroupDef &g = kGroups[index];
    if (QWidget *f = ensureFrame(QString::fromLatin1(g.frame)))
        framePanel->setCurrentWidget(f);
    // Filled after the page change and before setActiveGroup, so the tree is complete when the
    // group is opened.
    fillTree(index);
    TabSheet1->setText(str(g.pageCaption));
    ZCDHMain->setActiveGroup(index);
}

void TfrmGuidForm::treeDblClick(QTreeWidget *tree)
{
    QTreeWidgetItem *node = tree->currentItem();
    // A pending node has no children yet but is a submenu all the same, so the mark is tested
    // along with the count.
    if (!node || node->childCount() > 0 || node->data(0, PendingRole).toBool())
        return; // a submenu's node only folds
    const QString name = node->data(0, MenuNameRole).toString();
    // The root "菜单树" bears no menu name; when it has no children it gets past the test above and
    // stops here.
    if (name.isEmpty())
        return;
    node->setIcon(0, m_actionIcons.value(2));
    ClickMainMenuItem(name);
}

void TfrmGuidForm::ClickMainMenuItem(const QString &name)
{
    if (MainMenu *menu = mainMenu())
        menu->click(name);
}

void TfrmGuidForm::Myclick(TTileItem *tile)
{
    // A tile's object name is the menu item's name, so a tile takes the same route as a tree node
    // or the help button.
    if (tile)
        ClickMainMenuItem(tile->objectName());
}

// Asks for a colour, stores it and shows it. For "N7" the key is "HitButtonColor1", and the side
// bar gets setStyleColors(5, chosen, QColor()).
void TfrmGuidForm::colorItemClick(const QString &itemName)
{
    const ColorItem *c = colorItem(itemName);
    if (!c)
        return;
    const QString section = QString::fromLatin1(c->section), key = QString::fromLatin1(c->key);
    const QColor current = readColor(section, key);
    // pickColor, when set, takes the place of the dialog and is given the present colour, which is
    // invalid if none is stored.
    QColor chosen = pickColor ? pickColor(current) : QColorDialog::getColor(current, this);
    // Cancelling is not without effect: the item's default is stored and applied, white for
    // "MenuItem13" and the "MenuItem15" to "MenuItem17" entries, black for the others.
    if (!chosen.isValid())
        chosen = QColor(c->cancelled);
    // Written before anything is redrawn, because applyColors reads the colour back from the file.
    IniFile(configIniPath()).writeString(section, key, ColorToText(chosen));
    if (c->style >= 0) {
        ZCDHMain->setStyleColors(c->style, c->which == 0 ? chosen : QColor(), c->which == 1 ? chosen : QColor());
    } else if (key == QLatin1String("MainForm")) {
        applyColors();
    } else if (TModuleFrame *f = frame(QStringLiteral("frmframsysmsg1"))) {
        SetupTileControl(QStringLiteral("ZDH"), f->dtxTile1, mainMenu());
    }
}

void TfrmGuidForm::MenuItem19Click()
{
    // Both answers are stored and take effect at once, so "no" is also the way to undo an earlier
    // "yes".
    const bool yes = AskYesNo(QStringLiteral("是否确定默认最小化左侧菜单导航栏？"), QStringLiteral("询问"));
    IniFile(configIniPath()).writeString(QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm"),
                                        yes ? QStringLiteral("True") : QStringLiteral("False"));
    ZCDHMain->setCollapsed(yes);
}

void TfrmGuidForm::N11Click()
{
    const bool yes = AskYesNo(QStringLiteral("是否确定打开软件默认组合窗体界面？"), QStringLiteral("询问"));
    // Just stores the answer; unlike MenuItem19Click, nothing in this window changes.
    IniFile(configIniPath()).writeString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"),
                                        yes ? QStringLiteral("True") : QStringLiteral("False"));
}

void TfrmGuidForm::N118Click()
{
    const QString chosen = pickPicture ? pickPicture()
                                       : QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                                      QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
    if (chosen.isEmpty())
        return;
    const QString target = programFile(QStringLiteral("image\\MainTop.Jpg"));
    qui::ForgetCachedPicture(programFile(kBannerFile)); // the next showing reads the new one
    // Picking the banner's own file skips the copy, as source and target would be the same file,
    // and goes straight to repainting.
    if (QFileInfo(chosen).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // the old picture is replaced only by a complete copy
        QFile source(chosen);
        QSaveFile copy(target);
        // The tests run left to right and stop at the first failure. QSaveFile writes to a
        // temporary file and replaces the target in commit, so an unreadable source or a short
        // write leaves the old picture in place and the banner unchanged.
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)
            || copy.write(source.readAll()) != source.size() || !copy.commit()) {
            ShowError(QStringLiteral("更换图片失败！"));
            return;
        }
    }
    auto *banner = static_cast<BannerPanel *>(suiImagePanel1);
    // Loaded from the file directly, not through the cache, whose entry for the banner was dropped
    // above.
    banner->picture = QPixmap(target);
    banner->update();
}

QUENDO_REGISTER_FORM(TfrmGuidForm);

namespace {
// The variable exists so that its initialiser runs during static initialisation and registers the
// picture reading before a window is asked for.
[[maybe_unused]] const bool picturesAhead = [] {
    FormRegistry::global().setPrepare(QStringLiteral("frmGuidForm"), &TfrmGuidForm::readPicturesAhead);
    return true;
}();

// The texts of the window's first painting, in the fonts they are drawn in:
// the first page's tiles, the side bar's title and groups (the first one
// open, in bold), the tree of the first group (the whole menu's titles) and
// the page's caption.
std::vector<qui::FirstPaintingText> firstPaintingTexts()
{
    // Gives an empty text for a name the menu table does not hold, so such a tile adds nothing to
    // the list.
    const auto menuCaption = [](const QString &name) {
        for (const MenuItemDef &d : mainMenuTable())
            if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
                return PlainCaption(QString::fromUtf8(d.caption));
        return QString();
    };
    QString tiles;
    if (const FrameDef *first = FindFrameDef(QStringLiteral("ZDH")))
        for (const FrameTile &t : first->tiles)
            tiles += t.caption.isEmpty() ? menuCaption(t.name) : t.caption;
    // The same root text as in fillTree; if one changes, the other has to change with it.
    QString groups = QStringLiteral("菜单树");
    for (const GroupDef &g : kGroups)
        groups += str(g.caption);
    for (const MenuItemDef &d : mainMenuTable())
        if (d.level == 0)
            groups += PlainCaption(QString::fromUtf8(d.caption));
    const QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);
    QFont pageCaption = bold;
    // Repeats the font buildPages gives TabSheet1, bold and one point larger: a 9 point
    // application font gives 10 here. The two must agree, or the texts are prepared in a font the
    // window does not use.
    pageCaption.setPointSize(pageCaption.pointSize() + 1);
    const QString first = str(kGroups[0].caption);
    return {{TTileItem::defaultFont(), tiles},
            {font, groups},
            {bold, QStringLiteral("功能导航") + first},
            {pageCaption, first}};
}
// The comma expression calls the registration and then yields true for the variable. The
// function's address is passed rather than its result, so fonts and menu texts are not worked out
// in this expression.
[[maybe_unused]] const bool textsAhead = (qui::addFirstPaintingTexts(&firstPaintingTexts), true);
} // namespace
