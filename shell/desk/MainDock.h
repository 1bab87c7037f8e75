#pragma once
// TfrmMainDock ("简易桌面"): the module window the main window opens at start.
// For a range of days (the last seven, ending on the server's date) it lists
// the bills waiting for audit by type, the operator's open memos, bulletins,
// stock shortage and overstock counts and the card holders whose birthday is
// near, the day's business figures (with the right "SeeShopMoney") and a line
// chart of the daily sales (with "SeeMonthMoney", else the chart group is
// hidden), the WeChat pictures and a chooser of the input method. A click on a
// line opens its list or report, owned by the desktop.
#include "shell/forms/RootMDI.h"

#include <QDate>
#include <memory>
#include <optional>
#include <vector>

class QChartView;
class QLineSeries;
class QTreeWidgetItem;

namespace Ui {
class TfrmMainDock;
}

class TfrmMainDock : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmMainDock(QWidget *owner = nullptr);
    ~TfrmMainDock() override;

    QString strSysMsgSQL;
    QString ChartXvalue, ChartYvalue;
    qdb::DataSet *dtsReport;
    QChartView *dbChartLine;
    QLineSeries *LineSeries1;

    Ui::TfrmMainDock *ui() const { return m_ui.get(); }

    virtual void BindChartSeries();
    virtual void UnbindChartSeries();

    // "查询" of the chart and of the lists: false after "请选择开始日期和结束日期！".
    bool cxButton1Click();
    bool cxButton2Click();
    void cxListView2Click(QTreeWidgetItem *item);
    void cxListView3Click(QTreeWidgetItem *item);
    void cxListView9Click(QTreeWidgetItem *item);
    void suiComboBox1Change();

    void LoadWXPictures();
    void LoadPendingOrders();
    void LoadMemos();
    void LoadNotices();
    void AddStockAlarms();
    // The goods (counted once over their stores) of the shortage (lack) or
    // overstock texts; key and caption of its line.
    int CountStockAlarm(bool lack, QString &key, QString &caption);
    void LoadBusinessSummary();

    // The input methods this workstation offers.
    static QStringList InputMethodNames();
    // The server's date the desktop counts from.
    static QDate Today();

protected:
    void FormShow() override;
    // the date, the pictures, the alarm texts and the rights the lists need
    std::vector<qdb::Connection::Statement> ReadsAhead() const override;

private:
    QDate listBegin() const;
    QDate listEnd() const;
    // The parts of the desktop read together, in one round trip.
    enum Part { Pending = 1, Memos = 2, Notices = 4, Alarms = 8, Figures = 16, Chart = 32,
                AllLists = Pending | Memos | Notices };
    void readLists(int which);
    std::optional<qdb::Connection::Statement> alarmCount(bool lack) const;
    qdb::Connection::Statement chartRead() const;
    void fillFigures(const qdb::Result &r);
    void openChart();
    void refillChart();
    std::unique_ptr<Ui::TfrmMainDock> m_ui;
    QMetaObject::Connection m_chartConn;
};
