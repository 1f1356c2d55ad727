// Content export: text, CSV, RTF and HTML of a fixed tree against texts
// written out by hand, and the HTML clipboard header.
#include "ClipboardTestSupport.h"

#include "platform/FormatSettings.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Columns "Name" (100 px, main) and "Note;x" (50 px); a;1 > é<€, and Ａ.
class Export : public ::testing::Test
{
protected:
    CaptionTree Tree;

    void SetUp() override
    {
        // Several nodes can be selected at once, which the tests that export the selection need
        // after SelectAll.
        Tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        // Fonts, sizes and colours are fixed here because the expected RTF and HTML spell them
        // out. The header colour below, for example, returns as #010203 in HTML and as red1,
        // green2, blue3 in RTF.
        Tree.setFont(QFont(QStringLiteral("Arial"), 10));
        TVTHeader& header = *Tree.Header();
        header.Font().SetName(QStringLiteral("Arial"));
        header.Font().SetSize(9);
        header.Font().Color = RGBToColor(1, 2, 3);
        header.SetHeight(20);
        for (const char* text : {"Name", "Note;x"}) {
            TGridTreeColumn* column = header.Columns().Add();
            column->SetText(QString::fromUtf8(text));
        }
        header.Columns().Items(0).SetWidth(100);
        header.Columns().Items(1).SetWidth(50);
        header.SetMainColumn(0);
        Tree.SetMargin(4);
        Tree.SetIndent(18);
        // The texts hold what the formats must treat specially: a semicolon, a double quote,
        // markup characters, characters outside ASCII and a line break. The second node is a child
        // of the first, so the exports also have a second level to lay out.
        PGridNode a = Tree.Add(nullptr, QStringLiteral("a;1"));
        Tree.Notes[a] = QStringLiteral("s\"h");
        PGridNode b = Tree.Add(a, QStringLiteral("é<€"));
        Tree.Notes[b] = QStringLiteral("A&B");
        PGridNode c = Tree.Add(nullptr, QStringLiteral("Ａ"));
        Tree.Notes[c] = QStringLiteral("x\ny");
    }

    static QByteArray Hex(TColor color)
    {
        // System colours such as clWindow are resolved to their current RGB value first, so the
        // expected HTML follows the platform's palette. Each part is padded to two digits: 1, 2, 3
        // gives #010203.
        const TColor rgb = ColorToRGB(color);
        return QStringLiteral("#%1%2%3")
            .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
            .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
            .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
            .toUpper()
            .toLatin1();
    }
};

} // namespace

TEST_F(Export, TextAndCsvQuoteCaptionsAndCellsAlike)
{
    struct Case
    {
        QChar separator;
        const char* expected;
    };
    // The main column takes one field per level. With two levels, a top-level caption is followed
    // by an empty field and the child's is preceded by one. Note;x is quoted when the separator is
    // a semicolon but not when it is a tab, while a double quote or a line break forces quoting in
    // both cases, with inner quotes doubled.
    const Case cases[] = {
        {QLatin1Char(';'), "Name;;\"Note;x\"\r\n"
                           "\"a;1\";;\"s\"\"h\"\r\n"
                           ";é<€;A&B\r\n"
                           "Ａ;;\"x\ny\"\r\n"},
        {QLatin1Char('\t'), "Name\t\tNote;x\r\n"
                            "a;1\t\t\"s\"\"h\"\r\n"
                            "\té<€\tA&B\r\n"
                            "Ａ\t\t\"x\ny\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.separator.unicode()));
        EXPECT_EQ(Tree.ExportText(TVSTTextSourceType::esAll, c.separator).toStdString(), c.expected);
    }
}

TEST_F(Export, CsvUsesTheListSeparatorOfTheFormatSettings)
{
    struct Case
    {
        QLocale::Language language;
        QChar separator;
    };
    // The data object is created for the selection, so everything is selected to make its output
    // comparable with esSelected.
    Tree.SelectAll(false);
    for (const Case& c : {Case{QLocale::German, QLatin1Char(';')}, Case{QLocale::English, QLatin1Char(',')}}) {
        // The scope holds the language's format settings for one pass of the loop, and the CSV
        // must be requested while it lives.
        TFormatSettingsScope scope{QLocale(c.language)};
        TGridDataObject data(&Tree, false);
        const QByteArray csv = data.data(MimeCsv);
        EXPECT_EQ(QString::fromUtf8(csv), Tree.ExportText(TVSTTextSourceType::esSelected, c.separator));
        // The comma case shows the separator at work twice: it stands between the fields, and
        // Note;x no longer needs quotes.
        EXPECT_TRUE(csv.startsWith(c.separator == QLatin1Char(';') ? "Name;;\"Note;x\"" : "Name,,Note;x"))
            << csv.toStdString();
        EXPECT_FALSE(csv.endsWith('\0'));
    }
    TGridDataObject data(&Tree, false);
    EXPECT_EQ(data.text(), Tree.ExportText(TVSTTextSourceType::esSelected, QLatin1Char('\t')));
}

TEST_F(Export, RtfEscapesEveryCharacterAndPlacesCellsByTheInjectedDpi)
{
    // The cells get their own colour and size, which become the second entry of the colour table
    // and fs20. RTF counts font sizes in half points, so 10 points is 20 and the header's 9 points
    // is 18.
    Tree.OnPaintText = [](TBaseGridTree*, TCanvas& canvas, PGridNode, TColumnIndex, TVSTTextType) {
        canvas.Font().SetName(QStringLiteral("Arial"));
        canvas.Font().SetSize(10);
        canvas.Font().Color = RGBToColor(4, 5, 6);
    };
    // Cell edges are in twips, 1440 to the inch. At 120 dpi a pixel is 12 twips, so the edges at
    // 100 and 150 pixels become 1200 and 1800. At 96 dpi a pixel is 15 twips, giving 1500 and
    // 2250.
    Tree.SetExportDpi(120);
    // Every text character is written as its UTF-16 code followed by a question mark as the
    // one-byte fallback that uc1 announces. Codes are signed 16-bit numbers, so Ａ, which is 65313,
    // becomes 65313 - 65536 = -223. Font, colour and size codes appear where they change, not in
    // each cell, and the child's level is shown by a tab.
    const char* expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0 Arial;}}"
        "{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}"
        "\\uc1\\trowd\\trgaph70\\cellx1200\\cellx1800"
        "\\pard\\intbl\\f0\\cf1\\fs18 \\u78\\'3f\\u97\\'3f\\u109\\'3f\\u101\\'3f\\cell"
        " \\u78\\'3f\\u111\\'3f\\u116\\'3f\\u101\\'3f\\u59\\'3f\\u120\\'3f\\cell\\row"
        "\\pard\\intbl\\cf2\\fs20 \\u97\\'3f\\u59\\'3f\\u49\\'3f\\cell"
        "\\pard\\intbl \\u115\\'3f\\u34\\'3f\\u104\\'3f\\cell\\row"
        "\\pard\\intbl\\tab  \\u233\\'3f\\u60\\'3f\\u8364\\'3f\\cell"
        "\\pard\\intbl \\u65\\'3f\\u38\\'3f\\u66\\'3f\\cell\\row"
        "\\pard\\intbl \\u-223\\'3f\\cell"
        "\\pard\\intbl \\u120\\'3f{\\par}\\u121\\'3f\\cell\\row"
        "\\pard\\par}";
    EXPECT_EQ(Tree.ExportRtf(TVSTTextSourceType::esAll).toStdString(), expected);
    Tree.SetExportDpi(96);
    EXPECT_TRUE(Tree.ExportRtf(TVSTTextSourceType::esAll).contains("\\cellx1500\\cellx2250"));
}

TEST_F(Export, HtmlEscapesMarkupAndFollowsTheLayout)
{
    const QByteArray w = Hex(clWindowText);
    // A top-level caption spans both level columns, while the child has a blank cell for its level
    // and then its caption in one column. In cell text the markup characters are escaped, but the
    // double quote and the line break stay as they are.
    const QByteArray expected =
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<style type=\"text/css\">\r\n"
        ".default{font: 10pt \"Arial\";color:" + w + ";}\r\n"
        ".header{font: 9pt \"Arial\";color:#010203;}\r\n"
        ".noborder{border-style:none;padding-left:4px;padding-right:4px;}\r\n"
        ".normalborder {border-top:none; border-left:none; vertical-align:top;border-right:none;border-bottom:none;"
        "padding-left:4px;padding-right:4px;}</style>\r\n"
        "<table class=\"default\" bgcolor=" + Hex(clWindow) +
        "  border=\"1\" frame=box cellspacing=\"0\" cellpadding=4>\r\n"
        "<tr class=\"header\" style=\"padding-left:4px;padding-right:4px;\">\r\n"
        "<th height=\"20px\" align=left colspan=\"2\" bgcolor=" + Hex(clBtnFace) + " width=\"100px\">Name</th>"
        "<th height=\"20px\" align=left bgcolor=" + Hex(clBtnFace) + " width=\"50px\">Note;x</th></tr>\r\n"
        " <tr class=\"default\">\r\n"
        " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">a;1</td>"
        " <td class=\"normalborder\"  height=\"18px\" align=left>s\"h</td> </tr>\r\n"
        " <tr class=\"default\">\r\n"
        " <td height=\"18px\">&nbsp;</td> <td class=\"normalborder\"  height=\"18px\" align=left>é&lt;€</td>"
        " <td class=\"normalborder\"  height=\"18px\" align=left>A&amp;B</td> </tr>\r\n"
        " <tr class=\"default\">\r\n"
        " <td class=\"normalborder\"  height=\"18px\" align=left colspan=\"2\">Ａ</td>"
        " <td class=\"normalborder\"  height=\"18px\" align=left>x\ny</td> </tr>\r\n"
        "</table>";
    EXPECT_EQ(Tree.ExportHtml(TVSTTextSourceType::esAll).toStdString(), expected.toStdString());
    // The caption is placed inside a quoted attribute, so here the double quote is escaped as
    // well.
    EXPECT_TRUE(Tree.ExportHtml(TVSTTextSourceType::esAll, QStringLiteral("q\"<")).contains("caption=\"q&quot;&lt;\""));
}

TEST_F(Export, ClipboardHtmlHeaderCountsBytes)
{
    const QByteArray fragment(1000, 'x');
    const QByteArray document = TCustomGridStringTree::MakeClipboardHtml(fragment);
    // The offsets count bytes from the start of the document. The header takes 97, and the markup
    // before the fragment brings its start to 269. The 1000-byte fragment ends at 1269, and the 32
    // bytes of closing markup end the document at 1301.
    EXPECT_EQ(document.left(97).toStdString(), "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00001301\r\n"
                                               "StartFragment:00000269\r\nEndFragment:00001269\r\n");
    EXPECT_EQ(document.size(), 1301);
    EXPECT_EQ(document.mid(269, 1000), fragment);
    EXPECT_TRUE(document.mid(97).startsWith("<!DOCTYPE HTML PUBLIC"));
    EXPECT_TRUE(document.endsWith("<!--EndFragment--></body></html>"));

    Tree.SelectAll(false);
    TGridDataObject data(&Tree, false);
    const QByteArray withHeader = data.data(MimeHtmlFormat);
    EXPECT_EQ(withHeader, TCustomGridStringTree::MakeClipboardHtml(Tree.ExportHtml(TVSTTextSourceType::esSelected)));
    // The plain HTML format carries the same document without the 97 bytes of clipboard header.
    EXPECT_EQ(data.data(MimeHtml), withHeader.mid(97));
}

TEST_F(Export, CheckedModeExportsOnlyCheckedNodes)
{
    Tree.TreeOptions().ExportMode = emChecked;
    // The first child of the root is a;1 and its sibling is Ａ, so one top-level node is checked
    // and the child of a;1 is not.
    Tree.RootNode()->FirstChild->NextSibling->CheckState = csCheckedNormal; // Ａ
    // The empty field after Name remains although no second-level node is exported, so the number
    // of level columns follows the whole tree.
    EXPECT_EQ(Tree.ExportText(TVSTTextSourceType::esAll, QLatin1Char(';')).toStdString(), "Name;;\"Note;x\"\r\nＡ;;\"x\ny\"\r\n");
    EXPECT_EQ(Tree.ExportHtml(TVSTTextSourceType::esAll).count("<tr class=\"default\">"), 1);
}

TEST_F(Export, ClipboardDataOutlivesItsTreeAsText)
{
    // An application's tree: its texts come from data that outlives it.
    std::map<PGridNode, QString> texts;
    auto* tree = new TGridStringTree;
    tree->SetNodeDataSize(sizeof(void*));
    tree->OnGetText = [&texts](TBaseGridTree*, PGridNode node, TColumnIndex, TVSTTextType, QString& text) {
        text = texts[node];
    };
    tree->TreeOptions().SetSelectionOptions(toMultiSelect);
    texts[tree->AddChild(nullptr)] = QStringLiteral("kept <text>");
    tree->SelectAll(false);
    tree->CopyToClipboard();
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    // While the tree lives, the clipboard also offers the tree's own format. Checking it first
    // gives meaning to its absence after the deletion.
    ASSERT_TRUE(before->hasFormat(MimeTreeData));
    delete tree;
    // The clipboard is asked again because deleting the tree may replace its data, which would
    // leave the earlier pointer dangling.
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(after, nullptr);
    // The texts can no longer be requested from the tree, so they must have been rendered by the
    // time it was gone. HTML still escapes the markup while plain text and CSV keep it.
    EXPECT_EQ(after->text(), QStringLiteral("kept <text>\r\n"));
    EXPECT_TRUE(after->data(MimeCsv).startsWith("kept <text>"));
    EXPECT_TRUE(after->data(MimeHtml).contains("kept &lt;text&gt;"));
    EXPECT_FALSE(after->hasFormat(MimeTreeData));
    EXPECT_EQ(TBaseGridTree::GetTreeFromDataObject(after), nullptr);
    // Pasting it into another tree finds no tree data and changes nothing.
    CaptionTree other;
    EXPECT_FALSE(other.PasteFromClipboard());
    EXPECT_EQ(other.TotalCountNoInit(), 0u);
    // The clipboard is shared by the whole process, so it is emptied to keep this content out of
    // later tests.
    QGuiApplication::clipboard()->clear();
}

TEST_F(Export, HeaderAndColumnEventsBracketTheHeaderCellsOfTheTableFormats)
{
    std::vector<std::string> log;
    QStringList saved;
    // Each header cell is written between its two column events: a caption the
    // handler sets before the cell is exported, and restored after it.
    Tree.OnBeforeHeaderExport = [&](TBaseGridTree*, TVTExportType) { log.push_back("header"); };
    Tree.OnAfterHeaderExport = [&](TBaseGridTree*, TVTExportType) { log.push_back("/header"); };
    Tree.OnBeforeColumnExport = [&](TBaseGridTree* sender, TVTExportType, TColumnIndex column) {
        log.push_back("column " + std::to_string(column));
        TGridTreeColumn& item = sender->Header()->Columns().Items(column);
        // Captions are added at the end and taken from the front. As a column is closed before the
        // next one opens, the list holds one caption at a time and the right one is restored.
        saved << item.Text();
        item.SetText(QStringLiteral("C%1").arg(column));
    };
    Tree.OnAfterColumnExport = [&](TBaseGridTree* sender, TVTExportType, TColumnIndex column) {
        log.push_back("/column " + std::to_string(column));
        sender->Header()->Columns().Items(column).SetText(saved.takeFirst());
    };
    Tree.OnBeforeNodeExport = [&](TBaseGridTree*, TVTExportType, PGridNode node, bool&) {
        log.push_back("node " + Tree.Captions[node].toStdString());
    };
    // The header is closed before the first node is written, and the child follows its parent
    // before the next top-level node.
    const std::vector<std::string> order = {"header",   "column 0",  "/column 0", "column 1", "/column 1",
                                            "/header",  "node a;1",  "node é<€", "node Ａ"};

    const std::string html = Tree.ExportHtml(TVSTTextSourceType::esAll).toStdString();
    EXPECT_EQ(log, order);
    const std::string face = Hex(clBtnFace).toStdString();
    // The captions C0 and C1 exist just between a column's two events, so finding them in the row
    // shows that the text was read at that moment and not gathered beforehand.
    const std::string headerRow = "<tr class=\"header\" style=\"padding-left:4px;padding-right:4px;\">\r\n"
                                  "<th height=\"20px\" align=left colspan=\"2\" bgcolor=" + face +
                                  " width=\"100px\">C0</th>"
                                  "<th height=\"20px\" align=left bgcolor=" + face +
                                  " width=\"50px\">C1</th></tr>\r\n";
    EXPECT_NE(html.find(headerRow), std::string::npos) << html;
    EXPECT_EQ(Tree.Header()->Columns().Items(0).Text(), QStringLiteral("Name"));
    EXPECT_EQ(Tree.Header()->Columns().Items(1).Text(), QStringLiteral("Note;x"));

    log.clear();
    const std::string rtf = Tree.ExportRtf(TVSTTextSourceType::esAll).toStdString();
    EXPECT_EQ(log, order);
    // The codes 67 and 48 spell C0, and 67 and 49 spell C1, so RTF reads the captions between the
    // same events.
    EXPECT_NE(rtf.find("\\pard\\intbl\\f0\\cf1\\fs18 \\u67\\'3f\\u48\\'3f\\cell \\u67\\'3f\\u49\\'3f\\cell\\row"),
              std::string::npos)
        << rtf;

    // Plain text has no header row of its own to bracket.
    log.clear();
    Tree.ExportText(TVSTTextSourceType::esAll, QLatin1Char(';'));
    EXPECT_EQ(log, (std::vector<std::string>{"node a;1", "node é<€", "node Ａ"}));
}
