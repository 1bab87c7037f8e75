/*
 * Makes a rich text editor out of QTextEdit whose content goes in and out as HTML, with its
 * commands split over three helpers that write back to the editor. TEditCommands formats text and
 * pictures and can be driven by command names through ExecCMD(), THtmlFont sets face, size and
 * colour, and TOperate handles files and printing. Html() is the single way out: saving goes
 * through it, so files receive the same BODY element that callers get. Load and save share
 * m_fileName, which decides whether Save() must ask for a name.
 */
#include "platform/ui/HtmlEdit.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0x00, green 0x80, blue 0xFF. Bits above the 24th
// are ignored.
QColor colourOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

} // namespace

// ---------------------------------------------------------------- THtmlEdit

THtmlEdit::THtmlEdit(QWidget *parent)
    : QTextEdit(parent), EditCommands(new TEditCommands(this)), HtmlFont(new THtmlFont(this)),
      Operate(new TOperate(this))
{
    setAcceptRichText(true);
}

THtmlEdit::~THtmlEdit()
{
    // The editor owns its three helpers, so pointers to them must not be kept beyond its life.
    delete EditCommands;
    delete HtmlFont;
    delete Operate;
}

// Cuts the body out of Qt's full page and rewrites its picture tags. Without a body it returns an
// empty BODY element, so callers always get one.
QString THtmlEdit::Html() const
{
    const QString page = document()->toHtml();
    const qsizetype begin = page.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype end = page.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (begin < 0 || end < begin)
        return QStringLiteral("<BODY></BODY>");
    // The 5 is the length of "<body"; what follows it is kept, attributes included. A body tag
    // with a style attribute thus keeps that style and only the tag name changes to upper case.
    QString body = QStringLiteral("<BODY") + page.mid(begin + 5, end - begin - 5) + QStringLiteral("</BODY>");
    // every picture in the one form the publishing looks for
    static const QRegularExpression img(QStringLiteral(R"re(<img\b[^>]*?\bsrc="([^"]*)"[^>]*>)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    // Copies the text between matches and replaces each picture tag by one holding only its src.
    // Width, height and other attributes are dropped.
    for (auto it = img.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(body).mid(from, m.capturedStart() - from);
        out += QStringLiteral("<IMG src=\"") + m.captured(1) + QStringLiteral("\">");
        from = m.capturedEnd();
    }
    // The rest after the last picture, or the whole body when there is none.
    out += QStringView(body).mid(from);
    return out;
}

void THtmlEdit::setHtmlText(const QString &html) { setHtml(html); }

QString THtmlEdit::Text() const { return toPlainText(); }

void THtmlEdit::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    // A missing or unreadable file leaves both the text and m_fileName as they were, without a
    // message.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    LoadFromStream(f);
    m_fileName = fileName;
}

// Read as UTF-8 whatever charset the page names; SaveToStream() writes UTF-8 as well.
void THtmlEdit::LoadFromStream(QIODevice &in) { setHtml(QString::fromUtf8(in.readAll())); }

void THtmlEdit::SaveToFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    SaveToStream(f);
    // Remembered only once the file could be opened, so Save() does not turn to a name that was
    // refused.
    m_fileName = fileName;
}

void THtmlEdit::SaveToStream(QIODevice &out) { out.write(Html().toUtf8()); }

void THtmlEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // the editor's own menu, or none: never the text box's standard one
    if (m_popup)
        m_popup->exec(e->globalPos());
    // Accepted with or without a menu, so that the parent widget does not open one of its own.
    e->accept();
}

// ---------------------------------------------------------------- TEditCommands

namespace {

// Merging changes just the properties set in f and keeps the rest. With a selection it applies
// there, without one to the text typed next.
void mergeFormat(THtmlEdit *edit, const QTextCharFormat &f) { edit->mergeCurrentCharFormat(f); }

// Applies fn to the block format of every block the selection touches.
template <class Fn> void eachBlock(THtmlEdit *edit, Fn fn)
{
    QTextCursor c = edit->textCursor();
    QTextDocument *doc = edit->document();
    QTextBlock b = doc->findBlock(c.selectionStart());
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    // Groups the changes, so one undo takes back all paragraphs together.
    c.beginEditBlock();
    for (;; b = b.next()) {
        QTextCursor bc(b);
        QTextBlockFormat f = b.blockFormat();
        fn(f);
        bc.setBlockFormat(f);
        // Tested after the change, so the last paragraph is included. Without a selection first
        // and last are the same block, and the caret's paragraph alone is changed.
        if (b == last || !b.isValid())
            break;
    }
    c.endEditBlock();
}

} // namespace

void TEditCommands::Bold()
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    // Any weight above Normal counts as bold, so medium or semi-bold text is first set back to
    // Normal.
    f.setFontWeight(m_edit->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    mergeFormat(m_edit, f);
}

void TEditCommands::Italic()
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    // The format at the caret decides for the whole selection, so mixed text becomes uniform
    // instead of each part being flipped.
    f.setFontItalic(!m_edit->fontItalic());
    mergeFormat(m_edit, f);
}

void TEditCommands::Underline()
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontUnderline(!m_edit->fontUnderline());
    mergeFormat(m_edit, f);
}

void TEditCommands::Copy() { m_edit->copy(); }
void TEditCommands::Cut()
{
    if (!m_edit->isReadOnly())
        m_edit->cut();
}
void TEditCommands::Paste()
{
    if (!m_edit->isReadOnly())
        m_edit->paste();
}
void TEditCommands::Undo()
{
    if (!m_edit->isReadOnly())
        m_edit->undo();
}
void TEditCommands::Redo()
{
    if (!m_edit->isReadOnly())
        m_edit->redo();
}
void TEditCommands::SelectAll() { m_edit->selectAll(); }

void TEditCommands::Delete()
{
    if (m_edit->isReadOnly())
        return;
    QTextCursor c = m_edit->textCursor();
    // Removes the selection if there is one, otherwise the character after the caret.
    c.deleteChar();
    m_edit->setTextCursor(c);
}

void TEditCommands::Unselect()
{
    // textCursor() hands out a copy, so the change takes effect only through setTextCursor().
    QTextCursor c = m_edit->textCursor();
    c.clearSelection();
    m_edit->setTextCursor(c);
}

void TEditCommands::Indent()
{
    if (m_edit->isReadOnly())
        return;
    eachBlock(m_edit, [](QTextBlockFormat &f) { f.setIndent(f.indent() + 1); });
}

void TEditCommands::Outdent()
{
    if (m_edit->isReadOnly())
        return;
    // Stops at 0, so outdenting a paragraph at the margin changes nothing.
    eachBlock(m_edit, [](QTextBlockFormat &f) { f.setIndent(std::max(0, f.indent() - 1)); });
}

void TEditCommands::JustifyLeft()
{
    // Absolute means the physical left side; without it Qt would mirror the alignment in
    // right-to-left paragraphs.
    if (!m_edit->isReadOnly())
        m_edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}
void TEditCommands::JustifyCenter()
{
    if (!m_edit->isReadOnly())
        m_edit->setAlignment(Qt::AlignHCenter);
}
void TEditCommands::JustifyRight()
{
    if (!m_edit->isReadOnly())
        m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}
void TEditCommands::JustifyFull()
{
    if (!m_edit->isReadOnly())
        m_edit->setAlignment(Qt::AlignJustify);
}

void TEditCommands::InsertOrderedList()
{
    if (m_edit->isReadOnly())
        return;
    QTextCursor c = m_edit->textCursor();
    if (QTextList *list = c.currentList()) {
        // a second time: the paragraphs leave the list
        c.beginEditBlock();
        // The whole list is dissolved, not just the selected items. Counting down keeps the
        // numbers of the items still to be removed valid.
        for (int i = list->count() - 1; i >= 0; --i)
            list->remove(list->item(i));
        QTextBlockFormat f = c.blockFormat();
        // remove() adds the list's indent to the paragraph's own, so it is taken back here for the
        // cursor's paragraph or selection.
        f.setIndent(0);
        c.setBlockFormat(f);
        c.endEditBlock();
        return;
    }
    c.createList(QTextListFormat::ListDecimal);
}

void TEditCommands::Removeformat()
{
    if (m_edit->isReadOnly())
        return;
    QTextCursor c = m_edit->textCursor();
    if (c.hasSelection())
        c.setCharFormat(QTextCharFormat());
    // Covers the text typed next, also without a selection. Alignment and indent belong to the
    // paragraph and stay.
    m_edit->setCurrentCharFormat(QTextCharFormat());
}

void TEditCommands::BackColor(int colour)
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    f.setBackground(colourOf(colour));
    mergeFormat(m_edit, f);
}

void TEditCommands::ForeColor(int colour)
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    f.setForeground(colourOf(colour));
    mergeFormat(m_edit, f);
}

void TEditCommands::InsertImage()
{
    if (m_edit->isReadOnly())
        return;
    // When askPicture is set it takes the place of the file dialog; an empty answer from either
    // means no picture.
    const QString file =
        m_edit->askPicture ? m_edit->askPicture(m_edit)
                           : QFileDialog::getOpenFileName(m_edit, QStringLiteral("插入图片"), QString(),
                                                          QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png *.gif)"));
    if (file.isEmpty())
        return;
    QTextImageFormat f;
    // The document holds the file's URL, not the picture data, and this URL comes out as src in
    // Html().
    f.setName(QUrl::fromLocalFile(file).toString());
    m_edit->textCursor().insertImage(f);
}

void TEditCommands::InsertImage(const QString &fileName, const QString &targetFolder)
{
    if (!targetFolder.isEmpty() || fileName.isEmpty() || m_edit->isReadOnly())
        return;
    // Works with its own cursor at the end of the document, so the picture follows the text
    // wherever the caret stands. The overload without arguments inserts at the caret.
    QTextCursor c(m_edit->document());
    c.movePosition(QTextCursor::End);
    QTextImageFormat f;
    f.setName(QUrl::fromLocalFile(fileName).toString());
    c.insertImage(f);
}

bool TEditCommands::ExecCMD(const QString &command, const QVariant &value)
{
    using Cmd = std::function<void(TEditCommands &, const QVariant &)>;
    // Built on the first call and shared by all editors, which works because each entry gets its
    // TEditCommands as argument instead of capturing one.
    static const QHash<QString, Cmd> commands = {
        {QStringLiteral("bold"), [](TEditCommands &c, const QVariant &) { c.Bold(); }},
        {QStringLiteral("italic"), [](TEditCommands &c, const QVariant &) { c.Italic(); }},
        {QStringLiteral("underline"), [](TEditCommands &c, const QVariant &) { c.Underline(); }},
        {QStringLiteral("copy"), [](TEditCommands &c, const QVariant &) { c.Copy(); }},
        {QStringLiteral("cut"), [](TEditCommands &c, const QVariant &) { c.Cut(); }},
        {QStringLiteral("paste"), [](TEditCommands &c, const QVariant &) { c.Paste(); }},
        {QStringLiteral("delete"), [](TEditCommands &c, const QVariant &) { c.Delete(); }},
        {QStringLiteral("undo"), [](TEditCommands &c, const QVariant &) { c.Undo(); }},
        {QStringLiteral("redo"), [](TEditCommands &c, const QVariant &) { c.Redo(); }},
        {QStringLiteral("selectall"), [](TEditCommands &c, const QVariant &) { c.SelectAll(); }},
        {QStringLiteral("unselect"), [](TEditCommands &c, const QVariant &) { c.Unselect(); }},
        {QStringLiteral("indent"), [](TEditCommands &c, const QVariant &) { c.Indent(); }},
        {QStringLiteral("outdent"), [](TEditCommands &c, const QVariant &) { c.Outdent(); }},
        {QStringLiteral("justifyleft"), [](TEditCommands &c, const QVariant &) { c.JustifyLeft(); }},
        {QStringLiteral("justifycenter"), [](TEditCommands &c, const QVariant &) { c.JustifyCenter(); }},
        {QStringLiteral("justifyright"), [](TEditCommands &c, const QVariant &) { c.JustifyRight(); }},
        {QStringLiteral("justifyfull"), [](TEditCommands &c, const QVariant &) { c.JustifyFull(); }},
        {QStringLiteral("insertorderedlist"), [](TEditCommands &c, const QVariant &) { c.InsertOrderedList(); }},
        {QStringLiteral("removeformat"), [](TEditCommands &c, const QVariant &) { c.Removeformat(); }},
        {QStringLiteral("backcolor"), [](TEditCommands &c, const QVariant &v) { c.BackColor(v.toInt()); }},
        {QStringLiteral("forecolor"), [](TEditCommands &c, const QVariant &v) { c.ForeColor(v.toInt()); }},
        {QStringLiteral("fontname"), [](TEditCommands &c, const QVariant &v) { c.m_edit->HtmlFont->SetFontName(v.toString()); }},
        {QStringLiteral("fontsize"), [](TEditCommands &c, const QVariant &v) { c.m_edit->HtmlFont->SetFontSize(v.toInt()); }},
        {QStringLiteral("insertimage"),
         [](TEditCommands &c, const QVariant &v) {
             // Without a file name the user is asked and the picture goes to the caret; with one
             // it is appended at the end.
             if (v.toString().isEmpty())
                 c.InsertImage();
             else
                 c.InsertImage(v.toString(), QString());
         }},
    };
    // Command names are matched in lower case, so keys in the table must be lower case or they are
    // never found.
    const auto it = commands.constFind(command.toLower());
    if (it == commands.constEnd())
        return false;
    it.value()(*this, value);
    // Means that the command is known, not that it had an effect: "bold" on a read-only editor
    // also returns true.
    return true;
}

// ---------------------------------------------------------------- THtmlFont

double THtmlFont::pointSize(int size)
{
    static const double points[] = {8, 10, 12, 14, 18, 24, 36};
    // HTML sizes 1 to 7 pick from the table, others count as 3: size 5 gives 18 points, 0 or 9
    // gives 12.
    return points[(size >= 1 && size <= 7 ? size : 3) - 1];
}

void THtmlFont::SetFontName(const QString &name)
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    m_edit->mergeCurrentCharFormat(f);
}

void THtmlFont::SetFontSize(int size)
{
    if (m_edit->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontPointSize(pointSize(size));
    m_edit->mergeCurrentCharFormat(f);
}

// Goes through ForeColor() for its read-only check and its byte order.
void THtmlFont::SetColor(int colour) { m_edit->EditCommands->ForeColor(colour); }

// ---------------------------------------------------------------- TOperate

TOperate::TOperate(THtmlEdit *editor) : m_edit(editor) {}
TOperate::~TOperate() = default;

void TOperate::Copy() { m_edit->copy(); }
void TOperate::Cut() { m_edit->cut(); }
void TOperate::Paste() { m_edit->paste(); }
void TOperate::Undo() { m_edit->undo(); }
void TOperate::Redo() { m_edit->redo(); }
void TOperate::SelectAll() { m_edit->selectAll(); }

void TOperate::Save()
{
    // A name exists once a file has been loaded or saved; before that the user is asked.
    if (m_edit->m_fileName.isEmpty())
        SaveAs();
    else
        m_edit->SaveToFile(m_edit->m_fileName);
}

void TOperate::SaveAs()
{
    const QString file = QFileDialog::getSaveFileName(m_edit, QStringLiteral("另存为"), m_edit->m_fileName,
                                                      QStringLiteral("网页 (*.htm *.html)"));
    // Cancelling gives an empty name and writes nothing. Otherwise SaveToFile() takes over the
    // name, and later Save() calls go there without asking.
    if (!file.isEmpty())
        m_edit->SaveToFile(file);
}

QPrinter &TOperate::printer()
{
    // Made on first use and then kept, so choices from the page setup hold for later previews and
    // prints.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TOperate::PrintTo(QPrinter &p) { m_edit->document()->print(&p); }

void TOperate::Print(bool preview)
{
    if (preview) {
        PrintPreview();
        return;
    }
    QPrintDialog dlg(&printer(), m_edit);
    if (dlg.exec() == QDialog::Accepted)
        PrintTo(printer());
}

void TOperate::PrintPreview()
{
    QPrintPreviewDialog dlg(&printer(), m_edit);
    // The preview asks for its pages through this signal, again whenever its settings change, so
    // the document is laid out anew for the printer it passes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, m_edit, [this](QPrinter *p) { PrintTo(*p); });
    dlg.exec();
}

void TOperate::PrintPageSetup()
{
    QPageSetupDialog dlg(&printer(), m_edit);
    dlg.exec();
}

void TOperate::Clear() { m_edit->clear(); }

QString TOperate::newFileText()
{
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n<META NAME=\"GENERATOR\" CONTENT=\"RO VERU-ZIZEDO\">\r\n"
                          "<TITLE>MyDocument</TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n");
}

// The head goes in as well, but Html() later gives back only the BODY part.
void TOperate::NewFile() { m_edit->setHtml(newFileText()); }
