/*
 * Puts up the windows that are on screen during a long job and draws them at once, since the job
 * may not return to the event loop for a while. Showing one leads to its FormShow or showNow,
 * which places it; from then on timers move the bar, the magnifier and the clock. The job itself
 * pushes changes in through setMessage, setElapsed or the WM_STEPPROGRESS message. Text changes
 * that must be seen before the next stage go through PaintNow, so the window has to be visible by
 * then.
 */
#include "shell/startup/Waiting.h"
#include "ui_TfrmMsg.h"
#include "ui_TfrmProgressForm.h"
#include "ui_TfrmShowMessage.h"
#include "ui_TfrmSplash.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace {

// Takes the larger of current size and size hint on each axis, because a window not yet laid out
// can still be too small: 200x80 with a hint of 260x60 is centred as 260x80. The window is only
// moved, not resized.
void centreOn(QWidget *w, const QRect &area)
{
    QRect r(QPoint(), w->size().expandedTo(w->sizeHint()));
    r.moveCenter(area.center());
    w->move(r.topLeft());
}

void centreOnDesktop(QWidget *w)
{
    // Without a primary screen the window stays where it is. The available geometry leaves out the
    // space kept by task bars.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        centreOn(w, s->availableGeometry());
}

// The waiting windows are shown in the middle of work that must go on: the
// log of their opening (or any other show step) never stops them.
template <class F>
void keepOn(F &&showSteps)
{
    // Only exceptions derived from std::exception are swallowed. The rest of showSteps is then
    // skipped, but the caller still places its window and starts its timers.
    try {
        showSteps();
    } catch (const std::exception &) {
    }
}

} // namespace

void PaintNow(QWidget *w)
{
    // repaint draws without waiting for the loop; processEvents then delivers what showing the
    // window has queued. User input is held back so that a click cannot start something else in
    // the middle of the job, but timers and other slots may run inside this call.
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------- TAnimate

TAnimate::TAnimate(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(Interval);
    connect(m_timer, &QTimer::timeout, this, &TAnimate::step);
    m_frame = StopFrame;
    setMinimumSize(sizeHint());
}

bool TAnimate::Active() const { return m_timer->isActive(); }

void TAnimate::setActive(bool on)
{
    // Switching on an animation that already runs must not reset its frame count.
    if (on == Active())
        return;
    if (on) {
        // m_frame is left alone, so the loop sets off from the resting picture: with StopFrame 8
        // the first step draws frame 9.
        m_shown = 0;
        m_timer->start();
    } else {
        m_timer->stop();
        m_frame = StopFrame;
        update();
    }
}

void TAnimate::step()
{
    // Wraps from frame 15 to frame 0.
    m_frame = (m_frame + 1) % FrameCount;
    ++m_shown;
    repaint();
}

void TAnimate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // a sheet of paper with lines
    const QRectF sheet(r.left() + r.width() * 0.18, r.top() + 2, r.height() * 0.75, r.height() - 4);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QColor(0x9a, 0xb4, 0xd8));
    for (qreal y = sheet.top() + 6; y < sheet.bottom() - 3; y += 5)
        p.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    // the magnifier on its circle
    const qreal angle = 2 * M_PI * m_frame / FrameCount;
    // The y axis points down, so the lens circles clockwise: frame 0 is right of the sheet's
    // centre, frame 4 below it, frame 8 left of it. At the hinted height of 44, r is 40 high and
    // the path reaches 11.2 pixels sideways and 8.8 up and down.
    const QPointF centre = sheet.center() + QPointF(r.height() * 0.28 * qCos(angle), r.height() * 0.22 * qSin(angle));
    const qreal lens = r.height() * 0.22;
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle starts at 0.7 of the radius on both axes, which is about the rim at 45 degrees.
    // It is drawn before the translucent lens, which then covers its inner end.
    p.drawLine(centre + QPointF(lens * 0.7, lens * 0.7), centre + QPointF(lens * 1.6, lens * 1.6));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0xcf, 0xe8, 0xff, 0xb0));
    p.drawEllipse(centre, lens, lens);
}

// ---------------------------------------------------------------- TfrmProgressForm

TfrmProgressForm::TfrmProgressForm(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmProgressForm"), owner), m_ui(std::make_unique<Ui::TfrmProgressForm>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    suiProgressBar1 = m_ui->suiProgressBar1;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TfrmProgressForm::Timer1Timer);
}

TfrmProgressForm::~TfrmProgressForm() = default;

int TfrmProgressForm::maximum() const { return intProgressMax > 0 ? intProgressMax : 100; }

int TfrmProgressForm::position() const { return suiProgressBar1->value(); }

void TfrmProgressForm::FormShow()
{
    keepOn([this] { TfrmRootDialog::FormShow(); });
    // The defaults are filled in here and not in the constructor, so the creator can set both
    // fields between construction and showing. The bar and the timer take them over only at this
    // point.
    if (intProgressMax == 0)
        intProgressMax = 100;
    if (intTimerIntervel == 0)
        intTimerIntervel = 100;
    suiProgressBar1->setMaximum(intProgressMax);
    Timer1->setInterval(intTimerIntervel);
    Timer1->start();
    // centred on the owner
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        centreOn(this, QRect(owner->mapToGlobal(QPoint()), owner->size()));
}

void TfrmProgressForm::FormClose()
{
    // closed in the middle of the work: no log entry that could fail and ask
    Timer1->stop();
}

void TfrmProgressForm::Timer1Timer()
{
    // Ticks and WM_STEPPROGRESS advance the same bar value, so a step adds to whatever the timer
    // has reached.
    if (position() < maximum())
        suiProgressBar1->setValue(position() + 1);
}

qui::LRESULT TfrmProgressForm::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    // Other messages go to the base class. A step is summed in 64 bits before it is bounded, so a
    // large wParam cannot overflow int: at 95 of 100, a step of 10 gives 105 and is held at 100.
    if (msg != qui::WM_STEPPROGRESS)
        return TfrmRootDialog::WndMessage(msg, wParam, lParam);
    // the bar holds at its limits (a value outside them would be ignored)
    const qint64 next = qBound(qint64(suiProgressBar1->minimum()), qint64(position()) + qint64(wParam), qint64(maximum()));
    suiProgressBar1->setValue(int(next));
    suiProgressBar1->repaint();
    return 0;
}

// ---------------------------------------------------------------- TfrmMsg

TfrmMsg::TfrmMsg(QWidget *owner) : TfrmRootSui(QStringLiteral("frmMsg"), owner), m_ui(std::make_unique<Ui::TfrmMsg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    lblMSG = m_ui->lblMSG;
    Animate1 = m_ui->Animate1;
}

TfrmMsg::~TfrmMsg() = default;

void TfrmMsg::FormShow()
{
    keepOn([this] { TfrmRootSui::FormShow(); });
    centreOnDesktop(this);
    Animate1->setActive(true);
}

void TfrmMsg::setMessage(const QString &text)
{
    lblMSG->setText(text);
    PaintNow(this);
}

// ---------------------------------------------------------------- TfrmShowMessage

TfrmShowMessage::TfrmShowMessage(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ui(std::make_unique<Ui::TfrmShowMessage>())
{
    setObjectName(QStringLiteral("frmShowMessage"));
    m_ui->setupUi(this);
    lblMsg = m_ui->lblMsg;
    Animate1 = m_ui->Animate1;
}

TfrmShowMessage::~TfrmShowMessage() = default;

void TfrmShowMessage::setElapsed(int elapsedMs)
{
    // Whole seconds, rounded down: 1999 ms shows 1.
    m_ui->lblElapsed->setText(QStringLiteral("已用时 %1 秒").arg(elapsedMs / 1000));
}

void TfrmShowMessage::showNow()
{
    // The size must follow the current text before the notice is centred, and the notice must be
    // visible before PaintNow, as repaint does nothing on a hidden widget.
    adjustSize();
    centreOnDesktop(this);
    show();
    raise();
    PaintNow(this);
}

bool TfrmShowMessage::event(QEvent *e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate)
        repaint();
    return r;
}

// ---------------------------------------------------------------- TfrmSplash

TfrmSplash::TfrmSplash(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSplash"), owner), m_ui(std::make_unique<Ui::TfrmSplash>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    lblMsg = m_ui->lblMsg;
    lblTime = m_ui->lblTime;
    Animate1 = m_ui->Animate1;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    Timer1->start();
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::FormShow()
{
    TfrmRootDialog::FormShow();
    // Replaces any text set before the splash is shown; a different message has to be set
    // afterwards.
    lblMsg->setText(QStringLiteral("正在与服务器建立连接，请稍候..................."));
}

void TfrmSplash::Timer1Timer()
{
    // Restarting after the update counts a full second from its end, so a late tick is not
    // followed by a shortened one.
    Timer1->stop();
    lblTime->setText(QStringLiteral("当前时间：") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    Timer1->start();
}

void TfrmSplash::paintEvent(QPaintEvent *)
{
    // the picture: the product's title on a blue ground
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1d, 0x4f, 0x91));
    g.setColorAt(1, QColor(0x3f, 0x8c, 0xd6));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Six faint outlines around a point near the top right corner, with radii from 40 to 180 in
    // steps of 28; the window edge cuts off what lies beyond it.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(width() - 60, 40), 40 + 28 * i, 40 + 28 * i);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 60, width(), 60), Qt::AlignCenter, QStringLiteral("Quendo"));
    f.setPointSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 120, width(), 40), Qt::AlignCenter, QStringLiteral("商务管理系统"));
}
