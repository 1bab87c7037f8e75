#pragma once
// The module frames of the navigation window as data: each frame has a class
// name, a frame code (the folder of its tile pictures, "Image\<code>\<n>.png")
// and its tiles in item order. A tile bears the Name of a main-menu item; some
// tiles open a further frame as their detail page.
#include <QList>
#include <QString>

struct FrameTile {
    QString name;
    bool large = false;
    int group = 0;
    QString caption;    // for tiles that mirror no menu item (the group headers)
    QString detailCode; // the frame this tile opens as its detail page
};

struct FrameDef {
    QString className; // "TfrmFramSysMsg"
    QString code;      // "ZDH"
    QList<FrameTile> tiles;
};

// The frame of a code (letter case ignored); nullptr when there is none.
const FrameDef *FindFrameDef(const QString &code);
const QList<FrameDef> &AllFrameDefs();
