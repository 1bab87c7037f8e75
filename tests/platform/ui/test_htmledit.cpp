// The HTML editor of the WeChat articles: what it reads back as HTML (the
// picture form the publishing searches for), font sizes, read-only mode and
// printing, checked in the PDF as poppler reads it.
#include "platform/ui/HtmlEdit.h"
#include "tests/support/Readers.h"

#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The character format at the start of the first occurrence of text.
QTextCharFormat formatOf(THtmlEdit &e, const QString &text)
{
    QTextCursor c = e.document()->find(text);
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

} // namespace

TEST(HtmlEdit, BodyWithBoldAndPicturesReadsBackInThePublishedForm)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("封面 1.jpg"));
    QImage(20, 10, QImage::Format_RGB32).save(picture, "JPG");

    THtmlEdit e;
    EXPECT_EQ(e.Text(), QString());
    e.setPlainText(QStringLiteral("新品 上市"));
    QTextCursor c = e.document()->find(QStringLiteral("上市"));
    e.setTextCursor(c);
    e.EditCommands->Bold();
    e.EditCommands->InsertImage(picture, QString());
    e.EditCommands->InsertImage(picture, QStringLiteral("/tmp")); // with a target folder: nothing
    EXPECT_TRUE(e.EditCommands->ExecCMD(QStringLiteral("justifycenter")));
    EXPECT_FALSE(e.EditCommands->ExecCMD(QStringLiteral("NoSuchCommand")));

    const QString html = e.Html();
    EXPECT_TRUE(html.startsWith(QLatin1String("<BODY"))) << html.toStdString();
    EXPECT_TRUE(html.endsWith(QLatin1String("</BODY>"))) << html.toStdString();
    // one picture, at the end of the body, as "IMG src=" Q "file:///..." Q ">"
    const QRegularExpression img(QStringLiteral("IMG src=\"(file:///[^\"]*)\">"));
    const auto m = img.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(QUrl(m.captured(1)).toLocalFile(), picture) << "the path keeps its leading slash";
    EXPECT_EQ(html.count(QStringLiteral("IMG src=")), 1);
    EXPECT_GT(html.indexOf(QStringLiteral("IMG src=")), html.indexOf(QStringLiteral("上市")));

    // written into another editor: text, bold and picture as they were
    THtmlEdit again;
    again.setHtmlText(html);
    EXPECT_EQ(again.Text().left(5), QStringLiteral("新品 上市"));
    EXPECT_EQ(formatOf(again, QStringLiteral("上市")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(again, QStringLiteral("新品")).fontWeight(), QFont::Bold);
    EXPECT_EQ(again.document()->firstBlock().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(img.match(again.Html()).captured(1), m.captured(1));
}

TEST(HtmlEdit, FontSizesOutsideOneToSevenGiveThree)
{
    const struct {
        int size;
        double points;
    } cases[] = {{0, 12}, {8, 12}, {-1, 12}, {3, 12}, {1, 8}, {7, 36}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.size);
        THtmlEdit e;
        e.setPlainText(QStringLiteral("文字"));
        e.selectAll();
        e.HtmlFont->SetFontSize(k.size);
        EXPECT_EQ(formatOf(e, QStringLiteral("文字")).fontPointSize(), k.points);
    }
}

TEST(HtmlEdit, ReadOnlyStopsEditing)
{
    THtmlEdit e;
    e.setPlainText(QStringLiteral("原文"));
    e.setReadOnlyMode(true);
    EXPECT_TRUE(e.ReadOnly());
    e.show();
    QTest::keyClicks(&e, QStringLiteral("abc"));
    e.EditCommands->ExecCMD(QStringLiteral("Delete"));
    EXPECT_EQ(e.Text(), QStringLiteral("原文"));
    e.setReadOnlyMode(false);
    e.moveCursor(QTextCursor::End);
    QTest::keyClicks(&e, QStringLiteral("abc"));
    EXPECT_EQ(e.Text(), QStringLiteral("原文abc"));
}

TEST(HtmlEdit, PrintsItsPage)
{
    QTemporaryDir dir;
    THtmlEdit e;
    e.setHtmlText(QStringLiteral("<BODY><P>本周<B>特价</B>商品</P></BODY>"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    e.Operate->PrintTo(printer);
    EXPECT_TRUE(readers::pdfText(printer.outputFileName()).contains(QStringLiteral("本周特价商品")));
}
