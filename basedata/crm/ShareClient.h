#pragma once
// Sharing and hand-over of clients: which operators see a client is the list
// of markers "P" + UserNo + "P" in its OperatorRight. Two twin wizards change
// them for many clients at once and record each change in the history
// KHOPChange:
// - "共享客户资料": the ticked clients become visible also to the chosen
//   operators;
// - "转移客户资料": the ticked clients pass from the operator who gives them
//   (the one logged in; for an administrator the one chosen in
//   "选择所属用户") to the chosen operators.
// Page 1 finds clients (every typed text quoted, the operator's own client
// rights applied) and lets the operator tick them; page 2 chooses the target
// operators (active, not administrators) and the reason. "完  成" writes every
// marker and history row of one press in one transaction, or nothing.
#include "shell/forms/RootMDI.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QGroupBox;

namespace Ui {
class TfrmShareClient;
}

class TfrmShareClient : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmShareClient(QWidget *parent = nullptr);
    ~TfrmShareClient() override;

    // ---- page 1 "查询客户"
    QLineEdit *suiEdtClientCode, *suiEdtClientNAme, *suiEdtClientType;
    QComboBox *suiCmbLevel, *suiCmbSource, *suiCmbStatus;
    QToolButton *btClientType;
    QPushButton *suiButton1; // "查   询"
    QGroupBox *grpOperator;  // "选择所属用户" (hand-over, administrators)
    QComboBox *dbCmbOperator;
    qui::TDBGrid *dbgClient;
    qdb::DataSet *dtsClient;
    // ---- page 2 "确定目的用户"
    qui::TDBGrid *dbgOperator, *dbgTarget;
    qdb::DataSet *dtsOperator, *dtsTarget;
    QPlainTextEdit *suiMoveReason;
    QStackedWidget *suiPageControl1;

    QString strFixWhere;    // the operator's client rights
    QString strOperatorSQL; // the target operators

    // The client condition of the query boxes, each test parenthesised, every
    // typed text quoted (LIKE wildcards match themselves), then the rights.
    QString QueryCondition() const;
    // "查   询": the clients of the condition, none ticked.
    void Query();
    void SelectAll(bool on);   // "全选" / "全清"
    void NextPage();           // "下一步"
    void PriorPage();          // "上一步"
    void MoveTarget(bool toTargets, bool all); // ">", ">>", "<", "<<"
    // "完  成"; true when written.
    bool Finish();
    void ChooseClientType();

protected:
    TfrmShareClient(const QString &name, bool handOver, QWidget *parent);
    void FormShow() override;

    const bool m_handOver;
    bool m_chooseGiver = false; // an administrator hands over for another operator

private:
    std::unique_ptr<Ui::TfrmShareClient> m_ui;
};

class TfrmMoveClient : public TfrmShareClient {
    Q_OBJECT
public:
    explicit TfrmMoveClient(QWidget *parent = nullptr);
};

// What one press of "完  成" writes, in the caller's transaction: for every
// target and every client, the giver's marker removed (hand-over), the
// target's added, and one history row (ChangeType "共享" or "转移", the giver's
// and the target's names, the reason). The giver is passed, never read from
// the logged-in operator.
struct ShareTarget {
    QString userNo, userName;
};
void WriteClientShares(const QStringList &clients, const QList<ShareTarget> &targets, const ShareTarget &giver,
                       bool handOver, const QString &reason);
