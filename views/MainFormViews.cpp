// The chart's widgets, its scroll bars, and the document hooks that only
// forward to them.
#include "views/MainFormViews.h"
#include "views/TimeChartAccessible.h"
#include "platform/LargeText.h"

#include "document/Language.h"

#include <QSplitter>
#include <QToolBar>

#include <QVBoxLayout>

#include <cmath>

namespace {

// The narrowest the legends get: a few slots of each.
constexpr int LegendHolderMinimumWidth = 60;

// Holds the colour legends: as it widens or narrows they are laid out again
// by their paint, which fits them to the room the tool bar gives.
class TLegendHolder : public QWidget
{
protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        for (QWidget* legend : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            legend->update();
    }
};

} // namespace

TMainFormViews::TMainFormViews(QWidget* parent) : TMainFormDocument(parent)
{
    FTimeChartPanel = new QWidget(this);
    FTimeChartPanel->setObjectName(QStringLiteral("TimeChartPanel"));
    auto* layout = new QVBoxLayout(FTimeChartPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const auto makePanel = [this](const char* name, void (TMainFormViews::*paint)(QWidget*)) {
        auto* panel = new TCanvasPanel;
        panel->setObjectName(QLatin1String(name));
        panel->OnPaint = [this, paint](QWidget* sender) { (this->*paint)(sender); };
        return panel;
    };
    FSmallTimeChartCaption = makePanel("SmallTimeChartCaption", &TMainFormViews::SmallTimeChartCaptionPaint);
    FSmallTimeChart = makePanel("SmallTimeChart", &TMainFormViews::SmallTimeChartPaint);
    FTimeChartCaption = makePanel("TimeChartCaption", &TMainFormViews::TimeChartCaptionPaint);
    FTimeChart = makePanel("TimeChart", &TMainFormViews::TimeChartPaint);
    // A reader finds the chart and its selected bars through this window.
    FTimeChart->setProperty("timeChartViews", QVariant::fromValue<QObject*>(this));
    InstallTimeChartAccessibility();

    FTimeChartScrollBarBox = new TScrollBarBox;
    FTimeChartScrollBarBox->setObjectName(QStringLiteral("TimeChartScrollBarBox"));
    FTimeChartScrollBarBox->SetBorderStyle(bsNone);
    FTimeChartScrollBarBox->SetClient(FTimeChart);
    FTimeChartScrollBarBox->OnHorzScroll = [this](QWidget* sender) { TimeChartHorzScroll(sender); };
    FTimeChartScrollBarBox->OnVertScroll = [this](QWidget* sender) { TimeChartVertScroll(sender); };
    FTimeChartScrollBarBox->OnResize = [this](QWidget* sender) { TimeChartPanelResize(sender); };
    FTimeChartScrollBarBox->setMinimumSize(50, 50);

    // The overview strip sits in a bar of its own above a splitter that
    // sizes it in whole strip rows; the chart with its header takes the rest.
    FSmallTimeChartBar = new TCollapsibleToolBar;
    FSmallTimeChartBar->setObjectName(QStringLiteral("CollapsibleToolBar1"));
    auto* barLayout = new QVBoxLayout(FSmallTimeChartBar->Client());
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    FSmallTimeChartCaption->setFixedHeight(14);
    barLayout->addWidget(FSmallTimeChartCaption);
    barLayout->addWidget(FSmallTimeChart);
    auto* chartArea = new QWidget;
    chartArea->setObjectName(QStringLiteral("Panel5"));
    auto* chartLayout = new QVBoxLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(FTimeChartCaption);
    chartLayout->addWidget(FTimeChartScrollBarBox, 1);
    FSplitter3 = new TCollapsibleSplitter(Qt::Vertical, TSplitterNeighbour::Before);
    FSplitter3->setObjectName(QStringLiteral("Splitter3"));
    // Collapsed, the strip keeps one pixel per row under its caption.
    FSplitter3->SetMinSize(17);
    FSplitter3->SetAutoHighlightColor(true);
    FSplitter3->setChildrenCollapsible(false);
    FSplitter3->setHandleWidth(SplitterThickness);
    FSplitter3->addWidget(FSmallTimeChartBar);
    FSplitter3->addWidget(chartArea);
    FSplitter3->setStretchFactor(0, 0);
    FSplitter3->setStretchFactor(1, 1);
    FSplitter3->OnCanResize = [this](TSplitter*, int& newSize, bool&) { Splitter3CanResize(newSize); };
    FSplitter3->OnMoved = [this](TSplitter*) { Splitter3Moved(); };
    layout->addWidget(FSplitter3, 1);
    setCentralWidget(FTimeChartPanel);

    // The tables' trees have no place in the window until the table views
    // put them on their pages; hidden, they neither paint under the chart
    // nor have rows to repaint.
    for (TWhichTable table : {tbTable, tbExclude}) {
        if (QWidget* tree = TreeOfTable(table))
            tree->hide();
    }

    ApplyChartFont();
    // A larger application font makes the chart's text larger too.
    OnFontChange(this, [this] { ApplyChartFont(); });
    UpdateSmallTimeChartHeight();
    InitInteraction();
    InitTables();
    CreatePropertyEditor();
    CreateLegends();
    CreateGroupTabs();
    HookWindowKeys();
    PlacePanels();
    // The counts follow the entries the document announces, once per
    // change or bracket of changes: a thousand rows pasted count once. The
    // group's count follows its rows too: another group tab (whose filters
    // are applied again) is such a change.
    connect(&Document(), &TDocument::Changed, this, [this](const TDocumentChanges& changes) {
        if (changes.Replaced || changes.AllEntriesChanged || changes.Rows || !changes.Added.empty() ||
            !changes.Removed.empty())
            UpdateStatusCounts();
    });
}

void TMainFormViews::PlacePanels()
{
    // The property editor to the right of the tables, behind a splitter of
    // its own; it shows only while entries are selected.
    if (auto* outer = qobject_cast<QSplitter*>(FPageControl1 ? FPageControl1->parentWidget() : nullptr)) {
        const int index = outer->indexOf(FPageControl1);
        // Its button folds the editor to a strip and brings it back.
        auto* splitter = new TCollapsibleSplitter(Qt::Horizontal, TSplitterNeighbour::After);
        splitter->setObjectName(QStringLiteral("Splitter2"));
        splitter->setHandleWidth(SplitterThickness);
        splitter->SetButtonWidth(60);
        FSplitter2 = splitter;
        outer->insertWidget(index, splitter);
        splitter->addWidget(FPageControl1);
        splitter->addWidget(FEditorPanel);
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        splitter->setCollapsible(0, false);
        outer->setStretchFactor(index, 2);
    }
    // A drag toward the window's bottom leaves the tables their tabs' strip.
    if (FSplitter1 && FSplitter1->count() > 1) {
        FSplitter1->setChildrenCollapsible(false);
        FSplitter1->widget(1)->setMinimumHeight(FSplitter1->MinSize());
    }
    // The tool bar sits in a bar of its own above the splitter, where a
    // click on the bar's tab folds it away.
    FToolBarBar = new TCollapsibleToolBar;
    FToolBarBar->setObjectName(QStringLiteral("CollapsibleToolBar2"));
    FToolBarBar->SetAutoSize(true);
    FToolBarBar->SetTabSizeMinimized(46);
    auto* toolBarLayout = new QVBoxLayout(FToolBarBar->Client());
    toolBarLayout->setContentsMargins(0, 0, 0, 0);
    auto* toolBar = new QToolBar(TranslateText(QStringLiteral("Toolbar")));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBarLayout->addWidget(toolBar);
    if (QWidget* splitter = takeCentralWidget()) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("ContentPanel"));
        auto* contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        contentLayout->setSpacing(0);
        contentLayout->addWidget(FToolBarBar);
        contentLayout->addWidget(splitter, 1);
        setCentralWidget(content);
    }
    // The colour legends sit side by side in the tool bar; the Tasks legend
    // moves the other one along as it widens.
    // They take the room the bar has left and narrow to it: a bar that is
    // short of room keeps them in sight (its overflow button would hide them
    // where no click reaches them), and each legend's slots shrink instead.
    auto* legends = new TLegendHolder;
    legends->setObjectName(QStringLiteral("LegendPanel"));
    legends->setFixedHeight(FItemColorPanel->height() + 4);
    legends->setMinimumWidth(LegendHolderMinimumWidth);
    legends->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FItemColorPanel->setParent(legends);
    FHolidayColorPanel->setParent(legends);
    FItemColorPanel->move(0, 2);
    FHolidayColorPanel->move(FItemColorPanel->width() + 10, 2);
    FItemColorPanel->show();
    FHolidayColorPanel->show();
    toolBar->addWidget(legends);
}

TMainFormViews::~TMainFormViews()
{
    // The trees free their entries through the base's handler; the panels
    // must not paint from a half-destroyed window.
    for (TCanvasPanel* panel : {FTimeChart.data(), FTimeChartCaption.data(), FSmallTimeChart.data(),
                                FSmallTimeChartCaption.data()}) {
        if (panel) {
            panel->OnPaint = nullptr;
            panel->removeEventFilter(this);
        }
    }
    // The editor's fields apply what they hold when they lose the focus,
    // which closing the window takes from them: nothing is left to apply to.
    if (FPropertyValue) {
        for (QObject* field : FPropertyValue->findChildren<QObject*>())
            field->disconnect(this);
    }
    // The pages go with the trees: their removal is no change of page.
    if (FPageControl1)
        FPageControl1->disconnect(this);
    if (FTimeChartScrollBarBox) {
        FTimeChartScrollBarBox->OnHorzScroll = nullptr;
        FTimeChartScrollBarBox->OnVertScroll = nullptr;
        FTimeChartScrollBarBox->OnResize = nullptr;
    }
}

int TMainFormViews::TimeChartWidth() const
{
    return FTimeChart ? FTimeChart->width() : 0;
}

void TMainFormViews::GridStringTreeFreeNode(TBaseGridTree* sender, PGridNode node)
{
    TEntryData* entry = EntryOfNode(sender, node);
    FBarCache.Drop(entry);
    // A freed entry leaves the selection lists with its node.
    for (auto& selected : FSelectedEntries)
        std::erase(selected, entry);
    if (FDragEntry == entry)
        FDragEntry = nullptr;
    // A filter pass under way may hold the entry.
    RecollectFilterPasses();
    if (FHoverEntry == entry) {
        FHoverEntry = nullptr;
        FHoverInputs.reset();
    }
    TMainFormDocument::GridStringTreeFreeNode(sender, node);
}

// --- Scroll bars ------------------------------------------------------------------------------------------

void TMainFormViews::UpdateScrollBars(int which)
{
    if (!FTimeChartScrollBarBox || !FTimeChart)
        return;
    const auto clampInt = [](double v) {
        return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
    };
    // The thumbs show where the chart is going, not where the animation
    // stands: a thumb the user drags stays under the pointer.
    if (which == 1 || which == 3) {
        // Whole days.
        FTimeChartScrollBarBox->HorzScrollInfo->SetParams(0, clampInt(FLastDate - FFirstDate),
                                                          clampInt(GetChartEndDate() - FChartOrigin),
                                                          clampInt(FScrollTargetDate - FFirstDate));
    }
    if (which == 2 || which == 3) {
        // The overview shows every row at its own row height.
        UpdateSmallTimeChartHeight();
        const int64_t total = int64_t(RowHeight(0)) * GetShownPositionCount();
        const int32_t max = int32_t(std::min<int64_t>(total, INT32_MAX));
        const int32_t page = std::min(FTimeChart->height(), max);
        FTimeChartScrollBarBox->VertScrollInfo->SetParams(0, max, page, FScrollTargetY);
        // No empty space below the last row.
        if (FFirstRow + page >= max && FFirstRow > 0) {
            ScrollTimeChartToRow(max - page);
            InvalidateTimeCharts(false);
        }
    }
}

// --- Chart options ----------------------------------------------------------------------------------------

void TMainFormViews::SetLinesBetweenResources(bool value)
{
    if (value == FLinesBetweenResources)
        return;
    FLinesBetweenResources = value;
    InvalidateTimeCharts(false);
}

void TMainFormViews::SetLinesBetweenMultiRowResources(bool value)
{
    if (value == FLinesBetweenMultiRowResources)
        return;
    FLinesBetweenMultiRowResources = value;
    InvalidateTimeCharts(false);
}
