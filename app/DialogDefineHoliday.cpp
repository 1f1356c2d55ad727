/*
 * Lists named holiday rules in a tree and edits the selected one in the controls beside it. Each
 * node points to a heap record, which is deleted when the tree frees the node. Selecting a node
 * copies its record into the controls, and the controls' handlers write changes back at once and
 * repaint the node. FShowingRule is shared by all of this: while it is set, the handlers leave the
 * record alone. LoadValues fills the list, showing the dialog selects the first rule, and Values
 * collects the result.
 */
#include "app/DialogDefineHoliday.h"

#include "app/DialogMnemonics.h"

#include "components/GridTrees/GridColumns.h"
#include "components/GridTrees/GridHeader.h"
#include "document/DateRoutines.h"
#include "document/Language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>
#include <cstring>

// What each node of the list holds (through a pointer in its data); the
// enabled state is the node's check box, never stored twice.
struct TDefineHolidayDialog::THolidayRecord
{
    // Acts as the key of the list: AddHoliday refuses a name that FindHoliday already finds.
    QString Name;
    int32_t Value = 0; // day of the month, or days from Easter Sunday
    int32_t Month = 0; // 1 .. 12 for a fixed day; 0 counted from Easter
    bool Easter = false;
};

namespace {

// A rule the German-holidays button offers: a fixed day (Month 1 .. 12) or
// an offset from Easter Sunday (Month 0).
struct TGermanHoliday
{
    const char16_t* Name;
    int32_t Value;
    int32_t Month;
};

// The rows are added in this order. In the rows with month 0, -2 is the Friday before Easter
// Sunday and 39 the Thursday in the sixth week after it. The size is written out: one row more
// does not compile, while one row fewer leaves an entry with a null name.
constexpr std::array<TGermanHoliday, 20> GermanHolidays{{
    {u"Neujahr", 1, 1},
    {u"Heilige 3 K\u00F6nige", 6, 1},
    {u"Karfreitag", -2, 0},
    {u"Ostern", 0, 0},
    {u"Ostermontag", 1, 0},
    {u"Himmelfahrt", 39, 0},
    {u"Pfingsten", 49, 0},
    {u"Pfingstmontag", 50, 0},
    {u"Fronleichname", 60, 0},
    {u"Tag der Arbeit", 1, 5},
    {u"Maria Himmelfahrt", 15, 8},
    {u"Tag der deutschen Einheit", 3, 10},
    {u"Nationalfeiertag", 26, 10},
    {u"Reformationstag", 31, 10},
    {u"Allerheiligen", 1, 11},
    {u"Maria Empf\u00E4ngnis", 8, 12},
    {u"Heiligabend", 24, 12},
    {u"1. Weihnachtsfeiertag", 25, 12},
    {u"2. Weihnachtsfeiertag", 26, 12},
    {u"Silvester", 31, 12},
}};

// Taken from the name table, so the range check in DateText always fits the array it indexes. It
// is signed for comparison with a month that may be negative.
constexpr int MonthCount = int(LongMonthNames.size());

} // namespace

TDefineHolidayDialog::TDefineHolidayDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DefineHolidayDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Setup Holiday")));

    GridStringTree1 = new TGridStringTree(this);
    GridStringTree1->setObjectName(QStringLiteral("GridStringTree1"));
    // A node stores just the pointer. The record has a QString, which needs real construction and
    // destruction, so it lives on the heap and not in the node's raw bytes.
    GridStringTree1->SetNodeDataSize(static_cast<int>(sizeof(THolidayRecord*)));
    TCustomGridTreeOptions& options = GridStringTree1->TreeOptions();
    options.SetPaintOptions(options.PaintOptions() & ~(toShowRoot | toShowTreeLines));
    options.SetSelectionOptions(options.SelectionOptions() | toFullRowSelect);
    options.SetMiscOptions(options.MiscOptions() | toCheckSupport | toReportMode);
    TVTHeader* header = GridStringTree1->Header();
    header->SetOptions(header->Options() | hoVisible);
    TGridTreeColumns& columns = header->Columns();
    columns.Add()->SetWidth(201);
    columns.Add()->SetWidth(100);
    // Needs both columns added above, since it addresses them as 0 and 1.
    SetColumnCaptions();
    GridStringTree1->OnGetText = [this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType textType,
                                        QString& text) {
        if (textType == ttNormal)
            GridStringTree1GetText(node, column, text);
    };
    // The tree's nodes own their records, and this is where they are released. The pointer is
    // copied out with memcpy because node data is plain bytes, and it is zeroed afterwards so that
    // no stale address stays behind. The handler captures nothing from the dialog, so it still
    // works while the dialog is being destroyed.
    GridStringTree1->OnFreeNode = [](TBaseGridTree* sender, PGridNode node) {
        THolidayRecord* record = nullptr;
        std::memcpy(&record, sender->GetNodeData(node), sizeof(record));
        delete record;
        std::memset(sender->GetNodeData(node), 0, sizeof(record));
    };
    GridStringTree1->OnChange = [this](TBaseGridTree*, PGridNode) { GridStringTree1Change(); };

    Edit3 = new QLineEdit(this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("special Day")), this);
    RadioButton4 = new QRadioButton(TranslateText(QStringLiteral("Date")), this);
    RadioButton3->setChecked(true);
    LabelEasterPlus = new QLabel(TranslateText(QStringLiteral("Easter Sunday plus")), this);
    Edit1 = new QSpinBox(this);
    // setValue clamps to this range, and to that of Edit2 below. GridStringTree1Change and the
    // mirroring between the two edits rely on that.
    Edit1->setRange(-365, 365);
    LabelDays = new QLabel(TranslateText(QStringLiteral("days")), this);
    Edit2 = new QSpinBox(this);
    Edit2->setRange(1, 31);
    ComboBox2 = new QComboBox(this);
    FillMonthList();

    Button4 = new QPushButton(TranslateText(QStringLiteral("new Holiday")), this);
    Button5 = new QPushButton(TranslateText(QStringLiteral("delete Holiday")), this);
    Button6 = new QPushButton(TranslateText(QStringLiteral("add german public Holiday")), this);
    Button3 = new QPushButton(TranslateText(QStringLiteral("enable all")), this);
    Button9 = new QPushButton(TranslateText(QStringLiteral("disable all")), this);
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button2 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    // Buttons in a dialog are auto-default, so Enter would press whichever of these has the focus.
    // With that off, Enter goes to OK.
    for (QPushButton* button : {Button4, Button5, Button6, Button3, Button9, Button2})
        button->setAutoDefault(false);
    Button1->setDefault(true);

    auto* details = new QGridLayout;
    auto* nameLabel = new QLabel(TranslateText(QStringLiteral("Name:")), this);
    LabelField(nameLabel, Edit3);
    LabelField(LabelEasterPlus, Edit1);
    // The day and month of a fixed date go by the choice that enables them.
    Edit2->setAccessibleName(TranslateText(QStringLiteral("Day")));
    ComboBox2->setAccessibleName(RadioButton4->text());
    GridStringTree1->setAccessibleName(windowTitle());
    details->addWidget(nameLabel, 0, 0);
    details->addWidget(Edit3, 0, 1, 1, 3);
    details->addWidget(RadioButton3, 1, 0, 1, 4);
    details->addWidget(LabelEasterPlus, 2, 0);
    details->addWidget(Edit1, 2, 1);
    details->addWidget(LabelDays, 2, 2, 1, 2);
    details->addWidget(RadioButton4, 3, 0, 1, 4);
    details->addWidget(Edit2, 4, 1);
    details->addWidget(ComboBox2, 4, 2, 1, 2);
    details->setColumnStretch(3, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addSpacing(12);
    for (QPushButton* button : {Button4, Button5, Button6, Button3, Button9})
        right->addWidget(button);
    right->addStretch(1);
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch(1);
    okCancel->addWidget(Button1);
    okCancel->addWidget(Button2);
    right->addLayout(okCancel);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GridStringTree1, 1);
    layout->addLayout(right);

    // Connected only now, when all controls exist and have their first values, because one handler
    // can touch several controls.
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(Edit1, &QSpinBox::valueChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QSpinBox::valueChanged, this, [this] { Edit2Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    for (QRadioButton* radio : {RadioButton3, RadioButton4}) {
        // A switch toggles both radio buttons, one off and one on. Acting only on the one turned
        // on runs the handler once per switch.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RadioButton3Click();
        });
    }
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    resize(664, 448);
    // No rule is selected yet, so this puts the detail controls into their blank, disabled state.
    GridStringTree1Change();
    GiveMnemonics(this);
}

TDefineHolidayDialog::~TDefineHolidayDialog()
{
    // The tree outlives the edits among the children; its last selection
    // changes must not reach controls that are already gone.
    GridStringTree1->OnChange = nullptr;
    // OnFreeNode stays set on purpose: the tree still has to delete its records when it goes.
    GridStringTree1->OnGetText = nullptr;
}

// --- Rules ----------------------------------------------------------------------------------------------

TDefineHolidayDialog::THolidayRecord* TDefineHolidayDialog::RecordOf(PGridNode node) const
{
    // The root node is the tree's own and carries no record, so it is treated like no node at all.
    if (!node || node == GridStringTree1->RootNode())
        return nullptr;
    THolidayRecord* record = nullptr;
    std::memcpy(&record, GridStringTree1->GetNodeData(node), sizeof(record));
    return record;
}

// Follows NextSibling from the first node, so the cost grows with the index. An index past the end
// runs off the list and gives nullptr, as a negative one does.
PGridNode TDefineHolidayDialog::NodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    PGridNode node = GridStringTree1->GetFirstChildNoInit(GridStringTree1->RootNode());
    for (; node && index > 0; --index)
        node = node->NextSibling;
    return node;
}

PGridNode TDefineHolidayDialog::FindHoliday(const QString& name) const
{
    for (PGridNode node = NodeAt(0); node; node = node->NextSibling) {
        const THolidayRecord* record = RecordOf(node);
        if (record && record->Name == name)
            return node;
    }
    return nullptr;
}

// The common path of both public add methods. The name is checked before anything is allocated, so
// a duplicate leaves the list and the existing rule untouched.
PGridNode TDefineHolidayDialog::AddHoliday(const QString& name, int value, int month, bool easter, bool enabled)
{
    if (FindHoliday(name))
        return nullptr;
    // An Easter rule is stored with month 0 whatever was passed, which keeps the two kinds
    // distinct.
    auto* record = new THolidayRecord{name, value, easter ? 0 : month, easter};
    PGridNode node = GridStringTree1->AddChild(nullptr, record);
    // Until a node exists the record belongs to this method, so a failed add must delete it here.
    // After that OnFreeNode does so.
    if (!node) {
        delete record;
        return nullptr;
    }
    GridStringTree1->SetCheckType(node, ctCheckBox);
    GridStringTree1->SetCheckState(node, enabled ? csCheckedNormal : csUncheckedNormal);
    return node;
}

PGridNode TDefineHolidayDialog::AddEasterHoliday(const QString& name, int offset, bool enabled)
{
    return AddHoliday(name, offset, 0, true, enabled);
}

PGridNode TDefineHolidayDialog::AddFixedHoliday(const QString& name, int day, int month, bool enabled)
{
    return AddHoliday(name, day, month, false, enabled);
}

int TDefineHolidayDialog::HolidayCount() const
{
    return static_cast<int>(GridStringTree1->RootNodeCount());
}

// A bad index needs no check of its own: NodeAt gives nullptr, RecordOf passes that on, and the
// empty result follows.
THolidayData TDefineHolidayDialog::GetHolidayRecord(int index) const
{
    PGridNode node = NodeAt(index);
    const THolidayRecord* record = RecordOf(node);
    if (!record)
        return {};
    return {record->Name, record->Value, record->Month, IsCheckedState(GridStringTree1->CheckState(node)), record->Easter};
}

bool TDefineHolidayDialog::IsHolidayEnabled(int index) const
{
    PGridNode node = NodeAt(index);
    return node && IsCheckedState(GridStringTree1->CheckState(node));
}

// A name already listed keeps its rule and its check state, so running this twice adds nothing the
// second time. The update bracket lets the tree refresh once for the whole batch.
void TDefineHolidayDialog::AddGermanPublicHolidays()
{
    GridStringTree1->BeginUpdate();
    for (const TGermanHoliday& holiday : GermanHolidays) {
        const QString name = QString::fromUtf16(holiday.Name);
        if (holiday.Month == 0)
            AddEasterHoliday(name, holiday.Value, false);
        else
            AddFixedHoliday(name, holiday.Value, holiday.Month, false);
    }
    GridStringTree1->EndUpdate();
}

PGridNode TDefineHolidayDialog::SelectedHoliday() const
{
    return GridStringTree1->GetFirstSelected();
}

// Clears the selection first so that exactly this rule is selected, then focuses it and scrolls to
// it. The details are refreshed by a direct call, so they fit the new selection without depending
// on a change event from the tree.
void TDefineHolidayDialog::SelectHoliday(PGridNode node)
{
    GridStringTree1->ClearSelection();
    GridStringTree1->SetSelected(node, true);
    GridStringTree1->SetFocusedNode(node);
    GridStringTree1->ScrollIntoView(node, false);
    GridStringTree1Change();
}

void TDefineHolidayDialog::SetAllChecked(bool checked)
{
    for (PGridNode node = NodeAt(0); node; node = node->NextSibling)
        GridStringTree1->SetCheckState(node, checked ? csCheckedNormal : csUncheckedNormal);
}

QString TDefineHolidayDialog::DateText(const THolidayData& rule)
{
    if (rule.Easter) {
        const QString sign = rule.Value >= 1 ? QStringLiteral(" + ") : QStringLiteral(" - ");
        // The sign is already in the text, so only the magnitude follows. Widening to 64 bits
        // first matters for the lowest 32-bit value, whose magnitude does not fit in 32 bits.
        return TranslateText(QStringLiteral("Easter")) + sign + QString::number(std::abs(qint64(rule.Value)));
    }
    // A month out of range (from a damaged file) shows as its number.
    const QString month = rule.Month >= 1 && rule.Month <= MonthCount
                              ? TranslateText(QString::fromLatin1(LongMonthNames[size_t(rule.Month - 1)]))
                              : QString::number(rule.Month);
    // Day 3 with month 10 reads "3. October" before translation; with month 14 it reads "3. 14".
    return QString::number(rule.Value) + QStringLiteral(". ") + month;
}

// --- Set-up values --------------------------------------------------------------------------------------

void TDefineHolidayDialog::LoadValues(const THolidaySetup& values)
{
    FActivated = false;
    GridStringTree1->BeginUpdate();
    // Frees the old nodes, and through OnFreeNode their records, before the new rules are added.
    // Otherwise old names would block new ones as duplicates.
    GridStringTree1->Clear();
    for (const THolidayData& holiday : values.Holidays) {
        if (holiday.Easter)
            AddEasterHoliday(holiday.Name, holiday.Value, holiday.Enabled);
        else
            AddFixedHoliday(holiday.Name, holiday.Value, holiday.Month, holiday.Enabled);
    }
    GridStringTree1->EndUpdate();
    // The old selection went with its node, so the details are blanked until a rule is selected
    // again.
    GridStringTree1Change();
}

// Copies each rule, so the result stays valid after the dialog and its records are gone. Each
// index is looked up from the start of the list, which makes the work quadratic in the number of
// rules.
THolidaySetup TDefineHolidayDialog::Values() const
{
    THolidaySetup values;
    const int count = HolidayCount();
    values.Holidays.reserve(count);
    for (int i = 0; i < count; ++i)
        values.Holidays.push_back(GetHolidayRecord(i));
    return values;
}

// --- Handlers -------------------------------------------------------------------------------------------

void TDefineHolidayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. Skipping it keeps the user's selection instead of jumping back to the first rule.
    if (!event->spontaneous())
        FormActivate();
}

void TDefineHolidayDialog::FormActivate()
{
    FActivated = true;
    // The month names and, below, the column captions are translated again at each showing. The
    // months come before the selection, which picks one of them by index.
    FillMonthList();
    if (PGridNode first = NodeAt(0))
        SelectHoliday(first);
    else
        GridStringTree1Change();
    SetColumnCaptions();
}

void TDefineHolidayDialog::SetColumnCaptions()
{
    TGridTreeColumns& columns = GridStringTree1->Header()->Columns();
    columns.Items(0).SetText(TranslateText(QStringLiteral("Name")));
    columns.Items(1).SetText(TranslateText(QStringLiteral("Date")));
}

void TDefineHolidayDialog::FillMonthList()
{
    // Clearing and refilling moves the current index, to -1 and then to 0, and ComboBox2Change
    // would write that into the selected rule as January. The rollback restores the former flag
    // value, so a caller that had already set it stays protected.
    QScopedValueRollback<bool> showing(FShowingRule, true);
    const int index = ComboBox2->currentIndex();
    ComboBox2->clear();
    for (const char* month : LongMonthNames)
        ComboBox2->addItem(TranslateText(QString::fromLatin1(month)));
    // Puts back the month that was chosen before. On the first fill this is -1, which leaves none
    // chosen.
    ComboBox2->setCurrentIndex(index);
}

void TDefineHolidayDialog::GridStringTree1GetText(PGridNode node, TColumnIndex column, QString& text) const
{
    const THolidayRecord* record = RecordOf(node);
    if (!record)
        return;
    // A negative column gets the name as well, and a column above 1 leaves the text as it came.
    if (column <= 0)
        text = record->Name;
    else if (column == 1)
        text = DateText({record->Name, record->Value, record->Month, false, record->Easter});
}

void TDefineHolidayDialog::GridStringTree1Change()
{
    // Everything below writes to the controls, and their change signals must not reach the record
    // being shown.
    QScopedValueRollback<bool> showing(FShowingRule, true);
    const THolidayRecord* record = RecordOf(SelectedHoliday());
    for (QWidget* control : std::initializer_list<QWidget*>{Edit3, RadioButton3, RadioButton4, Button5})
        control->setEnabled(record != nullptr);
    if (record) {
        (record->Easter ? RadioButton3 : RadioButton4)->setChecked(true);
        // Kept as the fallback for Edit3Change when the typed text is the name of another rule.
        FNameWhenSelected = record->Name;
        Edit3->setText(record->Name);
        // Both edits get the same number and each clamps it to its own range. An offset of -2
        // shows as -2 in Edit1 and as 1 in the disabled Edit2, while the record keeps -2.
        Edit1->setValue(record->Value);
        Edit2->setValue(record->Value);
        // An Easter rule has month 0, which gives index -1 and so no month. RadioButton3Click
        // allows for that when the kind changes.
        ComboBox2->setCurrentIndex(record->Month - 1);
    } else {
        Edit3->clear();
        Edit1->setValue(0);
        Edit2->setValue(1);
        ComboBox2->setCurrentIndex(1);
    }
    // Comes last because it reads the radio button set above.
    UpdateKindControls();
}

// At most one kind's controls are enabled: the offset for an Easter rule, the day and month for a
// fixed one. With no selection, all of them are off.
void TDefineHolidayDialog::UpdateKindControls()
{
    const bool selected = SelectedHoliday() != nullptr;
    const bool easter = RadioButton3->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{LabelEasterPlus, LabelDays, Edit1})
        control->setEnabled(selected && easter);
    for (QWidget* control : std::initializer_list<QWidget*>{Edit2, ComboBox2})
        control->setEnabled(selected && !easter);
}

void TDefineHolidayDialog::Edit3Change()
{
    PGridNode node = SelectedHoliday();
    THolidayRecord* record = RecordOf(node);
    if (FShowingRule || !record)
        return;
    // Names stay unique: a list that names two rules alike loses the second
    // the next time it is filled. While the text names another rule, the
    // rule keeps the name it had when it was selected.
    const PGridNode other = FindHoliday(Edit3->text());
    // Finding the rule itself is no clash. If "A" was selected and "AB" is another rule, typing
    // "AB" keeps the name "A", and typing on to "ABC" stores "ABC".
    record->Name = other && other != node ? FNameWhenSelected : Edit3->text();
    GridStringTree1->InvalidateNode(node);
}

// The two number edits mirror each other, but each writes the rule only for
// its own kind: the day edit cannot hold a negative Easter offset, and its
// clamped value must never replace the offset the user typed.
void TDefineHolidayDialog::Edit1Change()
{
    PGridNode node = SelectedHoliday();
    THolidayRecord* record = RecordOf(node);
    if (FShowingRule || !record)
        return;
    // Stops the echo from the other edit. Typing -2 sets Edit2 to its minimum 1, and without the
    // flag Edit2Change would copy that 1 back over the -2 in Edit1.
    QScopedValueRollback<bool> showing(FShowingRule, true);
    if (record->Easter)
        record->Value = Edit1->value();
    Edit2->setValue(Edit1->value());
    GridStringTree1->InvalidateNode(node);
}

void TDefineHolidayDialog::Edit2Change()
{
    PGridNode node = SelectedHoliday();
    THolidayRecord* record = RecordOf(node);
    if (FShowingRule || !record)
        return;
    QScopedValueRollback<bool> showing(FShowingRule, true);
    if (!record->Easter)
        record->Value = Edit2->value();
    // Nothing is clamped in this direction, since 1 .. 31 lies inside the range of Edit1.
    Edit1->setValue(Edit2->value());
    GridStringTree1->InvalidateNode(node);
}

void TDefineHolidayDialog::ComboBox2Change()
{
    PGridNode node = SelectedHoliday();
    THolidayRecord* record = RecordOf(node);
    // An Easter rule must keep month 0, and index -1 means that no month is chosen, so neither may
    // write a month.
    if (FShowingRule || !record || record->Easter || ComboBox2->currentIndex() < 0)
        return;
    record->Month = ComboBox2->currentIndex() + 1;
    GridStringTree1->InvalidateNode(node);
}

// Switching a rule's kind takes the value the now enabled edit shows, so the
// rule always holds what the user sees: a day 1 .. 31 with a month for a
// fixed rule, an offset with no month for an Easter rule.
void TDefineHolidayDialog::RadioButton3Click()
{
    // Stands before the check of FShowingRule so that the enabled controls also follow when the
    // dialog itself switches the radio button.
    UpdateKindControls();
    PGridNode node = SelectedHoliday();
    THolidayRecord* record = RecordOf(node);
    if (FShowingRule || !record)
        return;
    QScopedValueRollback<bool> showing(FShowingRule, true);
    record->Easter = RadioButton3->isChecked();
    if (record->Easter) {
        record->Value = Edit1->value();
        record->Month = 0;
    } else {
        // After an Easter rule was shown, no month is chosen, and index -1 would store month 0.
        // January is taken instead.
        if (ComboBox2->currentIndex() < 0)
            ComboBox2->setCurrentIndex(0);
        // This is the clamped day on display: an Easter rule of 39 becomes 31 January. Edit1 still
        // holds 39, so switching straight back restores the offset.
        record->Value = Edit2->value();
        record->Month = ComboBox2->currentIndex() + 1;
    }
    GridStringTree1->InvalidateNode(node);
}

void TDefineHolidayDialog::Button4Click()
{
    const QString name = TranslateText(QStringLiteral("new Holiday"));
    // The new rule starts as an unchecked 1 January. If an earlier one still has the default name,
    // nothing is added and that one is selected, so repeated clicks do not pile up rules.
    PGridNode node = AddFixedHoliday(name, 1, 1, false);
    if (!node)
        node = FindHoliday(name);
    SelectHoliday(node);
}

void TDefineHolidayDialog::Button5Click()
{
    if (PGridNode node = SelectedHoliday())
        GridStringTree1->DeleteNode(node);
    // The deleted node's record is gone, so the details are refreshed directly to stop showing it.
    GridStringTree1Change();
}

void TDefineHolidayDialog::Button6Click()
{
    AddGermanPublicHolidays();
}

void TDefineHolidayDialog::Button3Click()
{
    SetAllChecked(true);
}

void TDefineHolidayDialog::Button9Click()
{
    SetAllChecked(false);
}

void TDefineHolidayDialog::Button1Click()
{
    // Runs while the dialog is still open, so the callback can read Values. It returns nothing, so
    // it has no answer by which to hold back the accept.
    if (OnConfirm)
        OnConfirm();
    accept();
}
