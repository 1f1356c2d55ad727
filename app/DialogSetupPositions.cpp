/*
 * Edits the resources: description, number of rows and a week of working times for each. A list
 * row carries its whole record as comma text in hidden data. Selecting a row unpacks the record
 * into the memo, the spin box and FDays, and each edit is packed into the selected row at once, so
 * Values only reads the rows. The weekday grid stores no texts of its own but asks for them from
 * FDays. The values present when the dialog is shown are kept, and reject puts them back.
 */
#include "app/DialogSetupPositions.h"

#include "app/DialogMnemonics.h"

#include "app/DialogEditTime.h"
#include "app/SetupListRows.h"
#include "components/GridTrees/GridStringTree.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/MemIniFile.h"
#include "document/MessageBox.h"
#include "platform/FormatSettings.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Where a row keeps its two hidden sub-items.
constexpr int ItemTextRole = Qt::UserRole;
// The index handed in for the row, which travels with it when rows change places; a row added in
// the dialog has -1.
constexpr int FormerIndexRole = Qt::UserRole + 1;

// The fields of a resource's item text.
constexpr int FieldDescription = 0;
// The week in the form that StoreWorkTimes writes and ParseWorkTimes reads; a new resource leaves
// it out.
constexpr int FieldWorkTimes = 1;
constexpr int FieldRowCount = 2;

constexpr int WeekdayColumn = 0;
constexpr int BeginColumn = 1;
constexpr int EndColumn = 2;
constexpr int HoursColumn = 3;
// The widths the weekday columns are laid out for; a font that needs more
// room for a caption or a weekday widens them. In days mode the weekday
// column takes the width of all four.
constexpr int BaseColumnWidths[4] = {90, 50, 50, 63};

constexpr int MinRowCount = 1;
constexpr int MaxRowCount = 32767;

// The minute of the day a stored time of day stands for.
int MinuteOfDay(double time)
{
    // The remainder keeps the result within 0 to 1439: 1440 minutes become 0, where QTime would
    // reject an hour of 24.
    return TimeToMinutes(time) % (24 * 60);
}

} // namespace

TSetupPositionsDialog::TSetupPositionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupPositionsDialog"));

    // --- The resources ---
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(1);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setMinimumWidth(180);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1SelectItem(); });

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    UpDown1 = new QWidget(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1Up = new QToolButton(UpDown1);
    UpDown1Up->setObjectName(QStringLiteral("UpDown1Up"));
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Down = new QToolButton(UpDown1);
    UpDown1Down->setObjectName(QStringLiteral("UpDown1Down"));
    UpDown1Down->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout(UpDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(UpDown1Up);
    arrows->addWidget(UpDown1Down);
    arrows->addStretch();
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1Click(false); });

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // --- The selected resource ---
    LabelMemo = new QLabel(this);
    Memo1 = new QPlainTextEdit(this);
    LabelField(LabelMemo, Memo1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field; a tab character has no place in these lines.
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(72);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });

    LabelRows = new QLabel(this);
    Edit1 = new QSpinBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    LabelField(LabelRows, Edit1);
    Edit1->setRange(MinRowCount, MaxRowCount);
    Edit1->setValue(1);
    connect(Edit1, &QSpinBox::valueChanged, this, [this](int value) { UpDown2Click(value); });

    GridStringTree1 = new TGridStringTree(this);
    GridStringTree1->setObjectName(QStringLiteral("GridStringTree1"));
    GridStringTree1->Header()->SetOptions(GridStringTree1->Header()->Options() | hoVisible);
    TCustomGridTreeOptions& options = GridStringTree1->TreeOptions();
    options.SetPaintOptions(options.PaintOptions() & ~(toShowRoot | toShowTreeLines | toShowButtons));
    options.SetMiscOptions(options.MiscOptions() | toCheckSupport);
    options.SetSelectionOptions(options.SelectionOptions() | toFullRowSelect);
    TGridTreeColumns& columns = GridStringTree1->Header()->Columns();
    for (int width : BaseColumnWidths)
        columns.Add()->SetWidth(width);
    // One node for each day; the node's index is the index into FDays and LongDayNames.
    GridStringTree1->SetRootNodeCount(7);
    for (PGridNode node = GridStringTree1->GetFirst(); node; node = GridStringTree1->GetNextSibling(node))
        GridStringTree1->SetCheckType(node, ctCheckBox);
    // The grid fetches its texts while painting, so after a change to FDays an Invalidate is
    // enough to show it.
    GridStringTree1->OnGetText = [this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType,
                                        QString& text) { text = WeekdayText(node, column); };
    GridStringTree1->OnChecked = [this](TBaseGridTree*, PGridNode) { GridStringTree1Checked(); };
    GridStringTree1->OnChange = [this](TBaseGridTree*, PGridNode) { GridStringTree1Change(); };
    GridStringTree1->OnColumnDblClick = [this](TBaseGridTree*, TColumnIndex, TShiftState) { Button6Click(); };

    Button5 = new QPushButton(this);
    Button5->setObjectName(QStringLiteral("Button5"));
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    Button6 = new QPushButton(this);
    Button6->setObjectName(QStringLiteral("Button6"));
    // The caption is rewritten whenever a weekday is selected, so a mnemonic put into it would not
    // last.
    LeaveWithoutMnemonic(Button6);
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });

    LabelUnit = new QLabel(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    LabelField(LabelUnit, ComboBox1);
    ComboBox1->addItem(QString());
    ComboBox1->addItem(QString());
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ComboBox1Change(); });

    Button3 = new QPushButton(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setDefault(true);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    Button4 = new QPushButton(this);
    Button4->setObjectName(QStringLiteral("Button4"));
    // reject is virtual, so this reaches the override below, which restores the values; Escape
    // takes the same way.
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

    EditTimeDialog = new TEditTimeDialog(this);

    // --- Layout ---
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(SpeedButton1);
    listButtons->addWidget(SpeedButton2);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ListView1, 1);
    listRow->addWidget(UpDown1);
    auto* left = new QVBoxLayout;
    left->addLayout(listRow, 1);
    left->addLayout(listButtons);
    left->addWidget(Button1);

    auto* rows = new QHBoxLayout;
    rows->addWidget(LabelRows, 1);
    rows->addWidget(Edit1);
    auto* dayButtons = new QHBoxLayout;
    dayButtons->addWidget(Button5);
    dayButtons->addWidget(Button6);
    dayButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(LabelMemo);
    right->addWidget(Memo1);
    right->addLayout(rows);
    right->addWidget(GridStringTree1, 1);
    right->addLayout(dayButtons);

    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelUnit);
    bottom->addWidget(ComboBox1);
    bottom->addStretch();
    bottom->addWidget(Button3);
    bottom->addWidget(Button4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // The texts and first states come last, as they touch widgets from all parts of the dialog.
    TranslateTexts();
    ComboBox1->setCurrentIndex(0);
    // Called directly: the box took index 0 with its first entry, so setting 0 again sends no
    // signal.
    ComboBox1Change();
    ListView1SelectItem();
    GridStringTree1Change();
}

TSetupPositionsDialog::~TSetupPositionsDialog()
{
    // The children outlive this part of the object: nothing they report
    // while they are torn down may reach the handlers.
    FDestroying = true;
    for (QObject* child : {static_cast<QObject*>(ListView1), static_cast<QObject*>(Memo1), static_cast<QObject*>(Edit1),
                           static_cast<QObject*>(ComboBox1)})
        child->disconnect(this);
    // The grid reports through plain callbacks, which disconnect does not reach, so they are
    // cleared one by one.
    GridStringTree1->OnGetText = nullptr;
    GridStringTree1->OnChecked = nullptr;
    GridStringTree1->OnChange = nullptr;
    GridStringTree1->OnColumnDblClick = nullptr;
}

// --- Filling and reading back -----------------------------------------------------------------------------

void TSetupPositionsDialog::LoadValues(const TResourceSetup& values)
{
    // Only a later showing sets the flag again.
    FActivated = false;
    Fill(values);
}

void TSetupPositionsDialog::Fill(const TResourceSetup& values)
{
    {
        // The change handler is called once below instead, which also covers an index that stays
        // the same.
        const QSignalBlocker quiet(ComboBox1);
        // 0 is the day and 1 the minute; a stored value outside that range is taken as the nearer
        // of the two.
        ComboBox1->setCurrentIndex(std::clamp(values.MinUnit, 0, 1));
    }
    ComboBox1Change();
    ListView1->clear();
    // Each row is selected as it is added, and this is what gives it its caption: the selection
    // loads the description into the memo, whose change handler names the row. A row added without
    // being selected would stay blank. The last row remains selected.
    for (const TSetupResourceRow& row : values.Rows)
        ListView1->setCurrentItem(AddResourceRow(row.ItemText, row.FormerIndex));
    // Covers an empty list too, where the loop selects nothing and the buttons still have to be
    // disabled.
    ListView1SelectItem();
}

TResourceSetup TSetupPositionsDialog::Values() const
{
    TResourceSetup values;
    values.MinUnit = ComboBox1->currentIndex();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(i);
        values.Rows.push_back({ItemText(row), FormerIndex(row)});
    }
    return values;
}

// --- Rows ---------------------------------------------------------------------------------------------------

QTreeWidgetItem* TSetupPositionsDialog::AddResourceRow(const QString& itemText, int formerIndex)
{
    // The caption stays empty here; Memo1Change sets it once the row is selected.
    auto* row = new QTreeWidgetItem(ListView1);
    row->setData(0, ItemTextRole, itemText);
    row->setData(0, FormerIndexRole, QString::number(formerIndex));
    return row;
}

QString TSetupPositionsDialog::UniqueName(const QString& name) const
{
    return UniqueRowCaption(ListView1, 0, name);
}

QTreeWidgetItem* TSetupPositionsDialog::SelectedRow() const
{
    // The leading :: reaches the free function; without it the name would mean this method.
    return ::SelectedRow(ListView1);
}

QString TSetupPositionsDialog::ItemText(const QTreeWidgetItem* row)
{
    return row ? row->data(0, ItemTextRole).toString() : QString();
}

// A missing row and a text that is no number both give -1, the same value as a row added in the
// dialog.
int TSetupPositionsDialog::FormerIndex(const QTreeWidgetItem* row)
{
    bool ok = false;
    const int index = row ? row->data(0, FormerIndexRole).toString().toInt(&ok) : -1;
    return ok ? index : -1;
}

// Unpacks the record, replaces one field and packs it again, so the other fields keep their
// values. The description is itself comma text, held as a single field of the record.
void TSetupPositionsDialog::SetItemField(QTreeWidgetItem* row, int field, const QString& text)
{
    TCommaText item = TCommaText::CreateFromCommaText(ItemText(row));
    item.SetItem(field, text);
    row->setData(0, ItemTextRole, item.GetCommaText());
}

TStringList TSetupPositionsDialog::MemoLines() const
{
    TStringList lines;
    lines.SetText(Memo1->toPlainText());
    return lines;
}

// Loads the selected row into the controls. With no row selected, the memo, the spin box and FDays
// keep their last contents, and only the buttons follow; edits then go nowhere, because the
// handlers look for a selected row first.
void TSetupPositionsDialog::ListView1SelectItem()
{
    if (FDestroying)
        return;
    QTreeWidgetItem* row = SelectedRow();
    if (row) {
        // The record is unpacked twice: first into its fields, then the description field into the
        // lines of the memo.
        const TCommaText item = TCommaText::CreateFromCommaText(ItemText(row));
        // Loading the description runs its change handler, which sets the caption.
        Memo1->setPlainText(TCommaText::CreateFromCommaText(item.GetItem(FieldDescription))
                                .List()
                                .ToStringList()
                                .join(QLatin1Char('\n')));
        FDays = ParseWorkTimes(item.GetItem(FieldWorkTimes));
        LoadCheckStates();
        bool ok = false;
        const int rowCount = item.GetItem(FieldRowCount).toInt(&ok);
        // Without the blocker, loading would count as an edit and write the number back. A stored
        // 40000 is shown as 32767, the top of the range, but the record keeps 40000 until the user
        // changes it.
        const QSignalBlocker quiet(Edit1);
        Edit1->setValue(ok ? rowCount : 1);
    }
    GridStringTree1->Invalidate();
    UpDown1->setEnabled(row != nullptr);
    // The last remaining resource cannot be deleted; SpeedButton2Click checks this again.
    SpeedButton2->setEnabled(row != nullptr && ListView1->topLevelItemCount() > 1);
}

void TSetupPositionsDialog::Memo1Change()
{
    if (FDestroying)
        return;
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    const TStringList lines = MemoLines();
    // The row's own caption must not count as taken.
    row->setText(0, QString());
    // The first line becomes the caption. Only the caption is made unique: the description stored
    // below keeps the lines as typed, so two resources may have the same first line.
    row->setText(0, UniqueName(lines.Count() > 0 ? lines[0] : QString()));
    SetItemField(row, FieldDescription, lines.CommaText());
}

void TSetupPositionsDialog::UpDown2Click(int value)
{
    if (FDestroying)
        return;
    if (QTreeWidgetItem* row = SelectedRow())
        SetItemField(row, FieldRowCount, QString::number(std::clamp(value, MinRowCount, MaxRowCount)));
}

void TSetupPositionsDialog::SpeedButton1Click()
{
    TCommaText description;
    // Two lines for the memo, the first of which becomes the caption.
    description.Add(UniqueName(TranslateText(QStringLiteral("New Resource"))));
    description.Add(TranslateText(QStringLiteral("additional information")));
    TCommaText item;
    item.SetItem(FieldDescription, description.GetCommaText());
    // No working times of its own: the default week applies.
    item.SetItem(FieldRowCount, QStringLiteral("1"));
    QTreeWidgetItem* row = AddResourceRow(item.GetCommaText(), -1);
    // Selecting the row loads its description into the memo, so this has to come before selectAll;
    // the marked sample text is then replaced by the first key typed.
    ListView1->setCurrentItem(row);
    ListView1->scrollToItem(row);
    Memo1->setFocus();
    Memo1->selectAll();
}

void TSetupPositionsDialog::SpeedButton2Click()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row || ListView1->topLevelItemCount() <= 1)
        return;
    delete row;
    // Called directly so that the delete button goes off when this leaves a single row.
    ListView1SelectItem();
}

void TSetupPositionsDialog::UpDown1Click(bool up)
{
    QTreeWidgetItem* row = SelectedRow();
    QTreeWidgetItem* target = NeighbourRow(ListView1, row, up ? -1 : 1);
    if (!target)
        return;
    // The two items stay where they are and exchange their contents. These three roles are all
    // that a row carries; a further one would have to be added here or it would stay behind. With
    // A, B, C and B moved up, the list reads B, A, C, and the selection then follows B to the
    // first place.
    for (int role : {static_cast<int>(Qt::DisplayRole), ItemTextRole, FormerIndexRole}) {
        const QVariant value = row->data(0, role);
        row->setData(0, role, target->data(0, role));
        target->setData(0, role, value);
    }
    ListView1->setCurrentItem(target);
    ListView1->scrollToItem(target);
}

void TSetupPositionsDialog::Button1Click()
{
    const QTreeWidgetItem* source = SelectedRow();
    if (!source)
        return;
    // Edits are packed into the row as they are made, so its record is up to date. The loop
    // includes the source itself, which does no harm, and FDays needs no reload because the
    // selected row's times stay the same.
    const QString workTimes = TCommaText::CreateFromCommaText(ItemText(source)).GetItem(FieldWorkTimes);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        SetItemField(ListView1->topLevelItem(i), FieldWorkTimes, workTimes);
}

// --- Weekdays -----------------------------------------------------------------------------------------------

QString TSetupPositionsDialog::WeekdayText(PGridNode node, TColumnIndex column)
{
    const int day = static_cast<int>(GridStringTree1->GetNodeIndex(node));
    // FDays has seven entries; any other index gets an empty text.
    if (day < 0 || day >= 7)
        return QString();
    const TDayWorkTime& times = FDays[day];
    switch (column) {
    case WeekdayColumn:
        return TranslateText(QString::fromLatin1(LongDayNames[size_t(day)]));
    case BeginColumn:
        return TimeText(times.StartTime);
    case EndColumn:
        return TimeText(times.EndTime);
    case HoursColumn:
        return WorkingHoursText(times.Minutes);
    default:
        return QString();
    }
}

// 570 minutes give 9 and 30, shown as 09:30 with the separator of the format settings.
QString TSetupPositionsDialog::TimeText(double time)
{
    const int minutes = MinuteOfDay(time);
    const QString format = QStringLiteral("hh") + FormatSettings().TimeSeparator + QStringLiteral("mm");
    return QTime(minutes / 60, minutes % 60).toString(format);
}

// The digits after the comma are minutes, not a decimal fraction: 450 gives "7,30 h" and 485 gives
// "8,05 h". The sign is put in front separately, because -30 / 60 is 0 and would lose it; -30
// gives "-0,30 h".
QString TSetupPositionsDialog::WorkingHoursText(int minutes)
{
    const int magnitude = std::abs(minutes);
    const QString text = QString::number(magnitude / 60) + QLatin1Char(',') +
                         QStringLiteral("%1").arg(magnitude % 60, 2, 10, QLatin1Char('0')) + QStringLiteral(" h");
    return minutes < 0 ? QLatin1Char('-') + text : text;
}

int TSetupPositionsDialog::SelectedWeekday() const
{
    PGridNode node = GridStringTree1->GetFirstSelected();
    return node ? static_cast<int>(GridStringTree1->GetNodeIndex(node)) : -1;
}

void TSetupPositionsDialog::LoadCheckStates()
{
    // Setting a check state can call OnChecked. Without the flag, the handler would run after the
    // first node and copy the states of the remaining nodes, still those of the former resource,
    // into FDays and on into the row.
    FLoadingChecks = true;
    int day = 0;
    for (PGridNode node = GridStringTree1->GetFirst(); node && day < 7;
         node = GridStringTree1->GetNextSibling(node), ++day)
        GridStringTree1->SetCheckState(node, FDays[day].Enabled ? csCheckedNormal : csUncheckedNormal);
    FLoadingChecks = false;
}

// Packs FDays into the selected row and then loads that row again, so the grid shows what the
// stored text reads back as.
void TSetupPositionsDialog::StoreDays()
{
    if (QTreeWidgetItem* row = SelectedRow())
        SetItemField(row, FieldWorkTimes, StoreWorkTimes(FDays));
    ListView1SelectItem();
}

void TSetupPositionsDialog::GridStringTree1Checked()
{
    if (FDestroying || FLoadingChecks)
        return;
    int day = 0;
    for (PGridNode node = GridStringTree1->GetFirst(); node && day < 7;
         node = GridStringTree1->GetNextSibling(node), ++day)
        FDays[day].Enabled = IsCheckedState(GridStringTree1->CheckState(node));
    StoreDays();
}

void TSetupPositionsDialog::GridStringTree1Change()
{
    if (FDestroying)
        return;
    // -1 when no weekday is selected; both buttons are then disabled and the edit button gets its
    // neutral caption.
    const int day = SelectedWeekday();
    Button5->setEnabled(day >= 0);
    Button6->setEnabled(day >= 0);
    Button6->setText(
        day >= 0 ? TranslateFormat(QStringLiteral("Edit %s"), {TranslateText(QString::fromLatin1(LongDayNames[size_t(day)]))})
                 : TranslateText(QStringLiteral("Edit Weekday")));
}

void TSetupPositionsDialog::Button5Click()
{
    const int day = SelectedWeekday();
    if (day < 0 || !SelectedRow())
        return;
    const TDayWorkTime source = FDays[day];
    for (TDayWorkTime& target : FDays) {
        // The times, breaks and minutes are copied, but each day keeps its own check mark:
        // applying Monday's times does not turn Saturday into a working day.
        const bool enabled = target.Enabled;
        target = source;
        target.Enabled = enabled;
    }
    StoreDays();
}

void TSetupPositionsDialog::Button6Click()
{
    const int day = SelectedWeekday();
    // The minute unit is checked here as well, because a double click on the grid gets here even
    // while the button is hidden.
    if (ComboBox1->currentIndex() != 1 || day < 0 || !SelectedRow())
        return;
    TEditTimeDialog& editor = *EditTimeDialog;
    const TDayWorkTime& former = FDays[day];
    editor.EditBegin->setText(TimeText(former.StartTime));
    editor.EditEnde->setText(TimeText(former.EndTime));
    for (int b = 0; b < 3; ++b) {
        editor.PauseBeginn(b)->setText(TimeText(former.BreakStart[b]));
        editor.PauseDauer(b)->setText(QString::number(former.BreakMinutes[b]));
    }
    if (editor.exec() != QDialog::Accepted)
        return;

    // Every time is read before anything changes: one bad text leaves the
    // day as it was.
    TDayWorkTime changed = former;
    const auto readTime = [](const QLineEdit* edit, double& time) {
        if (TryStrToTime(edit->text(), time))
            return true;
        MessageDlg(TranslateFormat(QStringLiteral("'%s' is not a valid time"), {edit->text()}), mtError,
                   MsgButton(mbOK));
        return false;
    };
    // The second text is not read when the first is bad, so the user gets a single message.
    if (!readTime(editor.EditBegin, changed.StartTime) || !readTime(editor.EditEnde, changed.EndTime))
        return;
    for (int b = 0; b < 3; ++b) {
        if (!readTime(editor.PauseBeginn(b), changed.BreakStart[b]))
            return;
    }
    // A length that is no whole number counts as no break.
    int breakMinutes = 0;
    for (int b = 0; b < 3; ++b) {
        bool ok = false;
        const int length = editor.PauseDauer(b)->text().trimmed().toInt(&ok);
        changed.BreakMinutes[b] = ok ? length : 0;
        breakMinutes += changed.BreakMinutes[b];
    }
    // 8:00 to 16:30 with breaks of 30 minutes is 990 - 480 - 30 = 480, shown as "8,00 h". Breaks
    // longer than the span give a negative number, which WorkingHoursText shows with a minus sign.
    changed.Minutes = MinuteOfDay(changed.EndTime) - MinuteOfDay(changed.StartTime) - breakMinutes;
    FDays[day] = changed;
    StoreDays();
}

// --- Time unit, activation, OK and Cancel -------------------------------------------------------------------

void TSetupPositionsDialog::ComboBox1Change()
{
    if (FDestroying)
        return;
    // Index 1 is the minute. With the day as unit, the grid shows only the weekdays and their
    // check marks.
    const bool hours = ComboBox1->currentIndex() == 1;
    Button5->setVisible(hours);
    Button6->setVisible(hours);
    TGridTreeColumns& columns = GridStringTree1->Header()->Columns();
    for (TColumnIndex c : {BeginColumn, EndColumn, HoursColumn}) {
        TGridTreeColumn& column = columns.Items(c);
        column.SetOptions(hours ? column.Options() | coVisible : column.Options() & ~coVisible);
    }
    // Summed from the fitted widths, not from those now set, since the weekday column may already
    // be widened. With the base widths the sum is 90 + 50 + 50 + 63 = 253, so the grid looks
    // equally wide in both units.
    int allColumns = 0;
    for (int width : FColumnWidths)
        allColumns += width;
    columns.Items(WeekdayColumn).SetWidth(hours ? FColumnWidths[WeekdayColumn] : allColumns);
    GridStringTree1->Invalidate();
}

// Measures header captions and weekday names in the current font, so the captions have to be set
// before this runs.
void TSetupPositionsDialog::FitWeekdayColumns()
{
    const QFontMetrics metrics(GridStringTree1->font());
    TGridTreeColumns& columns = GridStringTree1->Header()->Columns();
    int allColumns = 0;
    // The weekday names stand right of the check boxes.
    int names = 0;
    for (PGridNode node = GridStringTree1->GetFirst(); node; node = GridStringTree1->GetNextSibling(node)) {
        const QRect text = GridStringTree1->GetDisplayRect(node, WeekdayColumn, true, true);
        // The right edge is taken relative to the column's left edge, which makes it the width the
        // column needs, check box included.
        names = std::max(names, text.right() - columns.Items(WeekdayColumn).Left() + GridStringTree1->TextMargin());
    }
    for (int c = 0; c < 4; ++c) {
        const TGridTreeColumn& column = columns.Items(c);
        const int caption = metrics.horizontalAdvance(column.Text()) + 2 * column.Margin() + 2;
        // The largest need wins; the names count for the weekday column alone. A caption 60 wide
        // with a margin of 4 needs 60 + 8 + 2 = 70, which widens a column laid out for 50.
        FColumnWidths[c] = std::max({BaseColumnWidths[c], caption, c == WeekdayColumn ? names : 0});
        allColumns += FColumnWidths[c];
    }
    const int frame = 2 * GridStringTree1->frameWidth();
    // Room for the four columns and all the rows below the header, so the whole week can be seen
    // without scrolling.
    GridStringTree1->setMinimumSize(allColumns + frame + 2, GridStringTree1->Header()->Height() +
                                                                static_cast<int>(GridStringTree1->TotalHeight()) +
                                                                frame + 2);
    for (int c = 0; c < 4; ++c)
        columns.Items(c).SetWidth(FColumnWidths[c]);
    // The loop above gave the weekday column its narrow width; with the day as unit this widens it
    // again.
    ComboBox1Change();
}

// Runs in the constructor and again whenever the dialog is shown, so a language changed in between
// takes effect.
void TSetupPositionsDialog::TranslateTexts()
{
    setWindowTitle(TranslateText(QStringLiteral("Edit resources...")));
    {
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->setItemText(0, TranslateText(QStringLiteral("Day")));
        ComboBox1->setItemText(1, TranslateText(QStringLiteral("Minute")));
    }
    ListView1->setHeaderLabels({TranslateText(QStringLiteral("Resource"))});
    const char* const headers[4] = {"Weekday", "Begin", "End", "Working hours"};
    TGridTreeColumns& columns = GridStringTree1->Header()->Columns();
    for (int c = 0; c < 4; ++c)
        columns.Items(c).SetText(TranslateText(QString::fromLatin1(headers[c])));
    SpeedButton1->setText(TranslateText(QStringLiteral("new")));
    SpeedButton1->setToolTip(SpeedButton1->text());
    SpeedButton2->setText(TranslateText(QStringLiteral("delete")));
    SpeedButton2->setToolTip(SpeedButton2->text());
    LabelMemo->setText(TranslateText(QStringLiteral("Complete Description of Resource")));
    LabelRows->setText(TranslateText(QStringLiteral("Number of Rows for this Resource")));
    LabelUnit->setText(TranslateText(QStringLiteral("Smallest Time Unit")));
    ListView1->setAccessibleName(ListView1->headerItem()->text(0));
    GridStringTree1->setAccessibleName(TranslateText(QStringLiteral("Working hours")));
    UpDown1Up->setAccessibleName(TranslateText(QStringLiteral("Move up")));
    UpDown1Down->setAccessibleName(TranslateText(QStringLiteral("Move down")));
    Button1->setText(TranslateText(QStringLiteral("Copy Setup to all Resources")));
    Button5->setText(TranslateText(QStringLiteral("Apply Time to all Days")));
    Button3->setText(TranslateText(QStringLiteral("OK")));
    Button4->setText(TranslateText(QStringLiteral("Cancel")));
    // "Edit Day" names the selected weekday: room for the longest name.
    int editWidth = 0;
    for (const char* day : LongDayNames) {
        Button6->setText(TranslateFormat(QStringLiteral("Edit %s"), {TranslateText(QString::fromLatin1(day))}));
        editWidth = std::max(editWidth, Button6->sizeHint().width());
    }
    Button6->setMinimumWidth(editWidth);
    // The loop above leaves the last weekday's name on the button; this puts back the caption for
    // the actual selection.
    GridStringTree1Change();
    // Has to follow the header texts, which it measures.
    FitWeekdayColumns();
    // Comes last, because setting a caption replaces the text and any mnemonic in it.
    GiveMnemonics(this);
}

void TSetupPositionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. Going on would take the half-edited state as the values to return to, and Cancel
    // would no longer undo the edits made before.
    if (event->spontaneous())
        return;
    FShownValues = Values();
    // Filling leaves the last row selected; the dialog opens on the first.
    if (QTreeWidgetItem* first = ListView1->topLevelItem(0))
        ListView1->setCurrentItem(first);
    FActivated = true;
    TranslateTexts();
}

void TSetupPositionsDialog::Button3Click()
{
    // Called before accept, so the callback can still read the values from the open dialog.
    if (OnConfirm)
        OnConfirm();
    accept();
}

void TSetupPositionsDialog::reject()
{
    // Restores rows and unit as they were when shown, so edits given up do not turn up at the next
    // showing. A dialog never shown has nothing to restore.
    if (FShownValues)
        Fill(*FShownValues);
    QDialog::reject();
}
