#pragma once
// The WeChat account's reply messages: the list TfrmWXMsgData ("微信回复消息资料")
// with its kind tree ("回复类型": 文本, 新闻, 语音) and the editor
// TfrmWXMsgDataEdit ("微信回复消息资料编辑"), which shows one panel per kind:
// the text, a picture with its title, the news articles (at most eight), a
// link, or a voice file.
//
// A save stores the message (and its articles, numbered anew) in one
// transaction; only then is the operator asked whether to publish it to the
// hosted service ("保存成功，是否需要上传到服务器以便正常回复？"), so no lock is held over
// the question or the uploads. One message at most is the reply to a user's
// following the account (Subscribe): checked when the box is ticked and again
// inside the save, under a lock.
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace Ui {
class TfrmWXMsgDataEdit;
}

class TfrmWXMsgData : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmWXMsgData(QWidget *parent = nullptr);

    QTreeWidget *suiWXType;
    void TypeTreeClick(QTreeWidgetItem *item) override;
    // Adds a message of the kind of the chosen node ("文本" at the root).
    void bAddExecute() override;
    // The condition that lists the messages of a kind's name.
    static QString KindCondition();
};

class TfrmWXMsgDataEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmWXMsgDataEdit(QWidget *owner = nullptr);
    ~TfrmWXMsgDataEdit() override;

    // The kinds, 1 to 5, by their names.
    static const QStringList &KindNames();

    qdb::DataSet *dtsNews; // the articles of a news message
    Ui::TfrmWXMsgDataEdit *ui() const { return m_ui.get(); }
    int kind() const; // MsgType of the record (1 when none)

    void IniForm() override;
    // The panel of the record's kind, filled.
    void ShowPanelsForType();
    void cmbMsgDataChange(int index);
    // "上传图片", "上传语音", "点击播放".
    void suiButton1Click();
    void suiButton3Click();
    void suiButton2Click();
    // The follow-reply box ticked: refused with the notice when another
    // message has it.
    void suiDBchkSubscribeClick();
    // "新增", "修改", "删除" of the articles.
    void suibtAddClick();
    void suibtEditClick();
    void suibtDeleteClick();
    // The articles in their order get NewsNO n, n+1 ... (n the next serial),
    // the message's MsgID and WXNo; written in the open transaction.
    void NumberNewsRows();
    void LoadMsgPicture();

protected:
    void FormShow() override;
    void suibtSaveClick() override;
    SaveErrorReport SaveErrorTexts() override;

private:
    void storeArticle(const class TfrmWXNewsEdit &ed); // into the current article row, posted
    void newsButtons();
    bool otherFollowReply(qdb::Connection &conn);
    void showCover();
    std::unique_ptr<Ui::TfrmWXMsgDataEdit> m_ui;
    bool m_loading = false;
};
