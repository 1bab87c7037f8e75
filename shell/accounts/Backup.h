#pragma once
// Backup, restore and the scheduled backup of the open account set:
// TfrmBackUp ("备份数据") writes a pg_dump archive (".dat") of the set,
// TfrmDataBaseRestore ("数据还原") replaces the set from such an archive and
// ends the program, TfrmAutoBackUp ("自动备份") keeps the schedule in XTBackUp
// and hands it to the registry's P_BackUp, which lets the server's scheduler
// (pg_cron) back the set up.
//
// A backup is written beside its target and replaces it only when complete; a
// restore goes into a fresh database that replaces the set only when it has
// succeeded and is an account set. Paths of the backup and restore are the
// workstation's; the scheduled backup's folder is the server's.
#include "shell/forms/RootSui.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmBackUp;
class TfrmAutoBackUp;
} // namespace Ui

namespace admin {
// The path rule of the backup dialogs: not empty (emptyMessage); a folder
// part that exists ("您输入的文件路径不存在！"); a bare name only after the
// question "你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？".
// The edit gets the focus on a refusal.
bool CheckBackupPath(QLineEdit *edit, const QString &emptyMessage);
} // namespace admin

class TfrmBackUp : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmBackUp(QWidget *owner = nullptr);
    ~TfrmBackUp() override;
    Ui::TfrmBackUp *ui() const { return m_ui.get(); }
    QLineEdit *dbeBackUpDir;

    void btStartClick(); // 开始备份
    void btDirClick();   // .......

protected:
    TfrmBackUp(const QString &name, QWidget *owner);
    void FormShow() override;
    std::unique_ptr<Ui::TfrmBackUp> m_ui;
};

class TfrmDataBaseRestore : public TfrmBackUp {
    Q_OBJECT
public:
    explicit TfrmDataBaseRestore(QWidget *owner = nullptr);
    QLineEdit *dbeRestoreDir;

    void btStartClick(); // 开始恢复
    void btDirClick();
};

class TfrmAutoBackUp : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAutoBackUp(QWidget *owner = nullptr);
    ~TfrmAutoBackUp() override;
    Ui::TfrmAutoBackUp *ui() const { return m_ui.get(); }
    qdb::DataSet *ADODataSet1; // the schedule row of XTBackUp

    // "确定": the path rule, the row saved in the set, then P_BackUp on the
    // registry. A refusal (a folder or database name that may not reach the
    // server's shell, a server without the scheduler) is shown and nothing
    // is kept; the dialog stays open.
    void btOKClick();
    void typeChanged(bool weekly);

    void IniForm() override;

private:
    void rowToControls();
    std::unique_ptr<Ui::TfrmAutoBackUp> m_ui;
};
