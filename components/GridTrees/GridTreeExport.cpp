// The string tree's content as text, CSV, RTF and HTML, for the clipboard
// and for drags to other programs.
#include "components/GridTrees/GridStringTree.h"
#include "platform/FormatSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// Turns the nodes of one source into separated text, RTF or HTML, with RenderMimeData choosing the
// writer from the MIME type. Each writer takes the visible columns, or a single NoColumn cell if
// there are none, and steps through the nodes with TExportWalk, passing over those that
// CanExportNode or the OnBeforeNodeExport handler refuses. Text and HTML walk the source twice,
// because the deepest level must be known before the first row is laid out. RTF walks once and
// collects its font and colour tables on the way, so the tables are put in front of the body at
// the end. HTML is finally wrapped by MakeClipboardHtml, whose byte offsets depend on a header of
// fixed length.
bool NeedsQuotes(const QString& text, QChar separator)
{
    return text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QLatin1Char('\n'));
}

QString Quoted(const QString& text)
{
    // Inner quotes are doubled, so that a reader can tell them from the closing one: 5" pipe
    // becomes "5"" pipe".
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString Field(const QString& text, QChar separator)
{
    return NeedsQuotes(text, separator) ? Quoted(text) : text;
}

// Text for HTML: the markup characters as entities, in attributes the quote too.
QByteArray HtmlText(const QString& text, bool attribute = false)
{
    QString escaped = text.toHtmlEscaped();
    // Outside attributes a plain quote is harmless, so it is put back. A literal &quot; in the
    // text survives this, because its ampersand has already become &amp; and no longer matches.
    if (!attribute)
        escaped.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return escaped.toUtf8();
}

QByteArray HtmlColor(TColor color)
{
    // System colours are resolved here, as HTML needs plain numbers. Each part takes two hex
    // digits with a leading zero, so red 255, green 128, blue 0 gives #FF8000.
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

QByteArray Number(int64_t value)
{
    return QByteArray::number(static_cast<qlonglong>(value));
}

} // namespace

// --- Walking the source -------------------------------------------------------------------------------

namespace {

// Hides which node chain is being followed. First and Next switch on the same Source, so a new
// source type needs a case in both; a type without a case walks all nodes. The walk keeps no
// position, so one object can be run through again from First.
struct TExportWalk
{
    TBaseGridTree& Tree;
    TVSTTextSourceType Source;

    PGridNode First()
    {
        switch (Source) {
        case TVSTTextSourceType::esInitialized:
            return Tree.GetFirstInitialized();
        case TVSTTextSourceType::esSelected:
            return Tree.GetFirstSelected();
        case TVSTTextSourceType::esCutCopySet:
            return Tree.GetFirstCutCopy();
        case TVSTTextSourceType::esVisible:
            return Tree.GetFirstVisible(nullptr, true);
        default:
            return Tree.GetFirst();
        }
    }
    PGridNode Next(PGridNode node)
    {
        switch (Source) {
        case TVSTTextSourceType::esInitialized:
            return Tree.GetNextInitialized(node);
        case TVSTTextSourceType::esSelected:
            return Tree.GetNextSelected(node);
        case TVSTTextSourceType::esCutCopySet:
            return Tree.GetNextCutCopy(node);
        case TVSTTextSourceType::esVisible:
            return Tree.GetNextVisible(node, true);
        default:
            return Tree.GetNext(node);
        }
    }
};

} // namespace

bool TCustomGridStringTree::CanExportNode(PGridNode node) const
{
    // Only the two exact states count: a node in any other check state, such as a mixed one, is
    // left out in both the checked and the unchecked mode.
    switch (TreeOptions().ExportMode) {
    case emChecked:
        return node->CheckState == csCheckedNormal;
    case emUnchecked:
        return node->CheckState == csUncheckedNormal;
    default:
        return true;
    }
}

// --- Text and CSV -----------------------------------------------------------------------------------------

QString TCustomGridStringTree::ExportText(TVSTTextSourceType source, QChar separator)
{
    const std::vector<TGridTreeColumn*> columns = Header()->Columns().GetVisibleColumns();
    const TColumnIndex mainColumn = MainColumn();
    TExportWalk walk{*this, source};
    int maxLevel = 0;
    // Nodes that are refused further down are counted here too. That can only make the indentation
    // area wider, and it keeps maxLevel - level from going negative for the nodes that are
    // written.
    for (PGridNode run = walk.First(); run; run = walk.Next(run))
        maxLevel = std::max<int>(maxLevel, static_cast<int>(GetNodeLevel(run)));
    const QString levelDelimiter(maxLevel, separator);

    QString out;
    if (!columns.empty()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            out += Field(columns[i]->Text(), separator);
            if (i + 1 < columns.size()) {
                // The main column takes up maxLevel extra fields, so the next caption has to move
                // right by as many. With levels up to 2, columns Name and Size and a semicolon as
                // separator, the header is Name;;;Size.
                if (columns[i]->Index() == mainColumn)
                    out += levelDelimiter;
                out += separator;
            }
        }
        out += QLatin1String("\r\n");
    }
    for (PGridNode node = walk.First(); node; node = walk.Next(node)) {
        if (!CanExportNode(node))
            continue;
        // The handler can clear this to leave out the node; without a handler the node is written.
        // OnAfterNodeExport is not called for a node left out.
        bool allowed = true;
        if (OnBeforeNodeExport)
            OnBeforeNodeExport(this, etText, node, allowed);
        if (!allowed)
            continue;
        const int level = static_cast<int>(GetNodeLevel(node));
        if (columns.empty()) {
            // Without columns only a line break inside the text needs quotes.
            const QString text = Text(node, NoColumn);
            out += QString(level, separator);
            out += text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ? Quoted(text) : text;
        } else {
            for (size_t i = 0; i < columns.size(); ++i) {
                const TColumnIndex column = columns[i]->Index();
                const QString text = Field(Text(node, column), separator);
                // Separators before the text show the level and those after it fill up to
                // maxLevel, so the following columns line up at any depth. In the example of the
                // header, a level 1 node gives ;a;;5, which puts 5 in the fourth field, under
                // Size.
                if (column == mainColumn)
                    out += QString(level, separator) + text + QString(maxLevel - level, separator);
                else
                    out += text;
                if (i + 1 < columns.size())
                    out += separator;
            }
        }
        out += QLatin1String("\r\n");
        if (OnAfterNodeExport)
            OnAfterNodeExport(this, etText, node);
    }
    return out;
}

// --- RTF --------------------------------------------------------------------------------------------------------

int TCustomGridStringTree::ExportDpi() const
{
    // A positive FExportDpi overrides the screen. The result is at least 1, and 96 without a
    // screen, so ExportRtf can divide by it.
    if (FExportDpi > 0)
        return FExportDpi;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1, qRound(screen->logicalDotsPerInchX())) : 96;
}

namespace {

// The running state of one RTF export: font and colour tables, current font.
struct TRtfWriter
{
    QStringList Fonts;
    std::vector<TColor> Colors;
    // -1 matches no table index or earlier size, so the first text written sets its font, colour
    // and size.
    int CurrentFont = -1;
    int CurrentColor = -1;
    int CurrentSize = -1;
    QByteArray Body;

    void WriteText(const QString& text, const TFont& font)
    {
        // An empty text adds nothing to the body or to the tables.
        if (text.isEmpty())
            return;
        const TFontStyles style = font.Style();
        if (style & fsUnderline)
            Body += "\\ul";
        if (style & fsItalic)
            Body += "\\i";
        if (style & fsBold)
            Body += "\\b";
        // The position in Fonts is the number used in the body, and ExportRtf writes the font
        // table in the same order. Entries may therefore only be appended, never sorted or
        // removed.
        int index = static_cast<int>(Fonts.indexOf(font.Name()));
        const bool newFont = index < 0;
        if (newFont) {
            Fonts << font.Name();
            index = static_cast<int>(Fonts.size()) - 1;
        }
        if (newFont || index != CurrentFont) {
            Body += "\\f" + Number(index);
            CurrentFont = index;
        }
        // Compared after resolving, so a system colour and a plain colour with the same RGB value
        // share one table entry.
        const TColor color = ColorToRGB(font.Color);
        auto found = std::find(Colors.begin(), Colors.end(), color);
        const bool newColor = found == Colors.end();
        if (newColor) {
            Colors.push_back(color);
            found = Colors.end() - 1;
        }
        const int colorIndex = static_cast<int>(found - Colors.begin());
        if (newColor || colorIndex != CurrentColor) {
            // The colour table starts with an empty entry for the default colour, so the first
            // stored colour is number 1.
            Body += "\\cf" + Number(colorIndex + 1);
            CurrentColor = colorIndex;
        }
        if (font.Size() != CurrentSize) {
            CurrentSize = font.Size();
            // RTF counts font sizes in half points: 10 pt is written as \fs20.
            Body += "\\fs" + Number(2 * CurrentSize);
        }
        // The space ends the last control word and is not part of the text.
        Body += ' ';
        for (QChar c : text) {
            // Carriage returns are dropped and line feeds make the paragraph, so a CR LF pair
            // gives one break and not two.
            if (c == QLatin1Char('\n'))
                Body += "{\\par}";
            else if (c != QLatin1Char('\r'))
                Body += "\\u" + Number(static_cast<int16_t>(c.unicode())) + "\\'3f";
        }
        // Styles are switched off after each text, so the next one starts plain. Font, colour and
        // size stay in force instead, which is why they are tracked in the Current fields.
        if (style & fsUnderline)
            Body += "\\ul0";
        if (style & fsItalic)
            Body += "\\i0";
        if (style & fsBold)
            Body += "\\b0";
    }
};

// Swaps left and right for any mode other than left-to-right; centred text stays centred.
TAlignment Mirrored(TAlignment alignment, TBiDiMode bidi)
{
    if (bidi == bdLeftToRight)
        return alignment;
    if (alignment == taLeftJustify)
        return taRightJustify;
    if (alignment == taRightJustify)
        return taLeftJustify;
    return alignment;
}

const char* RtfAlignment(TAlignment alignment)
{
    return alignment == taRightJustify ? "\\qr" : alignment == taCenter ? "\\qc" : "";
}

} // namespace

QByteArray TCustomGridStringTree::ExportRtf(TVSTTextSourceType source)
{
    const std::vector<TGridTreeColumn*> columns = Header()->Columns().GetVisibleColumns();
    const TColumnIndex mainColumn = MainColumn();
    const int dpi = ExportDpi();
    // A twip is 1/1440 inch: at 96 dpi, 100 pixels are 1500 twips.
    auto twips = [dpi](int pixels) { return Number(std::llround(double(pixels) * 1440.0 / dpi)); };
    TRtfWriter rtf;
    rtf.Body += "\\uc1\\trowd\\trgaph70";
    if (!columns.empty()) {
        // \cellx takes the right edge of a cell, not its width, so the widths are summed. Widths
        // of 100 and 50 pixels at 96 dpi give 1500 and 2250. Converting the sum also keeps
        // rounding errors from adding up over the columns.
        int right = 0;
        for (const TGridTreeColumn* column : columns) {
            right += column->Width();
            rtf.Body += "\\cellx" + twips(right);
        }
        if (OnBeforeHeaderExport)
            OnBeforeHeaderExport(this, etRTF);
        rtf.Body += "\\pard\\intbl";
        TFont headerFont = Header()->Font();
        for (const TGridTreeColumn* column : columns) {
            if (OnBeforeColumnExport)
                OnBeforeColumnExport(this, etRTF, column->Index());
            rtf.Body += RtfAlignment(Mirrored(column->CaptionAlignment(), column->BiDiMode()));
            rtf.WriteText(column->Text(), headerFont);
            rtf.Body += "\\cell";
            if (OnAfterColumnExport)
                OnAfterColumnExport(this, etRTF, column->Index());
        }
        rtf.Body += "\\row";
        if (OnAfterHeaderExport)
            OnAfterHeaderExport(this, etRTF);
    } else {
        // Without columns the row is one cell as wide as the client area.
        rtf.Body += "\\cellx" + twips(ClientWidth());
    }

    // DoPaintText needs a canvas, but only the font it leaves there is used, so a single pixel is
    // enough.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    TExportWalk walk{*this, source};
    int lastLevel = -1;
    QByteArray indent;
    for (PGridNode node = walk.First(); node; node = walk.Next(node)) {
        if (!CanExportNode(node))
            continue;
        bool allowed = true;
        if (OnBeforeNodeExport)
            OnBeforeNodeExport(this, etRTF, node, allowed);
        if (!allowed)
            continue;
        const int count = columns.empty() ? 1 : static_cast<int>(columns.size());
        for (int i = 0; i < count; ++i) {
            const TColumnIndex column = columns.empty() ? NoColumn : columns[size_t(i)]->Index();
            const QString text = Text(node, column);
            // \pard drops the paragraph settings of the cell before, so a left-aligned cell needs
            // no alignment word of its own.
            rtf.Body += "\\pard\\intbl";
            const TAlignment alignment =
                columns.empty() ? Mirrored(Alignment(), layoutDirection() == Qt::RightToLeft ? bdRightToLeft : bdLeftToRight)
                                : Mirrored(columns[size_t(i)]->Alignment(), columns[size_t(i)]->BiDiMode());
            rtf.Body += RtfAlignment(alignment);
            // The font is reset for each cell; otherwise changes made by DoPaintText for one cell
            // would carry over to the next.
            canvas.Font().Assign(font());
            canvas.Font().Color = clWindowText;
            DoPaintText(node, canvas, column, ttNormal);
            if (column == mainColumn) {
                const int level = static_cast<int>(GetNodeLevel(node));
                // The tabs are rebuilt only when the level differs from the last one written,
                // since neighbouring nodes often share it. Level 2 gives \tab\tab, and level 0
                // writes nothing.
                if (level != lastLevel) {
                    lastLevel = level;
                    indent = QByteArray("\\tab").repeated(level);
                }
                if (level > 0)
                    rtf.Body += indent + ' ';
            }
            rtf.WriteText(text, canvas.Font());
            rtf.Body += "\\cell";
        }
        rtf.Body += "\\row";
        if (OnAfterNodeExport)
            OnAfterNodeExport(this, etRTF, node);
    }
    rtf.Body += "\\pard\\par";

    // Only now are all fonts and colours known, yet RTF wants both tables ahead of the text that
    // refers to them.
    QByteArray result = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl";
    for (qsizetype i = 0; i < rtf.Fonts.size(); ++i)
        result += "{\\f" + Number(i) + ' ' + rtf.Fonts[i].toLatin1() + ";}";
    result += "}{\\colortbl;";
    for (TColor color : rtf.Colors)
        result += "\\red" + Number(GetRValue(color)) + "\\green" + Number(GetGValue(color)) + "\\blue" +
                  Number(GetBValue(color)) + ';';
    result += '}' + rtf.Body + '}';
    return result;
}

// --- HTML ----------------------------------------------------------------------------------------------------------

namespace {

QByteArray HtmlFontStyle(const QByteArray& name, const TFont& font)
{
    // An empty name gives a style attribute for a single cell, a given name a class rule for the
    // style sheet.
    QByteArray out = name.isEmpty() ? QByteArray(" style=\"{font:") : '.' + name + "{font:";
    const TFontStyles style = font.Style();
    if (style & fsUnderline)
        out += " underline";
    if (style & fsItalic)
        out += " italic";
    if (style & fsBold)
        out += " bold";
    const QByteArray family = HtmlText(font.Name(), true);
    if (font.Size() >= 0)
        out += ' ' + Number(font.Size()) + "pt \"" + family + "\";";
    else
        out += ' ' + Number(font.Height()) + "px \"" + family + "\";";
    out += "color:" + HtmlColor(font.Color) + ";}";
    if (name.isEmpty())
        out += '"';
    return out;
}

const char* HtmlAlignment(TAlignment alignment)
{
    return alignment == taRightJustify ? " align=right" : alignment == taCenter ? " align=center" : " align=left";
}

} // namespace

QByteArray TCustomGridStringTree::ExportHtml(TVSTTextSourceType source, const QString& caption)
{
    const std::vector<TGridTreeColumn*> columns = Header()->Columns().GetVisibleColumns();
    const TColumnIndex mainColumn = MainColumn();
    const QByteArray newLine = "\r\n";
    const QByteArray cellPadding = "padding-left:" + Number(Margin()) + "px;padding-right:" + Number(Margin()) + "px;";
    const QByteArray indentWidth = Number(Indent());
    QByteArray tableAttributes = " ";
    if (!caption.isEmpty())
        tableAttributes += "caption=\"" + HtmlText(caption, true) + '"';
    if (frameShape() != QFrame::NoFrame)
        tableAttributes += " border=\"1\" frame=box";
    const QByteArray lineStyle = LineStyle() == lsSolid ? "solid;" : "dotted;";
    const TVTPaintOptions paintOptions = TreeOptions().PaintOptions();
    TFont treeFont(font());

    QByteArray out;
    out += "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + newLine;
    out += "<style type=\"text/css\">" + newLine;
    out += HtmlFontStyle("default", treeFont) + newLine;
    out += HtmlFontStyle("header", Header()->Font()) + newLine;
    // The noborder class is used by the indentation cells of a main column with its own colour.
    // They take at most the horizontal grid line, so no vertical lines cut through the
    // indentation.
    if (paintOptions & toShowHorzGridLines)
        out += ".noborder{border-style:" + lineStyle + " border-bottom:1;border-left:0;border-right:0; border-top:0;" +
               cellPadding + '}';
    else
        out += ".noborder{border-style:none;" + cellPadding + '}';
    out += newLine;
    out += ".normalborder {border-top:none; border-left:none; vertical-align:top;";
    out += (paintOptions & toShowVertGridLines) ? "border-right:1 " + lineStyle : QByteArray("border-right:none;");
    out += (paintOptions & toShowHorzGridLines) ? "border-bottom:1 " + lineStyle : QByteArray("border-bottom:none;");
    out += cellPadding + '}';
    out += "</style>" + newLine;
    out += "<table class=\"default\" bgcolor=" + HtmlColor(TreeColor) + tableAttributes +
           " cellspacing=\"0\" cellpadding=" + Number(Margin()) + '>' + newLine;

    TExportWalk walk{*this, source};
    int maxLevel = 0;
    for (PGridNode run = walk.First(); run; run = walk.Next(run)) {
        // Unlike the text export, this leaves out nodes the export mode refuses, so they do not
        // widen the table. Nodes vetoed later by the handler still count.
        if (CanExportNode(run))
            maxLevel = std::max<int>(maxLevel, static_cast<int>(GetNodeLevel(run)));
    }

    if (!columns.empty()) {
        if (OnBeforeHeaderExport)
            OnBeforeHeaderExport(this, etHTML);
        out += "<tr class=\"header\" style=\"" + cellPadding + "\">" + newLine;
        for (const TGridTreeColumn* column : columns) {
            if (OnBeforeColumnExport)
                OnBeforeColumnExport(this, etHTML, column->Index());
            out += "<th height=\"" + Number(Header()->Height()) + "px\"";
            if (column->BiDiMode() != bdLeftToRight)
                out += " dir=\"rtl\"";
            out += HtmlAlignment(Mirrored(column->CaptionAlignment(), column->BiDiMode()));
            // The main caption spans all indentation cells plus the text cell: with a deepest
            // level of 3 that is 4 table columns.
            if (column->Index() == mainColumn && maxLevel > 0)
                out += " colspan=\"" + Number(maxLevel + 1) + '"';
            out += " bgcolor=" + HtmlColor(clBtnFace) + " width=\"" + Number(column->Width()) + "px\">";
            out += HtmlText(column->Text()) + "</th>";
            if (OnAfterColumnExport)
                OnAfterColumnExport(this, etHTML, column->Index());
        }
        out += "</tr>" + newLine;
        if (OnAfterHeaderExport)
            OnAfterHeaderExport(this, etHTML);
    }

    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    for (PGridNode node = walk.First(); node; node = walk.Next(node)) {
        if (!CanExportNode(node))
            continue;
        bool allowed = true;
        if (OnBeforeNodeExport)
            OnBeforeNodeExport(this, etHTML, node, allowed);
        if (!allowed)
            continue;
        const int level = static_cast<int>(GetNodeLevel(node));
        const QByteArray height = Number(NodeHeight(node));
        out += " <tr class=\"default\">" + newLine;
        const int count = columns.empty() ? 1 : static_cast<int>(columns.size());
        for (int i = 0; i < count; ++i) {
            // Null stands for the tree without columns; alignment and direction then come from the
            // tree itself.
            const TGridTreeColumn* column = columns.empty() ? nullptr : columns[size_t(i)];
            const TColumnIndex index = column ? column->Index() : NoColumn;
            canvas.Font().Assign(font());
            canvas.Font().Color = clWindowText;
            // Taken after the reset and before DoPaintText, so the comparison below shows only
            // what was changed for this cell. Cells left alone get no style of their own and
            // follow the table's class.
            const QFont before = canvas.Font().Handle();
            const TColor beforeColor = canvas.Font().Color;
            DoPaintText(node, canvas, index, ttNormal);
            const bool fontChanged = !(canvas.Font().Handle() == before) || canvas.Font().Color != beforeColor;
            // True without a column, which also guards the column->Color() calls below against the
            // null pointer.
            const bool parentColor = !column || (column->Options() & coParentColor);
            if (index == mainColumn) {
                // One empty cell for each level moves the text to the right.
                for (int l = 0; l < level; ++l) {
                    if (parentColor)
                        out += l == 0 ? " <td height=\"" + height + "px\">&nbsp;</td>" : QByteArray(" <td>&nbsp;</td>");
                    else
                        out += "<td class=\"noborder\" width=\"" + indentWidth + "\" height=\"" + height +
                               "px\" bgcolor=" + HtmlColor(column->Color()) + ">&nbsp;</td>";
                }
            }
            if (fontChanged)
                out += " <td class=\"normalborder\" " + HtmlFontStyle(QByteArray(), canvas.Font()) + " height=\"" +
                       height + "px\"";
            else
                out += " <td class=\"normalborder\"  height=\"" + height + "px\"";
            const TBiDiMode bidi = column ? column->BiDiMode()
                                          : (layoutDirection() == Qt::RightToLeft ? bdRightToLeft : bdLeftToRight);
            if (bidi != bdLeftToRight)
                out += " dir=\"rtl\"";
            out += HtmlAlignment(Mirrored(column ? column->Alignment() : Alignment(), bidi));
            // The text cell takes the table columns the indentation left over, so each row matches
            // the header. With a deepest level of 3, a level 1 node has 1 empty cell and a span of
            // 3, together 4; a node at level 3 has 3 empty cells and needs no span.
            if (index == mainColumn && maxLevel > 0 && level < maxLevel)
                out += " colspan=\"" + Number(maxLevel - level + 1) + '"';
            if (!parentColor)
                out += " bgcolor=" + HtmlColor(column->Color());
            out += '>' + HtmlText(Text(node, index)) + "</td>";
        }
        if (OnAfterNodeExport)
            OnAfterNodeExport(this, etHTML, node);
        out += " </tr>" + newLine;
    }
    out += "</table>";
    return out;
}

QByteArray TCustomGridStringTree::MakeClipboardHtml(const QByteArray& fragment)
{
    static const QByteArray docType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static const QByteArray head = "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                                   "</head><body><!--StartFragment-->";
    static const QByteArray tail = "<!--EndFragment--></body></html>";
    // Numbers are padded to eight digits so that the header keeps its length whatever the offsets
    // are.
    auto line = [](const char* name, int64_t value) {
        return QByteArray(name) + QByteArray::number(static_cast<qlonglong>(value)).rightJustified(8, '0') + "\r\n";
    };
    // The length of the header in bytes: 13 for the version line, then 20, 18, 24 and 22 for the
    // four offset lines. RenderMimeData cuts off the same 97 bytes, so a change to the header text
    // must be made in both places.
    const int64_t startHtml = 97;
    const int64_t startFragment = startHtml + docType.size() + head.size();
    // Offsets count bytes, not characters, which works because the fragment is already UTF-8.
    const int64_t endFragment = startFragment + fragment.size();
    const int64_t endHtml = endFragment + tail.size();
    QByteArray out = "Version:1.0\r\n" + line("StartHTML:", startHtml) + line("EndHTML:", endHtml) +
                     line("StartFragment:", startFragment) + line("EndFragment:", endFragment);
    out += docType + head + fragment + tail;
    return out;
}

// --- Clipboard rendering --------------------------------------------------------------------------------------------

QByteArray TCustomGridStringTree::RenderMimeData(const QString& mimeType, bool forClipboard)
{
    if (mimeType == MimeTreeData)
        return TBaseGridTree::RenderMimeData(mimeType, forClipboard);
    // A clipboard request takes the nodes marked by cut or copy, any other request the current
    // selection.
    const TVSTTextSourceType source = forClipboard ? TVSTTextSourceType::esCutCopySet : TVSTTextSourceType::esSelected;
    if (mimeType == MimeText)
        return ExportText(source, QLatin1Char('\t')).toUtf8();
    // The list separator comes from the format settings, and ExportText puts quotes around fields
    // that contain it.
    if (mimeType == MimeCsv)
        return ExportText(source, FormatSettings().ListSeparator).toUtf8();
    if (mimeType == MimeRtf)
        return ExportRtf(source);
    if (mimeType == MimeHtml || mimeType == MimeHtmlFormat) {
        const QByteArray document = MakeClipboardHtml(ExportHtml(source));
        // text/html is the document itself; the other type keeps the description header.
        return mimeType == MimeHtml ? document.mid(97) : document;
    }
    // The formats the owner added.
    return TBaseGridTree::RenderMimeData(mimeType, forClipboard);
}
