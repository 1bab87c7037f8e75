/*
 * Shows one of two pictures and reports clicks on it. Enter and leave events drive setActive,
 * which swaps m_picture for the hot picture and puts the normal one aside in m_kept, so painting
 * uses m_picture alone. Press and release are paired through m_pressed: a click counts only when
 * both come from the left button and the release is inside the widget.
 */
#include "shell/guide/TImageEx.h"

#include <QMouseEvent>
#include <QPainter>

TImageEx::TImageEx(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
    setAttribute(Qt::WA_Hover);
}

void TImageEx::setPicture(const QPixmap &p)
{
    // While active, the new picture goes to m_kept and appears when the mouse leaves.
    if (m_active)
        m_kept = p;
    else
        m_picture = p;
    update();
}

QPixmap TImageEx::HotPicture() const
{
    if (!m_hotFile.isEmpty()) {
        m_hot = QPixmap(m_hotFile);
        // Cleared even when the read failed, so the file is tried only once.
        m_hotFile.clear();
    }
    return m_hot;
}

void TImageEx::setHotPictureFile(const QString &path)
{
    m_hot = QPixmap();
    m_hotFile = path;
}

void TImageEx::setHotPicture(const QPixmap &p)
{
    m_hotFile.clear();
    m_hot = p;
    if (m_active && !m_hot.isNull())
        m_picture = m_hot;
    update();
}

QRect TImageEx::pictureRect() const
{
    const QSize area = size();
    QSize s = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
    if (Stretch && !Proportional) {
        s = area;
    } else if (Proportional && !s.isEmpty()
               && (Stretch || s.width() > area.width() || s.height() > area.height())) {
        // A 200 by 100 picture in a 105 by 105 area becomes 105 by 52, centred at (0, 26), and
        // sits at (-2, 24) while active.
        s.scale(area, Qt::KeepAspectRatio);
    }
    QPoint at(0, 0);
    if (Center)
        at = QPoint((area.width() - s.width()) / 2, (area.height() - s.height()) / 2);
    QRect r(at, s);
    if (m_active)
        r.translate(-2, -2);
    return r;
}

void TImageEx::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(pictureRect(), m_picture);
}

void TImageEx::setActive(bool active)
{
    if (m_active == active)
        return;
    if (active) {
        m_kept = m_picture;
        if (const QPixmap hot = HotPicture(); !hot.isNull())
            m_picture = hot;
        setCursor(Qt::PointingHandCursor);
    } else {
        m_picture = m_kept;
        m_kept = QPixmap();
        unsetCursor();
    }
    m_active = active;
    update();
    emit activeChange(active);
}

void TImageEx::enterEvent(QEnterEvent *) { setActive(true); }

void TImageEx::leaveEvent(QEvent *) { setActive(false); }

void TImageEx::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
    emit pressed(e->button(), e->globalPosition().toPoint());
}

void TImageEx::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}
