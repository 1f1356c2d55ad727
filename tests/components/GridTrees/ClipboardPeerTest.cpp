// The clipboard as another program sees it: one process copies rows of a
// tree and keeps serving the clipboard from its event loop, a second one
// reads text/plain and text/csv. Needs a real display (run under xvfb-run);
// skipped without one.
#include "common/HangCeiling.h"
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TEST(ClipboardPeer, SecondProcessReadsTextAndCsvRenderedOnDemand)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess owner;
    owner.setProcessEnvironment(environment);
    owner.start(QStringLiteral(ORV_CLIPBOARD_PEER), {QStringLiteral("own")});
    ASSERT_TRUE(owner.waitForStarted(orvtest::HangCeiling));
    ASSERT_TRUE(owner.waitForReadyRead(orvtest::HangCeiling)) << owner.readAllStandardError().toStdString();
    ASSERT_EQ(owner.readLine().trimmed(), QByteArray("ready"));

    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(ORV_CLIPBOARD_PEER), {QStringLiteral("read")});
    ASSERT_TRUE(reader.waitForFinished(orvtest::HangCeiling));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(QByteArray::fromHex(lines[0]).toStdString(), "Größe; x\r\nb,c\r\n");
    // A tree without columns writes its texts unquoted, whatever the separator.
    EXPECT_EQ(QByteArray::fromHex(lines[1]).toStdString(), "Größe; x\r\nb,c\r\n");

    owner.closeWriteChannel();
    EXPECT_TRUE(owner.waitForFinished(orvtest::HangCeiling));
}
