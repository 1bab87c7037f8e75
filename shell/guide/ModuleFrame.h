#pragma once
// The module frames of the navigation window. TfrmRootFram is the empty base
// (Panel1 with pnlBotoom and pnlMain); TModuleFrame is every module frame: it
// takes its tiles from the frame table by frame code, makes the detail frames
// of its tiles on their first click, and sets its tiles up with SetupTileControl.
#include <QFrame>
#include <QString>

class MainMenu;
class TTileControl;
struct FrameDef;

class TfrmRootFram : public QFrame {
    Q_OBJECT
public:
    explicit TfrmRootFram(QWidget *parent = nullptr);
    QFrame *Panel1;
    QFrame *pnlBotoom;
    QFrame *pnlMain;
};

class TModuleFrame : public TfrmRootFram {
    Q_OBJECT
public:
    // A frame of the table ("ZDH", "JBZL\LBZL" ...); tiles mirror `menu`.
    explicit TModuleFrame(const QString &frameCode, QWidget *parent = nullptr, MainMenu *menu = nullptr);

    QString frameCode() const { return m_code; }
    QString frameClassName() const;
    TTileControl *dtxTile1;

private:
    QString m_code;
    const FrameDef *m_def;
};

// Makes every tile mirror the main-menu item of its Name (visibility, caption,
// click), gives it its picture "Image\<frame code>\<index>.png" (read when the
// tile is first drawn) and paints the
// tiles in the colours of section "TileColor". A tile that fails (a missing
// picture, say) is left as far as it got and the others are still set up.
// `menu` defaults to the application's main menu.
void SetupTileControl(const QString &frameCode, TTileControl *tiles, MainMenu *menu = nullptr);
// The picture file of a frame's tile by its place (Image\<code>\<index>.png).
QString TilePictureFile(const QString &frameCode, int index);
// Whether the page of a frame leads to something the operator may use: a
// shown, enabled menu item among its tiles, or a detail page that does.
bool FrameOffersSomething(const QString &frameCode, MainMenu *menu, int depth = 0);
