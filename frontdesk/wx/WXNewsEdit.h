#pragma once
// TfrmWXNewsEdit ("新闻编辑"): one article of a news message: title, summary,
// cover picture and the HTML body, written with the HTML editor's tool bar
// (colours, bold, italic, underline, alignment, numbered list, pictures, font
// and size). The message editor hands the article in and takes it back:
// nothing reaches the database here, the articles are stored with their
// message.
#include "shell/forms/RootSet.h"

#include <memory>

class THtmlEdit;

namespace Ui {
class TfrmWXNewsEdit;
}

class TfrmWXNewsEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmWXNewsEdit(QWidget *owner = nullptr);
    ~TfrmWXNewsEdit() override;

    // ---- handed in (edit mode) and taken back after a save
    QString strTittle;
    QString strDes;
    QString varText;       // the body's HTML
    QByteArray varPicture; // the cover, JPEG
    QString strMemo;       // the cover file's extension
    bool blnOKSave = false;

    Ui::TfrmWXNewsEdit *ui() const { return m_ui.get(); }
    THtmlEdit *editor() const;

    // The body an empty article starts with.
    static QString defaultContent();
    // The HTML font size of the size chooser's item: "一号" (0, the largest) is
    // 7 ... "七号" (6) is 1.
    static int fontSizeOfItem(int index);

    void IniForm() override;
    // "上传封面": the picture dialog; the cover shows, kept as JPEG.
    void suiButton1Click();
    // "插入图片" of the tool bar: a picture file inserted by its local path.
    void InsertPicture();

protected:
    void FormShow() override;
    void suibtSaveClick() override;

private:
    std::unique_ptr<Ui::TfrmWXNewsEdit> m_ui;
};
