#pragma once
// The windows an operator sees while a long operation runs: the progress
// window (advanced by WM_STEPPROGRESS and by its own timer), the busy notices
// with their looping animation, and the start-up splash. The operation that
// shows one also frees it.
//
// They are shown in the middle of work that must go on: the log of their
// opening never stops them, and their closing is not logged.
//
// Long jobs keep the event loop turning (the database tools run under a local
// event loop, see shell/admin/PgTools.h), so the timers of these windows really
// fire meanwhile: the bar creeps forward and the animation loops.
#include "shell/forms/RootSui.h"

#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace Ui {
class TfrmProgressForm;
class TfrmMsg;
class TfrmShowMessage;
class TfrmSplash;
} // namespace Ui

// The looping "searching" animation of the busy notices and the splash: a
// magnifier circling over a sheet, one frame per 80 ms while active; inactive
// it rests on StopFrame.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget *parent = nullptr);

    static constexpr int FrameCount = 16;
    static constexpr int Interval = 80; // ms per frame
    int StopFrame = 8;

    bool Active() const;
    void setActive(bool on);
    int frame() const { return m_frame; }
    // Frames drawn since the animation was last started (tests see that it ran).
    int framesShown() const { return m_shown; }
    // The next frame, drawn at once.
    void step();

    QSize sizeHint() const override { return QSize(64, 44); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QTimer *m_timer;
    int m_frame = 0;
    int m_shown = 0;
};

// TfrmProgressForm: a borderless bar from 10 to intProgressMax (100 unless
// set), centred on its owner. Its timer adds 1 every intTimerIntervel ms (100
// unless set) up to the maximum; WM_STEPPROGRESS adds wParam at once and never
// passes the maximum. The operation creates it, calls Show, steps it after each
// stage and frees it.
class TfrmProgressForm : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmProgressForm(QWidget *owner = nullptr);
    ~TfrmProgressForm() override;

    int intProgressMax = 0;
    int intTimerIntervel = 0;
    QProgressBar *suiProgressBar1;
    QTimer *Timer1;

    int position() const;
    // One tick of the timer.
    void Timer1Timer();
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    int maximum() const;
    std::unique_ptr<Ui::TfrmProgressForm> m_ui;
};

// TfrmMsg: a stay-on-top notice "系统正在处理中。。。。" with the animation,
// centred on the desktop. The operation sets lblMSG before each stage and
// repaints it.
class TfrmMsg : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmMsg(QWidget *owner = nullptr);
    ~TfrmMsg() override;

    QLabel *lblMSG;
    TAnimate *Animate1;
    // Sets the stage text and draws it at once.
    void setMessage(const QString &text);

protected:
    void FormShow() override;
    void FormClose() override {}

private:
    std::unique_ptr<Ui::TfrmMsg> m_ui;
};

// TfrmShowMessage: a plain borderless stay-on-top notice with lblMsg and the
// animation, centred on the desktop; redraws itself when activated so that its
// text shows before the work starts.
class TfrmShowMessage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShowMessage(QWidget *owner = nullptr);
    ~TfrmShowMessage() override;

    QLabel *lblMsg;
    TAnimate *Animate1;
    // The running time of the job, for the progress callback of a long tool.
    void setElapsed(int elapsedMs);
    // Shows, centres and draws the notice at once.
    void showNow();

protected:
    bool event(QEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmShowMessage> m_ui;
};

// TfrmSplash: the start-up picture with lblMsg ("正在与服务器建立连接，请稍候
// ..................." when shown), the animation and a hidden clock that its
// 1000 ms timer keeps at "当前时间：" + the local date and time.
class TfrmSplash : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *owner = nullptr);
    ~TfrmSplash() override;

    QLabel *lblMsg;
    QLabel *lblTime;
    TAnimate *Animate1;
    QTimer *Timer1;
    void Timer1Timer();

protected:
    void FormShow() override;
    void paintEvent(QPaintEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmSplash> m_ui;
};

// Shows a waiting window's first picture at once (the job that follows may
// keep the loop busy for a moment).
void PaintNow(QWidget *w);
