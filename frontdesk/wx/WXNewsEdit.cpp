/*
 * Edits one article in memory: FormShow fills the controls from the public fields, and
 * suibtSaveClick checks the input and writes it back to them. The caller sets intEdit and the
 * fields before the dialog shows, and may take the fields over only when blnOKSave is true
 * afterwards, because choosing a cover changes varPicture and strMemo at once. The tool bar works
 * straight on the HTML editor, whose content reaches varText only at the save.
 */
#include "frontdesk/wx/WXNewsEdit.h"
#include "ui_TfrmWXNewsEdit.h"

#include "frontdesk/wx/WxPictures.h"
#include "platform/ui/HtmlEdit.h"
#include "platform/ui/Pictures.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>

namespace {

// Packs a colour into one number with red in the lowest byte: red 255, green 128, blue 0 gives 255
// + 128 * 256 = 33023 (0x0080FF).
int bgr(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

} // namespace

TfrmWXNewsEdit::TfrmWXNewsEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmWXNewsEdit"), owner), m_ui(std::make_unique<Ui::TfrmWXNewsEdit>())
{
    SetUpBody(*m_ui);
    suichkContinue->setVisible(false);
    resize(780, 620);

    for (const QString &family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@')))
            m_ui->cmbFontName->addItem(family);
    // Adding the first family selected it; -1 leaves the box blank, so it names no font before the
    // operator picks one.
    m_ui->cmbFontName->setCurrentIndex(-1);
    m_ui->cmbFontSize->addItems({QStringLiteral("一号"), QStringLiteral("二号"), QStringLiteral("三号"),
                                 QStringLiteral("四号"), QStringLiteral("五号"), QStringLiteral("六号"),
                                 QStringLiteral("七号")});
    // Item 2, "三号", means size 7 - 2 = 5. Selecting it here leaves the editor alone, since
    // activated is emitted only for the operator's own choice.
    m_ui->cmbFontSize->setCurrentIndex(2);

    THtmlEdit *e = m_ui->htmlNews;
    connect(m_ui->cmbFontName, &QComboBox::textActivated, this,
            [e](const QString &name) { e->HtmlFont->SetFontName(name); });
    connect(m_ui->cmbFontSize, &QComboBox::activated, this,
            [e](int index) { e->HtmlFont->SetFontSize(fontSizeOfItem(index)); });
    connect(m_ui->tbForeColor, &QToolButton::clicked, this, [this, e] {
        const QColor c = QColorDialog::getColor(Qt::black, this);
        // An invalid colour means the colour dialog was cancelled: nothing is changed.
        if (c.isValid())
            e->EditCommands->ForeColor(bgr(c));
    });
    connect(m_ui->tbBackColor, &QToolButton::clicked, this, [this, e] {
        const QColor c = QColorDialog::getColor(Qt::white, this);
        if (c.isValid())
            e->EditCommands->BackColor(bgr(c));
    });
    const std::pair<QToolButton *, void (TEditCommands::*)()> commands[] = {
        {m_ui->tbBold, &TEditCommands::Bold},
        {m_ui->tbItalic, &TEditCommands::Italic},
        {m_ui->tbUnderline, &TEditCommands::Underline},
        {m_ui->tbLeft, &TEditCommands::JustifyLeft},
        {m_ui->tbJustify, &TEditCommands::JustifyFull},
        {m_ui->tbCenter, &TEditCommands::JustifyCenter},
        {m_ui->tbRight, &TEditCommands::JustifyRight},
        {m_ui->tbOrderedList, &TEditCommands::InsertOrderedList}};
    // The command is copied into each lambda: the table dies with the constructor, while the
    // connections last as long as the dialog.
    for (const auto &[button, command] : commands)
        connect(button, &QToolButton::clicked, this, [e, command = command] { (e->EditCommands->*command)(); });
    connect(m_ui->tbImage, &QToolButton::clicked, this, &TfrmWXNewsEdit::InsertPicture);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmWXNewsEdit::suiButton1Click);
}

TfrmWXNewsEdit::~TfrmWXNewsEdit() = default;

THtmlEdit *TfrmWXNewsEdit::editor() const { return m_ui->htmlNews; }

QString TfrmWXNewsEdit::defaultContent() { return QStringLiteral("\r\n<BODY><P>&nbsp;</P></BODY>"); }

int TfrmWXNewsEdit::fontSizeOfItem(int index) { return 7 - index; }

void TfrmWXNewsEdit::IniForm()
{
    // the article is held by the message editor: no record of its own
    TfrmRootDialog::IniForm();
    suibtSave->setEnabled(intEdit != 3);
}

void TfrmWXNewsEdit::FormShow()
{
    TfrmRootSet::FormShow();
    blnOKSave = false;
    // A new article starts blank even when this object has edited another one before; in the other
    // modes the caller's values stay.
    if (intEdit == 1) {
        strTittle.clear();
        strDes.clear();
        varText.clear();
        varPicture.clear();
        strMemo.clear();
    }
    m_ui->suiTittle->setText(strTittle);
    m_ui->suiDescription->setText(strDes);
    m_ui->htmlNews->setHtmlText(varText.isEmpty() ? defaultContent() : varText);
    qui::ShowPicture(m_ui->imgCover, varPicture);
}

void TfrmWXNewsEdit::suiButton1Click()
{
    QString file;
    const QByteArray jpeg = wx::ChoosePicture(this, &file);
    // Cancelled or unreadable: the earlier cover and its extension both stay, so the two still
    // match.
    if (jpeg.isEmpty())
        return;
    varPicture = jpeg;
    // This is the extension of the chosen file, not of the stored bytes: a bitmap gives ".bmp"
    // although varPicture holds JPEG.
    strMemo = wx::ExtensionOf(file);
    qui::ShowPicture(m_ui->imgCover, varPicture);
}

void TfrmWXNewsEdit::InsertPicture()
{
    const QString file = FormServices::AskOpenFileName(
        this, QStringLiteral("插入图片"), QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png *.gif)"));
    if (!file.isEmpty())
        m_ui->htmlNews->EditCommands->InsertImage(file, QString());
}

void TfrmWXNewsEdit::suibtSaveClick()
{
    if (m_ui->suiTittle->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("标题不能为空"));
        m_ui->suiTittle->setFocus();
        return;
    }
    // The text is tested, not the HTML, because even an empty article's HTML holds a paragraph.
    if (m_ui->htmlNews->Text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("正文不能为空"));
        m_ui->htmlNews->setFocus();
        return;
    }
    if (varPicture.isEmpty()) {
        ShowInfo(QStringLiteral("请选择封面图片"));
        return;
    }
    strTittle = m_ui->suiTittle->text();
    strDes = m_ui->suiDescription->text();
    // the editor's HTML as it is: NewsContent is text
    varText = m_ui->htmlNews->Html();
    blnOKSave = true;
    Close();
}
