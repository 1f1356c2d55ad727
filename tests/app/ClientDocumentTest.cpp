// A connected client's document is the server's: whatever the user does in
// the client's window, nothing but the server's messages replaces it. Every
// way a document can come into a window is tried on a connected client.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "ProgramRunner.h"
#include "SamplePlan.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "document/Language.h"
#include "network/Collaboration.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace orvapp;

namespace {

class ClientDocumentTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QTemporaryDir Data;
    std::unique_ptr<TEnvironmentScope> DataHome;
    std::unique_ptr<TAnsweredForm> Server;
    std::unique_ptr<TAnsweredForm> Client;

    void SetUp() override
    {
        InstallShippedLanguages(Data.path(), DataHome);
        if (HasFatalFailure())
            return;
        CloseLanguage();

        Server = std::make_unique<TAnsweredForm>();
        Server->SetSettingsFileName(Folder.filePath(QStringLiteral("server.ini")));
        Server->OpenDocument(CopySample(Folder, QStringLiteral("served.orv")));
        ASSERT_GT(Server->GetEntryCount(tbTable), 0);
        ASSERT_TRUE(Server->Collaboration().StartServer(0));

        Client = std::make_unique<TAnsweredForm>();
        Client->SetSettingsFileName(Folder.filePath(QStringLiteral("client.ini")));
        // A file of its own first, so that the recent files list one.
        Client->OpenDocument(CopySample(Folder, QStringLiteral("own.orv")));
        Client->HookIdleWork();
        Client->resize(900, 600);
        Client->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Client.get()));
        Client->Collaboration().ConnectToServer(QStringLiteral("127.0.0.1"), Server->Collaboration().Server().Port());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Client->IsClientConnected() && !Client->Collaboration().WaitingForFullState() &&
                       Client->Collaboration().LastAcceptedTransaction() > 0;
            },
            orvtest::HangCeiling));
    }

    void TearDown() override
    {
        Client.reset();
        Server.reset();
        CloseLanguage();
    }

    QStringList Shared() const { return Plan(*Client); }

    // The whole document a window would send, but for the lines that tell
    // that window's own size on its screen: each peer writes its own there,
    // and no peer reads them from another.
    static QStringList Plan(TAnsweredForm& form)
    {
        QStringList lines = form.Collaboration().CreateFullState()->Storage();
        QString section;
        lines.removeIf([&section](const QString& line) {
            if (line.startsWith(u'['))
                section = line;
            return section == QLatin1String("[Setup]") &&
                   (line.startsWith(QLatin1String("width=")) || line.startsWith(QLatin1String("height=")));
        });
        return lines;
    }
};

} // namespace

TEST_F(ClientDocumentTest, NothingButTheServerReplacesAConnectedClientsDocument)
{
    const QStringList shared = Shared();
    ASSERT_EQ(shared, Plan(*Server));
    const QString name = Client->windowTitle();
    const QString other = CopySample(Folder, QStringLiteral("other.orv"));
    Client->OpenFileAnswer = other;
    // The file most recently opened is the client's own, from before it connected.
    ASSERT_FALSE(Client->LastFiles().isEmpty());
    auto* dropDown = Client->findChild<QMenu*>(QStringLiteral("LastFilesDropDownMenu"));
    ASSERT_NE(dropDown, nullptr);
    ASSERT_FALSE(dropDown->actions().isEmpty());
    QMenu* languages = BarMenu(*Client, QStringLiteral("&Language"), TCaptionMatch::Exact);
    ASSERT_NE(languages, nullptr);
    QAction* german = MenuItem(languages, QStringLiteral("Deutsch"), TCaptionMatch::Exact);
    ASSERT_NE(german, nullptr);

    struct Way
    {
        const char* Name;
        std::function<void()> Act;
    };
    const Way ways[] = {
        {"a file dropped on the window",
         [&] {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(other)});
             const QPoint at(Client->width() / 2, Client->height() / 2);
             QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(Client.get(), &enter);
             EXPECT_FALSE(enter.isAccepted()) << "the window takes no file while connected";
             // A drop delivered all the same changes nothing either.
             QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(Client.get(), &drop);
         }},
        {"File > Open by its shortcut", [&] { QTest::keyClick(Client.get(), Qt::Key_O, Qt::ControlModifier); }},
        {"File > New by its shortcut", [&] { QTest::keyClick(Client.get(), Qt::Key_N, Qt::ControlModifier); }},
        {"a recent file from the tool bar's list", [&] { dropDown->actions().front()->trigger(); }},
        {"a change of language", [&] { german->trigger(); }},
    };
    for (const Way& way : ways) {
        way.Act();
        QTest::qWait(50);
        EXPECT_TRUE(Client->IsClientConnected()) << way.Name;
        EXPECT_EQ(Shared(), shared) << way.Name;
        EXPECT_GT(Client->GetEntryCount(tbTable), 0) << way.Name;
    }
    EXPECT_EQ(Client->Language(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(Client->windowTitle().endsWith(
        QStringLiteral("127.0.0.1:") + QString::number(Server->Collaboration().Server().Port())))
        << Client->windowTitle().toStdString() << " was " << name.toStdString();

    // The server's next document still replaces it.
    Server->ActionNewExecute(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Client->GetEntryCount(tbTable) == 0; }, orvtest::HangCeiling));
    EXPECT_TRUE(Client->IsClientConnected());
}
