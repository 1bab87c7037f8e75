#pragma once
// The tile control of the navigation pages: tiles in groups (a large tile is two
// cells wide), a background gradient, and a detail page: a tile that carries a
// detail caption shows its detail control (a further page of tiles) in place of
// the tiles, with a way back.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class TTileControl;

class TTileItem : public QWidget {
    Q_OBJECT
public:
    TTileItem(const QString &name, bool large, int group, TTileControl *owner, QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isLarge() const { return m_large; }
    int group() const { return m_group; }

    // Whether the tile is part of its page (independent of the page being shown).
    bool isItemVisible() const { return m_itemVisible; }
    void setItemVisible(bool visible);
    // A mirrored function that cannot run now (its form is not there yet).
    void setItemEnabled(bool enabled);
    bool isItemEnabled() const { return m_enabled; }

    QPixmap picture() const;
    void setPicture(const QPixmap &p);
    // The picture from a file, read when the tile is first drawn (or its
    // picture asked for), once a process for every tile that shows it.
    void setPictureFile(const QString &path);

    // gradient begin, border and gradient end; an invalid colour keeps the default
    void setColors(const QColor &begin, const QColor &border, const QColor &end);
    QColor beginColor() const { return m_begin; }
    QColor borderColor() const { return m_border; }
    QColor endColor() const { return m_end; }
    void setTextColor(const QColor &c);
    QColor textColor() const { return m_textColor; }
    void setTextFont(const QFont &f);

    QString detailCaption() const { return m_detailCaption; }
    void setDetailCaption(const QString &caption) { m_detailCaption = caption; }
    bool hasDetail() const { return !m_detailCaption.isEmpty(); }
    QWidget *detailControl() const { return m_detail; }
    void setDetailControl(QWidget *control);

    using Handler = std::function<void(TTileItem *)>;
    void setOnClick(Handler h) { m_onClick = std::move(h); }
    bool hasOnClick() const { return bool(m_onClick); }

    // A click as the operator makes it: the tile's handler, then its detail page.
    void click();

    // The captions' font: 9-point SimSun where the system has it, else the
    // Simplified Chinese face of Noto Sans CJK.
    static QFont defaultFont();
    static QColor defaultBegin(bool large);
    static QColor defaultBorder(bool large);
    static QColor defaultEnd(bool large);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    TTileControl *m_owner;
    QString m_text;
    bool m_large;
    int m_group;
    bool m_itemVisible = true;
    bool m_enabled = true;
    bool m_hover = false;
    bool m_pressed = false;
    mutable QPixmap m_picture;
    mutable QString m_pictureFile; // not read yet
    QColor m_begin, m_border, m_end, m_textColor = Qt::black;
    QFont m_font;
    // the caption as drawn (broken into two lines where too wide) for a width
    mutable QString m_wrapped;
    mutable int m_wrappedWidth = -1;
    QString m_detailCaption;
    QWidget *m_detail = nullptr;
    Handler m_onClick;
};

class TTileControl : public QWidget {
    Q_OBJECT
public:
    explicit TTileControl(QWidget *parent = nullptr);

    static constexpr int CellSize = 112;
    static constexpr int CellGap = 8;

    TTileItem *addItem(const QString &name, bool large = false, int group = 0);
    const QList<TTileItem *> &items() const { return m_items; }
    TTileItem *item(const QString &name) const;

    void setFocusedColor(const QColor &c);
    QColor focusedColor() const { return m_focused; }
    void setBackground(const QColor &begin, const QColor &end);
    QColor backgroundBegin() const { return m_bgBegin; }
    QColor backgroundEnd() const { return m_bgEnd; }

    // The detail page of a tile (its detail control in place of the tiles).
    // Pages inside pages share the outermost page's one "返回" bar, which
    // names the page shown and goes back one page (back()).
    void showDetail(TTileItem *item);
    void closeDetail();
    void back();
    TTileItem *activeDetail() const { return m_activeDetail; }

    // Places the tiles; a control that is not shown does it when it is shown.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTileControl *outerControl() const; // the control whose detail page holds this one
    TTileControl *topControl();
    TTileControl *innerControl() const; // the tiles of the active detail page
    void updateTitle();
    // the detail page with its bar, made when a detail is first shown
    void makeDetailPage();

    QList<TTileItem *> m_items;
    QWidget *m_detailHeader = nullptr;
    QStackedWidget *m_pages;
    QScrollArea *m_scroll;
    QWidget *m_canvas;
    QWidget *m_detailPage = nullptr;
    QLabel *m_detailTitle = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    TTileItem *m_activeDetail = nullptr;
    QColor m_focused, m_bgBegin, m_bgEnd;
    bool m_layoutPending = true;
};
