// The spreadsheet export and import through the File menu: a workbook the
// program writes is read by another reader (openpyxl), a workbook openpyxl
// writes is imported, and a sheet that does not fit is refused and undone.
// No desktop program is started: the window's opener only records the link.
#include "ExportForm.h"
#include "MenuClicks.h"
#include "SmallPlan.h"
#include "app/XlsxWriter.h"
#include "common/HangCeiling.h"
#include "platform/FormatSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The end of a program run by RunToEnd.
struct TProgramRun
{
    // Stays false after a failed pipe or fork, a timeout, a signal or a non-zero exit code (127 if
    // the program could not be executed), so callers need to test nothing else.
    bool Finished = false; // ended by itself with exit code 0 before the deadline
    QByteArray Output;
    QByteArray Errors;
};

// Runs a program to its end, by a real fork: Qt and the C library start
// children in this process's memory until they run the program, which the
// thread checker cannot follow (its records of this process's locks come
// out of it wrong).
TProgramRun RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs)
{
    TProgramRun run;
    // All strings and pointers are prepared before the fork. In a process with several threads the
    // child may not allocate memory, because another thread may have held the allocator's lock at
    // that moment.
    std::vector<QByteArray> strings{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    // Borrows the buffers of strings, which must therefore stay alive and unchanged until execv.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends out of the new program. The copies that dup2 makes do not
    // inherit the flag, so the program keeps just its standard output and error, and end of file
    // arrives once those are closed.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    // The child calls nothing but dup2, execv and _exit, which are allowed after a fork. _exit
    // also skips the exit handlers and buffered output inherited from the test process. The parent
    // then closes its own write ends, as otherwise its reads would never meet end of file.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    QDeadlineTimer deadline(timeoutMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&run.Output, &run.Errors};
    // Counts the pipes that have not yet reached end of file. After a failed fork it is 0, so the
    // loop is skipped and just the read ends are closed below.
    int open = child > 0 ? 2 : 0;
    while (open > 0 && !deadline.hasExpired()) {
        // Waits no longer than the time left. A timeout or an interrupting signal leads back to
        // the loop's condition, which decides whether to go on. poll ignores entries whose
        // descriptor is negative, so a finished pipe does not wake it again.
        if (::poll(fds, 2, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is handled by reading too, since the pipe can still hold data after its
            // writer has gone; the pipe is closed when read returns 0 or fails.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            // One piece per pipe and round: 10000 waiting bytes take three reads, of 4096, 4096
            // and 1808. Serving both pipes in turn matters, because a program that fills one pipe
            // while the parent waits on the other would block.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, got);
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (child <= 0)
        return run;
    // Pipes still open here mean that the deadline passed. The program is killed so that the
    // waitpid below can return.
    if (open > 0)
        ::kill(child, SIGKILL);
    int status = 0;
    // Collects the child so that it does not remain as a zombie; a signal that interrupts the wait
    // just starts it again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Demanding that both pipes reached their end keeps output cut off by the deadline from
    // passing as a complete result.
    run.Finished = open == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A Python with openpyxl: the one on the path, else the system's.
QString PythonWithOpenpyxl()
{
    // findExecutable gives an empty string when the path has no python3; the loop skips that
    // entry.
    QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                           QStringLiteral("/usr/bin/python3")};
    for (const QString& python : candidates) {
        // The import itself is the test: Python ends with a non-zero code if openpyxl is missing.
        // If neither candidate passes, the empty result makes the calling tests skip instead of
        // fail.
        if (!python.isEmpty() &&
            RunToEnd(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}, orvtest::HangCeiling).Finished)
            return python;
    }
    return {};
}

// Runs a Python script with arguments; its standard output, or nothing on failure.
std::optional<QByteArray> RunPython(const QString& python, const QString& script, const QStringList& arguments)
{
    // With -c, Python puts "-c" into sys.argv[0], so the first of the arguments is the sys.argv[1]
    // that the scripts read.
    const TProgramRun run =
        RunToEnd(python, QStringList{QStringLiteral("-c"), script} + arguments, orvtest::HangCeiling);
    if (!run.Finished) {
        // Records the failure with Python's own error text but does not end the test; callers
        // assert on the result for that. An empty output is still a success, as with the writing
        // script, which prints nothing.
        ADD_FAILURE() << run.Errors.toStdString();
        return std::nullopt;
    }
    return run.Output;
}

// Every sheet's cells: texts as texts, numbers as {"number": n}, dates as
// {"date": ISO text, "format": the cell's number format}.
const char* const ReadWorkbookScript = R"py(
import datetime, json, sys, openpyxl
def value(cell):
    v = cell.value
    if isinstance(v, datetime.datetime):
        return {"date": v.isoformat(), "format": cell.number_format}
    if v is None or isinstance(v, (bool, str)):
        return v
    return {"number": v}
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({sheet.title: [[value(cell) for cell in row] for row in sheet.iter_rows()]
                  for sheet in book.worksheets}))
)py";

// Tasks: the usual columns and "Amount" in other case, numbers, dates,
// shared strings and one inline string; Absent days with one absence.
const char* const WriteWorkbookScript = R"py(
import datetime, sys, openpyxl
book = openpyxl.Workbook()
tasks = book.active
tasks.title = "Orv Table"
tasks.append(["POSITION", "start", "End", "LENGTH", "State", "Comment", "amount"])
tasks.append(["Ben", datetime.datetime(2026, 1, 12), None, 3, "Planned", "shared", 2.5])
tasks.append(["Clara", datetime.datetime(2026, 1, 13), None, 2, None, "inline", 7])
tasks.append([None, None, None, None, None, None, None])
absent = book.create_sheet("Orv Table (Absent days)")
absent.append(["Position", "Start", "End", "Length", "working days", "ABSENT REASON", "Comment"])
absent.append(["Anna", datetime.date(2026, 1, 19), None, 1, None, "Sick", True])
book.save(sys.argv[1])
)py";

// Gives each test a folder, a form and fixed formats. Form is declared last and so destroyed
// first, while the folder with its document and the format settings still exist.
class SpreadsheetTest : public ::testing::Test
{
protected:
    // Keeps the expected texts, such as "2.5" for an amount or mm/dd/yyyy for a date, independent
    // of the machine's locale. A test may put another scope on top of it.
    TFormatSettingsScope Format{TFormatSettings{}};
    QTemporaryDir Folder;
    std::unique_ptr<orvapp::TExportForm> Form;

    // Writes the plan to small.orv and opens it in a new form. That file name also decides the
    // name of the exported workbook, small.xlsx.
    void Open(const std::vector<orvapp::TSmallTask>& tasks, const std::vector<orvapp::TSmallAbsence>& absences)
    {
        const QString fileName = Folder.filePath(QStringLiteral("small.orv"));
        orvapp::WriteSmallPlan(fileName, tasks, absences);
        Form = std::make_unique<orvapp::TExportForm>();
        ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, fileName));
    }

    // Refreshes the command states before looking at the item. Qt ignores trigger() on a disabled
    // action, so without the check a disabled command would look like one that ran and changed
    // nothing.
    void Trigger(const QString& caption)
    {
        QAction* item = orvapp::MenuItem(Form->FileMenu(), caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        Form->UpdateCommandStates();
        ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
        item->trigger();
    }

    // Every row of a table as its cell texts, in tree order.
    std::vector<QStringList> Rows(TWhichTable table) const
    {
        // The tests index these cells by column. For tasks 0 is Position, 1 Start, 2 End, 3
        // Length, 4 State, 5 Comment and 6 Amount; for absences 5 is the absent reason and 6 the
        // comment.
        std::vector<QStringList> rows;
        Form->ForEachEntry(table, esAll, [&](TEntryData* entry) {
            QStringList cells;
            for (int c = 0; c < Form->GetColumnCount(table); ++c)
                cells.append(Form->GetCellText(entry, c));
            rows.push_back(cells);
        });
        return rows;
    }
};

TEST_F(SpreadsheetTest, ExportedWorkbookReadsBackInAnotherReader)
{
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is missing (scripts/setup.sh installs python3-openpyxl)";
    // The first task reads: Ben, starting 0 days after Monday 2026-01-05, 3 days long, with an
    // amount and a comment. The second is Clara's, 2 days after that Monday, 1 day long and
    // without an amount.
    Open({{1, 0, 3, QStringLiteral("2.5"), QStringLiteral("=A1+1")}, {2, 2, 1, {}, QStringLiteral("plain")}},
         {{0, 7, 2, 1}});
    Trigger(QStringLiteral("Spreadsheet Export"));
    ASSERT_EQ(Form->OpenedUrls.size(), 1);
    const QString fileName = Form->LastExportFileName();
    EXPECT_EQ(Form->OpenedUrls.first(), QUrl::fromLocalFile(fileName));
    EXPECT_TRUE(fileName.endsWith(QStringLiteral("/small.xlsx")));

    const std::optional<QByteArray> output = RunPython(python, QString::fromUtf8(ReadWorkbookScript), {fileName});
    ASSERT_TRUE(output);
    const QJsonObject sheets = QJsonDocument::fromJson(*output).object();
    // keys() returns the names sorted, so this checks which sheets exist but not their order in
    // the workbook.
    EXPECT_EQ(sheets.keys(), (QStringList{QStringLiteral("Dateiinformation"), QStringLiteral("Orv Table"),
                                          QStringLiteral("Orv Table (Absent days)")}));
    const QJsonArray tasks = sheets.value(QStringLiteral("Orv Table")).toArray();
    // The caption row and the two tasks.
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0].toArray(), QJsonArray({"Position", "Start", "End", "Length", "State", "Comment", "Amount"}));
    // Dates as dates in the short date format, the length and the amount as
    // numbers, texts as texts; empty cells are not written.
    const auto date = [](const char* iso) {
        return QJsonObject{{"date", QString::fromLatin1(iso)}, {"format", "mm/dd/yyyy"}};
    };
    const auto number = [](double value) { return QJsonObject{{"number", value}}; };
    const QJsonArray first = tasks[1].toArray();
    const QJsonArray second = tasks[2].toArray();
    EXPECT_EQ(first[0].toString(), QStringLiteral("Ben"));
    EXPECT_EQ(first[1].toObject(), date("2026-01-05T00:00:00"));
    // The end is the last day of the task, not the day after: 3 days from 5 January are the 5th,
    // 6th and 7th.
    EXPECT_EQ(first[2].toObject(), date("2026-01-07T00:00:00"));
    EXPECT_EQ(first[3].toObject(), number(3));
    // A text that begins with "=" gets a leading space in the workbook, so that a spreadsheet
    // program does not take it for a formula. RoundTripKeepsEveryText checks that the import gives
    // back the text as it was.
    EXPECT_EQ(first[5].toString(), QStringLiteral(" =A1+1"));
    EXPECT_EQ(first[6].toObject(), number(2.5));
    EXPECT_EQ(second[0].toString(), QStringLiteral("Clara"));
    EXPECT_EQ(second[1].toObject(), date("2026-01-07T00:00:00"));
    EXPECT_EQ(second[3].toObject(), number(1));
    EXPECT_EQ(second[5].toString(), QStringLiteral("plain"));
    // openpyxl reports a cell that was not written as None, which the script passes on as null.
    EXPECT_TRUE(second[6].isNull());
    const std::vector<QStringList> rows = Rows(tbTable);
    // The plan given to Open does not set the state, so the exported text is compared with what
    // the form itself shows.
    EXPECT_EQ(first[4].toString(), rows[0][4]);
    EXPECT_EQ(sheets.value(QStringLiteral("Orv Table (Absent days)")).toArray().size(), 2);
    const QJsonArray info = sheets.value(QStringLiteral("Dateiinformation")).toArray();
    ASSERT_EQ(info.size(), 3);
    EXPECT_TRUE(info[0].toArray()[0].toString().startsWith(QStringLiteral("Created with Orv ")));
    EXPECT_TRUE(info[1].toArray()[0].toString().startsWith(QStringLiteral("exportiert am: ")));
    EXPECT_EQ(info[2].toArray()[0].toString(), QStringLiteral("Dateiname: ") + Form->DocumentFileName());
}

TEST_F(SpreadsheetTest, ExportOfEmptyTablesHasTheCaptionRowsOnly)
{
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is missing (scripts/setup.sh installs python3-openpyxl)";
    Open({}, {});
    // Makes the form's opener report failure. The export must still leave a complete workbook
    // behind, which the rest of the test reads.
    Form->OpenUrlAnswer = false;
    Trigger(QStringLiteral("Spreadsheet Export"));
    // No program to open it: the user is told where the workbook was written.
    ASSERT_EQ(Form->Messages.size(), 1);
    EXPECT_EQ(Form->Messages.first(),
              QStringLiteral("Error during export:\rUnable to open the spreadsheet application.\r"
                             "The workbook was saved as:\r") +
                  Form->LastExportFileName());
    EXPECT_TRUE(QFile::exists(Form->LastExportFileName()));
    const std::optional<QByteArray> output =
        RunPython(python, QString::fromUtf8(ReadWorkbookScript), {Form->LastExportFileName()});
    ASSERT_TRUE(output);
    const QJsonObject sheets = QJsonDocument::fromJson(*output).object();
    // One row, the captions; a task or a blank row written by mistake would raise the count.
    EXPECT_EQ(sheets.value(QStringLiteral("Orv Table")).toArray().size(), 1);
    EXPECT_EQ(sheets.value(QStringLiteral("Orv Table (Absent days)")).toArray().size(), 1);
}

// An export clears away the folders of exports more than a day old, and
// nothing else: not a younger export's, not another program's folder, not
// what a link points to.
TEST_F(SpreadsheetTest, ExportRemovesTheFoldersOfOldExports)
{
    const QString temporary = Folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    // Qt takes the temporary folder from TMPDIR, so the export creates and clears its folders
    // inside this test's own folder. The guard resets the variable even when an assertion leaves
    // the test early.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTmpdir); });
    const QString kept = Folder.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/inside")));
    // Made old or young by their modification times.
    const auto make = [&](const QString& name, int hoursOld) {
        const QString path = temporary + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(path));
        QFile file(path + QStringLiteral("/Orv.xlsx"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // 30 hours are 108000 seconds, beyond the 86400 of a day; 2 hours are 7200 and well within
        // it.
        const timespec when{std::time(nullptr) - hoursOld * 3600, 0};
        const timespec times[2] = {when, when};
        // Has to come after the file is created, since adding an entry to a folder sets the
        // folder's modification time to now.
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        return path;
    };
    const QString old = make(QStringLiteral("orv-export-AbC123"), 30);
    const QString young = make(QStringLiteral("orv-export-yOuNg1"), 2);
    const QString other = make(QStringLiteral("other-export-old"), 30);
    // The link has the name and age of an old export's folder, so that just its being a link can
    // spare it and the folder behind it.
    const QString link = temporary + QStringLiteral("/orv-export-LiNk99");
    ASSERT_TRUE(QFile::link(kept, link));
    const timespec oldTime{std::time(nullptr) - 30 * 3600, 0};
    // Set with AT_SYMLINK_NOFOLLOW, so the link itself becomes old and not the folder it points
    // to.
    const timespec linkTimes[2] = {oldTime, oldTime};
    ::utimensat(AT_FDCWD, QFile::encodeName(link).constData(), linkTimes, AT_SYMLINK_NOFOLLOW);

    Open({}, {});
    Trigger(QStringLiteral("Spreadsheet Export"));
    EXPECT_TRUE(Form->LastExportFileName().startsWith(temporary + QStringLiteral("/orv-export-")));
    EXPECT_TRUE(QFile::exists(Form->LastExportFileName()));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(other));
    // Asks about the link itself; exists() would follow it and say nothing about whether the link
    // is still there.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/inside")));
}

TEST_F(SpreadsheetTest, WorkbookOfAnotherWriterImports)
{
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is missing (scripts/setup.sh installs python3-openpyxl)";
    const QString workbook = Folder.filePath(QStringLiteral("other.xlsx"));
    // The workbook's captions differ in case from the table's, its End cells are empty and its
    // Tasks sheet ends with a blank row. The import has to match the captions regardless of case
    // and add no task for that row.
    ASSERT_TRUE(RunPython(python, QString::fromUtf8(WriteWorkbookScript), {workbook}));
    Open({{0, 0, 1, QStringLiteral("1"), QStringLiteral("kept")}}, {});
    Form->OpenFileAnswer = workbook;
    // Answering No keeps the present task, so the imported ones follow it: "kept", Ben and Clara
    // make three rows.
    Form->Answers = {mrNo};
    Trigger(QStringLiteral("Spreadsheet Import..."));
    // Joining the messages also proves that the question was the only one, so neither sheet was
    // complained about.
    EXPECT_EQ(Form->Messages.join(u'|').toStdString(),
              "Clear table before import?\rOtherwise all imported tasks will be added to the current list.");
    const std::vector<QStringList> tasks = Rows(tbTable);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0][5], QStringLiteral("kept"));
    const double monday = orvapp::SmallPlanMonday();
    EXPECT_EQ(tasks[1][0], QStringLiteral("Ben"));
    // Dates are day numbers here: 12 January is the plan's Monday, 5 January, plus 7, and the
    // absence on the 19th is that Monday plus 14.
    EXPECT_EQ(tasks[1][1], Form->DateTimeToCellText(monday + 7));
    EXPECT_EQ(tasks[1][3], QStringLiteral("3"));
    EXPECT_EQ(tasks[1][5], QStringLiteral("shared"));
    EXPECT_EQ(tasks[1][6], QStringLiteral("2.5"));
    EXPECT_EQ(tasks[2][0], QStringLiteral("Clara"));
    EXPECT_EQ(tasks[2][5], QStringLiteral("inline"));
    EXPECT_EQ(tasks[2][6], QStringLiteral("7"));
    const std::vector<QStringList> absences = Rows(tbExclude);
    ASSERT_EQ(absences.size(), 1u);
    EXPECT_EQ(absences[0][0], QStringLiteral("Anna"));
    EXPECT_EQ(absences[0][1], Form->DateTimeToCellText(monday + 14));
    EXPECT_EQ(absences[0][5], QStringLiteral("Sick"));
    // The sheet has a boolean in this cell, which the import turns into text.
    EXPECT_EQ(absences[0][6], QStringLiteral("True"));
}

TEST_F(SpreadsheetTest, RoundTripKeepsEveryText)
{
    // One comment begins with "=" and the other already has a space before it. Both must come back
    // unchanged, so the import may not simply strip leading spaces.
    Open({{1, 0, 3, QStringLiteral("2.5"), QStringLiteral("=A1+1")}, {2, 2, 1, {}, QStringLiteral(" =B2")}},
         {{0, 7, 2, 1}});
    const std::vector<QStringList> tasks = Rows(tbTable);
    const std::vector<QStringList> absences = Rows(tbExclude);
    Trigger(QStringLiteral("Spreadsheet Export"));
    ASSERT_FALSE(Form->LastExportFileName().isEmpty());
    // Round 0 imports the first export and round 1 the one made at the end of round 0. The second
    // pass shows changes that would build up with each export, such as a further space before "=".
    for (int round = 0; round < 2; ++round) {
        Form->OpenFileAnswer = Form->LastExportFileName();
        // Yes clears the tables first; otherwise the imported rows would be added to the old ones
        // and the comparison would fail.
        Form->Answers = {mrYes};
        Trigger(QStringLiteral("Spreadsheet Import..."));
        EXPECT_EQ(Rows(tbTable), tasks) << "round " << round;
        EXPECT_EQ(Rows(tbExclude), absences) << "round " << round;
        Trigger(QStringLiteral("Spreadsheet Export"));
    }
}

// In German formats the dates read "05.01.2026" and the amount "2,5": the
// workbook has them as a date in that format and as the number 2.5, and
// reading it back gives the same texts.
TEST_F(SpreadsheetTest, TypedCellsFollowTheFormatSettings)
{
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is missing (scripts/setup.sh installs python3-openpyxl)";
    // Lies on top of the fixture's format settings until the test ends, so the plan is opened,
    // exported and imported again under German formats.
    const TFormatSettingsScope german(QLocale(QLocale::German, QLocale::Germany));
    Open({{1, 0, 3, QStringLiteral("2,5"), QStringLiteral("x")}, {2, 2, 1, QStringLiteral("1.5"), {}}}, {{0, 7, 2, 1}});
    const std::vector<QStringList> tasks = Rows(tbTable);
    ASSERT_EQ(tasks[0][1], QStringLiteral("05.01.2026"));
    Trigger(QStringLiteral("Spreadsheet Export"));
    const std::optional<QByteArray> output =
        RunPython(python, QString::fromUtf8(ReadWorkbookScript), {Form->LastExportFileName()});
    ASSERT_TRUE(output);
    const QJsonArray rows = QJsonDocument::fromJson(*output).object().value(QStringLiteral("Orv Table")).toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toArray()[1].toObject(),
              (QJsonObject{{"date", "2026-01-05T00:00:00"}, {"format", "dd.mm.yyyy"}}));
    EXPECT_EQ(rows[1].toArray()[6].toObject(), (QJsonObject{{"number", 2.5}}));
    // "1.5" is no number where the decimal separator is a comma: it stays text.
    EXPECT_EQ(rows[2].toArray()[6].toString(), QStringLiteral("1.5"));
    Form->OpenFileAnswer = Form->LastExportFileName();
    Form->Answers = {mrYes};
    Trigger(QStringLiteral("Spreadsheet Import..."));
    // Both amounts return as they were typed: "2,5" by way of a number and "1.5" by way of a text.
    EXPECT_EQ(Rows(tbTable), tasks);
}

TEST_F(SpreadsheetTest, BadHeaderIsReportedAndUndoRestores)
{
    Open({{0, 0, 1, QStringLiteral("1"), QStringLiteral("one")}, {1, 1, 2, QStringLiteral("2"), QStringLiteral("two")}},
         {{2, 3, 1, 0}});
    // A workbook of this document whose Tasks sheet is missing the caption "Comment".
    Trigger(QStringLiteral("Spreadsheet Export"));
    const QString exported = Form->LastExportFileName();
    const std::vector<QStringList> tasks = Rows(tbTable);
    const std::vector<QStringList> absences = Rows(tbExclude);
    // Changes the open document, not the workbook: the form now expects "Remark" where the
    // exported sheet still says "Comment".
    Form->SetColumnCaption(tbTable, 5, QStringLiteral("Remark"));
    Form->OpenFileAnswer = exported;
    Form->Answers = {mrYes};
    Form->Messages.clear();
    Trigger(QStringLiteral("Spreadsheet Import..."));
    // The question about clearing comes first, the complaint about the header second.
    ASSERT_EQ(Form->Messages.size(), 2);
    EXPECT_EQ(Form->Messages[1],
              QStringLiteral("Caution, table setup differs.\rTable: Orv Table\rexpected column Remark\r"
                             "was column Comment\rHint: Export the current table, insert your data "
                             "to that table and reimport it."));
    // Cleared, the Tasks sheet refused, the absences imported.
    EXPECT_TRUE(Rows(tbTable).empty());
    EXPECT_EQ(Rows(tbExclude), absences);
    // -1 means that no undo group is open, so later changes are not drawn into the import's step.
    EXPECT_EQ(Form->UndoGroupId(), -1);
    QAction* undo = orvapp::MenuItem(Form->EditMenu(), QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    Form->UpdateCommandStates();
    // A single undo has to take back both the imported absences and the clearing of the two
    // tables.
    undo->trigger();
    EXPECT_EQ(Rows(tbTable), tasks);
    EXPECT_EQ(Rows(tbExclude), absences);
}

// Rows without a value add no task, however far down the sheet they
// reach; a row whose only value lies right of the table's columns neither.
TEST_F(SpreadsheetTest, BlankRowsAddNothing)
{
    Open({}, {});
    QStringList captions;
    for (int c = 0; c < Form->GetColumnCount(tbTable); ++c)
        captions.append(Form->GetColumnCaption(tbTable, c));
    TWorkbookSheet sheet{QStringLiteral("Orv Table"), {captions}};
    QStringList first(captions.size());
    first[0] = QStringLiteral("Ben");
    sheet.Rows.emplace_back(first);
    // Index 39 is the 40th column, far beyond the table's last one.
    QStringList farRight(40);
    farRight[39] = QStringLiteral("beside the table");
    sheet.Rows.emplace_back(farRight);
    // The last row a sheet has: 1,048,576.
    sheet.Rows.resize(1048575, TWorkbookRow(QStringList()));
    QStringList last(captions.size());
    last[0] = QStringLiteral("Clara");
    last[5] = QStringLiteral("on the last row");
    sheet.Rows.emplace_back(last);
    const QString workbook = Folder.filePath(QStringLiteral("far-down.xlsx"));
    WriteWorkbook(workbook, {sheet});
    Form->OpenFileAnswer = workbook;
    Form->Answers = {mrNo};
    Trigger(QStringLiteral("Spreadsheet Import..."));
    const std::vector<QStringList> tasks = Rows(tbTable);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0][0], QStringLiteral("Ben"));
    EXPECT_EQ(tasks[1][0], QStringLiteral("Clara"));
    EXPECT_EQ(tasks[1][5], QStringLiteral("on the last row"));
}

// A workbook of the small plan's Tasks captions with one task row and no
// Absent Days sheet.
QString WriteTasksOnlyWorkbook(const QTemporaryDir& folder, const TMainFormDocument& document)
{
    // The captions come from the open document, so the header fits and just the missing second
    // sheet can cause a complaint.
    QStringList captions;
    for (int c = 0; c < document.GetColumnCount(tbTable); ++c)
        captions.append(document.GetColumnCaption(tbTable, c));
    // The cells other than 0 and 5 stay empty; the import still has to take the row as a task.
    QStringList row(captions.size());
    row[0] = QStringLiteral("Ben");
    row[5] = QStringLiteral("from the workbook");
    const QString fileName = folder.filePath(QStringLiteral("tasks-only.xlsx"));
    WriteWorkbook(fileName, {{QStringLiteral("Orv Table"), {captions, row}}});
    return fileName;
}

TEST_F(SpreadsheetTest, MissingSheetAndBrokenFileAreReported)
{
    Open({{0, 0, 1, QStringLiteral("1"), QStringLiteral("kept")}}, {{0, 7, 2, 1}});
    Form->OpenFileAnswer = WriteTasksOnlyWorkbook(Folder, *Form);
    Form->Answers = {mrNo};
    Trigger(QStringLiteral("Spreadsheet Import..."));
    ASSERT_EQ(Form->Messages.size(), 2);
    EXPECT_EQ(Form->Messages[1], QStringLiteral("Sheet Orv Table (Absent days) not found."));
    // The missing sheet does not undo the sheet before it: the workbook's task joins the old one,
    // and the absence already in the plan stays.
    const std::vector<QStringList> tasks = Rows(tbTable);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1][5], QStringLiteral("from the workbook"));
    EXPECT_EQ(Rows(tbExclude).size(), 1u);

    const QString broken = Folder.filePath(QStringLiteral("broken.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A workbook is a zip archive, and these are the first four bytes of one. The file therefore
    // gets past a look at its signature and has to be refused for its contents.
    file.write("PK\x03\x04 not really a workbook");
    file.close();
    Form->OpenFileAnswer = broken;
    Form->Messages.clear();
    Trigger(QStringLiteral("Spreadsheet Import..."));
    // A single message shows that the file is read before the question about clearing is asked, so
    // a broken workbook cannot cost the user any tasks.
    ASSERT_EQ(Form->Messages.size(), 1);
    EXPECT_EQ(Form->Messages[0], QStringLiteral("File ") + broken +
                                     QStringLiteral(" could not be read:\rThe file is no spreadsheet workbook."));
    EXPECT_EQ(Rows(tbTable).size(), 2u);
}

// The whole import is one step on the Undo command, offered the moment the
// import ends, with the hint of its last change.
TEST_F(SpreadsheetTest, TheImportIsOneUndoStepOfferedAtOnce)
{
    Open({{0, 0, 1, QStringLiteral("1"), QStringLiteral("kept")}}, {{0, 7, 2, 1}});
    QAction* undo = orvapp::MenuItem(Form->EditMenu(), QStringLiteral("Undo"));
    QAction* redo = orvapp::MenuItem(Form->EditMenu(), QStringLiteral("Redo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    Form->UpdateCommandStates();
    ASSERT_FALSE(undo->isEnabled());
    const std::vector<QStringList> tasks = Rows(tbTable);
    Form->OpenFileAnswer = WriteTasksOnlyWorkbook(Folder, *Form);
    Form->Answers = {mrNo};
    Trigger(QStringLiteral("Spreadsheet Import..."));
    ASSERT_EQ(Rows(tbTable).size(), tasks.size() + 1);
    // Nothing refreshes the command states between the import and this check, so the import has to
    // do so itself when it ends.
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_FALSE(Form->UndoRedo().UndoList().empty());
    EXPECT_EQ(undo->toolTip(), Form->UndoRedo().UndoList().back()->Description(*Form));
    // Without this the tooltip check could pass on the action's plain caption, which Qt shows as
    // the tooltip when none is set.
    EXPECT_NE(undo->toolTip(), undo->text());
    undo->trigger();
    EXPECT_EQ(Rows(tbTable), tasks);
    // After one undo nothing is left to take back, which proves that the import was a single step.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
}

// A failure in the middle of the import (here the message about the
// missing sheet fails to show) leaves no undo group open, and Undo takes
// back the clearing and what was imported.
class TFailingForm : public orvapp::TExportForm
{
public:
    int AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        // Matches the report of the missing Absent days sheet. The earlier question about clearing
        // does not begin with "Sheet " and is answered as usual, so the exception comes after the
        // tables were cleared and the task was imported.
        if (text.startsWith(QStringLiteral("Sheet ")))
            throw std::runtime_error("no message box");
        return TExportForm::AskUser(text, type, buttons);
    }
};

TEST_F(SpreadsheetTest, FailedImportClosesItsUndoGroup)
{
    const QString fileName = Folder.filePath(QStringLiteral("small.orv"));
    orvapp::WriteSmallPlan(fileName, {{0, 0, 1, QStringLiteral("1"), QStringLiteral("one")}}, {{0, 7, 2, 1}});
    // A local form, because the fixture creates a plain TExportForm. The fixture's Form stays null
    // here, so its helpers Trigger and Rows cannot be used.
    TFailingForm form;
    ASSERT_TRUE(orvapp::OpenSmallPlan(form, fileName));
    const std::vector<int32_t> before{form.GetEntryCount(tbTable), form.GetEntryCount(tbExclude)};
    form.OpenFileAnswer = WriteTasksOnlyWorkbook(Folder, form);
    form.Answers = {mrYes};
    QAction* item = orvapp::MenuItem(form.FileMenu(), QStringLiteral("Spreadsheet Import..."));
    ASSERT_NE(item, nullptr);
    // The action calls its handler directly, so the exception travels through trigger() to the
    // test.
    EXPECT_THROW(item->trigger(), std::runtime_error);
    EXPECT_EQ(form.UndoGroupId(), -1);
    EXPECT_FALSE(form.IsBusy());
    // The absences were cleared and no sheet replaced them, so the undo below has something to
    // restore.
    EXPECT_EQ(form.GetEntryCount(tbExclude), 0);
    QAction* undo = orvapp::MenuItem(form.EditMenu(), QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    // Offered as soon as the failed import's group closed.
    EXPECT_TRUE(undo->isEnabled());
    form.UpdateCommandStates();
    undo->trigger();
    // One undo brings back the single task and the single absence. The counts alone could not tell
    // the old task from the imported one in the first table, but they do show the absence
    // restored.
    EXPECT_EQ((std::vector<int32_t>{form.GetEntryCount(tbTable), form.GetEntryCount(tbExclude)}), before);
}

} // namespace
