// Opening a plan derives every entry once: its dates read from the cells,
// its end walked over the working days and written into its End cell, the
// chart's date range (widened pass by pass as entries far from today come
// into the window of valid dates), the overlaps. What the window comes to
// must be what deriving the same file step by step comes to, in any date
// format: the same cells, the same ends, the same range, the same overlaps;
// and opening is no change of the document.
#include "AnsweredForm.h"
#include "common/EventLoop.h"
#include "document/DateRoutines.h"
#include "platform/FormatSettings.h"
#include "tests/document/DocumentTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TCase
{
    const char* Locale;
    bool HoursMode;
};

void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Locale << (c.HoursMode ? " hours" : " days");
}

TFormatSettings FormatOf(const char* locale)
{
    return QLatin1String(locale) == QLatin1String("default")
               ? TFormatSettings{}
               : TFormatSettings::FromLocale(QLocale(QLatin1String(locale)));
}

double Day(int year, int month, int day)
{
    return EncodeDateChecked(year, month, day);
}

// Today, as far as the test is concerned: entries from 2026 on lie beyond
// the window of valid dates around it, the later ones only once the range
// has been widened by the earlier ones.
const double Today = Day(2006, 6, 15) + 0.5;

class TQuietDocument : public orvtest::TAnsweredUser<TMainFormDocument>
{
};

struct TRow
{
    TWhichTable Table;
    QString Position;
    double Start;
    int Length;
    // The End cell as the file has it: empty, or a date that is not the end.
    std::optional<double> End;
    QString Termin;
};

// Two resources working Monday to Friday, Christmas and Epiphany off.
void WritePlan(const QString& fileName, bool hoursMode)
{
    TQuietDocument document;
    document.ActionNewExecute(nullptr);
    document.SetMinUnit(hoursMode ? 1 : 0);
    const int termin = document.GetColumnCount(tbTable);
    document.SetTableColumnCount(tbTable, termin + 1);
    document.SetColumnCaption(tbTable, termin, QStringLiteral("Deadline"));
    document.SetColumnType(tbTable, termin, TColumnType::Date);
    document.SetColumnOfRole(tbTable, TColumnRole::Termin, termin);
    orvdoc::SetPositions(document, orvdoc::OneRowPositions({QStringLiteral("Halle 1"), QStringLiteral("S\u00E4ge")}));
    document.ClearHolidays();
    for (int holiday : {1, 16, 17, 18})
        document.AddDefaultHolidays(holiday, true);

    // In hours mode a task's length is hours; it starts at ten then.
    const double at = hoursMode ? 10.0 / 24 : 0;
    const int unit = hoursMode ? 8 : 1;
    const QString halle = QStringLiteral("Halle 1");
    const QString saege = QStringLiteral("S\u00E4ge");
    std::vector<TRow> rows{
        // Over Christmas Eve, both Christmas days and the weekend.
        {tbTable, halle, Day(2026, 12, 23) + at, 3 * unit, {}, document.DateTimeToCellText(Day(2026, 12, 28))},
        // Over Epiphany, its End cell wrong.
        {tbTable, halle, Day(2026, 1, 5) + at, 2 * unit, Day(2026, 1, 6), QString()},
        // Around an absence of two working days.
        {tbExclude, halle, Day(2026, 1, 12), 2, {}, QString()},
        {tbTable, halle, Day(2026, 1, 12) + at, 1 * unit, Day(2026, 1, 12), QStringLiteral("soon")},
        // Two that overlap.
        {tbTable, saege, Day(2026, 1, 5) + at, 3 * unit, {}, QString()},
        {tbTable, saege, Day(2026, 1, 7) + at, 1 * unit, Day(2026, 2, 1), QString()},
        // Far from today: valid once the range reaches 2026, then 2045.
        {tbTable, saege, Day(2045, 3, 6) + at, 1 * unit, {}, QString()},
        {tbExclude, saege, Day(2064, 3, 3), 2, {}, QString()},
        {tbTable, saege, Day(2064, 3, 3) + at, 2 * unit, Day(2064, 3, 4), QString()},
        // Beyond every window.
        {tbTable, halle, Day(2090, 1, 2) + at, 1 * unit, {}, QString()},
    };
    if (hoursMode) {
        // Two on one day, at other times of it.
        rows.push_back({tbTable, saege, Day(2026, 1, 13) + 12.5 / 24, 3, {}, QString()});
        rows.push_back({tbTable, saege, Day(2026, 1, 13) + 10.25 / 24, 1, {}, QString()});
    }
    {
        TUndoSuspendGuard quiet(document.UndoRedo());
        TMainFormDocument::TBusyGuard busy(document, QString());
        for (const TRow& row : rows) {
            TEntryData* entry = document.InsertEntry(document.NextEntryId(), row.Table);
            document.SetCellTextRaw(entry, 0, row.Position);
            document.SetCellTextRaw(entry, 1, document.DateTimeToCellText(row.Start));
            document.SetCellTextRaw(entry, 2, row.End ? document.DateTimeToCellText(*row.End) : QString());
            document.SetCellTextRaw(entry, 3, QString::number(row.Length));
            if (row.Table == tbExclude)
                document.SetCellTextRaw(entry, 4, YesNoTexts[1]);
            else
                document.SetCellTextRaw(entry, termin, row.Termin);
            document.SetLastChangedRaw(entry, Day(2006, 1, 2));
        }
        // A start that is no date.
        TEntryData* undated = document.InsertEntry(document.NextEntryId(), tbTable);
        document.SetCellTextRaw(undated, 0, halle);
        document.SetCellTextRaw(undated, 1, QStringLiteral("sometime"));
        document.SetCellTextRaw(undated, 3, QString::number(unit));
    }
    document.WriteDocument(fileName);
}

// What a document knows of an entry after deriving it.
struct TDerived
{
    QStringList Cells;
    double Start;
    double End;
    double Termin;
    bool Valid;
    bool EndUncomputable;
    int32_t PositionIndex;
    int32_t LengthMinutes;
    double LastChanged;

    bool operator==(const TDerived&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TDerived& d)
{
    return os << d.Cells.join(u'|').toStdString() << " start " << d.Start << " end " << d.End << " termin " << d.Termin
              << (d.Valid ? " valid" : " invalid") << (d.EndUncomputable ? " uncomputable" : "") << " position "
              << d.PositionIndex << " minutes " << d.LengthMinutes << " changed " << d.LastChanged;
}

struct TState
{
    std::vector<TDerived> Entries;
    // Overlapping entries by their place in the tables.
    std::vector<size_t> Overlaps;
    double FirstDate;
    double LastDate;
};

TState StateOf(TMainFormDocument& document)
{
    TState state;
    std::vector<int32_t> ids;
    document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
        state.Entries.push_back({entry->Cells(), entry->Start(), entry->End(), entry->Termin(), entry->Valid(),
                                 entry->EndUncomputable(), entry->PositionIndex(), entry->LengthMinutes(),
                                 entry->LastChanged()});
        ids.push_back(entry->Id());
    });
    for (int32_t id : document.OverlapList())
        state.Overlaps.push_back(size_t(std::find(ids.begin(), ids.end(), id) - ids.begin()));
    std::sort(state.Overlaps.begin(), state.Overlaps.end());
    state.FirstDate = document.FirstDate();
    state.LastDate = document.LastDate();
    return state;
}

// The same file derived step by step, without anything read or computed
// kept from one step to the next: each entry's fields from its cells, every
// end computed anew, the range fitted again until it stands still.
TState DerivedStepByStep(const QString& fileName, double anchor)
{
    TQuietDocument document;
    // As the window opens a plan: into a new document.
    document.ActionNewExecute(nullptr);
    EXPECT_TRUE(document.ReadDocument(fileName));
    // The date the chart's range must include, as the window has it.
    document.SetChartAnchorDate(anchor);
    for (int round = 0; round < 20; ++round) {
        const double first = document.FirstDate();
        const double last = document.LastDate();
        document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { document.UpdateEntryFields(entry); });
        document.UpdateDateRange();
        document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
            document.SetEndDateDirty(entry, true);
            document.EntryEndDate(entry);
        });
        if (round > 0 && first == document.FirstDate() && last == document.LastDate())
            break;
    }
    document.DetectOverlaps();
    return StateOf(document);
}

class OpenedPlanTest : public ::testing::TestWithParam<TCase>
{
protected:
    TFormatSettingsScope Format{FormatOf(GetParam().Locale)};
    TDateClock SavedClock = SetDateClock([] { return Today; });
    QTemporaryDir Folder;

    void TearDown() override { SetDateClock(std::move(SavedClock)); }
};

} // namespace

TEST_P(OpenedPlanTest, TheWindowDerivesWhatDerivingStepByStepDoes)
{
    const QString plan = Folder.filePath(QStringLiteral("plan.orv"));
    WritePlan(plan, GetParam().HoursMode);

    orvapp::TAnsweredForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({plan});
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(form); }, 20000));
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(u'|').toStdString();
    const TState opened = StateOf(form);
    const TState expected = DerivedStepByStep(plan, form.AnchorDate());

    ASSERT_EQ(opened.Entries.size(), expected.Entries.size());
    for (size_t i = 0; i < expected.Entries.size(); ++i)
        EXPECT_EQ(opened.Entries[i], expected.Entries[i]) << "entry " << i;
    EXPECT_EQ(opened.Overlaps, expected.Overlaps);
    EXPECT_EQ(opened.FirstDate, expected.FirstDate);
    EXPECT_EQ(opened.LastDate, expected.LastDate);
    // Reading a plan is no change of it.
    EXPECT_FALSE(form.Modified());
    EXPECT_FALSE(form.UndoRedo().CanUndo());
    EXPECT_FALSE(form.UndoRedo().CanRedo());

    // What that is, for the plan written: the range reaches 2064, the
    // overlapping pair is found, and the ends walk around the free days.
    EXPECT_LE(opened.FirstDate, Day(2026, 1, 5));
    EXPECT_GE(opened.LastDate, Day(2064, 3, 6));
    EXPECT_EQ(opened.Overlaps, (std::vector<size_t>{3, 4}));
    if (GetParam().HoursMode)
        return;
    const auto endText = [&](size_t i) { return opened.Entries[i].Cells[2]; };
    EXPECT_EQ(endText(0), form.DateTimeToCellText(Day(2026, 12, 29)));
    EXPECT_EQ(endText(1), form.DateTimeToCellText(Day(2026, 1, 7)));
    EXPECT_EQ(endText(2), form.DateTimeToCellText(Day(2026, 1, 14)));
    EXPECT_EQ(endText(3), form.DateTimeToCellText(Day(2026, 1, 8)));
    // Blocked by the absence that comes into the window with it.
    EXPECT_EQ(endText(6), form.DateTimeToCellText(Day(2064, 3, 6)));
    EXPECT_TRUE(opened.Entries[6].Valid);
    EXPECT_FALSE(opened.Entries[7].Valid);
    EXPECT_EQ(opened.Entries[2].Termin, 0) << "a deadline that is no date";
}

INSTANTIATE_TEST_SUITE_P(DateFormats, OpenedPlanTest,
                         ::testing::Values(TCase{"de_DE", false}, TCase{"C", false}, TCase{"en_US", true}));
