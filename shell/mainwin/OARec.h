#pragma once
// TfrmOARec ("OA接收"): the pop-up of one OA message. The main window's poll
// creates one per unread message at the bottom right of the desktop; when shown
// it slides up 60 pixels every 150 ms until its top is no longer below 525.
// Closing it hides it; it is freed with the main window.
#include <QWidget>
#include <memory>

class QLabel;
class QTextEdit;
class QTimer;

namespace Ui {
class TfrmOARec;
}

class TfrmOARec : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOARec(QWidget *owner = nullptr);
    ~TfrmOARec() override;

    static constexpr int RestTop = 525;
    static constexpr int Step = 60;

    QLabel *lblSubject;
    QLabel *SendOperator;
    QLabel *lblSendTime;
    QTextEdit *ReceiveMsg;
    QTimer *Timer1;

    // One tick of the slide.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmOARec> m_ui;
};
