#pragma once
// The tree specialised for text: each cell has a normal text and optionally
// a static text, both asked for by events whenever needed, never stored.
#include "components/GridTrees/BaseGridTree.h"

enum TVSTTextType : uint8_t
{
    ttNormal,
    ttStatic,
};

class TCustomGridStringTree : public TBaseGridTree
{
public:
    explicit TCustomGridStringTree(QWidget* parent = nullptr, const TOptionsFactory& optionsFactory = nullptr);

    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& cellText)> OnGetText;
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, const QString& newText)> OnNewText;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TVSTTextType)> OnPaintText;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QString&, int& extent)>
        OnMeasureTextWidth;

    const QString& DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString& value) { FDefaultText = value; }
    TCustomStringTreeOptions& StringTreeOptions() { return static_cast<TCustomStringTreeOptions&>(TreeOptions()); }

    // The cell text: DefaultText, then whatever OnGetText makes of it.
    QString Text(PGridNode node, TColumnIndex column);
    void SetText(PGridNode node, TColumnIndex column, const QString& value);
    // Width of a text in this cell: both text margins plus the measured text.
    int CalculateTextWidth(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& text);

protected:
    virtual void DoGetText(PGridNode node, TColumnIndex column, TVSTTextType textType, QString& text);
    virtual void DoNewText(PGridNode node, TColumnIndex column, const QString& text);
    virtual void DoPaintText(PGridNode node, TCanvas& canvas, TColumnIndex column, TVSTTextType textType);
    virtual int DoTextMeasuring(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& text);
    int DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas) override;
    bool DoGetCellIsEmpty(PGridNode node, TColumnIndex column) override;
    void MainColumnChanged() override;
    void changeEvent(QEvent* event) override;
    // Forgets every cached main-column text width.
    void ResetCachedWidths();
    uint32_t& CachedWidth(PGridNode node);

    QString FDefaultText = QStringLiteral("Node");
    uint32_t FInternalDataOffset = 0;
};

// The string tree the program uses.
class TGridStringTree : public TCustomGridStringTree
{
public:
    explicit TGridStringTree(QWidget* parent = nullptr);
};
