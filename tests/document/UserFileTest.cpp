// Files a user picks that are no regular files, or too large: every reader
// of such files (the ini storage behind documents, settings, language files
// and merges; the list import) refuses them with a message that says why,
// without waiting on a FIFO or reading a device until memory runs out.
#include "EditingTestSupport.h"

#include "document/MemIniFile.h"
#include "document/UserFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvdoc;

namespace {

// A FIFO with a writer that waits for a reader and then hands it `bytes`:
// a reader that opens the FIFO gets an ini text, so only a reader that
// refuses it fails to read one.
class TFedFifo
{
public:
    TFedFifo(const QString& path, QByteArray bytes) : FPath(QFile::encodeName(path))
    {
        FValid = mkfifo(FPath.constData(), 0600) == 0;
        FWriter = std::thread([this, bytes = std::move(bytes)] {
            // A reader that goes before the writing ends must not end the process.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            while (!FStop) {
                const int handle = open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (handle < 0) {
                    std::this_thread::yield();
                    continue;
                }
                [[maybe_unused]] const ssize_t written = write(handle, bytes.constData(), size_t(bytes.size()));
                close(handle);
                return;
            }
        });
    }
    ~TFedFifo()
    {
        FStop = true;
        FWriter.join();
    }
    TFedFifo(const TFedFifo&) = delete;
    TFedFifo& operator=(const TFedFifo&) = delete;
    bool IsValid() const { return FValid; }

private:
    QByteArray FPath;
    bool FValid = false;
    std::atomic<bool> FStop{false};
    std::thread FWriter;
};

struct TBadFile
{
    const char* Name;
    // Prepares the file at the path; the FIFO's writer lives as long as `fifo`.
    std::function<bool(const QString& path, std::unique_ptr<TFedFifo>& fifo)> Make;
    // What the message says: "Cannot <Verb> file "<path>". <Reason>"
    const char* Verb;
    const char* Reason;
};

void PrintTo(const TBadFile& file, std::ostream* out)
{
    *out << file.Name;
}

const QByteArray IniText = "[Orv]\r\nVersion=2\r\n[DESKTOP]\r\nTCresolution=12\r\n";

const TBadFile BadFiles[] = {
    {"fifo",
     [](const QString& path, std::unique_ptr<TFedFifo>& fifo) {
         fifo = std::make_unique<TFedFifo>(path, IniText);
         return fifo->IsValid();
     },
     "open", "It is not a regular file."},
    {"device",
     [](const QString& path, std::unique_ptr<TFedFifo>&) { return QFile::link(QStringLiteral("/dev/zero"), path); },
     "open", "It is not a regular file."},
    {"folder", [](const QString& path, std::unique_ptr<TFedFifo>&) { return QDir().mkdir(path); }, "open",
     "It is not a regular file."},
    {"larger than the cap",
     [](const QString& path, std::unique_ptr<TFedFifo>&) {
         // Sparse: it takes no room on the disk.
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.write(IniText) == IniText.size() &&
                file.resize(MaxUserFileBytes + 1);
     },
     "read", "It is larger than 268435456 bytes."},
};

class UserFileTest : public TEditingFixture, public ::testing::WithParamInterface<TBadFile>
{
protected:
    QTemporaryDir Dir;
};

TEST_P(UserFileTest, IniStorageRefusesWithTheReason)
{
    const QString path = Dir.filePath(QStringLiteral("settings.ini"));
    std::unique_ptr<TFedFifo> fifo;
    ASSERT_TRUE(GetParam().Make(path, fifo));
    try {
        TMemIniFile ini(path);
        ADD_FAILURE() << "read " << ini.ReadInteger("DESKTOP", "TCresolution", -1);
    } catch (const EStreamError& e) {
        const QString expected = QStringLiteral("Cannot %1 file \"%2\". %3")
                                     .arg(QLatin1String(GetParam().Verb), path, QLatin1String(GetParam().Reason));
        EXPECT_EQ(e.Message().toStdString(), expected.toStdString());
    }
}

TEST_P(UserFileTest, ListImportAndMergeReportTheReasonAndChangeNothing)
{
    const QString list = Dir.filePath(QStringLiteral("old.lst"));
    const QString merged = Dir.filePath(QStringLiteral("other.orv"));
    std::unique_ptr<TFedFifo> listFifo;
    std::unique_ptr<TFedFifo> mergedFifo;
    ASSERT_TRUE(GetParam().Make(list, listFifo));
    ASSERT_TRUE(GetParam().Make(merged, mergedFifo));
    const int columns = Document.GetColumnCount(tbTable);

    EXPECT_FALSE(Document.ImportListFile(list));
    Document.OpenFileAnswer = merged;
    Document.Zusammenfhren1Click(nullptr);
    ASSERT_EQ(Document.Messages.size(), 2);
    for (const QString& message : Document.Messages)
        EXPECT_TRUE(message.contains(QString::fromLatin1(GetParam().Reason))) << message.toStdString();
    EXPECT_EQ(Document.GetColumnCount(tbTable), columns);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, UserFileTest, ::testing::ValuesIn(BadFiles),
                         [](const ::testing::TestParamInfo<TBadFile>& info) {
                             std::string name = info.param.Name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(UserFileRead, RegularFilesReadWholeUpToTheCap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.txt"));
    const struct
    {
        qsizetype Size;
        int64_t Cap;
        bool Read;
    } cases[] = {{0, 10, true}, {10, 10, true}, {11, 10, false}, {200000, 200000, true}, {200001, 200000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << " bytes, cap " << c.Cap);
        QByteArray bytes(c.Size, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char('a' + i % 26);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        if (c.Read)
            EXPECT_EQ(ReadUserFile(path, c.Cap), bytes);
        else
            EXPECT_THROW(ReadUserFile(path, c.Cap), EReadError);
    }
    // A file whose size tells nothing is held to the cap by what it gives.
    EXPECT_THROW(ReadUserFile(QStringLiteral("/proc/self/maps"), 16), EReadError);
    EXPECT_FALSE(ReadUserFile(QStringLiteral("/proc/self/maps"), 1 << 20).isEmpty());
    EXPECT_THROW(ReadUserFile(dir.filePath(QStringLiteral("missing"))), EFOpenError);
}

} // namespace
