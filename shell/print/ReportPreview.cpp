/*
 * Shows a prepared report page by page and lets the operator zoom, turn pages, print it or export
 * it to PDF, pictures or Excel. Printing and the exports work on m_report, the same object the
 * page view displays. Page controls only ask the view to change page; the view's pageChanged
 * signal then brings the spin box, label and buttons up to date through syncPage. Zoom runs the
 * same way, with zoomChanged updating the box.
 */
#include "shell/print/ReportPreview.h"
#include "ui_TfrmReportPreview.h"

#include "platform/report/Output.h"
#include "platform/report/PageView.h"
#include "platform/xls/Biff.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"
#include "shell/print/TemplatePrint.h"

#include <QLayout>

TfrmReportPreview::TfrmReportPreview(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmReportPreview"), owner), m_ui(std::make_unique<Ui::TfrmReportPreview>())
{
    // Must come first: the widgets reached through m_ui, and the buttons findChildren looks for,
    // exist only after it.
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint); // before showing: a change of flags hides a shown window
    pvPages = m_ui->pvPages;
    for (int z : {50, 75, 100, 125, 150, 200})
        m_ui->cboZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is the 100% entry of the list just filled.
    m_ui->cboZoom->setCurrentIndex(2);
    for (QToolButton *b : findChildren<QToolButton *>())
        b->setAutoRaise(true);
    connect(m_ui->btnPrint, &QToolButton::clicked, this, &TfrmReportPreview::btnPrintClick);
    connect(m_ui->btnPdf, &QToolButton::clicked, this, &TfrmReportPreview::btnPdfClick);
    connect(m_ui->btnPicture, &QToolButton::clicked, this, &TfrmReportPreview::btnPictureClick);
    connect(m_ui->btnExcel, &QToolButton::clicked, this, &TfrmReportPreview::btnExcelClick);
    connect(m_ui->btnClose, &QToolButton::clicked, this, [this] { Close(); });
    connect(m_ui->btnZoomIn, &QToolButton::clicked, this, [this] { pvPages->setZoom(pvPages->zoom() * 1.25); });
    connect(m_ui->btnZoomOut, &QToolButton::clicked, this, [this] { pvPages->setZoom(pvPages->zoom() / 1.25); });
    connect(m_ui->btnPageWidth, &QToolButton::clicked, pvPages, &qreport::PageView::fitWidth);
    connect(m_ui->btnWholePage, &QToolButton::clicked, pvPages, &qreport::PageView::fitPage);
    // activated fires only when the operator picks an entry, so the setCurrentIndex in the
    // zoomChanged handler does not set the zoom again.
    connect(m_ui->cboZoom, &QComboBox::activated, this,
            [this](int i) { pvPages->setZoom(m_ui->cboZoom->itemData(i).toDouble()); });
    connect(m_ui->btnFirst, &QToolButton::clicked, this, [this] { pvPages->setPage(0); });
    connect(m_ui->btnPrior, &QToolButton::clicked, this, [this] { pvPages->setPage(pvPages->page() - 1); });
    connect(m_ui->btnNext, &QToolButton::clicked, this, [this] { pvPages->setPage(pvPages->page() + 1); });
    connect(m_ui->btnLast, &QToolButton::clicked, this, [this] { pvPages->setPage(pvPages->pageCount() - 1); });
    // The box counts pages from 1, the view from 0.
    connect(m_ui->spnPage, &QSpinBox::valueChanged, this, [this](int v) { pvPages->setPage(v - 1); });
    connect(pvPages, &qreport::PageView::pageChanged, this, [this] { syncPage(); });
    connect(pvPages, &qreport::PageView::zoomChanged, this, [this](double z) {
        // the box shows the zoom in force, also after "页宽" and "整页"
        const QString text = QStringLiteral("%1%").arg(qRound(z * 100));
        int i = m_ui->cboZoom->findText(text);
        // A zoom outside the list gets its own entry at the end: 1.25 * 1.25 = 1.5625 shows as
        // "156%" but keeps 1.5625 as its data, so picking it again restores the exact factor.
        if (i < 0) {
            m_ui->cboZoom->addItem(text, z);
            i = m_ui->cboZoom->count() - 1;
        }
        m_ui->cboZoom->setCurrentIndex(i);
    });
}

// Defined here because unique_ptr needs the complete Ui class to delete it, which the ui_ header
// supplies.
TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::setReport(const qreport::PreparedReport &r)
{
    m_report = r;
    setWindowTitle(r.title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + r.title);
    // The view gets a pointer to the member, not to the caller's argument, so m_report has to be
    // assigned first.
    pvPages->setReport(&m_report);
    syncPage();
}

void TfrmReportPreview::FormShow()
{
    // The base runs first so that the sizes set below have the last word.
    TfrmRootDialog::FormShow();
    // the preview is the one dialog that may grow with the screen
    if (layout())
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setMinimumSize(640, 480);
    // QWIDGETSIZE_MAX is Qt's value for no limit; it is set before resize, which is held within
    // the minimum and maximum.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(980, 720);
}

void TfrmReportPreview::syncPage()
{
    const int n = pvPages->pageCount();
    // Blocked because setMaximum and setValue can both emit valueChanged, which would call setPage
    // from within the update.
    m_ui->spnPage->blockSignals(true);
    // Raised before setValue, which clamps to the maximum. An empty report still shows page 1 of
    // 1.
    m_ui->spnPage->setMaximum(std::max(1, n));
    m_ui->spnPage->setValue(pvPages->page() + 1);
    m_ui->spnPage->blockSignals(false);
    m_ui->lblPages->setText(QStringLiteral("/ %1").arg(std::max(1, n)));
    m_ui->btnFirst->setEnabled(pvPages->page() > 0);
    m_ui->btnPrior->setEnabled(pvPages->page() > 0);
    // With 3 pages the last index is 2, and 2 < 2 turns the button off.
    m_ui->btnNext->setEnabled(pvPages->page() < n - 1);
    m_ui->btnLast->setEnabled(pvPages->page() < n - 1);
}

void TfrmReportPreview::btnPrintClick() { ShellPrint::PrintPrepared(m_report, this, true); }

namespace {

// The chosen name with the extension added when the operator left it out.
QString withSuffix(QString file, const QString &suffix)
{
    // An empty name stays empty so callers can still see that no file was given. "a.PDF" is kept,
    // "a.txt" becomes "a.txt.pdf".
    if (!file.isEmpty() && !file.endsWith(suffix, Qt::CaseInsensitive))
        file += suffix;
    return file;
}

} // namespace

void TfrmReportPreview::btnPdfClick()
{
    const QString file = withSuffix(
        FormServices::AskSaveFileName(this, QStringLiteral("导出PDF"), QStringLiteral("PDF文件(*.pdf)")),
        QStringLiteral(".pdf"));
    if (file.isEmpty())
        return;
    try {
        qreport::exportPdf(m_report, file);
        ShowInfo(QStringLiteral("导出成功！"));
    } catch (const qreport::ReportError &e) {
        ShowError(QStringLiteral("导出失败！原因：") + e.message());
    }
}

void TfrmReportPreview::btnPictureClick()
{
    const QString file = withSuffix(
        FormServices::AskSaveFileName(this, QStringLiteral("导出图片"), QStringLiteral("PNG图片(*.png)")),
        QStringLiteral(".png"));
    if (file.isEmpty())
        return;
    try {
        // The check below gets the same resolution, so it judges the barcodes by the dots actually
        // written.
        qreport::exportPictures(m_report, file, qreport::kPictureDpi);
        // a barcode too fine for the picture's dots is not in it: told as
        // printing tells it
        ShellPrint::TellLeftOut(qreport::printProblems(m_report, qreport::kPictureDpi, qreport::DotsOf::Picture), this);
        ShowInfo(QStringLiteral("导出成功！"));
    } catch (const qreport::ReportError &e) {
        ShowError(QStringLiteral("导出失败！原因：") + e.message());
    }
}

void TfrmReportPreview::btnExcelClick()
{
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出Excel"));
    if (file.isEmpty())
        return;
    try {
        qreport::exportXls(m_report, file);
        ShowInfo(QStringLiteral("导出成功！"));
    } catch (const qxls::XlsError &e) {
        ShowError(QStringLiteral("导出失败！原因：") + e.message());
    }
}
