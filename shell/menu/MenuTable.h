#pragma once
// The main menu as data: every item in menu order with its depth, Name, caption,
// what it opens and how. MainMenu builds the menu bar from this table; the
// navigation window and its tiles find the items by Name.
#include <QString>
#include <span>

enum class MenuKind : char {
    Submenu,   // holds further items
    Module,    // M: a module window, one instance by form Name
    NewModule, // N: a new module window on every click
    Dialog,    // D: a modal dialog, freed when it returns
    Command,   // a handler of its own (calculator, help, window commands ...)
    Separator, // "-"
};

enum MenuFlag : unsigned {
    HiddenItem = 1,      // hidden in the layout; its form stays reachable by drill-down
    OwnedByApp = 2,      // the dialog is owned by the application, not the main window
    OnlyWithOA = 4,      // shown only when the account set uses OA
    OnlyWithPinyin = 8,  // shown only when pinyin codes are on
    HiddenAtStart = 16,  // hidden until F2 shows it (the developer menu)
};

struct MenuItemDef {
    int level;                      // 0 for the menus of the menu bar
    const char *name;               // component Name; empty for separators
    const char *caption;
    MenuKind kind;
    const char *formClass = nullptr; // the class it opens ("TfrmBuyOrder")
    unsigned flags = 0;
    const char *shares = nullptr;   // the twin item whose click handler this item uses
    const char *drill = nullptr;    // condition handed to the form it opens

    QString formName() const;       // "frmBuyOrder" for "TfrmBuyOrder"; empty without a class
};

// The main menu of the system, in menu order.
std::span<const MenuItemDef> mainMenuTable();

// A menu of the menu bar in fewer characters, its key kept ("资料(&A)" for
// "资料管理(&A)"): shown where the whole bar does not fit the window. The
// caption itself where there is no shorter one.
QString NarrowCaption(const QString &caption);

// Where the operator finds the form of that Name ("frmExpenseInfo") in the
// main menu: the captions of the menus down to its item, joined by " > ",
// without accelerators ("资料管理 > 其他资料 > …"); empty when no shown item
// opens it.
QString MenuPath(const QString &formName);
