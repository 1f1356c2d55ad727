// SIGTERM ends the program cleanly in whatever state it is: a modal dialog
// open, or long work over a large plan under way with its progress window
// showing (save, spreadsheet export and import, a print's layout), or the
// picture export's settings showing the chart. The program runs
// with a person's gestures played into it; it tells when it has reached the
// state, the signal follows, and what it leaves behind is judged: the lock
// released, the document as it was (or as the save wrote it whole), no file
// half written, nothing logged as gone wrong. Work that may stop, stops:
// neither the workbook of an export is written nor a change kept that an
// import would have made.
#include "DrivenProgram.h"
#include "LargePlan.h"
#include "ProgramRunner.h"
#include "TasksWorkbook.h"
#include "document/MemIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

struct TSignalState
{
    const char* Name;
    const char* Scenario;
    // Entries of the plan the program opens.
    int Entries;
    // Rows of the workbook an import reads; none for the other states.
    int WorkbookRows;
};

class SignalStatesTest : public ::testing::TestWithParam<TSignalState>
{
};

} // namespace

TEST_P(SignalStatesTest, SigtermEndsTheProgramCleanly)
{
    const TSignalState& state = GetParam();
    const QTemporaryDir work;
    const QTemporaryDir temporary;
    const QString plan = WritePlan(work, state.Entries);
    if (QLatin1String(state.Scenario) == QLatin1String("print"))
        PutTasksOnTheResources(plan);
    const QByteArray before = BytesOf(plan);
    QString file;
    if (state.WorkbookRows > 0) {
        file = work.filePath(QStringLiteral("tasks.xlsx"));
        WriteTasksWorkbook(file, state.WorkbookRows);
    } else if (QLatin1String(state.Scenario) == QLatin1String("picture")) {
        file = work.filePath(QStringLiteral("chart.jpg"));
    }

    TDrivenProgram program(QString::fromLatin1(state.Scenario), plan, work.path(), temporary.path(), file);
    ASSERT_TRUE(program.Reached()) << "the program never reached the state";
    ASSERT_TRUE(QFileInfo::exists(plan + u'~')) << "the document is open";
    EXPECT_TRUE(program.EndsBySigterm());

    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.tmp.*")), QStringList()) << "no file half written";
    EXPECT_FALSE(QFileInfo::exists(work.path() + QStringLiteral("/orv.log"))) << "nothing went wrong";
    EXPECT_FALSE(QFileInfo::exists(plan + QStringLiteral(".backup"))) << "no change to keep";
    if (QLatin1String(state.Scenario) == QLatin1String("save")) {
        // The save is what keeps the changes: it runs to its end, whole.
        const TMemIniFile saved(plan);
        EXPECT_EQ(saved.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), 0), state.Entries);
        EXPECT_GT(saved.SectionLineCount(QStringLiteral("tbTableItem") + QString::number(state.Entries - 1)), 0);
    } else {
        EXPECT_EQ(BytesOf(plan), before) << "the document is as it was";
    }
    // An export cut short leaves no workbook behind, a picture not confirmed
    // no picture, a print cut short no page.
    EXPECT_EQ(FilesIn(temporary.path(), QStringLiteral("*.xlsx")), QStringList());
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.jpg")), QStringList());
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.pdf")), QStringList());
}

// Plans large enough that the work runs on for a long while after its
// progress window shows, small enough that the file stays cheap to run.
INSTANTIATE_TEST_SUITE_P(States, SignalStatesTest,
                         ::testing::Values(TSignalState{"ModalDialog", "dialog", 1000, 0},
                                           TSignalState{"Save", "save", 100000, 0},
                                           TSignalState{"SpreadsheetExport", "export", 100000, 0},
                                           TSignalState{"SpreadsheetImport", "import", 1000, 200000},
                                           TSignalState{"PrintLayout", "print", 100000, 0},
                                           TSignalState{"PictureExport", "picture", 100000, 0}),
                         [](const ::testing::TestParamInfo<TSignalState>& info) {
                             return std::string(info.param.Name);
                         });
