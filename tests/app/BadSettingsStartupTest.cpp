// The program started on a settings file that is hostile or cannot be
// written: its window comes up within seconds, it answers other instances,
// and SIGTERM ends it within seconds without waiting for anyone.
#include "ProgramRunner.h"

#include "document/MemIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace orvapp;

namespace {

// What the program must do on any settings file, within the time a person waits.
constexpr int Patience = 5000;

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings folder of the test's own; the program finds it through XDG_CONFIG_HOME.
struct TConfig
{
    QTemporaryDir Home;
    QString File() const { return Home.path() + QStringLiteral("/Orv/Orv.ini"); }
    TProgramOptions Options() const { return {{{QStringLiteral("XDG_CONFIG_HOME"), Home.path()}}, 0, {}}; }
};

} // namespace

TEST(BadSettingsStartupTest, HostileFilesNeitherDelayNorBlockTheProgram)
{
    const auto lines = [](qsizetype size) {
        QByteArray text = "[setup]\r\n";
        text.reserve(size + 64);
        for (int i = 0; text.size() < size; ++i)
            text += "k" + QByteArray::number(i) + "=1\r\n";
        return text;
    };
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        // What the program wrote on its way out.
        std::function<void(const TMemIniFile&)> Check;
    } cases[] = {
        {"a window of 32767 by 32767 pixels", "[setup]\r\nwidth=32767\r\nheight=32767\r\n",
         [](const TMemIniFile& ini) {
             EXPECT_LT(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("width"), 0), 32767);
             EXPECT_LT(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("height"), 0), 32767);
         }},
        {"20 MB of lines", lines(20 * 1024 * 1024),
         [](const TMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString(QStringLiteral("setup"), QStringLiteral("k0"), QString()), QString());
         }},
        {"a key of 900 KB", "[view]\r\n" + QByteArray(900 * 1024, 'k') + "=1\r\nhiderows=1\r\n",
         [](const TMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString(QStringLiteral("view"), QStringLiteral("hiderows"), QString()),
                       QStringLiteral("1"));
         }},
        {"a language name of 900 KB", "[view]\r\nlanguage=" + QByteArray(900 * 1024, 'l') + "\r\n",
         [](const TMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString(QStringLiteral("view"), QStringLiteral("language"), QString()), QString());
         }},
    };
    TRuntimeFolder runtime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfig config;
        QTemporaryDir work;
        ASSERT_TRUE(WriteFile(config.File(), c.Bytes));
        TProgram program(runtime, {}, work.path(), config.Options());
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(program.AnswersWithin(Patience)) << "the window is up";
        EXPECT_TRUE(program.AnswersWithin(Patience)) << "another instance still gets its answer";
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
        const QByteArray written = ReadFile(config.File());
        EXPECT_LT(written.size(), 64 * 1024) << "a sound file took the hostile one's place";
        const TMemIniFile ini(config.File());
        c.Check(ini);
    }
}

// Settings that cannot be written when SIGTERM ends the program: the
// warning goes to the log instead of waiting for someone to press OK.
TEST(BadSettingsStartupTest, UnwritableSettingsDoNotHoldUpSigterm)
{
    const struct
    {
        const char* Name;
        bool FolderIsAFile;
    } cases[] = {{"a file where the settings folder goes", true}, {"a folder where the file goes", false}};
    TRuntimeFolder runtime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfig config;
        QTemporaryDir work;
        if (c.FolderIsAFile)
            ASSERT_TRUE(WriteFile(config.Home.path() + QStringLiteral("/Orv"), "not a folder"));
        else
            ASSERT_TRUE(QDir().mkpath(config.File()));
        TProgram program(runtime, {}, work.path(), config.Options());
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(program.AnswersWithin(Patience));
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
        const QByteArray log = ReadFile(work.path() + QStringLiteral("/orv.log"));
        EXPECT_TRUE(log.contains("Could not write to orv.ini. Current setup is not saved.")) << log.toStdString();
        EXPECT_EQ(log.count('\n'), 1) << log.toStdString();
    }
}
