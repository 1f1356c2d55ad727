/*
 * Edits the columns of a table and connects them to fifteen labels laid over a picture of a bar,
 * each label standing for one role such as start, end or a text position. A connection is the
 * column's name held as the label's text, with its type ordinal in the label's Tag, so renaming or
 * deleting a row must also update the labels. LoadValues fills the list and labels, commands and
 * drags change them, and RefreshLabels then works out colours and validity again. OkClick calls
 * OnConfirm only when no required label is empty, and Values hands back the result. Drags and the
 * label menu pass their state through FDragName, FDragType and FCurrentLabel, which must be set
 * before the drag or menu starts.
 */
#include "app/DialogSetupTable.h"

#include "app/DialogMnemonics.h"

#include "app/DialogEditTableColumn.h"
#include "app/SetupListRows.h"
#include "document/Language.h"
#include "document/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Bar and connected labels in their resting state. RefreshLabels decides on visibility and text
// colour by comparing with HighlightColor, so the highlight must stay different from the other two
// colours.
constexpr TColor NormalColor = 0x978762;
// Marks the labels connected to the column selected in the list.
constexpr TColor HighlightColor = 0xE0CA92;
// Marks a required label that has no column; while one is shown, OK refuses to close the dialog.
constexpr TColor MissingColor = 0x7362D6;

// Columns of the list; the last two are hidden.
enum ListColumn
{
    // The values must stay contiguous and in this order: MoveRow counts from ColName to ColIndex
    // to swap whole rows, and the header labels are given by position.
    ColName = 0,
    ColType = 1,
    ColItems = 2,
    // The column's former index as decimal text, -1 for a new column. Values hands it back, so the
    // caller can tell which old column a row came from after moves and renames.
    ColIndex = 3,
};

// The picture's background, drawn below the bar and the labels.
class TBarPicture : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ColorToQColor(clWhite));
        painter.setPen(ColorToQColor(HighlightColor));
        // A one-pixel outline is drawn just outside the right and bottom of its rectangle, so the
        // rectangle is shrunk by one to keep those edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

int TypeOrdinal(const QString& typeName)
{
    return static_cast<int>(ColumnTypeFromName(typeName));
}

// An ordinal outside the table, such as the -1 of a combo box without a selection, gives the first
// type's name instead of reading past the array.
QString TypeName(int type)
{
    return type >= 0 && type < static_cast<int>(ColumnTypeNames.size()) ? QString(ColumnTypeNames[type])
                                                                         : QString(ColumnTypeNames[0]);
}

} // namespace

const QString TSetupTableDialog::DragMimeType = QStringLiteral("application/x-orv-setup-column");

// ---------------------------------------------------------------------------

TRoleShape::TRoleShape(QWidget* parent, int radius) : QWidget(parent), FRadius(radius)
{
    // The shapes are decoration only: mouse events pass through to whatever lies beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRoleShape::SetBrushColor(const QColor& color)
{
    // RefreshLabels sets the colour of each shape on every call, so an unchanged colour is dropped
    // here to save the repaint.
    if (FBrush == color)
        return;
    FBrush = color;
    update();
}

void TRoleShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FBrush);
    painter.drawRoundedRect(QRectF(rect()), FRadius, FRadius);
}

// ---------------------------------------------------------------------------

// The column list: starting a drag hands the selected column to the dialog.
class TSetupListView : public QTreeWidget
{
public:
    TSetupListView(TSetupTableDialog* dialog) : QTreeWidget(dialog), FDialog(dialog) {}

protected:
    // Replaces the tree's own item drag. The column is noted in the dialog first, because RunDrag
    // blocks until the drop and the labels ask for the dragged name and type meanwhile. Passing no
    // source label means that nothing is swapped back afterwards.
    void startDrag(Qt::DropActions) override
    {
        if (!FDialog->SelectedRow())
            return;
        FDialog->ListView1StartDrag();
        FDialog->RunDrag(this, nullptr);
    }

private:
    TSetupTableDialog* FDialog;
};

// ---------------------------------------------------------------------------

TRoleLabel::TRoleLabel(TSetupTableDialog* dialog, QWidget* parent, TColumnRole role)
    : QLabel(parent), FDialog(dialog), FRole(role)
{
    // Each label is a drop target and can also take the focus, so that connections can be made
    // from the keyboard through keyPressEvent.
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(TSetupTableDialog::RoleCaption(role));
}

// Opens the column menu on the usual keys and clears the connection on Delete or Backspace.
// Handled keys are accepted, so Enter on a label does not travel on to the dialog and press its
// default button.
void TRoleLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
    case Qt::Key_F4:
        // Combinations with Ctrl or Alt are left alone; otherwise Alt+F4 would open the menu
        // instead of closing the window.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        FDialog->LabelKeyboardPopup(this);
        event->accept();
        return;
    case Qt::Key_F10:
        if (event->modifiers() != Qt::ShiftModifier)
            break;
        FDialog->LabelKeyboardPopup(this);
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (event->modifiers() != Qt::NoModifier)
            break;
        // ClearLabelClick works on the current label, which may still be another one from an
        // earlier menu or drag.
        FDialog->FCurrentLabel = this;
        FDialog->ClearLabelClick();
        event->accept();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void TRoleLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focused label is marked, connected or empty.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TRoleLabel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press can begin a drag; its position is the origin from which mouseMoveEvent
    // measures the distance.
    FPressed = event->button() == Qt::LeftButton;
    FPressPos = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void TRoleLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (FPressed && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which runs its own event loop, so that later moves do not start
        // a second drag from the same press.
        FPressed = false;
        // The connection must be noted before RunDrag, since the targets are asked during it. A
        // label without a column may start a drag too, but LabelDragOver then refuses every target
        // because the name is empty.
        FDialog->LabelStartDrag(this);
        FDialog->RunDrag(this, this);
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void TRoleLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key has no useful mouse position, so the menu opens below the label; a right click
    // opens it at the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard)
        FDialog->LabelKeyboardPopup(this);
    else
        FDialog->LabelContextPopup(this, event->globalPos());
    event->accept();
}

// Checks the token first, so a foreign drag never reaches LabelDragOver, which also changes the
// current label. Data without this format comes back empty and so never equals the token.
bool TRoleLabel::AcceptsDrag(const QMimeData* mime)
{
    // Only drags started inside this dialog carry its state.
    return mime && mime->data(TSetupTableDialog::DragMimeType) == FDialog->DragToken() &&
           FDialog->LabelDragOver(this);
}

void TRoleLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRoleLabel::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRoleLabel::dropEvent(QDropEvent* event)
{
    if (!AcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Writes the new connection while the drag is still running; the source label is dealt with
    // after exec returns, in LabelEndDrag.
    FDialog->LabelDragDrop(this);
    // The move action is what exec reports back, and RunDrag takes anything but an ignored action
    // as a successful drop.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---------------------------------------------------------------------------

TSetupTableDialog::TSetupTableDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupTableDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Edit Table \"Tasks\"")));
    // The controls are placed at fixed coordinates without a layout, so the size is fixed as well.
    setFixedSize(645, 345);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("+"));
    SpeedButton1->setToolTip(TranslateText(QStringLiteral("new Column")));
    SpeedButton1->setGeometry(8, 8, 24, 24);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("-"));
    SpeedButton2->setToolTip(TranslateText(QStringLiteral("delete Column")));
    SpeedButton2->setGeometry(34, 8, 24, 24);

    ListView1 = new TSetupListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(8, 36, 180, 262);
    ListView1->setColumnCount(4);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setDragEnabled(true);
    // Rows can be dragged out to the labels, but the list takes no drops; the order is changed
    // with the arrows through MoveRow.
    ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    // The hidden columns carry each row's item text and former index, so these travel with the row
    // without a separate record.
    ListView1->setColumnHidden(ColItems, true);
    ListView1->setColumnHidden(ColIndex, true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    ListView1->setColumnWidth(ColType, 72);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setHeaderLabels({TranslateText(QStringLiteral("Name")), TranslateText(QStringLiteral("Type")),
                                QStringLiteral("Format"), QStringLiteral("index")});

    UpDown1 = new QWidget(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(190, 36, 20, 44);
    UpDown1Up = new QToolButton(UpDown1);
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Up->setGeometry(0, 0, 20, 22);
    UpDown1Down = new QToolButton(UpDown1);
    UpDown1Down->setArrowType(Qt::DownArrow);
    UpDown1Down->setGeometry(0, 22, 20, 22);

    Button2 = new QPushButton(TranslateText(QStringLiteral("Edit Column")), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(8, 306, 110, 27);
    // Keeps Enter with OK, the default button, even while this button has the focus.
    Button2->setAutoDefault(false);
    Button5 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setGeometry(461, 306, 84, 27);
    Button5->setDefault(true);
    Button6 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setGeometry(551, 306, 84, 27);
    Button6->setAutoDefault(false);

    PopupMenu1 = new QMenu(this);
    neueSpalte1 = PopupMenu1->addAction(TranslateText(QStringLiteral("new Column")));
    Spaltelschen1 = PopupMenu1->addAction(TranslateText(QStringLiteral("delete Column")));
    Spalteeditieren1 = PopupMenu1->addAction(TranslateText(QStringLiteral("Edit Column")));
    LabelPopupMenu = new QMenu(this);
    // This action and the separator after it are the menu's two fixed entries. LabelContextPopup
    // removes everything from index 2 on, so an entry added here would need that index changed.
    clearlabel = LabelPopupMenu->addAction(TranslateText(QStringLiteral("Delete Connection")));
    LabelPopupMenu->addSeparator();

    // Must come before OrderTabs, setBuddy and RefreshLabels, which all use the labels created
    // here.
    BuildPicture();

    FColumnDialog = new TEditTableColumnDialog(this);
    // The callback is looked up when it is called, so the owner may set OnEditResources after
    // construction; unset, the request does nothing.
    FColumnDialog->OnEditResources = [this] {
        if (OnEditResources)
            OnEditResources();
    };

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { NewColumnClick(); });
    connect(neueSpalte1, &QAction::triggered, this, [this] { NewColumnClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { DeleteColumnClick(); });
    connect(Spaltelschen1, &QAction::triggered, this, [this] { DeleteColumnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { EditColumnClick(); });
    connect(Spalteeditieren1, &QAction::triggered, this, [this] { EditColumnClick(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { EditColumnClick(); });
    // Selecting another column moves the highlight to the labels it is connected to and enables or
    // disables the row commands.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        RefreshLabels();
        UpdateCommands();
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { MoveRow(-1); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { MoveRow(1); });
    connect(clearlabel, &QAction::triggered, this, [this] { ClearLabelClick(); });
    connect(Button5, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Button6, &QPushButton::clicked, this, &QDialog::reject);

    // The buttons that show a sign are named by what they do.
    SpeedButton1->setAccessibleName(SpeedButton1->toolTip());
    SpeedButton2->setAccessibleName(SpeedButton2->toolTip());
    UpDown1Up->setAccessibleName(TranslateText(QStringLiteral("Move up")));
    UpDown1Down->setAccessibleName(TranslateText(QStringLiteral("Move down")));
    ListView1->setAccessibleName(windowTitle());
    OrderTabs();
    // The title's letter reaches the picture's first label.
    TitleLabel->setBuddy(LabelPosition);

    RefreshLabels();
    UpdateCommands();
    GiveMnemonics(this);
}

// Siblings created later lie above earlier ones, so the order of creation is the drawing order:
// white background, bar, end lines, role shapes, then labels.
void TSetupTableDialog::BuildPicture()
{
    TitleLabel = new QLabel(TranslateText(QStringLiteral("Connection: (drag'n'drop)")), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    TitleLabel->setGeometry(220, 70, 415, 18);

    Image1 = new TBarPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(220, 90, 415, 200);

    Shape1 = new TRoleShape(this, 8);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The bar covers x = 323 to 602 (323 + 280 - 1), which is where the two vertical lines below
    // stand, marking its ends.
    Shape1->setGeometry(323, 178, 280, 43);
    Shape1->SetBrushColor(ColorToQColor(NormalColor));
    const auto line = [this](const char* name, int x) {
        auto* shape = new TRoleShape(this, 0);
        shape->setObjectName(QString::fromLatin1(name));
        shape->setGeometry(x, 240, 1, 25);
        shape->SetBrushColor(ColorToQColor(0x706449));
        return shape;
    };
    Shape9 = line("Shape9", 323);
    Shape8 = line("Shape8", 602);

    struct Place
    {
        // One label: the member to fill, its object name, its role, the top left corner of its
        // shape and its text alignment. The nine text slots form a grid within the bar: columns at
        // 324, 417 and 510 are 93 apart (92 wide plus a gap of 1), rows at 179, 193 and 207 are 14
        // apart (13 high plus 1).
        TRoleLabel** member;
        const char* name;
        TColumnRole role;
        int x, y;
        Qt::Alignment align;
    };
    const Place places[] = {
        {&LabelPosition, "LabelPosition", TColumnRole::Position, 233, 121, Qt::AlignHCenter},
        {&LabelStart, "LabelStart", TColumnRole::Start, 265, 265, Qt::AlignHCenter},
        {&LabelEnde, "LabelEnde", TColumnRole::End, 536, 265, Qt::AlignHCenter},
        {&LabelDauer, "LabelDauer", TColumnRole::Length, 400, 227, Qt::AlignHCenter},
        {&LabelTermin, "LabelTermin", TColumnRole::Termin, 513, 105, Qt::AlignHCenter},
        {&LabelColor, "LabelColor", TColumnRole::Color, 421, 153, Qt::AlignHCenter},
        {&LabelTopLeft, "LabelTopLeft", TColumnRole::TextLeftTop, 324, 179, Qt::AlignLeft},
        {&LabelCenterLeft, "LabelCenterLeft", TColumnRole::TextLeftMiddle, 324, 193, Qt::AlignLeft},
        {&LabelBottomLeft, "LabelBottomLeft", TColumnRole::TextLeftBottom, 324, 207, Qt::AlignLeft},
        {&LabelTopMiddle, "LabelTopMiddle", TColumnRole::TextCenterTop, 417, 179, Qt::AlignHCenter},
        {&LabelCenterMiddle, "LabelCenterMiddle", TColumnRole::TextCenterMiddle, 417, 193, Qt::AlignHCenter},
        {&LabelBottomMiddle, "LabelBottomMiddle", TColumnRole::TextCenterBottom, 417, 207, Qt::AlignHCenter},
        {&LabelTopRight, "LabelTopRight", TColumnRole::TextRightTop, 510, 179, Qt::AlignRight},
        {&LabelCenterRight, "LabelCenterRight", TColumnRole::TextRightMiddle, 510, 193, Qt::AlignRight},
        {&LabelBottomRight, "LabelBottomRight", TColumnRole::TextRightBottom, 510, 207, Qt::AlignRight},
    };
    // Shapes first, so that every label lies above every shape.
    std::array<TRoleShape*, 15> shapes{};
    // The table must have as many entries as there are shapes, since both loops index it by the
    // shape count.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        shapes[i] = new TRoleShape(this, 5);
        // The object name follows from the label's: LabelStart gives ShapeStart.
        shapes[i]->setObjectName(QString::fromLatin1(places[i].name).replace(QLatin1String("Label"),
                                                                              QLatin1String("Shape")));
        shapes[i]->setGeometry(places[i].x, places[i].y, 92, 13);
    }
    QFont small = font();
    small.setPixelSize(11);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        auto* label = new TRoleLabel(this, this, places[i].role);
        label->setObjectName(QString::fromLatin1(places[i].name));
        // The label is inset by 2 on both sides of its 92-wide shape, hence 88: for x = 417 it
        // starts at 419 and ends 2 before the shape does.
        label->setGeometry(places[i].x + 2, places[i].y, 88, 13);
        // Column names come from documents: never read them as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(places[i].align | Qt::AlignVCenter);
        label->setFont(small);
        label->Shape = shapes[i];
        *places[i].member = label;
        // FLabels follows the order of the table above. The code here finds a label by its Role()
        // and not by its position, so the table can be reordered.
        FLabels[i] = label;
    }
}

// The keyboard walks the picture as it is seen: above the bar, the bar's
// text slots row by row, below it, and then on to the buttons.
void TSetupTableDialog::OrderTabs()
{
    const std::array<QWidget*, 21> order{
        SpeedButton1,     SpeedButton2,     ListView1,      UpDown1Up,      UpDown1Down,       LabelPosition,
        LabelTermin,      LabelColor,       LabelTopLeft,   LabelTopMiddle, LabelTopRight,     LabelCenterLeft,
        LabelCenterMiddle, LabelCenterRight, LabelBottomLeft, LabelBottomMiddle, LabelBottomRight, LabelDauer,
        LabelStart,       LabelEnde,        Button2};
    // Each call places one widget directly after its predecessor, so the pairs must be linked from
    // front to back to form a single chain.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(Button2, Button5);
    setTabOrder(Button5, Button6);
}

QString TSetupTableDialog::RoleCaption(TColumnRole role)
{
    switch (role) {
    case TColumnRole::Position:
        return TranslateText(QStringLiteral("Resource"));
    case TColumnRole::Start:
        return TranslateText(QStringLiteral("Start"));
    case TColumnRole::End:
        return TranslateText(QStringLiteral("End"));
    case TColumnRole::Length:
        return TranslateText(QStringLiteral("Length"));
    case TColumnRole::Termin:
        return TranslateText(QStringLiteral("Deadline"));
    case TColumnRole::Color:
        return TranslateText(QStringLiteral("Colour"));
    case TColumnRole::TextLeftTop:
        return TranslateText(QStringLiteral("Text top left"));
    case TColumnRole::TextLeftMiddle:
        return TranslateText(QStringLiteral("Text middle left"));
    case TColumnRole::TextLeftBottom:
        return TranslateText(QStringLiteral("Text bottom left"));
    case TColumnRole::TextCenterTop:
        return TranslateText(QStringLiteral("Text top centre"));
    case TColumnRole::TextCenterMiddle:
        return TranslateText(QStringLiteral("Text middle centre"));
    case TColumnRole::TextCenterBottom:
        return TranslateText(QStringLiteral("Text bottom centre"));
    case TColumnRole::TextRightTop:
        return TranslateText(QStringLiteral("Text top right"));
    case TColumnRole::TextRightMiddle:
        return TranslateText(QStringLiteral("Text middle right"));
    case TColumnRole::TextRightBottom:
        return TranslateText(QStringLiteral("Text bottom right"));
    default:
        return QString();
    }
}

TRoleLabel* TSetupTableDialog::LabelOfRole(TColumnRole role) const
{
    for (TRoleLabel* label : FLabels) {
        if (label->Role() == role)
            return label;
    }
    return nullptr;
}

// Required labels must have a column before OK goes through. The deadline and the nine text slots
// may stay empty.
bool TSetupTableDialog::IsRequired(const TRoleLabel* label)
{
    switch (label->Role()) {
    case TColumnRole::Position:
    case TColumnRole::Start:
    case TColumnRole::End:
    case TColumnRole::Color:
    case TColumnRole::Length:
        return true;
    default:
        return false;
    }
}

// Decides which column types a role can use, for drops, for swapping back and for the entries of
// the label menu. Text slots take any type, so a date column can serve both as the start and as a
// text on the bar.
bool TSetupTableDialog::AcceptsType(const TRoleLabel* label, int type)
{
    switch (label->Role()) {
    case TColumnRole::Length:
        return type == static_cast<int>(TColumnType::Number);
    case TColumnRole::Position:
    case TColumnRole::Color:
        return type == static_cast<int>(TColumnType::Pulldown);
    case TColumnRole::Start:
    case TColumnRole::End:
    case TColumnRole::Termin:
        return type == static_cast<int>(TColumnType::Date);
    default:
        return true;
    }
}

// Sets a connection without touching the colours or validity; callers run RefreshLabels once all
// their changes are made.
void TSetupTableDialog::SetLabel(TRoleLabel* label, const QString& caption, int type)
{
    label->setText(caption);
    label->Tag = type;
}

TColor TSetupTableDialog::LabelColorOf(const TRoleLabel* label)
{
    return QColorToColor(label->Shape->BrushColor());
}

// Recomputes all that depends on the connections and the selected row: shape colours, text
// colours, accessible descriptions and FValid. It has to run after any change to either, since
// nothing else updates them.
void TSetupTableDialog::RefreshLabels()
{
    FValid = true;
    const QTreeWidgetItem* row = SelectedRow();
    for (TRoleLabel* label : FLabels) {
        // Relies on the nine text roles coming last in TColumnRole, from TextLeftTop on.
        const bool textSlot = label->Role() >= TColumnRole::TextLeftTop;
        // Names are compared exactly, so one selected column can highlight several labels at once.
        TColor color = row && label->text() == row->text(ColName) ? HighlightColor : NormalColor;
        // Missing wins over the highlight, and a single such label makes the whole setup invalid.
        if (label->text().isEmpty() && IsRequired(label)) {
            color = MissingColor;
            FValid = false;
        }
        label->Shape->SetBrushColor(ColorToQColor(color));
        // A text slot lies on the bar, which already has the normal colour, so its shape appears
        // only for the highlight. The other roles keep their shape visible throughout.
        label->Shape->setVisible(!textSlot || color == HighlightColor);
        // Dark text on the light highlight, light text on the dark bar.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(color == HighlightColor ? clBlack : clWhite));
        label->setPalette(palette);
        // A reader hears the role by name and the column it is connected to.
        label->setAccessibleDescription(label->text().isEmpty() ? TranslateText(QStringLiteral("not connected"))
                                                                : label->text());
    }
}

// Only the commands that need a row are switched; adding a column stays possible with an empty
// list.
void TSetupTableDialog::UpdateCommands()
{
    const bool selected = SelectedRow() != nullptr;
    for (QWidget* widget : {static_cast<QWidget*>(SpeedButton2), static_cast<QWidget*>(Button2), UpDown1})
        widget->setEnabled(selected);
    Spaltelschen1->setEnabled(selected);
    Spalteeditieren1->setEnabled(selected);
}

// --- list ---

QTreeWidgetItem* TSetupTableDialog::SelectedRow() const
{
    // The global qualifier is needed because this member hides the helper of the same name.
    return ::SelectedRow(ListView1);
}

QString TSetupTableDialog::UniqueName(const QString& name, const QTreeWidgetItem* except) const
{
    return UniqueRowCaption(ListView1, ColName, name, except);
}

QTreeWidgetItem* TSetupTableDialog::AddColumnRow(int index, const QString& name, const QString& typeName,
                                                 const QString& items)
{
    auto* row = new QTreeWidgetItem;
    // The name is made unique before the row joins the list, so the row cannot collide with
    // itself.
    row->setText(ColName, UniqueName(name));
    row->setText(ColType, typeName);
    row->setText(ColItems, items);
    row->setText(ColIndex, QString::number(index));
    // From here on the list owns the row, and deleting the row also takes it out of the list.
    ListView1->addTopLevelItem(row);
    return row;
}

QTreeWidgetItem* TSetupTableDialog::FindRow(const QString& caption) const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        if (ListView1->topLevelItem(i)->text(ColName) == caption)
            return ListView1->topLevelItem(i);
    }
    return nullptr;
}

// Tells whether a column serves one of the six roles outside the text slots; a column used merely
// as bar text does not count. EditColumnClick passes the answer to the column dialog.
bool TSetupTableDialog::IsRoleColumn(const QString& name) const
{
    for (const TRoleLabel* label : {LabelPosition, LabelTermin, LabelColor, LabelDauer, LabelEnde, LabelStart}) {
        if (label->text() == name)
            return true;
    }
    return false;
}

// Replaces the item text of the row with this caption. Returns false and changes nothing if there
// is no such row.
bool TSetupTableDialog::SetRowItems(const QString& caption, const QString& items)
{
    QTreeWidgetItem* row = FindRow(caption);
    if (!row)
        return false;
    row->setText(ColItems, items);
    return true;
}

// --- values ---

void TSetupTableDialog::LoadValues(const TColumnSetup& values)
{
    // Set again by showEvent, so the flag tells whether the dialog was shown since it was last
    // filled.
    FActivated = false;
    ListView1->clear();
    for (const TSetupColumnRow& row : values.Rows)
        AddColumnRow(row.FormerIndex, row.Name, row.TypeName, row.Items);
    for (TRoleLabel* label : FLabels) {
        // The stored labels are indexed by role, here and in Values, so both directions agree
        // whatever the order of FLabels.
        const TSetupRoleLabel& value = values.Labels[static_cast<std::size_t>(label->Role())];
        SetLabel(label, value.Caption, static_cast<int>(value.Type));
    }
    RefreshLabels();
    UpdateCommands();
}

TColumnSetup TSetupTableDialog::Values() const
{
    TColumnSetup values;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(i);
        bool ok = false;
        const int former = row->text(ColIndex).toInt(&ok, 10);
        // An index text that is not a number is handed back as -1, the value a new column has.
        values.Rows.push_back({row->text(ColName), row->text(ColType), row->text(ColItems), ok ? former : -1});
    }
    for (const TRoleLabel* label : FLabels) {
        // The Tag goes through the type's name and back, so an ordinal out of range ends as the
        // type of the first name rather than as an invalid enumerator.
        values.Labels[static_cast<std::size_t>(label->Role())] = {label->text(),
                                                                  ColumnTypeFromName(TypeName(label->Tag))};
    }
    return values;
}

void TSetupTableDialog::showEvent(QShowEvent* event)
{
    FActivated = true;
    RefreshLabels();
    ListView1->setHeaderLabels({TranslateText(QStringLiteral("Name")), TranslateText(QStringLiteral("Type")),
                                QStringLiteral("Format"), QStringLiteral("index")});
    QDialog::showEvent(event);
}

// --- commands ---

void TSetupTableDialog::NewColumnClick()
{
    // The row enters the list before it is edited, because EditColumnClick works on the selected
    // row. Cancelling the column dialog therefore leaves a text column with the default name in
    // the list.
    QTreeWidgetItem* row = AddColumnRow(-1, TranslateText(QStringLiteral("New Column")),
                                        QString(ColumnTypeNames[static_cast<int>(TColumnType::Text)]), QString());
    ListView1->setCurrentItem(row);
    ListView1->setFocus();
    EditColumnClick();
}

void TSetupTableDialog::DeleteColumnClick()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    // The name is copied because the labels are searched by it and the row is deleted afterwards.
    const QString name = row->text(ColName);
    // Every connection to the column is cleared. A required label among them turns to the missing
    // colour, and OK refuses until it is connected again.
    for (TRoleLabel* label : FLabels) {
        if (label->text() == name)
            label->setText(QString());
    }
    delete row;
    RefreshLabels();
    UpdateCommands();
}

void TSetupTableDialog::EditColumnClick()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    // The old name is the key by which the labels refer to this column, so it is kept until they
    // have been updated.
    const QString oldName = row->text(ColName);
    // The column connected to the resource label is special: its item text is left as it is after
    // the dialog closes.
    const bool position = LabelPosition->text() == oldName;
    FColumnDialog->Fill(oldName, TypeOrdinal(row->text(ColType)), row->text(ColItems), position,
                        IsRoleColumn(oldName));
    if (FColumnDialog->exec() != QDialog::Accepted)
        return;
    QString newName = FColumnDialog->Edit1->text();
    // The uniqueness check runs only for a changed name and is given the edited row as the
    // exception.
    if (newName != oldName)
        newName = UniqueName(newName, row);
    // The combo box index is used directly as the type ordinal, so its entries must be in the
    // order of ColumnTypeNames.
    const int type = FColumnDialog->ComboBox1->currentIndex();
    // One column may feed several labels, so all are checked, and each match takes both the new
    // name and the new type.
    for (TRoleLabel* label : FLabels) {
        if (label->text() == oldName)
            SetLabel(label, newName, type);
    }
    row->setText(ColName, newName);
    row->setText(ColType, TypeName(type));
    // The resources are edited in their own dialog; their records stay.
    if (!position)
        row->setText(ColItems, FColumnDialog->ItemsCommaText());
    ListView1->setFocus();
    RefreshLabels();
}

// Swaps the texts of two rows instead of moving items. With rows A, B and B selected, moving up
// writes B into the first row and A into the second, then selects the first. Without a neighbour
// in that direction nothing happens.
void TSetupTableDialog::MoveRow(int direction)
{
    QTreeWidgetItem* row = SelectedRow();
    QTreeWidgetItem* other = NeighbourRow(ListView1, row, direction);
    if (!other)
        return;
    // The hidden columns are swapped too, so the item text and former index stay with their
    // column. The labels refer to names and need no change.
    for (int column = ColName; column <= ColIndex; ++column) {
        const QString text = row->text(column);
        row->setText(column, other->text(column));
        other->setText(column, text);
    }
    ListView1->setCurrentItem(other);
    RefreshLabels();
}

void TSetupTableDialog::OkClick()
{
    // Brings FValid up to date before it is tested.
    RefreshLabels();
    if (!FValid) {
        MessageDlg(TranslateText(QStringLiteral("The current configuration is invalid.\\nPlease connect the remaining "
                                                "red fields with a column of the table.")),
                   mtInformation, MsgButton(mbOK));
        return;
    }
    // Runs while the dialog is still open; accept() closes it afterwards whether or not a callback
    // is set.
    if (OnConfirm)
        OnConfirm();
    accept();
}

// --- drag and drop ---

void TSetupTableDialog::ListView1StartDrag()
{
    // Without a selected row the name stays empty, which LabelDragOver refuses for every label.
    const QTreeWidgetItem* row = SelectedRow();
    FDragName = row ? row->text(ColName) : QString();
    FDragType = row ? TypeOrdinal(row->text(ColType)) : 0;
}

void TSetupTableDialog::LabelStartDrag(TRoleLabel* label)
{
    FDragName = label->text();
    FDragType = label->Tag;
}

bool TSetupTableDialog::LabelDragOver(TRoleLabel* label)
{
    // Remembered even when the drop is refused, so the current label is the one last dragged over.
    FCurrentLabel = label;
    return !FDragName.isEmpty() && AcceptsType(label, FDragType);
}

// Exchanges the label's connection with the dragged one, so afterwards FDragName and FDragType
// hold what the target had before. Dragging a start label "Begin" onto an end label "Finish"
// leaves "Begin" on the end label and "Finish" for LabelEndDrag to put on the start label.
void TSetupTableDialog::LabelDragDrop(TRoleLabel* label)
{
    const QString formerName = label->text();
    const int formerType = label->Tag;
    SetLabel(label, FDragName, FDragType);
    FDragName = formerName;
    FDragType = formerType;
    RefreshLabels();
}

// Finishes a drag that began on a label. Example: a date column dragged from Start to a text slot
// holding a text column empties Start, because Start takes dates only. A label dropped on itself
// gets its own connection back, and a cancelled drag changes no connection.
void TSetupTableDialog::LabelEndDrag(TRoleLabel* source, bool dropped)
{
    if (dropped) {
        // The target's former connection comes back to the source when the
        // source can take it: two labels swap, or the source empties.
        if (FDragName.isEmpty() || AcceptsType(source, FDragType))
            SetLabel(source, FDragName, FDragType);
        else
            source->setText(QString());
    }
    RefreshLabels();
}

void TSetupTableDialog::RunDrag(QWidget* source, TRoleLabel* sourceLabel)
{
    auto* mime = new QMimeData;
    // The data carries just the token; the column's name and type stay in the dialog's drag
    // fields.
    mime->setData(DragMimeType, DragToken());
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    // Blocks until the drag ends. A successful drop has already run LabelDragDrop by then, so the
    // drag fields hold the target's former connection. Qt disposes of the drag object and its
    // data.
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    if (sourceLabel)
        LabelEndDrag(sourceLabel, action != Qt::IgnoreAction);
    else
        RefreshLabels();
}

QByteArray TSetupTableDialog::DragToken() const
{
    // The dialog's own address as hexadecimal text tells its drags from those of another open
    // dialog of this kind. It is only compared, never turned back into a pointer.
    return QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}

// --- label context menu ---

void TSetupTableDialog::LabelContextPopup(TRoleLabel* label, const QPoint& globalPos)
{
    // The menu opens without blocking, so the chosen action finds its label through this field
    // later.
    FCurrentLabel = label;
    const QList<QAction*> actions = LabelPopupMenu->actions();
    // Removes the column entries of the previous popup, leaving the two fixed ones. The loop runs
    // over a copy of the action list, so removing entries does not shift the indexes.
    for (int i = 2; i < actions.size(); ++i) {
        LabelPopupMenu->removeAction(actions[i]);
        // Removing an action from the menu does not delete it, and the dialog lives on, so old
        // entries would pile up without this.
        actions[i]->deleteLater();
    }
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QString name = ListView1->topLevelItem(i)->text(ColName);
        const int type = TypeOrdinal(ListView1->topLevelItem(i)->text(ColType));
        // A menu would take "&" for a mnemonic; the name shows as it is.
        QAction* action = LabelPopupMenu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setData(type);
        // Columns of an unsuitable type stay visible but cannot be chosen.
        action->setEnabled(AcceptsType(label, type));
        // Captures the plain name, not the menu text: a column "R&D" is shown through "R&&D" but
        // must be connected as "R&D" to match its row.
        connect(action, &QAction::triggered, this, [this, name, type] { ConnectCurrentLabel(name, type); });
    }
    LabelPopupMenu->popup(globalPos);
}

void TSetupTableDialog::LabelKeyboardPopup(TRoleLabel* label)
{
    LabelContextPopup(label, label->mapToGlobal(QPoint(0, label->height())));
    // The first column the label accepts is active, so that arrows and
    // Enter choose at once.
    for (QAction* action : LabelPopupMenu->actions()) {
        // Skips the clear command, so that Enter cannot remove the connection by accident. If no
        // column suits the label, no entry is made active.
        if (action->isEnabled() && !action->isSeparator() && action != clearlabel) {
            LabelPopupMenu->setActiveAction(action);
            break;
        }
    }
}

void TSetupTableDialog::ConnectCurrentLabel(const QString& name, int type)
{
    if (!FCurrentLabel)
        return;
    SetLabel(FCurrentLabel, name, type);
    RefreshLabels();
}

void TSetupTableDialog::ClearLabelClick()
{
    if (!FCurrentLabel)
        return;
    // Only the text is emptied and the Tag stays, since an empty text alone marks a label as
    // unconnected.
    FCurrentLabel->setText(QString());
    RefreshLabels();
}
