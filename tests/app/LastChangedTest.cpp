// An entry's last-changed stamp says when a person (or a peer) last changed
// it: opening a plan, letting the window do its idle work and saving it
// again must leave every entry as the file had it, while an edit stamps it.
#include "AnsweredForm.h"
#include "SamplePlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "document/DateRoutines.h"
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The entry sections of a document file: section name, then its lines.
std::vector<std::pair<QString, QStringList>> EntrySections(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    TStringList sections;
    ini.ReadSections(sections);
    std::vector<std::pair<QString, QStringList>> result;
    for (int s = 0; s < sections.Count(); ++s) {
        const QString& name = sections[s];
        if (!name.startsWith(QStringLiteral("tbTableItem")) && !name.startsWith(QStringLiteral("tbExcludeItem")))
            continue;
        TStringList lines;
        ini.ReadSectionValues(name, lines);
        QStringList values;
        for (int i = 0; i < lines.Count(); ++i)
            values.append(lines[i]);
        result.emplace_back(name, values);
    }
    return result;
}

class LastChangedTest : public ::testing::Test
{
protected:
    // The sample's dates name their months, as short dates do where the
    // program runs in the C locale: the file is written in its own format.
    TFormatSettingsScope Format{QLocale::c()};
    // Later than every stamp of the sample: a stamp written now shows.
    const double Now = EncodeDateChecked(2027, 2, 3) + 0.5;
    TDateClock SavedClock;
    QTemporaryDir Folder;
    QString Plan;
    orvapp::TAnsweredForm Form;

    void SetUp() override
    {
        SavedClock = SetDateClock([this] { return Now; });
        ASSERT_TRUE(Folder.isValid());
        Plan = orvapp::CopySample(Folder, QStringLiteral("plan.orv"));
        // As the program starts: idle work hooked, the document opened
        // before the loop runs, then the window shown.
        Form.HookIdleWork();
        Form.OpenCommandLineDocument({Plan});
        Form.resize(1200, 700);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form, orvtest::HangCeiling));
        // The idle pass has run: the range, the ends, and the overlap check
        // once its debounce is over.
        ASSERT_TRUE(orvtest::RunLoopUntil(
            [&] {
                int valid = 0;
                Form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
                return valid == 35 && orvtest::IdleWorkDone(Form) && !Form.OverlapEntries().empty();
            },
            orvtest::HangCeiling));
    }
    void TearDown() override { SetDateClock(std::move(SavedClock)); }

    QString SaveCopy()
    {
        const QString saved = Folder.filePath(QStringLiteral("saved.orv"));
        Form.SaveFileAnswer = saved;
        Form.ActionSaveAsExecute(nullptr);
        return saved;
    }
};

} // namespace

TEST_F(LastChangedTest, AnUntouchedPlanSavesEveryEntryAsItWasRead)
{
    EXPECT_FALSE(Form.Modified());
    const auto before = EntrySections(Plan);
    ASSERT_EQ(before.size(), 35u);
    const auto after = EntrySections(SaveCopy());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first.toStdString();
    }
}

TEST_F(LastChangedTest, AnEditStampsOnlyTheEditedEntry)
{
    TEntryData* edited = nullptr;
    Form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (!edited)
            edited = entry;
    });
    ASSERT_NE(edited, nullptr);
    // The bar's text: no end, overlap or range follows from the edit.
    const int column = 5;
    ASSERT_EQ(Form.RoleOfColumn(tbTable, column), TColumnRole::TextCenterMiddle);
    Form.SetCellTextLocal(edited, column, QStringLiteral("Shafts 4711 revised"));

    const auto before = EntrySections(Plan);
    const auto after = EntrySections(SaveCopy());
    ASSERT_EQ(after.size(), before.size());
    TMemIniFile stamp;
    stamp.WriteDateTime(QStringLiteral("s"), QStringLiteral("k"), Now);
    const QString newStamp = QStringLiteral("__lastchanged__=") + stamp.ReadString("s", "k", QString());
    for (size_t i = 0; i < before.size(); ++i) {
        if (after[i].first != QStringLiteral("tbTableItem0")) {
            EXPECT_EQ(after[i].second, before[i].second) << before[i].first.toStdString();
            continue;
        }
        EXPECT_TRUE(after[i].second.contains(QStringLiteral("5=Shafts 4711 revised")));
        EXPECT_TRUE(after[i].second.contains(newStamp)) << after[i].second.join(u'|').toStdString();
        EXPECT_FALSE(before[i].second.contains(newStamp));
    }
}
