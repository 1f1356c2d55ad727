#pragma once
// The tree specialised for text: each cell has a normal text and optionally
// a static text, both asked for by events whenever needed, never stored. The
// string tree measures, shortens, paints and edits these texts.
#include "components/GridTrees/BaseGridTree.h"

enum TVSTTextType : uint8_t
{
    ttNormal,
    ttStatic,
};

// Which nodes an export takes, always in tree order (scoped: the planner has
// selection modes of the same names).
enum class TVSTTextSourceType : uint8_t
{
    esAll,
    esInitialized,
    esSelected,
    esCutCopySet,
    esVisible,
};

enum TVTExportType : uint8_t
{
    etRTF,
    etHTML,
    etText,
    etSpreadsheet,
    etWord,
    etCustom,
};

class TCustomGridStringTree : public TBaseGridTree
{
public:
    explicit TCustomGridStringTree(QWidget* parent = nullptr, const TOptionsFactory& optionsFactory = nullptr);
    ~TCustomGridStringTree() override;

    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& cellText)> OnGetText;
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, const QString& newText)> OnNewText;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TVSTTextType)> OnPaintText;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QString&, int& extent)>
        OnMeasureTextWidth;
    // Replaces the built-in shortening when the handler sets done.
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QString& s, int width, QString& result,
                       bool& done)>
        OnShortenString;
    // defaultDraw starts true; cleared, the handler has drawn the text itself.
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QString& text, const QRect& cellRect,
                       bool& defaultDraw)>
        OnDrawText;
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, TVTTooltipLineBreakStyle& lineBreakStyle,
                       QString& hintText)>
        OnGetHint;

    const QString& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString& value) { FDefaultText = value; }
    TCustomStringTreeOptions& StringTreeOptions() { return static_cast<TCustomStringTreeOptions&>(TreeOptions()); }
    const TCustomStringTreeOptions& StringTreeOptions() const
    {
        return static_cast<const TCustomStringTreeOptions&>(TreeOptions());
    }
    // Height of the tree font and width of "..." in it, measured when the font changes.
    int TextHeight() const { return FTextHeight; }
    int EllipsisWidth() const { return FEllipsisWidth; }

    // The cell text: DefaultText, then whatever OnGetText makes of it.
    QString Text(PGridNode node, TColumnIndex column);
    void SetText(PGridNode node, TColumnIndex column, const QString& value);
    // Width of a text in this cell: both text margins plus the measured text.
    int CalculateTextWidth(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& text);
    // Height of a word-wrapped text (the cell text when `s` is empty) in its
    // column, in the canvas font.
    int ComputeNodeHeight(TCanvas& canvas, PGridNode node, TColumnIndex column, QString s = QString());

    // The node's cached text width and measured height are forgotten as well.
    QRect InvalidateNode(PGridNode node) override;
    void ReinitNode(PGridNode node, bool recursive) override;
    // Font (after OnPaintText), text rectangle and text of a cell, for the editor.
    void GetTextInfo(PGridNode node, TColumnIndex column, QFont& font, QRect& r, QString& text) override;

    // --- Content export (GridTreeExport.cpp) ---
    // allowed starts true; false leaves the node out.
    std::function<void(TBaseGridTree*, TVTExportType, PGridNode, bool& allowed)> OnBeforeNodeExport;
    std::function<void(TBaseGridTree*, TVTExportType, PGridNode)> OnAfterNodeExport;
    // Around the header row of the table formats, and around each of its cells.
    std::function<void(TBaseGridTree*, TVTExportType)> OnBeforeHeaderExport;
    std::function<void(TBaseGridTree*, TVTExportType)> OnAfterHeaderExport;
    std::function<void(TBaseGridTree*, TVTExportType, TColumnIndex)> OnBeforeColumnExport;
    std::function<void(TBaseGridTree*, TVTExportType, TColumnIndex)> OnAfterColumnExport;
    // Lines of cells separated by `separator`, CR LF after each, a header line first.
    QString ExportText(TVSTTextSourceType source, QChar separator);
    QByteArray ExportRtf(TVSTTextSourceType source);
    // A table in UTF-8.
    QByteArray ExportHtml(TVSTTextSourceType source, const QString& caption = QString());
    // The HTML clipboard document around a fragment, with its description header.
    static QByteArray MakeClipboardHtml(const QByteArray& fragment);
    // The node passes the options' export mode.
    bool CanExportNode(PGridNode node) const;
    // Pixels per inch that RTF cell widths are computed with; 0 is the screen's.
    int ExportDpi() const;
    void SetExportDpi(int value) { FExportDpi = value; }
    QByteArray RenderMimeData(const QString& mimeType, bool forClipboard) override;

protected:
    friend class TStringEditLink;
    friend class TVTEdit;
    friend class TVTMemoEdit;

    virtual void DoGetText(PGridNode node, TColumnIndex column, TVSTTextType textType, QString& text);
    virtual void DoNewText(PGridNode node, TColumnIndex column, const QString& text);
    virtual void DoPaintText(PGridNode node, TCanvas& canvas, TColumnIndex column, TVSTTextType textType);
    virtual int DoTextMeasuring(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& text);
    virtual QString DoShortenString(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& s, int width,
                                    int ellipsisWidth = 0);
    virtual void DoTextDrawing(TVTPaintInfo& paintInfo, const QString& text, QRect cellRect, unsigned drawFormat);
    int DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas) override;
    bool DoGetCellIsEmpty(PGridNode node, TColumnIndex column) override;
    void DoPaintNode(TVTPaintInfo& paintInfo) override;
    void AdjustPaintCellRect(TVTPaintInfo& paintInfo, TColumnIndex& nextNonEmpty) override;
    QString DoGetNodeHint(PGridNode node, TColumnIndex column, TVTTooltipLineBreakStyle& lineBreakStyle) override;
    QString DoGetNodeTooltip(PGridNode node, TColumnIndex column, TVTTooltipLineBreakStyle& lineBreakStyle) override;
    // Without OnIncrementalSearch: 0 when the text in the focused column begins with `text` (case counts).
    int DoIncrementalSearch(PGridNode node, const QString& text) override;
    // OnCreateEditor's link, or a TStringEditLink without a handler.
    std::shared_ptr<IVTEditLink> DoCreateEditor(PGridNode node, TColumnIndex column) override;
    // Font and colours of a cell's text: hot and selected nodes look different.
    void InitializeTextProperties(TVTPaintInfo& paintInfo);
    // textOutFlags: DT_RTLREADING or 0.
    virtual void PaintNormalText(TVTPaintInfo& paintInfo, unsigned textOutFlags, QString text);
    virtual void PaintStaticText(TVTPaintInfo& paintInfo, unsigned textOutFlags, const QString& text);
    void MainColumnChanged() override;
    void changeEvent(QEvent* event) override;
    // Forgets every cached main-column text width.
    void ResetCachedWidths();
    // Measures TextHeight and EllipsisWidth in the tree font.
    void RefreshFontMetrics();
    uint32_t& CachedWidth(PGridNode node);

    // --- Node stream and content export (GridStringTreeStream.cpp, GridTreeExport.cpp) ---
    // The main column's caption follows the other chunks of a node.
    void WriteChunks(TMemoryStream& stream, PGridNode node) override;
    bool ReadChunk(TGridChunkReader& reader, int version, PGridNode node, int32_t chunkType, int32_t chunkSize,
                   int depth) override;
    void ApplyChunk(const TDeferredChunk& chunk) override;

    QString FDefaultText = QStringLiteral("Node");
    int FExportDpi = 0;
    uint32_t FInternalDataOffset = 0;
    int FTextHeight = 0;
    int FEllipsisWidth = 0;
};

// The string tree the program uses.
class TGridStringTree : public TCustomGridStringTree
{
public:
    explicit TGridStringTree(QWidget* parent = nullptr);
};
