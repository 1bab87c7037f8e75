#pragma once
// TfrmReportPreview: the print preview. The pages as they print, with zoom
// and page navigation; "打印" (through the print dialog), and export to PDF,
// to pictures (one PNG per page) and to an .xls sheet of the printed lines.
#include "platform/report/Engine.h"
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmReportPreview;
}
namespace qreport {
class PageView;
}

class TfrmReportPreview : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReportPreview(QWidget *owner = nullptr);
    ~TfrmReportPreview() override;

    void setReport(const qreport::PreparedReport &r);
    qreport::PageView *pvPages;

    void btnPrintClick();
    // The exports ask for a file name (the save dialog) and tell the result.
    void btnPdfClick();
    void btnPictureClick();
    void btnExcelClick();

protected:
    void FormShow() override;

private:
    void syncPage();
    std::unique_ptr<Ui::TfrmReportPreview> m_ui;
    qreport::PreparedReport m_report;
};
