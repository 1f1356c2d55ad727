// What the window layers build on: the idle hover hook, the special
// folders, and texts of the file, compression and ini code that reach the
// user through the language file like every other text.
#include "EditingTestSupport.h"

#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/LockFile.h"
#include "document/MemIniFile.h"
#include "document/SpecialFolders.h"
#include "document/UserFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace orvdoc;

namespace {

// Replaces the hover test with a record of the timer's state at the call, which lets a test check
// the order of the two steps as well as the number of calls.
class THoverDocument : public TRecordingDocument
{
public:
    // For each hover test: whether the idle timer was running already.
    std::vector<bool> HoverTests;
    void UpdateHoverInfo() override { HoverTests.push_back(IdleTimer().isActive()); }
};

TEST(DocumentHooks, IdleRunsTheHoverTestThenArmsTheIdleTimer)
{
    THoverDocument document;
    // The timer must be stopped first, or the recorded state would say nothing about what the idle
    // call does.
    document.IdleTimer().stop();
    document.ApplicationEvents1Idle();
    // False means the hover test ran before the timer was armed; the reverse order would record
    // true.
    EXPECT_EQ(document.HoverTests, std::vector<bool>{false});
    EXPECT_TRUE(document.IdleTimer().isActive());
    // Every idle moment tests again; the timer's tick does not.
    document.ApplicationEvents1Idle();
    document.IdleTimerTimer();
    EXPECT_EQ(document.HoverTests.size(), 2u);
}

// Sets an environment variable for a scope, or removes it.
class TEnvironmentScope
{
public:
    // The old value is saved before Set overwrites it. A variable that is set but empty is kept
    // apart from a missing one, because qgetenv returns an empty array for both. The name is held
    // as a pointer and must outlive the object, as a literal does.
    TEnvironmentScope(const char* name, std::optional<QByteArray> value)
        : FName(name), FSaved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        Set(value);
    }
    ~TEnvironmentScope() { Set(FSaved); }
    // A copy would restore the variable a second time, possibly after a later scope had changed
    // it.
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    void Set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(FName, *value);
        else
            qunsetenv(FName);
    }
    const char* FName;
    std::optional<QByteArray> FSaved;
};

TEST(DocumentHooks, LocalApplicationDataIsTheUsersConfigurationFolder)
{
    QTemporaryDir dir;
    {
        // The inner block restores the variable before the fallback is tested. The folder is never
        // created, so the path must come back without it existing.
        const TEnvironmentScope config("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("conf"))));
        EXPECT_EQ(GetSpecialFolderPath(TSpecialFolder::LocalAppData), dir.filePath(QStringLiteral("conf")));
    }
    // With this variable removed, the result must be ".config" below HOME.
    const TEnvironmentScope config("XDG_CONFIG_HOME", std::nullopt);
    const TEnvironmentScope home("HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(GetSpecialFolderPath(TSpecialFolder::LocalAppData), dir.filePath(QStringLiteral(".config")));
}

class DocumentTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = Dir.filePath(QStringLiteral("test.lng"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line maps an English text to its translation, with the %s places in the same order.
        // The literal is split after \x96 because the following "f" is a hex digit and would be
        // read into the escape.
        file.write("\xEF\xBB\xBF[translated]\r\n"
                   "Cannot create file \"%s\". %s=Anlegen von %s: %s\r\n"
                   "Cannot write file \"%s\". %s=Schreiben von %s: %s\r\n"
                   "Cannot open file \"%s\". %s=\xC3\x96"
                   "ffnen von %s: %s\r\n"
                   "It is not a regular file.=Keine gew\xC3\xB6hnliche Datei.\r\n"
                   "Invalid date-time value: %s=Kein Zeitpunkt: %s\r\n"
                   "The lock file %s is no regular file.=Die Sperrdatei %s ist keine gew\xC3\xB6hnliche Datei.\r\n"
                   "Invalid Date=Kein Datum\r\n");
        // Closing flushes the buffered text, so LoadLanguage reads the complete file.
        file.close();
        LoadLanguage(path);
    }
    // The loaded language is shared by the whole process and would otherwise reach later tests.
    void TearDown() override { CloseLanguage(); }

    QTemporaryDir Dir;
};

// The message of what `action` raises.
QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    // A marker rather than an empty text, so an action that wrongly succeeds gives a readable
    // mismatch.
    return QStringLiteral("<nothing raised>");
}

TEST_F(DocumentTextsTest, FileCompressionAndIniTextsAreTranslated)
{
    const QString missing = Dir.filePath(QStringLiteral("no folder/plan.orv"));
    const QString plan = Dir.filePath(QStringLiteral("plan.orv"));
    // The system's own wording, taken at run time because it depends on platform and locale; just
    // the text around it comes from the language file.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    // The lambdas run in the loop below, not here, so the language is loaded and each failure is
    // provoked under its own trace.
    const struct
    {
        const char* name;
        std::function<QString()> text;
        QString expected;
    } cases[] = {
        {"creating a temporary file", [&] { return MessageOf([&] { WriteFileAtomically(missing, "x", false); }); },
         QStringLiteral("Anlegen von ") + missing + QStringLiteral(": ") + reason},
        {"writing it",
         [&] {
             // Grants zero bytes and reports EIO, which makes the write fail without a faulty
             // disk. MessageOf catches the exception, so the previous probe is put back
             // afterwards.
             const TWriteProbe saved = SetWriteProbe([](const QString&, int64_t, int64_t) {
                 return TWriteAllowance{0, EIO};
             });
             const QString text = MessageOf([&] { WriteFileAtomically(plan, "x", false); });
             SetWriteProbe(saved);
             return text;
         },
         QStringLiteral("Schreiben von ") + plan + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EIO))},
        {"an ini storage on a folder", [&] { return MessageOf([&] { TMemIniFile ini(Dir.path()); }); },
         QStringLiteral("\u00D6ffnen von ") + Dir.path() + QStringLiteral(": Keine gew\u00F6hnliche Datei.")},
        {"an impossible date in an ini storage",
         [&] { return MessageOf([] { TMemIniFile().WriteDate("A", "b", 1e9); }); },
         QStringLiteral("Kein Zeitpunkt: 1e+09")},
        {"an invalid date", [&] { return MessageOf([] { EncodeDateChecked(2023, 13, 1); }); },
         QStringLiteral("Kein Datum")},
        {"a link at the lock path",
         [&] {
             // The lock's path is itself a link here. Acquire reports the refusal through
             // ErrorText, so this case needs no MessageOf.
             QFile::link(plan, plan + "~");
             TLockFile lock;
             lock.Acquire(plan + "~", OwnLockRecord());
             return lock.ErrorText();
         },
         QStringLiteral("Die Sperrdatei ") + plan + QStringLiteral("~ ist keine gew\u00F6hnliche Datei.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text().toStdString(), c.expected.toStdString());
    }
}

class DocumentTreeTest : public TEditingFixture
{
protected:
    // Reads the order from the document's own walk over the table, so the checks do not depend on
    // the tree's node links.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        for (const TEntryData* entry : Document.EntriesOf(tbTable))
            ids.push_back(entry->Id());
        return ids;
    }
};

// Outside an undo replay an entry is put in its place at once, through the
// document tree's own node move.
TEST_F(DocumentTreeTest, EntryIsPlacedAfterAnotherOrFirst)
{
    for (int32_t id = 1; id <= 4; ++id)
        ASSERT_NE(Document.AddEntry(id, tbTable, eoQuiet, -1.0, -1, -1), nullptr);
    TEntryData* last = Document.FindEntryById(4);
    // The second argument is an entry id, not a position: entry 4 moves behind entry 1.
    Document.PlaceEntryAfter(last, 1);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 4, 2, 3}));
    Document.PlaceEntryAfter(last, std::nullopt);
    EXPECT_EQ(Order(), (std::vector<int32_t>{4, 1, 2, 3}));
    // Naming the last entry covers the move to the end, where the tree's last node has to change
    // as well.
    Document.PlaceEntryAfter(last, 3);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 4}));
    // The tree's own walks agree with the new links.
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    EXPECT_EQ(Document.EntryOfNode(tree, tree->GetLast()), last);
    // A move must neither lose a node nor count it twice.
    EXPECT_EQ(tree->TotalCount(), 4u);
}

} // namespace
