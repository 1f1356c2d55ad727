// The log of uncaught exceptions: its line format, and that writing it
// never throws, even where it cannot be written.
#include "app/LogFile.h"
#include "app/MainForm.h"
#include "document/DateRoutines.h"
#include "platform/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Runs in another current folder for the scope.
class TCurrentFolderScope
{
public:
    explicit TCurrentFolderScope(const QString& folder) : FSaved(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~TCurrentFolderScope() { QDir::setCurrent(FSaved); }

private:
    QString FSaved;
};

} // namespace

TEST(LogFileTest, LineCarriesDateTimeDocumentAndText)
{
    TFormatSettings german = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    TFormatSettings american = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const double when = EncodeDateChecked(2026, 12, 3) + (14 * 3600 + 5 * 60 + 9) / 86400.0;
    const struct
    {
        const TFormatSettings* Format;
        QString Text;
        QString Line;
    } cases[] = {
        {&german, QStringLiteral("Exception: boom"),
         QStringLiteral("03.12.2026 14:05:09 - file /tmp/a.orv: Exception: boom")},
        {&american, QStringLiteral("Exception: boom"),
         QStringLiteral("12/3/2026 14:05:09 - file /tmp/a.orv: Exception: boom")},
        {&german, QStringLiteral("two\nlines\r\nhere"),
         QStringLiteral("03.12.2026 14:05:09 - file /tmp/a.orv: two lines here")},
    };
    for (const auto& c : cases) {
        TFormatSettingsScope scope(*c.Format);
        EXPECT_EQ(FormatLogLine(when, QStringLiteral("/tmp/a.orv"), c.Text), c.Line);
    }
}

TEST(LogFileTest, AppendsLinesAndReportsWhatItCannotWrite)
{
    QTemporaryDir folder;
    const QString log = folder.path() + QStringLiteral("/orv.log");
    EXPECT_TRUE(AppendLogLine(log, QStringLiteral("first")));
    EXPECT_TRUE(AppendLogLine(log, QStringLiteral("second")));
    EXPECT_EQ(LinesOf(log), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // A folder that cannot hold the file, whoever runs the test: its parent is a file.
    const QString blocked = log + QStringLiteral("/orv.log");
    EXPECT_FALSE(AppendLogLine(blocked, QStringLiteral("lost")));
    EXPECT_FALSE(QFile::exists(blocked));
}

// The main window writes "orv.log" into the current folder; where that
// folder takes no files, logging goes quietly on.
TEST(LogFileTest, MainWindowLogsIntoTheCurrentFolder)
{
    QTemporaryDir folder;
    const TDateClock saved = SetDateClock([] { return EncodeDateChecked(2026, 12, 3) + 0.5; });
    TFormatSettingsScope format(QLocale(QLocale::German, QLocale::Germany));
    TMainForm form;
    {
        TCurrentFolderScope current(folder.path());
        form.ApplicationEvents1Exception(QStringLiteral("boom"));
    }
    EXPECT_EQ(LinesOf(folder.path() + QStringLiteral("/orv.log")),
              QStringList{QStringLiteral("03.12.2026 12:00:00 - file New Table.orv: Exception: boom")});
    {
        // Not even root may create files in /proc.
        TCurrentFolderScope current(QStringLiteral("/proc"));
        EXPECT_NO_THROW(form.ApplicationEvents1Exception(QStringLiteral("boom")));
    }
    SetDateClock(saved);
}
