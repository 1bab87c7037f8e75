#pragma once
// A picture that shows its HotPicture while the mouse is over it and shifts
// 2 pixels up and to the left while active; a picture button of the navigation
// window's banner and of the tile pages.
#include <QPixmap>
#include <QWidget>

class TImageEx : public QWidget {
    Q_OBJECT
public:
    explicit TImageEx(QWidget *parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &p);
    QPixmap HotPicture() const;
    void setHotPicture(const QPixmap &p);
    // The hot picture from a file, read when first needed (the mouse comes
    // over the picture).
    void setHotPictureFile(const QString &path);
    bool Center = true;
    bool Stretch = false;
    bool Proportional = true;

    bool isActive() const { return m_active; }
    // The rectangle the picture is drawn into (moved while active).
    QRect pictureRect() const;
    QSize sizeHint() const override { return QSize(105, 105); }

signals:
    void activeChange(bool active); // OnActiveChange
    void clicked();
    void pressed(Qt::MouseButton button, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void setActive(bool active);

    QPixmap m_picture;
    mutable QPixmap m_hot;
    mutable QString m_hotFile; // not read yet
    QPixmap m_kept; // Picture while the hot picture is shown
    bool m_active = false;
    bool m_pressed = false;
};
