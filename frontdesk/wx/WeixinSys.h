#pragma once
// TfrmWeixinSys ("微信参数接口设置"): the WeChat settings of the account set,
// the one row of WXSysSet: the official account's ID (the key of the account's
// rows on the hosted service and the name of its upload folder), this
// installation's server name and administrator password (hidden; the hosted
// service answers stock and sales queries with them), the second hosted
// address, what WeChat users may query, and the two QR pictures the simple
// desktop shows.
//
// Saving writes the row and replaces the account's row on the hosted service:
// both or neither ("保存失败" keeps the dialog open). The settings are loaded
// into the application state at every opening of an account set and after
// every save.
#include "shell/forms/RootSui.h"

#include <QString>
#include <memory>

namespace Ui {
class TfrmWeixinSys;
}

class TfrmWeixinSys : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmWeixinSys(QWidget *owner = nullptr);
    ~TfrmWeixinSys() override;

    // Reads the first row of "Select * From WXSysSet" on the shared connection:
    // WXNo, ClientServer and ClientSAPSW from the columns of the same names,
    // Use2 true when its column is 1. Without a row the texts are empty and
    // Use2 false. Errors of the query propagate (qdb::DbError).
    static void GetSystemWXInfo();

    qdb::DataSet *dtsWXSet;
    Ui::TfrmWeixinSys *ui() const { return m_ui.get(); }

    // "确定": false when refused or failed (the dialog stays open).
    bool suibtSaveClick();
    // "上传二维码": the picture dialog; the picture shows, stored at "确定".
    void suiButton1Click();
    void suiButton2Click();
    // The stored pictures into the picture boxes.
    void LoadQRPictures();
    // The pictures chosen since the dialog was shown (JPEG), empty when none.
    QByteArray chosenWXBarCode() const { return m_wxPicture; }
    QByteArray chosenWebBarCode() const { return m_webPicture; }
    // The help page of a link ("WXBarCode", "WebBarCode", "WXNo", "Marketing"):
    // the address in section "HostedService" of ConfigServer.ini (key "Help" +
    // the name); an empty address opens nothing.
    static QString HelpAddress(const QString &name);

protected:
    void FormShow() override;

private:
    bool choosePicture(QByteArray &into, class QLabel *box);
    std::unique_ptr<Ui::TfrmWeixinSys> m_ui;
    QByteArray m_wxPicture, m_webPicture;
};
