// The property editor: its rows per visible column, the common values of a
// multiple selection, the writing of a control's value into the selected
// entries, the date rows' drop-down button, and the column submenus that
// are rebuilt with the editor whenever the table page changes.
#include "components/AccessibleActions.h"
#include "components/AutocompletingEdit.h"
#include "components/DateTimePopup.h"
#include "document/DateRoutines.h"
#include "document/DocumentChanges.h"
#include "document/Language.h"
#include "platform/LargeText.h"
#include "platform/ScopeExit.h"
#include "views/MainFormViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

// Property name under which value controls, date buttons and the popup carry a column index. Value
// controls have a second property, "row", for their place on screen; layout and refresh tell
// fields from buttons by it, so a button must not get one.
const char* const TagProperty = "tag";

// Forwards the events the editor's controls report but have no signal for.
class TEditorEventHook : public QObject
{
public:
    // Either callback may be null; the filter tests each before calling it, so one class serves
    // both the fields and the blank area, which passes no enter callback.
    TEditorEventHook(QObject* parent, std::function<void(QWidget*)> enter, std::function<void(QWidget*)> click)
        : QObject(parent), FEnter(std::move(enter)), FClick(std::move(click))
    {
    }

protected:
    // Observes and passes on: the result is the base class's, so the watched control still
    // receives its focus, mouse and key events after the callbacks have run.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && event->type() == QEvent::FocusIn && FEnter)
            FEnter(widget);
        // A click is a left release that still lies inside the widget. Pressing, dragging off and
        // letting go outside therefore cancels it, as with an ordinary button.
        if (widget && event->type() == QEvent::MouseButtonRelease && FClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            FClick(widget);
        // The filter runs before the edit handles the key, so TimeEditKeyDown can select the
        // character that the key will then replace.
        if (event->type() == QEvent::KeyPress) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->property("time").toBool())
                TMainFormViews::TimeEditKeyDown(edit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget*)> FEnter;
    std::function<void(QWidget*)> FClick;
};

// The value panel lays its rows out again whenever its width changes.
class TEditorValuePanel : public QWidget
{
public:
    using QWidget::QWidget;
    // Set by the owner after construction; while it is empty a resize does nothing more than the
    // base class.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
};

// The items of a colour pull-down carry a swatch of their colour.
class TColorItemDelegate : public QStyledItemDelegate
{
public:
    // The colours are matched to the list by row number, so they must stand in the same order as
    // the items of the box.
    TColorItemDelegate(QObject* parent, std::vector<TColor> colors)
        : QStyledItemDelegate(parent), FColors(std::move(colors))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // The swatch is a square four pixels lower than the item: an item 20 high gives a swatch
        // of 16 at two pixels from the left, and its text begins at 20, which is s + 4.
        const int s = r.height() - 4;
        painter->fillRect(r,
                          option.state & QStyle::State_Selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        painter->drawText(QRect(r.left() + s + 4, r.top() + 1, r.width() - s - 4, r.height() - 1),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        const int item = index.row();
        // Items beyond the end of the colour list, or all of them when the list is empty, get a
        // white swatch instead of an index out of range.
        const TColor color = item >= 0 && size_t(item) < FColors.size() ? FColors[size_t(item)] : TColor(0xFFFFFF);
        const QRect swatch(r.left() + 2, r.top() + 2, s, s);
        painter->fillRect(swatch, ColorToQColor(color));
        // White on the top and left, then gray on the bottom and right, makes the swatch look
        // raised. Gray is drawn last and so takes the two corners where both meet.
        painter->setPen(QColor(Qt::white));
        painter->drawLine(swatch.topLeft(), swatch.topRight());
        painter->drawLine(swatch.topLeft(), swatch.bottomLeft());
        painter->setPen(QColor(Qt::gray));
        painter->drawLine(swatch.bottomLeft(), swatch.bottomRight());
        painter->drawLine(swatch.topRight(), swatch.bottomRight());
    }

private:
    std::vector<TColor> FColors;
};

// Colours a control and records the colour on it. The colour is more than decoration:
// EditorControlColor reads it back, and ApplyEditorToEntry uses it to decide whether the control's
// value may be written.
void SetControlColor(QWidget* control, TColor color)
{
    if (!control)
        return;
    // The palette is copied, changed and set again. Base, Window and Button are all set because
    // line edits, check boxes and combo boxes draw their background from different roles.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, ColorToQColor(color));
    palette.setColor(QPalette::Window, ColorToQColor(color));
    palette.setColor(QPalette::Button, ColorToQColor(color));
    // The value's colour stands for the state of the selection; the text on
    // it stays readable under any desktop colours.
    const QColor text = ColorToQColor(color).lightness() > 160 ? QColor(Qt::black) : QColor(Qt::white);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::WindowText, text);
    control->setPalette(palette);
    // Stored as a plain unsigned number, the form EditorControlColor converts back. A palette
    // changed without this property would leave the recorded state behind what is on screen.
    control->setProperty("editorColor", QVariant::fromValue(uint(color)));
}

// Opens with room for a caption and a value control side by side (more
// room with large text); folded by its splitter it gets narrower.
class TEditorPanel : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override
    {
        // Sets a floor for the preferred width alone; the height of 0 leaves the base class's
        // height as it is.
        return QWidget::sizeHint().expandedTo(QSize(ScaledForLargeText(260, font()), 0));
    }
    // A minimum width of 0 lets a splitter narrow the panel below what its contents ask for, while
    // the minimum height still comes from the layout.
    QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }
};

// Connects a line edit so that confirmed typing reaches EditorEditApply. The connection has the
// views as context, so it ends with whichever of the two objects goes first.
void ApplyWhenComplete(TMainFormViews& views, QLineEdit* edit)
{
    // Typing builds a value key by key: "9 Dec 2026" passes through dates
    // that mean something else. The value goes to the entries once, as one
    // undo step, when the user confirms it with Enter or leaves the field;
    // until then Ctrl+Z belongs to the field.
    QObject::connect(edit, &QLineEdit::editingFinished, &views, [&views, edit] {
        if (!edit->isModified())
            return;
        // Cleared before the value is applied: Enter and then leaving the field both raise
        // editingFinished, and the second must find nothing to do. It also lets
        // UpdateMultiSelectionEditor overwrite the field, which it refuses while a focused edit is
        // modified.
        edit->setModified(false);
        views.EditorEditApply(edit);
    });
}

// The editor follows the document: an entry it shows that goes, or
// changes, is never left on screen.
void FollowDocument(TMainFormViews& views, const TDocumentChanges& changes)
{
    const TWhichTable table = views.GetActiveTable();
    bool shown = changes.Replaced || changes.AllEntriesChanged;
    // A removal counts by its table alone, whether or not the entry was selected. A change, tested
    // below, counts when its entry belongs to this table and is selected.
    for (const TDocumentChanges::TRemoved& removed : changes.Removed)
        shown = shown || removed.Table == table;
    for (const TDocumentChanges::TChanged& changed : changes.Changed)
        shown = shown || (changed.Entry && changed.Entry->Table() == table && views.IsEntrySelected(changed.Entry));
    if (!shown)
        return;
    // With nothing shown affected the function has returned by now, so changes elsewhere in the
    // document cost no refresh of the fields.
    TDocumentGridTree* tree = views.TreeOfTable(table);
    const bool any = tree && tree->SelectedCount() > 0;
    // With the selection gone the editor empties and hides at once: a
    // field left open would take typing that no entry receives.
    views.UpdateMultiSelectionEditor();
    // The order matters: the refresh above does nothing once the editor is hidden, so the fields
    // are emptied first. Calling the timer's handler directly then spares the half second the
    // timer would take.
    if (!any && views.EditorVisible()) {
        views.RequestEditorVisible(false);
        views.ChangeEditorVisibleTimerTimer();
    }
}

} // namespace

// --- Construction ---------------------------------------------------------------------------------------------------

void TMainFormViews::CreatePropertyEditor()
{
    // A row is as high as a default single-line edit, and a little more.
    FEditorRowHeight = QLineEdit().sizeHint().height() + 6;
    FEditorPanel = new TEditorPanel(this);
    FEditorPanel->setObjectName(QStringLiteral("EditorPanel"));
    FEditorPanel->hide();
    auto* panelLayout = new QVBoxLayout(FEditorPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    // Created without a parent; adding it to the panel's layout further down gives it one, and
    // with that an owner.
    FEditorScrollBox = new QScrollArea;
    FEditorScrollBox->setObjectName(QStringLiteral("EditorScrollBox"));
    // The content follows the width of the viewport. That width reaches the value panel, whose
    // resize lays out the rows, so no horizontal scrolling is needed.
    FEditorScrollBox->setWidgetResizable(true);
    FEditorScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FEditorContent = new QWidget;
    auto* contentLayout = new QHBoxLayout(FEditorContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    FPropertyName = new TCanvasPanel;
    FPropertyName->setObjectName(QStringLiteral("PropertyName"));
    FPropertyName->OnPaint = [this](QWidget*) {
        TCanvas* canvas = FPropertyName->Canvas();
        if (!canvas)
            return;
        QPainter& painter = *canvas->Handle();
        painter.fillRect(FPropertyName->rect(), ColorToQColor(clBtnFace));
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The rectangles are stored with a width of 1, because the panel's final width is known
        // only after the last caption was measured. The real width is set here: a panel 120 wide
        // gives shapes of 111, starting at 4 and leaving 5 free on the right.
        for (const auto& [rect, color] : FEditorShapes) {
            QRect r = rect;
            r.setWidth(FPropertyName->width() - 9);
            painter.setPen(ColorToQColor(0x978762));
            painter.setBrush(ColorToQColor(color));
            // The inset of half a pixel puts the one-pixel outline on pixel centres, so that
            // antialiasing does not smear its straight sides over two pixels.
            painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    };
    auto* valuePanel = new TEditorValuePanel;
    valuePanel->setObjectName(QStringLiteral("PropertyValue"));
    // May fire before FPropertyValue is assigned on the next line or after the panel is gone;
    // LayoutEditorRows checks for null for that reason.
    valuePanel->OnResize = [this] { LayoutEditorRows(); };
    FPropertyValue = valuePanel;
    contentLayout->addWidget(FPropertyName);
    // The stretch of 1 gives the value panel all width the captions leave; the name panel has a
    // fixed width, set by each rebuild.
    contentLayout->addWidget(FPropertyValue, 1);
    FEditorScrollBox->setWidget(FEditorContent);
    // A click beside the fields takes the focus out of them, which confirms what was typed there.
    // No enter callback is given.
    auto* blankClick = new TEditorEventHook(FEditorContent, nullptr, [this](QWidget*) { ScrollBoxClick(); });
    for (QWidget* panel : {static_cast<QWidget*>(FPropertyName), FPropertyValue.data()})
        panel->installEventFilter(blankClick);
    // Kept as a property so that RebuildEditorRows can install the same hook on each caption it
    // creates. The hook is a child of FEditorContent and outlives the captions.
    FEditorContent->setProperty("blankClick", QVariant::fromValue(static_cast<QObject*>(blankClick)));
    panelLayout->addWidget(FEditorScrollBox);

    FEditorForm = new QWidget(this, Qt::Tool);
    FEditorForm->setObjectName(QStringLiteral("EditorForm"));
    FEditorForm->setWindowTitle(QStringLiteral("Orv Editor"));
    auto* formLayout = new QVBoxLayout(FEditorForm);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    FEditorStatusBar = new QStatusBar(FEditorForm);
    formLayout->addWidget(FEditorStatusBar);
    FEditorForm->resize(FEditorFormSizes[tbTable]);
    FEditorForm->hide();
    // Snaps to the screen's edges while the user drags it.
    FEditorScreenDocker = new TScreenDocker(FEditorForm);

    FDateTimePopup = new TDateTimePopup(this);
    FFilterMenu = new QMenu(TranslateText(QStringLiteral("Filter")), this);
    FSortMenu = new QMenu(TranslateText(QStringLiteral("Sort")), this);
    FNumericStatisticsMenu = new QMenu(TranslateText(QStringLiteral("Statistics Diagram")), this);
    FUtilisationMenu = new QMenu(TranslateText(QStringLiteral("Utilization Test")), this);
    FItemStructDropdownMenu = new QMenu(this);

    // Single shot, half a second: showing or hiding may wait for it, while callers that need the
    // result at once call ChangeEditorVisibleTimerTimer themselves.
    FChangeEditorVisibleTimer = new QTimer(this);
    FChangeEditorVisibleTimer->setInterval(500);
    FChangeEditorVisibleTimer->setSingleShot(true);
    connect(FChangeEditorVisibleTimer, &QTimer::timeout, this, [this] { ChangeEditorVisibleTimerTimer(); });
    connect(&Document(), &TDocument::Changed, this,
            [this](const TDocumentChanges& changes) { FollowDocument(*this, changes); });
}

int TMainFormViews::EditorRowHeight() const
{
    return FEditorRowHeight;
}

// Finds a control by its object name, prefix plus column: "__edit3", "__date3" or "__button3".
// Returns null for a column that has no row, such as a hidden one, so callers must test the
// result. The search is not recursive, so parts inside a combo box are not considered.
QWidget* TMainFormViews::EditorControl(const QString& prefix, int column) const
{
    if (!FPropertyValue)
        return nullptr;
    return FPropertyValue->findChild<QWidget*>(prefix + QString::number(column), Qt::FindDirectChildrenOnly);
}

// Gives the colour SetControlColor recorded last; a null control, or one that was not coloured
// yet, counts as normal.
TColor TMainFormViews::EditorControlColor(const QWidget* control)
{
    if (!control)
        return EditorNormalColor;
    const QVariant stored = control->property("editorColor");
    return stored.isValid() ? TColor(stored.toUInt()) : EditorNormalColor;
}

// --- The page change ------------------------------------------------------------------------------------------------

void TMainFormViews::PageControl1Change(QObject* /*sender*/)
{
    // The column commands call this too, possibly before the editor exists; without its value
    // panel there is nothing to rebuild.
    if (!FPropertyValue)
        return;
    // Only the current page's table is shown: a hidden page takes no focus.
    if (FPageControl1) {
        for (int page = 0; page < FPageControl1->count(); ++page) {
            if (QWidget* widget = FPageControl1->widget(page))
                widget->setVisible(page == FPageControl1->currentIndex());
        }
    }
    // Menus and rows hold column indices by value, so both are rebuilt here. InsertColumn and
    // DeleteColumn end in this method because the indices after the changed column shift.
    RebuildItemStructMenu();
    RebuildColumnMenus();
    UpdateStatusCounts();
    // RebuildEditorRows deletes the controls outright, so the focus is taken from them while they
    // still exist.
    if (QWidget* focused = QApplication::focusWidget(); focused && FEditorScrollBox->isAncestorOf(focused))
        focused->clearFocus();
    RebuildEditorRows();

    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    // The window keeps the size the user gave it for this table; the rows
    // scroll when they need more.
    if (FEditorForm && FEditorFormSizes[table].isValid())
        FEditorForm->resize(FEditorFormSizes[table]);
    // Visibility is asked for before the fields are filled, since UpdateMultiSelectionEditor
    // returns early while the editor is not visible. The fields it fills are the new, still empty
    // ones.
    RequestEditorVisible(tree && tree->SelectedCount() > 0);
    UpdateMultiSelectionEditor();
    for (TWhichTable each : {tbTable, tbExclude})
        ForEachEntry(each, esSelected, [this](TEntryData* entry) { InvalidateEntry(entry, false); });
    InvalidateTimeCharts(false);
    ForEachEntry(table, esAll, [this](TEntryData* entry) { PassesFilter(entry); });
}

void TMainFormViews::RebuildItemStructMenu()
{
    FItemStructDropdownMenu->clear();
    const QSize size(96, 40);
    // Walks the row sets as consecutive numbers from rsTopMiddleBottom to rsTop and draws a sample
    // bar for each, with no entry behind it.
    for (int tag = rsTopMiddleBottom; tag <= rsTop; ++tag) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(ColorToQColor(0x008000));
        {
            // The inner block ends the painter before the image is turned into a pixmap below; an
            // image should not be copied while it is still being painted on.
            QPainter painter(&image);
            TCanvas canvas(&painter);
            canvas.SetClipRect(QRect(QPoint(0, 0), size));
            DrawEntry(canvas, false, GetActiveTable(), nullptr, 0, 0, 0, size.height() - 8, size.width(),
                      static_cast<TRowSet>(tag), 0, 0, ChartFontName(), 9);
        }
        // The picture is opaque all over; kept with its transparency channel,
        // the menu style does not take its corner colour for a see-through one.
        const QIcon picture(QPixmap::fromImage(image, Qt::NoOpaqueDetection));
        QAction* action =
            FItemStructDropdownMenu->addAction(picture, QString(), this, [this, tag] { ItemStructClick(tag); });
        action->setData(tag);
        // The item shows its picture alone; a reader names it by its lines.
        static const char* const lines[] = {"Three text lines", "Two text lines", "One text line"};
        // The tag less the first tag picks the text. A row set added between the two ends of the
        // loop needs its own text at the matching place, or this reads past the array.
        NameForReaders(action, TranslateText(QString::fromLatin1(lines[tag - rsTopMiddleBottom])));
    }
    UpdateRowSetControls(GetRowSet());
}

void TMainFormViews::RebuildColumnMenus()
{
    for (QMenu* menu : {FFilterMenu.data(), FSortMenu.data(), FNumericStatisticsMenu.data(), FUtilisationMenu.data()})
        menu->clear();
    const TWhichTable table = GetActiveTable();
    const int count = GetColumnCount(table);
    for (int c = 0; c < count; ++c) {
        const QString caption = GetColumnCaption(table, c);
        const THeaderData* data = HeaderDataOfColumn(table, c);
        // The index is captured by value, so the item keeps meaning this position, not this
        // column; it is valid until columns are inserted, removed or the table changes.
        QAction* filter = FFilterMenu->addAction(caption, this, [this, c] { FilterColumnCommand(c); });
        filter->setData(c);
        filter->setCheckable(true);
        filter->setChecked(data && data->IsFiltered());
        QAction* sort = FSortMenu->addAction(caption, this, [this, c] { SortByColumnCommand(c); });
        sort->setData(c);
        sort->setCheckable(true);
        sort->setChecked(c == SortColumn());
        // Columns that are not numbers end here: they can be filtered and sorted, but get no entry
        // in the statistics and utilization menus.
        if (GetColumnType(table, c) != TColumnType::Number)
            continue;
        FNumericStatisticsMenu->addAction(caption, this, [this, c] { StatisticsDiagramCommand(c); })->setData(c);
        QMenu* rows = FUtilisationMenu->addMenu(caption);
        rows->menuAction()->setData(c);
        // The tag -1 stands for all groups together; the single groups that follow are counted
        // from 1, so the two cannot be mixed up.
        rows->addAction(TranslateText(QStringLiteral("alle")), this, [this, c] { UtilizationTestCommand(c, -1); })
            ->setData(-1);
        rows->addSeparator();
        const TPositionList& groupRows = GroupPositions();
        int tag = 0;
        for (int row = 0; row < groupRows.Count(); ++row) {
            if (IsContinuationRow(row))
                continue;
            // Counts groups, not rows. With rows A, a continuation of A, and B, the tags are 1 for
            // A and 2 for B, though B stands at row index 2.
            ++tag;
            rows->addAction(groupRows.Caption(row), this, [this, c, tag] { UtilizationTestCommand(c, tag); })
                ->setData(tag);
        }
    }
    FFilterMenu->addSeparator();
    FFilterMenu->addAction(TranslateText(QStringLiteral("Clear all Filters")), this,
                           [this] { ClearAllFiltersCommand(); });
    // Without a number column the menu would open empty, so it is disabled instead. This is set in
    // both directions, as the next table may have one.
    FNumericStatisticsMenu->setEnabled(!FNumericStatisticsMenu->actions().isEmpty());
}

void TMainFormViews::RebuildEditorRows()
{
    // Deletes the old rows at once. The hook is a child of the value panel but no widget, so it
    // survives and is used again below.
    qDeleteAll(FPropertyName->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(FPropertyValue->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    FEditorShapes.clear();
    FPropertyName->setFixedWidth(1);

    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    const int count = GetColumnCount(table);
    const int h = EditorRowHeight();
    // The hook class declares no meta-object of its own, so this search accepts any QObject child.
    // It depends on the widgets having been deleted first, and on the hook being the child that is
    // left.
    auto* hook = FPropertyValue->findChild<TEditorEventHook*>();
    if (!hook) {
        hook = new TEditorEventHook(
            FPropertyValue, [this](QWidget* control) { EditorEnter(control); },
            [this](QWidget* control) { CanvasPanelClick(control); });
    }
    int nameWidth = 1;
    int r = 0;
    // Two counters run here: c is the column, r the row on screen. With columns 0, 1 and 2 and
    // column 1 hidden, column 2 gets row 1 but keeps tag 2, and its control is named after 2.
    for (int c = 0; c < count; ++c) {
        const TGridTreeColumn* column = tree ? tree->Header()->Columns().Find(c) : nullptr;
        if (!column || !(column->Options() & coVisible))
            continue;
        const TColumnRole role = RoleOfColumn(table, c);
        // The shape's colour groups rows by role: Position, Start, End and Length share one,
        // Termin has its own, and the rest keep this default. The caption's text colour is derived
        // from it below.
        TColor shape = 0xF0E5CC;
        if (role == TColumnRole::Position || role == TColumnRole::Start || role == TColumnRole::End ||
            role == TColumnRole::Length)
            shape = 0xE0CA92;
        else if (role == TColumnRole::Termin)
            shape = 0x7362D6;
        // Centres the shape, 17 high, on a control of height h - 4: (h - 4 - 17) / 2 is (h - 21) /
        // 2. With h = 30, row 2 has its shape at 60 + 4 = 64. The width is a placeholder until
        // painting.
        FEditorShapes.emplace_back(QRect(4, r * h + (h - 21) / 2, 1, 17), shape);

        // The label starts at the panel's left edge; the leading blanks move its text onto the
        // shape, which begins at 4.
        QString text = QStringLiteral("   ") + GetColumnCaption(table, c);
        const QString format = GetColumnFormat(table, c);
        if (!format.isEmpty())
            text += QStringLiteral(" (") + format + u')';
        if (role == TColumnRole::Length) {
            text += u' ' + TranslateText(HoursMode() && table == tbTable ? QStringLiteral("(h,min)")
                                                                         : QStringLiteral("(days)"));
        }
        auto* label = new QLabel(FPropertyName);
        // Captions and formats come from documents: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        // The shapes are painted by the panel behind the label, so the label must not fill its own
        // background.
        label->setAttribute(Qt::WA_TranslucentBackground);
        // The caption stands on its shape's fixed light colour, whatever the
        // desktop's colours: its text takes the colour that reads there.
        QPalette captionColors = label->palette();
        captionColors.setColor(QPalette::WindowText,
                               ColorToQColor(shape).lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white));
        label->setPalette(captionColors);
        // A click on a caption goes to the label and not to the panel below, so the label needs
        // the hook too for the click to count as blank area.
        label->installEventFilter(FEditorContent->property("blankClick").value<QObject*>());
        // The label must have its final size before it is moved, since its height is used for
        // centring and its width for the panel.
        label->adjustSize();
        label->move(0, r * h + (h - label->height()) / 2);
        label->show();
        // Keeps the widest caption plus a margin. A label of 100 gives a panel of 111 and, with
        // the 9 taken off when painting, a shape of 102 that ends at 106, just past the text.
        nameWidth = std::max(nameWidth, label->width() + 11);

        QWidget* control = nullptr;
        const TColumnType type = GetColumnType(table, c);
        if (type == TColumnType::Date) {
            auto* edit = new QLineEdit(FPropertyValue);
            edit->setObjectName(QStringLiteral("__date") + QString::number(c));
            // The end field shows its value but takes no input, and without a button no popup can
            // be opened for it either.
            if (role == TColumnRole::End) {
                edit->setEnabled(false);
                edit->setToolTip(TranslateText(QStringLiteral("Enddate cannot be edited")));
            } else {
                auto* button = new TCanvasPanel(FPropertyValue);
                button->setObjectName(QStringLiteral("__button") + QString::number(c));
                // The tag links the button to the date field of the same column. It gets no "row",
                // so LayoutEditorRows places it relative to that field.
                button->setProperty(TagProperty, c);
                // Without a focus of its own, a click on the button does not pull the focus out of
                // the field being edited.
                button->setFocusPolicy(Qt::NoFocus);
                button->OnPaint = [this](QWidget* sender) { CanvasPanelPaint(sender); };
                button->OnMouseEnter = [](QWidget* sender) {
                    // The caption serves as a hover flag: CanvasPanelPaint tests whether it is
                    // empty and does not draw the text.
                    static_cast<TCanvasPanel*>(sender)->SetCaption(QStringLiteral("hasmouse"));
                    sender->update();
                };
                button->OnMouseLeave = [](QWidget* sender) {
                    static_cast<TCanvasPanel*>(sender)->SetCaption(QString());
                    sender->update();
                };
                button->installEventFilter(hook);
            }
            // Marks the field for the event hook, which then has TimeEditKeyDown prepare each key
            // press.
            if (HoursMode() && table == tbTable)
                edit->setProperty("time", true);
            ApplyWhenComplete(*this, edit);
            control = edit;
        } else if (type == TColumnType::Number) {
            auto* edit = new QLineEdit(FPropertyValue);
            edit->setObjectName(QStringLiteral("__edit") + QString::number(c));
            ApplyWhenComplete(*this, edit);
            control = edit;
        } else if (type == TColumnType::Pulldown) {
            auto* combo = new TCompletingComboBox(FPropertyValue);
            combo->SetTextCompletion(true);
            combo->setObjectName(QStringLiteral("__edit") + QString::number(c));
            QStringList items;
            if (role == TColumnRole::Position) {
                const TCommaText positions = GetPositionItems(false, false);
                for (int i = 0; i < positions.Count(); ++i)
                    items.append(positions.GetSubSubItem(i, 0, 0));
                if (table == tbExclude)
                    items.append(QStringLiteral("*"));
            } else {
                const TCommaText list = TCommaText::CreateFromStrings(GetColumnItems(table, c));
                for (int i = 0; i < list.Count(); ++i)
                    items.append(list.GetSubSubItem(i, 0, 0));
            }
            // The resource must be one of the list; other pull-downs take free text too.
            combo->setEditable(role != TColumnRole::Position);
            combo->addItems(items);
            if (role == TColumnRole::Color) {
                // The delegate finds a swatch by row number, so the items added above must follow
                // the order of these colour lists. Other tables pass an empty list and show white
                // swatches.
                combo->setItemDelegate(new TColorItemDelegate(combo, table == tbTable     ? ColorsTasks()
                                                                     : table == tbExclude ? ColorsAbsent()
                                                                                          : std::vector<TColor>()));
            }
            // Adding items to an empty combo box selects the first of them. The box must show
            // nothing until UpdateMultiSelectionEditor gives it the value of the selection.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
            // A choice from the list is complete at once; typed text when
            // the user confirms it or leaves the box.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                // Text typed before the choice is superseded by it; with the flag left up, leaving
                // the box would apply the value a second time.
                if (QLineEdit* line = combo->lineEdit())
                    line->setModified(false);
                EditorComboApply(combo);
            });
            // A box that is not editable, as for the resource, has no line edit and is served by
            // the activated signal alone.
            if (QLineEdit* line = combo->lineEdit()) {
                connect(line, &QLineEdit::editingFinished, this, [this, combo, line] {
                    if (!line->isModified())
                        return;
                    line->setModified(false);
                    EditorComboApply(combo);
                });
            }
            control = combo;
        } else if (type == TColumnType::CheckBox) {
            auto* box = new QCheckBox(FPropertyValue);
            box->setObjectName(QStringLiteral("__edit") + QString::number(c));
            // Lets the background colour set by SetControlColor show behind the box and its text.
            box->setAutoFillBackground(true);
            // The clicked signal comes from the user alone. UpdateMultiSelectionEditor calls
            // setChecked, which does not raise it, so showing a value does not write it back.
            connect(box, &QCheckBox::clicked, this, [this, box] { EditorEditApply(box); });
            control = box;
        } else {
            auto* edit = new TAutocompletingEdit(FPropertyValue);
            edit->setObjectName(QStringLiteral("__edit") + QString::number(c));
            // Every distinct text once, in the order the entries give them;
            // the set keeps this linear on plans with many distinct texts.
            // Gathered when the field first needs them: a rebuild (each open,
            // each change of table) then costs its fields, not the plan.
            edit->SetItemsSource([this, table, c] {
                QStringList texts;
                QSet<QString> seen;
                ForEachEntry(table, esAll, [&](TEntryData* entry) {
                    const QString cell = GetCellText(entry, c);
                    if (!cell.isEmpty() && !seen.contains(cell)) {
                        seen.insert(cell);
                        texts.append(cell);
                    }
                });
                return texts;
            });
            ApplyWhenComplete(*this, edit);
            // Connected after ApplyWhenComplete, so the value goes to the entries first. The check
            // against the present items keeps repeated confirmations from adding the same text
            // twice.
            connect(edit, &QLineEdit::editingFinished, edit, [edit] {
                // The text left behind joins the completions.
                if (!edit->text().isEmpty() && !edit->Items().contains(edit->text()))
                    edit->AddItem(edit->text());
            });
            control = edit;
        }
        if (type == TColumnType::Number || type == TColumnType::CheckBox)
            SetControlColor(control, clInfoBk);
        // A reader names the field by its caption, as the eye reads it beside the field.
        label->setBuddy(control);
        control->setAccessibleName(GetColumnCaption(table, c));
        // The tag says which column a value is written to, the row where the control stands. They
        // differ as soon as a hidden column comes before this one.
        control->setProperty(TagProperty, c);
        control->setProperty("row", r);
        control->installEventFilter(hook);
        // A child added to a parent that is already visible stays hidden until it is shown.
        control->show();
        ++r;
    }
    FEditorRowCount = r;
    FPropertyName->setFixedWidth(std::max(nameWidth, 1));
    // Date fields span the whole width and the buttons lie on their right ends, so the buttons
    // must be on top. Raising also moves them behind the fields in the list of children, the order
    // in which LayoutEditorRows visits them.
    for (QWidget* button : FPropertyValue->findChildren<TCanvasPanel*>(Qt::FindDirectChildrenOnly))
        button->raise();
    // The scroll range counts every column, shown or not.
    FEditorContent->setMinimumHeight(count * h);
    FEditorScrollBox->verticalScrollBar()->setSingleStep(h);
    // Called directly, because a rebuild need not change the panel's width and so may bring no
    // resize that would place the new controls.
    LayoutEditorRows();
    FPropertyName->update();
}

// Places the controls by their properties: a "row" makes a field of full width, a tag without a
// row makes a date button. Anything with neither is left where it is.
void TMainFormViews::LayoutEditorRows()
{
    if (!FPropertyValue)
        return;
    const int h = EditorRowHeight();
    const int width = FPropertyValue->width();
    for (QWidget* control : FPropertyValue->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant row = control->property("row");
        if (row.isValid()) {
            // With h = 30, the field in row 2 starts at 60 and is 26 high, leaving a gap of 4; a
            // check box starts two pixels lower.
            const int top = row.toInt() * h + (qobject_cast<QCheckBox*>(control) ? 2 : 0);
            control->setGeometry(0, top, width, h - 4);
            continue;
        }
        const QVariant tag = control->property(TagProperty);
        if (!tag.isValid())
            continue;
        // The button takes its height from its field, which must have been placed already; it has,
        // as fields come before buttons among the children. In a panel 200 wide the button runs
        // from 183 to 198, two pixels short of the edge.
        if (QWidget* edit = EditorControl(QStringLiteral("__date"), tag.toInt()))
            control->setGeometry(width - 15 - 2, edit->y() + 2, 15, h - 7 - 1);
    }
}

// --- Common values of the selection
// ------------------------------------------------------------------------------------

void TMainFormViews::UpdateMultiSelectionEditor()
{
    // Does nothing while the editor is hidden, so a caller that opens it must do that first and
    // refresh after.
    if (IsBusy() || !FEditorVisible || !FPropertyValue)
        return;
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    if (FEditorStatusBar) {
        FEditorStatusBar->showMessage(
            TranslateFormat(QStringLiteral("%s items selected"), {QString::number(tree ? tree->SelectedCount() : 0)}));
    }
    const int count = GetColumnCount(table);
    // Gathered completely before any control is touched: one text per column, empty where the
    // entries differ, and one colour that tells a differing value from one that is empty in all of
    // them.
    QStringList values;
    std::vector<TColor> colors(size_t(count), EditorNormalColor);
    bool first = true;
    ForEachEntry(table, esSelected, [&](TEntryData* entry) {
        for (int c = 0; c < count; ++c) {
            const QString cell = GetCellText(entry, c);
            if (first) {
                values.append(cell);
            } else if (values[c] != cell) {
                // The colour, not the cleared text, remembers the difference. With "5", "7" and an
                // empty cell, the second entry clears the value; the third equals the cleared
                // text, yet the colour stays as set.
                values[c].clear();
                colors[size_t(c)] = EditorDifferColor;
            }
        }
        first = false;
    });
    // No entry was selected: the list is filled with empty texts so that indexing by column below
    // stays in range and the fields are emptied.
    if (first) {
        for (int c = 0; c < count; ++c)
            values.append(QString());
    }
    if (FEditorUpdating)
        return;
    // While this is set, EditorEditApply returns at once, so signals raised by filling the
    // controls do not write the shown values into the entries. The guard resets it on every way
    // out.
    FEditorUpdating = true;
    const auto done = ScopeExit([this] { FEditorUpdating = false; });
    for (int c = 0; c < count; ++c) {
        // A column has its value control under one of the two names, or none when hidden; the
        // other lookup returns null and is skipped.
        for (const QString& prefix : {QStringLiteral("__edit"), QStringLiteral("__date")}) {
            QWidget* control = EditorControl(prefix, c);
            if (!control)
                continue;
            SetControlColor(control, colors[size_t(c)]);
            // During a forced write to several entries the colour is refreshed but the text stays.
            // After the first of three entries has received "5" the values differ; blanking the
            // field now would leave nothing to write to the other two.
            if (FEditorForceApply)
                continue;
            const QString& value = values[c];
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                // A value the user is typing and has not confirmed yet stays.
                if (edit->hasFocus() && edit->isModified())
                    continue;
                // Setting the text also clears the edit's modified flag, so leaving the field
                // afterwards does not apply a value the user did not type.
                edit->setText(value);
            } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
                const auto* completing = dynamic_cast<TCompletingComboBox*>(combo);
                const int index = completing ? completing->IndexOfText(value) : combo->findText(value, Qt::MatchExactly);
                // A value missing from the list is still shown where free text is allowed; a box
                // that is not editable shows no choice instead of a wrong one.
                if (index >= 0)
                    combo->setCurrentIndex(index);
                else if (combo->isEditable())
                    combo->setEditText(value);
                else
                    combo->setCurrentIndex(-1);
            } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
                // Differing or empty values come out unchecked; for differing ones the colour set
                // above tells the user that this is no common "no".
                box->setChecked(value == YesNoTexts[1]);
            }
        }
    }
}

// --- Writing a control into the entries ------------------------------------------------------------------------------

void TMainFormViews::ApplyEditorToEntry(TEntryData* entry, QWidget* control)
{
    // Without a control the call goes to the overload that takes the entry alone.
    if (!control) {
        ApplyEditorToEntry(entry);
        return;
    }
    // A differing column shows an empty field that stands for no value. Writing it would wipe what
    // the entries hold, so it is passed over unless the user gave one value for all of them.
    if (EditorControlColor(control) != EditorNormalColor && !FEditorForceApply)
        return;
    const int column = control->property(TagProperty).toInt();
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        text = combo->currentText();
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        text = YesNoTexts[box->isChecked() ? 1 : 0];
    else
        return;
    SetCellTextLocal(entry, column, text);
    // The control now holds the value just written, so it counts as normal again and the next
    // entry of the same pass is not turned away by the colour.
    SetControlColor(control, EditorNormalColor);
}

// Writes one control into the selected entries of the active table. Line edits, combo boxes, check
// boxes and the date popup all end here, so the undo grouping and the rule for differing values
// are kept in one place.
void TMainFormViews::EditorEditApply(QWidget* control)
{
    if (FEditorUpdating || !control)
        return;
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        text = combo->currentText();
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        text = YesNoTexts[box->isChecked() ? 1 : 0];
    // Forces the write when a text was given for more than one entry. Leaving a differing field
    // empty does not force it, so the entries keep their own values; a field in the normal colour
    // can still be emptied.
    FEditorForceApply = tree && tree->SelectedCount() > 1 && !text.isEmpty();
    // Declared before the undo group, so it is destroyed after it: the flag is still up while the
    // group closes.
    const auto done = ScopeExit([this] { FEditorForceApply = false; });
    // Writing a cell may lead to a rebuild that deletes the control. The pointer then turns null
    // and the remaining entries are skipped instead of reading a dead widget.
    QPointer<QWidget> guarded(control);
    // One edit of many selected entries is one undo step.
    const TUndoGroupGuard group(*this);
    ForEachEntry(table, esSelected, [this, guarded](TEntryData* entry) {
        if (guarded)
            ApplyEditorToEntry(entry, guarded);
    });
}

void TMainFormViews::FinishPendingEdit()
{
    // Typing is applied when confirmed; a save or close while the field still
    // holds unconfirmed text takes that text along instead of losing it.
    if (!FPropertyValue)
        return;
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // Leaves alone a field without unconfirmed typing, and one outside the property editor, which
    // belongs to other code.
    if (!edit || !edit->isModified() || !FPropertyValue->isAncestorOf(edit))
        return;
    // Cleared first, so that losing the focus later, for example when the window closes, does not
    // apply the same text again.
    edit->setModified(false);
    if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget()); combo && combo->lineEdit() == edit)
        EditorComboApply(combo);
    else
        EditorEditApply(edit);
}

void TMainFormViews::EditorComboApply(QWidget* control)
{
    EditorEditApply(control);
}

void TMainFormViews::EditorEnter(QWidget* /*control*/)
{
    ForEachEntry(GetActiveTable(), esSelected, [this](TEntryData* entry) { PassesFilter(entry); });
}

// Makes a time field overwrite instead of insert, by selecting the character the coming key will
// replace. In "12:30" with the cursor at 2, the cursor steps over the colon to 3 and selects the
// "3"; typing 4 then gives "12:40".
void TMainFormViews::TimeEditKeyDown(QLineEdit* edit)
{
    if (!edit)
        return;
    if (edit->cursorPosition() == 2)
        edit->setCursorPosition(3);
    const int position = edit->cursorPosition();
    edit->setSelection(position, 1);
}

// --- The date button ---------------------------------------------------------------------------------------------

void TMainFormViews::CanvasPanelPaint(QWidget* sender)
{
    // The cast is unchecked: this is to be called for a TCanvasPanel alone, as the date buttons
    // are.
    auto* button = static_cast<TCanvasPanel*>(sender);
    TCanvas* canvas = button->Canvas();
    if (!canvas)
        return;
    QPainter& painter = *canvas->Handle();
    QStyleOptionComboBox option;
    option.initFrom(button);
    // One pixel larger on each side, so that the bevel's outer edge falls outside the button and
    // is clipped.
    option.rect = button->rect().adjusted(-1, -1, 1, 1);
    option.subControls = QStyle::SC_ComboBoxArrow;
    // One popup serves all date rows; comparing the tags finds the button it was opened from, so
    // the others are not drawn as pressed.
    const bool pressed = FDateTimePopup && FDateTimePopup->isVisible() &&
                         FDateTimePopup->property(TagProperty) == button->property(TagProperty);
    option.state = QStyle::State_Enabled;
    if (pressed) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = QStyle::SC_ComboBoxArrow;
    } else if (!button->Caption().isEmpty()) {
        option.state |= QStyle::State_MouseOver;
        option.activeSubControls = QStyle::SC_ComboBoxArrow;
    }
    painter.fillRect(button->rect(), ColorToQColor(clBtnFace));
    QStyleOption arrow;
    arrow.initFrom(button);
    // A pressed button draws its arrow one pixel further right and down and leaves out the bevel.
    // On a button of 15 by 22 the arrow has 11 by 16 to fit in.
    arrow.rect = button->rect().adjusted(2, 3, -2, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    if (!pressed)
        button->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, button);
    button->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, button);
}

void TMainFormViews::CanvasPanelClick(QWidget* sender)
{
    // The hook sends clicks on all value controls here, since it is shared by the row; the name
    // picks out the date buttons.
    if (!sender || !sender->objectName().startsWith(QStringLiteral("__button")))
        return;
    DateButtonClick(sender->property(TagProperty).toInt());
}

void TMainFormViews::DateButtonClick(int column)
{
    auto* edit = qobject_cast<QLineEdit*>(EditorControl(QStringLiteral("__date"), column));
    QWidget* button = EditorControl(QStringLiteral("__button"), column);
    if (!edit || !FDateTimePopup)
        return;
    // Set before the button is repainted, as painting compares this tag to learn which button is
    // pressed.
    FDateTimePopup->setProperty(TagProperty, column);
    if (button)
        button->update();

    double previous = 0;
    bool hasPrevious = false;
    // Text that cannot be read as a date is no error here: the popup then opens on today, as it
    // does for an empty field, and no time of day is carried over.
    try {
        if (!edit->text().isEmpty()) {
            previous = CellTextToDateTime(edit->text());
            hasPrevious = true;
        }
    } catch (...) {
        hasPrevious = false;
    }
    const double start = hasPrevious ? previous : DateClockNow();
    int year = 0, month = 0, day = 0;
    DecodeDateYMD(start, year, month, day);
    FDateTimePopup->SetDate(QDate(year, month, day));

    QPoint p = edit->mapToGlobal(QPoint(0, edit->height()));
    const QScreen* screen = edit->screen();
    // Without a screen the bounds are made so large that neither of the shifts below takes place.
    const QRect bounds = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    const QSize size = FDateTimePopup->size();
    // QRect's bottom is the last row inside, hence the + 1. On a screen 1080 high, a popup of 200
    // at 900 would end at 1100, so it opens above the field: with the field's top at 874 it starts
    // at 674.
    if (p.y() + size.height() > bounds.bottom() + 1) {
        p = edit->mapToGlobal(QPoint(0, 0));
        p.setY(p.y() - size.height());
    }
    if (p.x() + size.width() > bounds.right() + 1)
        p.setX(bounds.right() + 1 - size.width());
    // The result is read right after this call, so it has to return when the popup is finished and
    // not when it opens.
    FDateTimePopup->DropDown(this, p.x(), p.y(), -1, -1);
    if (button) {
        // The mouse may have left the button while the popup was open, so the hover flag is taken
        // back by hand.
        static_cast<TCanvasPanel*>(button)->SetCaption(QString());
        button->update();
    }
    if (FDateTimePopup->ModalResult() != TfmDropDown::mrOk)
        return;
    const QDate picked = FDateTimePopup->GetDate();
    // The popup picks a day; the clock time is the fraction of the old value. With 46000.75 the
    // fraction is 0.75, or 18:00, and is added to the picked day.
    const double timeOfDay = hasPrevious ? previous - std::floor(previous) : 0.0;
    // A text set by code is not marked as modified, so leaving the field would not apply it. That
    // is why EditorEditApply is called directly below.
    edit->setText(DateTimeToCellText(EncodeDateChecked(picked.year(), picked.month(), picked.day()) + timeOfDay));
    // A date picked from the popup is complete.
    EditorEditApply(edit);
    if (button)
        button->update();
}

// --- Scrolling to the edited entry ---------------------------------------------------------------------------------

void TMainFormViews::ScrollEntryIntoView(TEntryData* entry)
{
    if (IsBusy() || !IsEntryValid(entry) || !IsEntrySelected(entry) || !FTimeChart)
        return;
    const bool dragging = FDragMode == 2 || FDragMode == 3 || FDragMode == 5;
    if (dragging) {
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        // Shift reverses the setting for the time it is held: with automatic scrolling on it holds
        // the chart still, with it off it makes the chart follow. Equal values therefore mean no
        // scrolling.
        if (AutoScrollWhileMoving() == shift)
            return;
    }
    // Every moved bar asks for the chart: it follows the one in the user's hand.
    if (FDragMode == 3 && IsEntryValid(FDragEntry) && IsEntrySelected(FDragEntry))
        entry = FDragEntry;
    const int width = TimeChartWidth();
    const int dayWidth = GetDayWidth();
    if (width <= 0 || dayWidth <= 0)
        return;
    const double visibleDays = double(width) / dayWidth;
    // The rectangle is relative to what the chart shows now, from FChartOrigin and FFirstRow; the
    // formulas below add these back to get positions in the plan.
    const QRect bar = EntryRect(entry, FFirstRow, FChartOrigin, FChartOrigin + visibleDays, RowHeight(0), width, false);
    if (bar.isEmpty())
        return;
    double date = 0;
    // A bar wider than three quarters of the chart is not centred, as its ends could both drop out
    // of sight. Its start goes to the middle or, in drag mode 3, the day under the mouse.
    if (bar.width() > 3 * width / 4) {
        const int x = FDragMode == 3 ? ChartMousePoint().x() : bar.left();
        date = EntryStart(entry) - visibleDays / 2 + double(x - bar.left()) / dayWidth;
    } else {
        // Centres the bar. With 20 visible days of 40 pixels, origin 100 and a bar at 600 that is
        // 80 wide, its middle is day 116, and 100 - 10 + 16 = 106 puts that day halfway across.
        date = FChartOrigin - visibleDays / 2 + (bar.left() + bar.width() / 2.0) / dayWidth;
    }
    // The same vertically, in pixels: an offset of 300, a chart 400 high and a bar of 20 at 350
    // give 460, which brings the bar's middle from 360 to 200. Near the top the result would be
    // negative and is held at 0.
    const int row = FFirstRow - FTimeChart->height() / 2 + bar.top() + bar.height() / 2;
    SetScrollTarget(std::max(row, 0), date);
}

void TMainFormViews::PageControl1Changing()
{
    // The comparison serves as the index: page 1 uses slot 1, other pages slot 0.
    // PageControl1Change reads the slots by table, so this must run while FShownPage still names
    // the page being left.
    if (FEditorForm)
        FEditorFormSizes[FShownPage == 1] = FEditorForm->size();
}

void TMainFormViews::ScrollBoxClick()
{
    // Clearing the focus makes a line edit report that editing is finished, so a click on the
    // blank area confirms typed text just as leaving the field by keyboard does.
    if (QWidget* focused = QApplication::focusWidget(); focused && FEditorScrollBox->isAncestorOf(focused))
        focused->clearFocus();
}
