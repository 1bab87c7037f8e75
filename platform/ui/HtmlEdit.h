#pragma once
// THtmlEdit: the rich-text editor of HTML pages (the WeChat news articles).
// The operator edits the page as it looks; the program reads and writes it as
// HTML. Three companions group its commands: EditCommands (formatting and
// clipboard), HtmlFont (font name, size and colour) and Operate (the whole
// document: clear, a new page, print, preview, page set-up, save).
//
// Html reads the page's body, from "<BODY" to "</BODY>", and writing it
// replaces the document. Every local picture is written as
//     <IMG src="file:///path/of/the/picture.jpg">
// (the picture's file URL; a path of this system begins with "/", so the URL
// is "file:///" followed by the path without its leading slash), the form the
// WeChat publishing looks for to upload the pictures an article shows.
//
// ReadOnly: the page cannot be changed, by typing or by the commands.
//
// Colours are integers as the system stores them: 0x00BBGGRR.
#include <QTextEdit>

#include <functional>
#include <memory>

class QIODevice;
class QMenu;
class QPrinter;
class THtmlEdit;

// Formatting and clipboard commands on the selection (or the typing position).
class TEditCommands {
public:
    explicit TEditCommands(THtmlEdit *editor) : m_edit(editor) {}
    void Bold();
    void Italic();
    void Underline();
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void Undo();
    void Redo();
    void SelectAll();
    void Unselect();
    void Indent();
    void Outdent();
    void JustifyLeft();
    void JustifyCenter();
    void JustifyRight();
    void JustifyFull();
    void InsertOrderedList();
    void Removeformat();
    void BackColor(int colour);
    void ForeColor(int colour);
    // The picture dialog, then the chosen picture at the typing position.
    void InsertImage();
    // A local picture appended at the end of the body; a target folder given
    // does nothing.
    void InsertImage(const QString &fileName, const QString &targetFolder);
    // A command by its name ("Bold", "JustifyCenter", "ForeColor", "FontName",
    // "FontSize" ..., any letter case) with its value; false for an unknown name.
    bool ExecCMD(const QString &command, const QVariant &value = QVariant());

private:
    THtmlEdit *m_edit;
};

class THtmlFont {
public:
    explicit THtmlFont(THtmlEdit *editor) : m_edit(editor) {}
    void SetFontName(const QString &name);
    // HTML font sizes 1 (smallest) to 7 (largest); any other value gives 3.
    void SetFontSize(int size);
    void SetColor(int colour);
    // The point size of an HTML font size (1 to 7).
    static double pointSize(int size);

private:
    THtmlEdit *m_edit;
};

class TOperate {
public:
    explicit TOperate(THtmlEdit *editor);
    ~TOperate();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    void SelectAll();
    // Save: to the file last saved or loaded (else as SaveAs); SaveAs asks
    // for a file. The body is written as UTF-8.
    void Save();
    void SaveAs();
    // The print dialog, then the page (preview: the print preview instead).
    void Print(bool preview = false);
    void PrintPreview();
    void PrintPageSetup();
    // Prints the page on a printer set up by the caller.
    void PrintTo(QPrinter &printer);
    // An empty document.
    void Clear();
    // The empty page of eight lines (HTML, HEAD, the generator META, TITLE
    // MyDocument, /HEAD, BODY, /BODY, /HTML).
    void NewFile();
    static QString newFileText();

private:
    QPrinter &printer();
    THtmlEdit *m_edit;
    std::unique_ptr<QPrinter> m_printer;
};

class THtmlEdit : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString Html READ Html WRITE setHtmlText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnlyMode)
public:
    explicit THtmlEdit(QWidget *parent = nullptr);
    ~THtmlEdit() override;

    QString Html() const;
    void setHtmlText(const QString &html);
    QString Text() const;
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnlyMode(bool on) { setReadOnly(on); }

    // The file's text (UTF-8) from the start; a missing file changes nothing.
    void LoadFromFile(const QString &fileName);
    // The device's text from its position to its end.
    void LoadFromStream(QIODevice &in);
    void SaveToFile(const QString &fileName);
    void SaveToStream(QIODevice &out);
    QString fileName() const { return m_fileName; }

    // The editor's own pop-up menu on a right click (none: no menu).
    void setPopupMenu(QMenu *menu) { m_popup = menu; }
    QMenu *popupMenu() const { return m_popup; }

    TEditCommands *EditCommands;
    THtmlFont *HtmlFont;
    TOperate *Operate;

    // Picture dialog of InsertImage(); tests answer it.
    std::function<QString(QWidget *parent)> askPicture;

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    friend class TOperate;
    QString m_fileName;
    QMenu *m_popup = nullptr;
};
