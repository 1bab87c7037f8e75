/*
 * Fills a fixed-size pop-up from its generated form; each show starts a timer whose ticks raise
 * the window until it rests.
 */
#include "shell/mainwin/OARec.h"
#include "ui_TfrmOARec.h"

#include <QTimer>

TfrmOARec::TfrmOARec(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint),
      m_ui(std::make_unique<Ui::TfrmOARec>())
{
    setObjectName(QStringLiteral("frmOARec"));
    m_ui->setupUi(this);
    setFixedSize(299, 243);
    // Copied only after setupUi, which creates these widgets.
    lblSubject = m_ui->lblSubject;
    SendOperator = m_ui->SendOperator;
    lblSendTime = m_ui->lblSendTime;
    ReceiveMsg = m_ui->ReceiveMsg;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TfrmOARec::Timer1Timer);
}

TfrmOARec::~TfrmOARec() = default;

void TfrmOARec::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Timer1->start();
}

void TfrmOARec::Timer1Timer()
{
    // A top at 700 moves to 640, 580, then 520; the next tick only stops the timer.
    if (y() > RestTop)
        move(x(), y() - Step);
    else
        Timer1->stop();
}
