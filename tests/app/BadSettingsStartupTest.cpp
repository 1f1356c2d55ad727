// The program started on a settings file that is hostile or cannot be
// written, on a language file that cannot be used, on a compressed document
// that would expand a thousandfold: its window comes up at about the cost
// of a start on sound files (processor time, which a loaded machine hardly
// changes), it answers other instances, SIGTERM ends it without waiting for
// anyone, and the log says what was not used or not saved.
#include "ProgramRunner.h"

#include "document/MemIniFile.h"
#include "tests/document/HostileIniSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvapp;

namespace {

// Only against a hang: how fast the program is is judged against the same
// program started on sound files.
constexpr int Patience = orvtest::HangCeiling;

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

// The settings and data folders of the test's own, and its working folder
// (where the log goes).
struct TFolders
{
    QTemporaryDir Config;
    QTemporaryDir Data;
    QTemporaryDir Work;
    QString Settings() const { return Config.path() + QStringLiteral("/Orv/Orv.ini"); }
    QString Language(const QString& name) const
    {
        return Data.path() + QStringLiteral("/orv/languages/") + name + QStringLiteral(".lng");
    }
    QString Log() const { return Work.path() + QStringLiteral("/orv.log"); }
    TProgramOptions Options() const
    {
        return {{{QStringLiteral("XDG_CONFIG_HOME"), Config.path()}, {QStringLiteral("XDG_DATA_HOME"), Data.path()}},
                0,
                {}};
    }
};

// The processor time of the program started on sound files, measured as a
// hostile start is: once its window has answered twice.
std::optional<double> StartCost(const TRuntimeFolder& runtime, const QStringList& arguments, const QString& work,
                                const TProgramOptions& options)
{
    TProgram program(runtime, arguments, work, options);
    if (!program.Started() || !program.AnswersWithin(Patience) || !program.AnswersWithin(Patience))
        return std::nullopt;
    const std::optional<double> cost = program.CpuSeconds();
    if (!program.EndsBySigtermWithin(Patience))
        return std::nullopt;
    return cost;
}

// The hostile start's cost against a sound start's. The sound start was
// measured before the cases, maybe on a quieter machine: when the hostile
// one costs more than that allows, a sound start is measured again now,
// under the load of this moment (twice at most), and the larger figure
// stands. A hostile file that costs work still fails: no load makes a sound
// start cost seconds.
template <typename MeasureSound>
bool CostsAboutAsMuchAsASoundStart(double hostile, double& sound, MeasureSound measureSound)
{
    for (int again = 0; again < 2 && !CostsAboutAsMuchAs(hostile, sound); ++again) {
        if (const std::optional<double> now = measureSound())
            sound = std::max(sound, *now);
    }
    return CostsAboutAsMuchAs(hostile, sound);
}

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
        // The window is made no larger than the screens; nobody changed the
        // size, so the file keeps it as it was written.
        {"a window of 32767 by 32767 pixels", "[setup]\r\nwidth=32767\r\nheight=32767\r\n",
         [](const TMemIniFile& ini) {
             EXPECT_EQ(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("width"), 0), 32767);
             EXPECT_EQ(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("height"), 0), 32767);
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
        // The over-long name is not read; the program then speaks English, the language in force.
        {"a language name of 900 KB", "[view]\r\nlanguage=" + QByteArray(900 * 1024, 'l') + "\r\n",
         [](const TMemIniFile& ini) {
             EXPECT_EQ(ini.ReadString(QStringLiteral("view"), QStringLiteral("language"), QString()),
                       QStringLiteral("English"));
         }},
    };
    TRuntimeFolder runtime;
    const auto measureSound = [&]() -> std::optional<double> {
        TConfig config;
        QTemporaryDir work;
        if (!WriteFile(config.File(), "[setup]\r\nwidth=800\r\nheight=600\r\n[view]\r\nhiderows=1\r\n"))
            return std::nullopt;
        return StartCost(runtime, {}, work.path(), config.Options());
    };
    std::optional<double> sound = measureSound();
    ASSERT_TRUE(sound);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfig config;
        QTemporaryDir work;
        ASSERT_TRUE(WriteFile(config.File(), c.Bytes));
        TProgram program(runtime, {}, work.path(), config.Options());
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(program.AnswersWithin(Patience)) << "the window is up";
        EXPECT_TRUE(program.AnswersWithin(Patience)) << "another instance still gets its answer";
        const std::optional<double> cost = program.CpuSeconds();
        ASSERT_TRUE(cost);
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
        const bool aboutAsMuch = CostsAboutAsMuchAsASoundStart(*cost, *sound, measureSound);
        std::cout << "[ measured ] " << c.Name << ": " << *cost << " s of processor time against " << *sound
                  << " s on sound settings\n";
        EXPECT_TRUE(aboutAsMuch) << *cost << " s against " << *sound << " s on sound settings";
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

// The settings name a language file that cannot be used: the program starts
// with its built-in texts and logs why.
TEST(HostileFilesStartupTest, ALanguageFileThatCannotBeUsedDoesNotStopTheStart)
{
    const struct
    {
        const char* Name;
        std::function<bool(const QString& path)> Plant;
    } cases[] = {
        {"300 MB",
         [](const QString& path) {
             // Sparse: no disk is spent on it.
             QFile file(path);
             return WriteFile(path, "[translated]\r\n") && file.resize(qint64(300) << 20);
         }},
        {"expanding to 64 MB", [](const QString& path) { return WriteFile(path, orvdoc::CompressedRuns(2048)); }},
        {"unreadable",
         [](const QString& path) {
             return WriteFile(path, "[translated]\r\nTable=Tabelle\r\n") &&
                    QFile::setPermissions(path, QFileDevice::Permissions()) && ::geteuid() != 0;
         }},
    };
    TRuntimeFolder runtime;
    const auto measureSound = [&]() -> std::optional<double> {
        TFolders folders;
        if (!WriteFile(folders.Language(QStringLiteral("Sound")), "[translated]\r\nTable=Tabelle\r\n") ||
            !WriteFile(folders.Settings(), "[view]\r\nlanguage=Sound\r\n"))
            return std::nullopt;
        return StartCost(runtime, {}, folders.Work.path(), folders.Options());
    };
    std::optional<double> sound = measureSound();
    ASSERT_TRUE(sound);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders folders;
        const QString language = folders.Language(QStringLiteral("Hostile"));
        if (!c.Plant(language)) {
            // Root reads a file nobody may read: that case cannot be made here.
            ASSERT_EQ(::geteuid(), 0u);
            continue;
        }
        ASSERT_TRUE(WriteFile(folders.Settings(), "[view]\r\nlanguage=Hostile\r\n"));
        TProgram program(runtime, {}, folders.Work.path(), folders.Options());
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(program.AnswersWithin(Patience)) << "the window is up";
        EXPECT_TRUE(program.AnswersWithin(Patience));
        const std::optional<double> cost = program.CpuSeconds();
        ASSERT_TRUE(cost);
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
        const bool aboutAsMuch = CostsAboutAsMuchAsASoundStart(*cost, *sound, measureSound);
        std::cout << "[ measured ] " << c.Name << ": " << *cost << " s of processor time against " << *sound
                  << " s on a sound language\n";
        EXPECT_TRUE(aboutAsMuch) << *cost << " s against " << *sound << " s on a sound language";
        const QByteArray log = ReadFile(folders.Log());
        EXPECT_TRUE(log.contains(QFile::encodeName(language))) << log.toStdString();
    }
}

// A compressed document of 1.3 MB that would expand to 1 GB is refused
// before it is expanded: the program is up at the cost of a start on a
// sound document, with the usual message that the file could not be read.
TEST(HostileFilesStartupTest, ADocumentThatWouldExpandAThousandfoldIsRefusedAtOnce)
{
    TRuntimeFolder runtime;
    const auto measureSound = [&]() -> std::optional<double> {
        TFolders folders;
        const QString document = folders.Work.path() + QStringLiteral("/sound.orv");
        if (!QFile::copy(QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv"), document))
            return std::nullopt;
        return StartCost(runtime, {document}, folders.Work.path(), folders.Options());
    };
    std::optional<double> sound = measureSound();
    ASSERT_TRUE(sound);
    TFolders folders;
    const QString document = folders.Work.path() + QStringLiteral("/bomb.orv");
    const QByteArray bomb = orvdoc::CompressedRuns(int(TLZR::MaxTotal / TLZR::ChunkSize) - 1);
    ASSERT_LT(bomb.size(), 2 << 20);
    ASSERT_TRUE(WriteFile(document, bomb));
    TProgram program(runtime, {document}, folders.Work.path(), folders.Options());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.AnswersWithin(Patience)) << "the window is up";
    EXPECT_TRUE(program.AnswersWithin(Patience)) << "another instance still gets its answer";
    const std::optional<double> cost = program.CpuSeconds();
    ASSERT_TRUE(cost);
    EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
    const bool aboutAsMuch = CostsAboutAsMuchAsASoundStart(*cost, *sound, measureSound);
    std::cout << "[ measured ] the bomb: " << *cost << " s of processor time against " << *sound
              << " s on a sound document\n";
    EXPECT_TRUE(aboutAsMuch) << *cost << " s against " << *sound << " s on a sound document";
}

// The settings file is a link to a FIFO: ending by SIGTERM leaves the FIFO a
// FIFO, and the log says the settings were not saved, and why.
TEST(HostileFilesStartupTest, SettingsLinkedToAFifoAreNotSavedOverIt)
{
    TRuntimeFolder runtime;
    TFolders folders;
    const QString fifo = folders.Work.path() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folders.Settings()).absolutePath()));
    ASSERT_TRUE(QFile::link(fifo, folders.Settings()));
    TProgram program(runtime, {}, folders.Work.path(), folders.Options());
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.AnswersWithin(Patience));
    EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(QFileInfo(folders.Settings()).isSymLink());
    const QByteArray log = ReadFile(folders.Log());
    EXPECT_TRUE(log.contains("Could not write to orv.ini. Current setup is not saved.")) << log.toStdString();
    EXPECT_TRUE(log.contains("link")) << log.toStdString();
    EXPECT_EQ(QDir(folders.Work.path()).entryList(QDir::Files | QDir::System).size(), 2) << "the FIFO and the log";
}
