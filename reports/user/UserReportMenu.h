#pragma once
// The menu of user reports under "报表统计(&I)": a submenu "自定义报表" in the
// place of the item NUDeRpt, one item per report by its number; installed
// into the main window's hook at start-up and built again with every account
// set opened.
#include "platform/db/Connection.h"

#include <QString>

class QWidget;
class TfrmMain;

namespace udr {

void FillUserReportMenu(TfrmMain &main);
// The statement it reads the reports with (read ahead when the main window is shown).
qdb::Connection::Statement UserReportMenuStatement();

// The window of report dataNo: one already open (its "Hint") to the front,
// else a new one owned by owner. Returns the window.
QWidget *OpenUserReport(const QString &dataNo, QWidget *owner);

} // namespace udr
