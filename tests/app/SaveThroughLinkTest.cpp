// Save and Save As from the window where a symbolic link stands for the
// document: written through only to a regular file of the user's in a folder
// of the user's; otherwise the user is told why and nothing changes: not the
// link, not what it leads to, not the document's name, not its changes.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Sample = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");
const QString Refusal =
    QStringLiteral("File %1 could not be saved:\rIt is a link to something other than a file of yours in a folder of "
                   "yours.");

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

uid_t OwnerOf(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

class SaveThroughLinkTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Real;
    QString Link;
    orvapp::TAnsweredForm Form;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("real")));
        Real = Folder.path() + QStringLiteral("/real/plan.orv");
        Link = Folder.path() + QStringLiteral("/plan.orv");
        ASSERT_TRUE(QFile::copy(Sample, Real));
        QFile::setPermissions(Real, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QFile::link(Real, Link));
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form, orvtest::HangCeiling));
        QApplication::setActiveWindow(&Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form, orvtest::HangCeiling));
    }
    // Opens the plan by its link and changes one cell, as a user would.
    void OpenThroughTheLinkAndChange()
    {
        Form.OpenDocument(Link);
        ASSERT_EQ(Form.LockedFileName(), Real);
        // On a busy machine the open shows its progress window; once it is
        // gone, the window takes the keys back, as a window manager gives them.
        orvtest::ReturnToWindow(&Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form, orvtest::HangCeiling));
        Form.SetCellTextLocal(Form.FindEntryById(Form.LastEntryId()), 4, QStringLiteral("changed"));
        ASSERT_TRUE(Form.Modified());
        Form.Messages.clear();
    }
};

} // namespace

TEST_F(SaveThroughLinkTest, SaveWritesThroughTheLinkToTheUsersOwnFile)
{
    OpenThroughTheLinkAndChange();
    QTest::keyClick(&Form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Form.Messages.isEmpty()) << Form.Messages.join(u'|').toStdString();
    EXPECT_FALSE(Form.Modified());
    EXPECT_TRUE(QFileInfo(Link).isSymLink()) << "the link stays a link";
    EXPECT_TRUE(ReadFile(Real).contains("changed"));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("real")}));
}

// The file the link leads to is another user's: the window names the link,
// and Save refuses.
TEST_F(SaveThroughLinkTest, SaveRefusesWhenTheFileBehindTheLinkIsAnotherUsers)
{
    if (::chown(QFile::encodeName(Real).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file to another user takes the right to change owners";
    OpenThroughTheLinkAndChange();
    EXPECT_EQ(Form.DocumentFileName(), Link);
    const QByteArray before = ReadFile(Real);
    const QString caption = Form.windowTitle();

    QTest::keyClick(&Form, Qt::Key_S, Qt::ControlModifier);

    EXPECT_EQ(Form.Messages, QStringList{Refusal.arg(Link)});
    EXPECT_EQ(ReadFile(Real), before);
    EXPECT_EQ(OwnerOf(Real), uid_t(65534));
    EXPECT_TRUE(QFileInfo(Link).isSymLink());
    EXPECT_TRUE(Form.Modified());
    EXPECT_EQ(Form.windowTitle(), caption);
    EXPECT_FALSE(QFileInfo::exists(Real + QStringLiteral(".old")));
}

// Save As onto a link to a FIFO: the FIFO stays a FIFO, the document keeps
// its name and its changes.
TEST_F(SaveThroughLinkTest, SaveAsOntoALinkToAFifoRefusesAndChangesNothing)
{
    OpenThroughTheLinkAndChange();
    const QString fifo = Folder.path() + QStringLiteral("/real/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString other = Folder.path() + QStringLiteral("/other.orv");
    ASSERT_TRUE(QFile::link(fifo, other));
    const QString caption = Form.windowTitle();
    const QByteArray before = ReadFile(Real);

    Form.SaveFileAnswer = other;
    ASSERT_TRUE(orvapp::ClickMenuPath(Form, {QStringLiteral("&File"), QStringLiteral("Save &As...")}));

    ASSERT_FALSE(Form.Messages.isEmpty());
    EXPECT_EQ(Form.Messages.last(), Refusal.arg(other));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(QFileInfo(other).isSymLink());
    EXPECT_TRUE(Form.Modified());
    EXPECT_EQ(Form.DocumentFileName(), Real);
    EXPECT_EQ(Form.LockedFileName(), Real);
    EXPECT_EQ(Form.windowTitle(), caption);
    EXPECT_EQ(ReadFile(Real), before);
    EXPECT_EQ(
        QDir(Folder.path() + QStringLiteral("/real")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("pipe"), QStringLiteral("plan.orv"), QStringLiteral("plan.orv~")}));
}
