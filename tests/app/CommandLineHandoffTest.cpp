// The document named on the command line when another instance already has
// it open: a file manager starts the program for every document opened, so
// the process started for it asks the others first (before its event loop
// runs), hands the document to the one that has it and ends, instead of
// showing it a second time read-only under the other's lock.
#include "AnsweredForm.h"
#include "ProgramRunner.h"
#include "app/InstanceChannel.h"
#include "app/MainForm.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

const QString Sample = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");

class CommandLineHandoffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(QFile::copy(Sample, Plan));
        ASSERT_TRUE(QFile::copy(Sample, Other));
        // Another instance, as its socket behaves: it has the plan open and
        // records what it is asked.
        ASSERT_TRUE(Elsewhere.Listen());
        // Both would claim this process's socket: the other one moves aside.
        ASSERT_TRUE(QFile::rename(Elsewhere.SocketPath(), Runtime.SocketOf(999999999)));
        ASSERT_TRUE(Form.StartInstanceChannel());
    }

    void TearDown() override { Form.FinishInstanceChannel(); }

    TRuntimeFolder Runtime;
    TEnvironmentScope Environment{"XDG_RUNTIME_DIR", Runtime.Path().toLocal8Bit()};
    QTemporaryDir Folder;
    const QString Plan = Folder.path() + QStringLiteral("/plan.orv");
    const QString Other = Folder.path() + QStringLiteral("/other.orv");
    QStringList Asked;
    TInstanceChannel Elsewhere{[this](const QString& request) -> std::optional<QJsonValue> {
        Asked.append(request);
        if (request == QLatin1String("caption"))
            return QJsonValue(QStringLiteral("Orv - ") + Plan);
        return std::nullopt;
    }};
    TAnsweredForm Form;
};

TEST_F(CommandLineHandoffTest, ADocumentOpenElsewhereGoesToThatInstanceAndThisOneEnds)
{
    // Straight from start-up: no event loop has run since the channel started.
    Form.OpenCommandLineDocument({Plan});
    EXPECT_TRUE(Form.Ended());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Asked.count(QStringLiteral("front")) == 1; }, 10000));
    EXPECT_TRUE(Form.Messages.isEmpty()) << Form.Messages.join(u'|').toStdString();
    EXPECT_EQ(Form.LockedFileName(), QString());
    EXPECT_FALSE(QFileInfo::exists(Plan + u'~')) << "the document was not opened here";
}

TEST_F(CommandLineHandoffTest, ADocumentNoOtherInstanceHasOpensHere)
{
    Form.OpenCommandLineDocument({Other});
    EXPECT_FALSE(Form.Ended());
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Orv - ") + Other);
    EXPECT_EQ(Form.LockedFileName(), Other);
    EXPECT_TRUE(Asked.contains(QStringLiteral("caption"))) << "the others were asked";
    EXPECT_FALSE(Asked.contains(QStringLiteral("front")));
}

} // namespace
