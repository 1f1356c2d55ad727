// Serving and connecting from the File menu, the way a user does it: the
// items are clicked, the port and address questions answered in their
// dialogs. A server's set-up commands and a client's file commands are
// disabled; closing a server with connected clients asks first.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "SamplePlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using orvtest::AnswerWhenModal;
using orvapp::TAnsweredForm;

// Menu lookups compare captions without the access key's mark, so these match whether or not the
// item's text carries an ampersand elsewhere.
const QString File = QStringLiteral("&File");
const QString Serve = QStringLiteral("Setup Orv as server...");
const QString Connect = QStringLiteral("Connect with server...");
const QString Allow = QStringLiteral("Allow changes from clients");
// Only against a hang; a loaded machine may take its time.
constexpr int Patience = orvtest::HangCeiling;

// Answers the next question for one line of text: checks what it asks and
// what it offers, types `answer` and presses OK.
void AnswerQuery(const QString& title, const QString& prompt, const QString& offered, const QString& answer,
                 std::function<void()> then = {})
{
    // Must be called before the click that opens the dialog. The answer is given later, after this
    // function has returned, hence the captures by value. The checks are EXPECTs so that a wrong
    // text still leads to accept() and does not leave the dialog open.
    AnswerWhenModal<QInputDialog>([=](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->labelText(), prompt);
        EXPECT_EQ(dialog->textValue(), offered);
        dialog->setTextValue(answer);
        // Runs before accept(), so that the answer to a following question is already waiting when
        // this dialog closes and the next one opens. An empty function must not be called; it
        // would throw.
        if (then)
            then();
        dialog->accept();
    });
}

class NetworkCommandsTest : public ::testing::Test
{
protected:
    // Declared before Forms: members are destroyed in reverse order, so the windows go while their
    // documents and settings files still have a folder.
    QTemporaryDir Folder;
    // Held by pointer because the tests keep references to earlier forms while later ones are
    // added; growing the vector moves the pointers, not the forms.
    std::vector<std::unique_ptr<TAnsweredForm>> Forms;

    TAnsweredForm& MakeForm(const QString& document)
    {
        Forms.push_back(std::make_unique<TAnsweredForm>());
        TAnsweredForm& form = *Forms.back();
        // The form is already in the vector, so the first one gets Orv1.ini and the second
        // Orv2.ini, and no two windows of a test share settings.
        form.SetSettingsFileName(Folder.path() + QStringLiteral("/Orv%1.ini").arg(Forms.size()));
        form.OpenDocument(orvapp::CopySample(Folder, document));
        form.HookIdleWork();
        form.show();
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }

    // Serves from the menu on a port the system chooses.
    TAnsweredForm& MakeServer()
    {
        TAnsweredForm& server = MakeForm(QStringLiteral("served.orv"));
        // The answer has to be in place before the click below. Port 0 lets the system pick a free
        // port, so tests read the real one back from the server and can run beside other programs.
        AnswerQuery(QStringLiteral("Server port number"), QStringLiteral("Please enter a port for the Server"),
                    QStringLiteral("80"), QStringLiteral("0"));
        EXPECT_TRUE(orvapp::ClickMenuPath(server, {File, Serve}));
        EXPECT_TRUE(server.IsServerActive());
        return server;
    }

    TAnsweredForm& MakeClient(const QString& document, uint16_t port)
    {
        TAnsweredForm& client = MakeForm(document);
        // Two questions follow one another. The port's answer is set up from inside the address
        // dialog's answer, just before that dialog is accepted, so the two are dealt with in the
        // order in which they appear.
        AnswerQuery(QStringLiteral("Server address"), QStringLiteral("Please enter the IP-address"),
                    QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), [port] {
                        AnswerQuery(QStringLiteral("Server port number"),
                                    QStringLiteral("Please enter the Server's port number"), QStringLiteral("80"),
                                    QString::number(port));
                    });
        EXPECT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // A standing connection does not yet mean that the server's document has arrived.
                // The test goes on once no full state is awaited and a transaction has been
                // accepted, so callers may compare documents straight away.
                return client.IsClientConnected() && !client.Collaboration().WaitingForFullState() &&
                       client.Collaboration().LastAcceptedTransaction() > 0;
            },
            Patience));
        return client;
    }

    // The text about the connection and unsaved changes, read from the label as it stands; call
    // Idle() first when the state has just changed.
    static QString Status(TAnsweredForm& form)
    {
        return form.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel3"))->text();
    }

    // Reads the action without opening the menu, so it shows what the idle work last set. When a
    // caption occurs twice, as "&New" does in the File menu, the first one is returned; a caption
    // that is not there gives nullptr.
    static QAction* Item(TAnsweredForm& form, const QString& caption)
    {
        return orvapp::MenuItem(form.FileMenu(), caption);
    }

    // The idle work brings every command's state up to date.
    static void Idle()
    {
        // The condition never holds, so the loop runs for its whole limit of 150 ms.
        orvtest::RunLoopUntil([] { return false; }, 150);
    }
};

TEST_F(NetworkCommandsTest, ServingFromTheMenuShowsTheServersItems)
{
    TAnsweredForm& server = MakeServer();
    Idle();
    const QString port = QString::number(server.Collaboration().Server().Port());
    // The 0 typed in the dialog must have become a real port by now.
    ASSERT_NE(server.Collaboration().Server().Port(), 0);
    EXPECT_TRUE(Item(server, Serve)->isChecked());
    EXPECT_TRUE(server.ServernameItem()->isVisible());
    EXPECT_EQ(server.ServernameItem()->text(), QStringLiteral("Servername: ") + server.Collaboration().Server().Host() + u':' + port);
    EXPECT_TRUE(server.ServernameItem()->text().endsWith(QStringLiteral(" ):") + port));
    EXPECT_TRUE(Item(server, Allow)->isVisible());
    EXPECT_TRUE(Item(server, Allow)->isChecked());
    EXPECT_TRUE(server.ClientsMenu()->menuAction()->isVisible());
    EXPECT_TRUE(server.Messages.isEmpty());
    // What the user sees: the File menu with the server's items.
    QMenu* menu = orvapp::OpenBarMenu(server, File);
    ASSERT_TRUE(menu);
    const QImage shown = menu->grab().toImage();
    orvapp::CloseMenus();
    orvtest::SaveImage(shown, QStringLiteral("NetworkFileMenuServing.png"));
    // The pixel near the right edge at half height serves as the background colour; an image with
    // nothing else in it would give empty bounds.
    EXPECT_FALSE(orvtest::InkBounds(shown, shown.pixel(shown.width() - 3, shown.height() / 2)).isEmpty());

    // Unchecking the item refuses what clients change.
    ASSERT_TRUE(orvapp::ClickMenuPath(server, {File, Allow}));
    EXPECT_FALSE(server.Collaboration().AllowClientChanges());
    // The item once more stops serving.
    ASSERT_TRUE(orvapp::ClickMenuPath(server, {File, Serve}));
    EXPECT_FALSE(server.IsServerActive());
    // The server stops within the command, but the menu items follow in the idle work, so they are
    // read only after it has run.
    Idle();
    EXPECT_FALSE(Item(server, Serve)->isChecked());
    EXPECT_FALSE(server.ServernameItem()->isVisible());
    EXPECT_FALSE(Item(server, Allow)->isVisible());
    EXPECT_FALSE(server.ClientsMenu()->menuAction()->isVisible());
}

TEST_F(NetworkCommandsTest, APortThatCannotBeHadIsReported)
{
    TAnsweredForm& first = MakeServer();
    const QString taken = QString::number(first.Collaboration().Server().Port());
    TAnsweredForm& second = MakeForm(QStringLiteral("second.orv"));
    AnswerQuery(QStringLiteral("Server port number"), QStringLiteral("Please enter a port for the Server"),
                QStringLiteral("80"), taken);
    // True although no server starts: the result says that the command was run, not that it
    // succeeded.
    ASSERT_TRUE(orvapp::ClickMenuPath(second, {File, Serve}));
    EXPECT_FALSE(second.IsServerActive());
    // Comparing the whole list also makes sure that the failure is told once.
    EXPECT_EQ(second.Messages, QStringList{QStringLiteral("Cannot establish server at port ") + taken});
}

TEST_F(NetworkCommandsTest, ConnectingFromTheMenuTakesTheServersDocument)
{
    TAnsweredForm& server = MakeServer();
    const uint16_t port = server.Collaboration().Server().Port();
    TAnsweredForm& client = MakeClient(QStringLiteral("client.orv"), port);
    const QString address = QStringLiteral("127.0.0.1:") + QString::number(port);
    EXPECT_EQ(client.windowTitle(), QStringLiteral("Orv - ") + address);
    Idle();
    EXPECT_TRUE(Item(client, Connect)->isChecked());
    EXPECT_EQ(client.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel3"))->text(),
              QStringLiteral("Connected to ") + address);
    client.resize(1000, 700);
    orvtest::SaveImage(client.grab().toImage(), QStringLiteral("NetworkClientWindow.png"));
    // The client being ready does not mean that the server's menu lists it yet; the wait handles
    // events until it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientsMenu()->actions().size() == 1; }, Patience));
    EXPECT_EQ(server.ClientsMenu()->actions().front()->text(), QStringLiteral("127.0.0.1"));

    // The item once more disconnects; the server's menu follows.
    ASSERT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
    EXPECT_FALSE(client.IsClientConnected());
    // The client knows of its own disconnection at once, the server only when it notices the
    // closed connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientsMenu()->actions().isEmpty(); }, Patience));
}

// A listener on 127.0.0.1 whose queue of waiting connections one filler
// connection fills: the kernel ignores further attempts until the filler is
// taken, so a client's connection stays pending as long as a test likes.
class TFullListener
{
public:
    // A constructor cannot use gtest's ASSERT macros, so a failed step shows as Port being 0,
    // which the test checks before going on.
    TFullListener()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed structure leaves the port at 0, so bind picks a free one. getsockname then
        // writes it back into the same structure, which serves as the filler's target.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // With a backlog of 0, Linux still lets one finished connection wait in the queue. That
        // one place is what the filler takes.
        if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(FListener, 0) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        Port = ntohs(address.sin_port);
        FFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes this connection without accept() being called, so the blocking call
        // returns although nobody has taken the filler.
        if (::connect(FFiller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            Port = 0;
    }
    ~TFullListener()
    {
        // Handles that were never opened are still -1 and are skipped; after a failed bind only
        // the listener is closed.
        for (int handle : {FFiller, FAccepted, FListener}) {
            if (handle >= 0)
                ::close(handle);
        }
    }
    // A copy would close the same handles a second time.
    TFullListener(const TFullListener&) = delete;
    TFullListener& operator=(const TFullListener&) = delete;

    // Takes the filler: the next attempt the client's system retries gets in.
    void MakeRoom() { FAccepted = ::accept(FListener, nullptr, nullptr); }

    uint16_t Port = 0;

private:
    int FListener = -1;
    int FFiller = -1;
    int FAccepted = -1;
};

// The check mark says that the connection stands, not that it is attempted.
TEST_F(NetworkCommandsTest, ConnectWithServerIsCheckedOnlyOnceTheConnectionStands)
{
    TFullListener listener;
    ASSERT_NE(listener.Port, 0);
    TAnsweredForm& client = MakeForm(QStringLiteral("client.orv"));
    const QString port = QString::number(listener.Port);
    AnswerQuery(QStringLiteral("Server address"), QStringLiteral("Please enter the IP-address"),
                QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), [port] {
                    AnswerQuery(QStringLiteral("Server port number"),
                                QStringLiteral("Please enter the Server's port number"), QStringLiteral("80"), port);
                });
    ASSERT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
    // Qt switches a checkable action's mark before it emits triggered, so the command itself has
    // to take the mark back while the connection is pending. That is why it is read here, before
    // any idle work.
    EXPECT_FALSE(Item(client, Connect)->isChecked());
    Idle();
    // Makes sure that the attempt is really pending. Had it failed already, the unchecked item
    // below would prove nothing.
    ASSERT_TRUE(client.Collaboration().Client().Opened());
    ASSERT_FALSE(client.IsClientConnected());
    EXPECT_FALSE(Item(client, Connect)->isChecked());
    // The state is read again with the menu open, since that is when a user sees the mark.
    QMenu* menu = orvapp::OpenBarMenu(client, File);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(Item(client, Connect)->isChecked());
    orvtest::SaveImage(menu->grab().toImage(), QStringLiteral("NetworkFileMenuConnecting.png"));
    orvapp::CloseMenus();

    listener.MakeRoom();
    // The wait is for the client's system to send its connection request again, which it does
    // after growing pauses, so this may take a second or more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.IsClientConnected(); }, Patience));
    Idle();
    EXPECT_TRUE(Item(client, Connect)->isChecked());
    menu = orvapp::OpenBarMenu(client, File);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(Item(client, Connect)->isChecked());
    orvtest::SaveImage(menu->grab().toImage(), QStringLiteral("NetworkFileMenuConnected.png"));
    orvapp::CloseMenus();
    EXPECT_TRUE(client.Messages.isEmpty()) << client.Messages.join(u'|').toStdString();
}

TEST_F(NetworkCommandsTest, ConnectingAsksToSaveChangesFirst)
{
    TAnsweredForm& server = MakeServer();
    TAnsweredForm& client = MakeForm(QStringLiteral("changed.orv"));
    TEntryData* entry = nullptr;
    // Keeps the first entry: later calls find the pointer set and leave it as it is.
    client.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entry = entry ? entry : e; });
    client.SetCellText(entry, client.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle), QStringLiteral("unsaved"),
                       eoLocal);
    ASSERT_TRUE(client.Modified());
    client.Answers = {mrCancel};
    // No answer for the address dialog is set up, because Cancel on the save question has to end
    // the command before that dialog appears.
    ASSERT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
    ASSERT_EQ(client.Messages.size(), 1);
    EXPECT_TRUE(client.Messages.front().startsWith(QStringLiteral("Do you want to save changes")));
    EXPECT_FALSE(client.Collaboration().Client().Opened());
    EXPECT_TRUE(server.ClientsMenu()->actions().isEmpty());
}

// A port on 127.0.0.1 where nothing listens, for now.
uint16_t FreePort()
{
    // Listening without a port number lets the system choose one. The probe closes when it goes
    // out of scope, after the number has been read, so the port is free again for the caller; 0
    // means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The user connects while the server is down and works on; the server comes
// back. The failure was told with its reason, and the changed document is
// not replaced before the user has had the chance to save it.
class ServerComesBackTest : public NetworkCommandsTest
{
protected:
    // A text the sample does not hold, so finding it in a cell tells the user's version from the
    // server's.
    const QString Typed = QStringLiteral("typed while the server was away");
    uint16_t Port = 0;
    int Column = -1;
    // The entry is remembered by its id and not by pointer: the server's document replaces the
    // client's entries, and the same entry is also looked up in the server and in the saved file.
    int32_t Id = 0;

    // The answers are used in the order of the questions: the first goes to the failure message, a
    // second to the question about saving. The list must not be empty, as its first element is
    // read.
    TAnsweredForm& ConnectWhileDown(std::vector<int> answers)
    {
        Port = FreePort();
        EXPECT_NE(Port, 0);
        TAnsweredForm& client = MakeForm(QStringLiteral("client.orv"));
        // Set before connecting and kept short, so that further attempts fall within the two idle
        // periods below: 2 x 150 ms is longer than 200 ms.
        client.Collaboration().Client().SetAutoReconnectInterval(200);
        // Has to be read before the next line moves the list away.
        const bool keepTrying = answers.front() == mrOk;
        client.Answers = std::move(answers);
        const QString port = QString::number(Port);
        AnswerQuery(QStringLiteral("Server address"), QStringLiteral("Please enter the IP-address"),
                    QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), [port] {
                        AnswerQuery(QStringLiteral("Server port number"),
                                    QStringLiteral("Please enter the Server's port number"), QStringLiteral("80"),
                                    port);
                    });
        EXPECT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !client.Messages.isEmpty(); }, Patience));
        // Nothing listens on the port, so the loopback address refuses at once and the reason can
        // be compared word for word.
        EXPECT_EQ(client.Messages.value(0),
                  QStringLiteral("Cannot establish connection to server 127.0.0.1:\rConnection refused\r"
                                 "Keep trying to connect?"));
        // The user works on meanwhile.
        TEntryData* entry = nullptr;
        client.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entry = entry ? entry : e; });
        Column = client.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        Id = entry->Id();
        client.SetCellText(entry, Column, Typed, eoLocal);
        EXPECT_TRUE(client.Modified());
        // Attempts go on in the background without a question; the status
        // bar tells of the outage.
        Idle();
        // One period of 150 ms would be shorter than the reconnect interval; the second makes room
        // for another attempt, which must not add a message.
        Idle();
        EXPECT_EQ(client.Messages.size(), 1);
        EXPECT_FALSE(client.IsClientConnected());
        if (keepTrying)
            EXPECT_EQ(Status(client), QStringLiteral("File has changed - No connection to 127.0.0.1:") + port +
                                          QStringLiteral(": trying to connect"));
        else
            EXPECT_EQ(Status(client), QStringLiteral("File has changed"));
        return client;
    }

    // Needs ConnectWhileDown() first, which sets Port. With Port still 0 the system would choose
    // another port and the client's attempts would never reach this server.
    TAnsweredForm& ServeAgain()
    {
        TAnsweredForm& server = MakeForm(QStringLiteral("served.orv"));
        AnswerQuery(QStringLiteral("Server port number"), QStringLiteral("Please enter a port for the Server"),
                    QStringLiteral("80"), QString::number(Port));
        EXPECT_TRUE(orvapp::ClickMenuPath(server, {File, Serve}));
        EXPECT_TRUE(server.IsServerActive());
        return server;
    }

    // Takes the document base class, so that it reads a window and a file loaded without a window
    // alike. An entry that is not there gives an empty text.
    QString CellOf(TMainFormDocument& form) const
    {
        TEntryData* entry = form.FindEntryById(Id);
        return entry ? entry->Cells().value(Column) : QString();
    }
};

TEST_F(ServerComesBackTest, ChangesMadeMeanwhileAreSavedBeforeTheServersDocumentReplacesThem)
{
    TAnsweredForm& client = ConnectWhileDown({mrOk, mrYes});
    // Taken now, while the client still has its own file open; after connecting it shows the
    // server's document.
    const QString file = client.LockedFileName();
    ASSERT_FALSE(file.isEmpty());
    TAnsweredForm& server = ServeAgain();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return client.IsClientConnected() && !client.Collaboration().WaitingForFullState() && client.Collaboration().LastAcceptedTransaction() > 0;
        },
        Patience))
        << client.Messages.join(u'|').toStdString();
    ASSERT_EQ(client.Messages.size(), 2);
    EXPECT_TRUE(client.Messages[1].startsWith(QStringLiteral("Do you want to save changes")))
        << client.Messages[1].toStdString();
    // The server's document now, and the user's work in the file.
    EXPECT_EQ(CellOf(client), CellOf(server));
    // Shows that the client's cell was really replaced, and that the two do not agree merely
    // because the typed text reached the server.
    EXPECT_NE(CellOf(client), Typed);
    TMainFormDocument saved;
    ASSERT_TRUE(saved.ReadDocument(file));
    EXPECT_EQ(CellOf(saved), Typed);
}

TEST_F(ServerComesBackTest, CancelKeepsTheChangedDocumentAndStopsTrying)
{
    TAnsweredForm& client = ConnectWhileDown({mrOk, mrCancel});
    TAnsweredForm& server = ServeAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Messages.size() == 2; }, Patience));
    EXPECT_TRUE(client.Messages[1].startsWith(QStringLiteral("Do you want to save changes")));
    // Together 300 ms, longer than the reconnect interval of 200 ms, so a client that was still
    // trying would have shown it by now.
    Idle();
    Idle();
    EXPECT_EQ(client.Messages.size(), 2);
    EXPECT_FALSE(client.Collaboration().Client().Opened());
    EXPECT_FALSE(client.Collaboration().Client().Retrying());
    EXPECT_FALSE(client.IsClientConnected());
    EXPECT_EQ(CellOf(client), Typed);
    EXPECT_TRUE(client.Modified());
    EXPECT_TRUE(server.ClientsMenu()->actions().isEmpty());
    Idle();
    EXPECT_FALSE(Item(client, Connect)->isChecked());
}

TEST_F(ServerComesBackTest, CancelOnTheFailureStopsTrying)
{
    TAnsweredForm& client = ConnectWhileDown({mrCancel});
    EXPECT_FALSE(client.Collaboration().Client().Opened());
    EXPECT_FALSE(client.Collaboration().Client().Retrying());
    // The server is started so that an attempt still running in the background would succeed and
    // be noticed below. The returned reference is not needed; Forms keeps the window alive.
    ServeAgain();
    Idle();
    Idle();
    EXPECT_FALSE(client.IsClientConnected());
    EXPECT_EQ(CellOf(client), Typed);
    EXPECT_EQ(client.Messages.size(), 1);
}

// A client's document is the server's: no file commands, no set-up. A
// server keeps its file commands but not the set-up, which its clients hold.
TEST_F(NetworkCommandsTest, ServerAndClientDisableWhatTheyMustNotRun)
{
    TAnsweredForm& server = MakeServer();
    TAnsweredForm& client = MakeClient(QStringLiteral("client.orv"), server.Collaboration().Server().Port());
    Idle();
    const QStringList files = {QStringLiteral("&New"), QStringLiteral("&Open..."), QStringLiteral("Save &As...")};
    for (const QString& caption : files) {
        // ClickMenuPath also returns false for a caption that does not exist. The check of the
        // same caption on the server in the next line shows that the item is there.
        EXPECT_FALSE(orvapp::ClickMenuPath(client, {File, caption})) << caption.toStdString();
        EXPECT_TRUE(Item(server, caption)->isEnabled()) << caption.toStdString();
    }
    // The second "&New" of the File menu, a new program window.
    EXPECT_FALSE(client.FileMenu()->actions().at(1)->isEnabled());
    // Reached by position, because a search by caption would return the first "&New". The text is
    // checked so that a reordered menu does not go unnoticed.
    EXPECT_EQ(client.FileMenu()->actions().at(1)->text(), QStringLiteral("&New"));
    for (const char* setup : {"Edit Table \"Tasks\"...", "Edit Table \"Days absent\"...", "Edit resources...",
                              "Group resources...", "Edit Holiday..."}) {
        for (TAnsweredForm* form : {&server, &client})
            EXPECT_FALSE(orvapp::ClickMenuPath(*form, {QStringLiteral("&Setup"), QString::fromUtf8(setup)})) << setup;
    }
    EXPECT_FALSE(orvapp::MenuItem(server.EditMenu(), QStringLiteral("copy this Task"))->isEnabled());

    // Stand-alone again, everything comes back.
    ASSERT_TRUE(orvapp::ClickMenuPath(client, {File, Connect}));
    ASSERT_TRUE(orvapp::ClickMenuPath(server, {File, Serve}));
    // The commands' enabled state follows in the idle work, after both roles have ended.
    Idle();
    for (TAnsweredForm* form : {&server, &client}) {
        EXPECT_TRUE(Item(*form, QStringLiteral("&Open..."))->isEnabled());
        EXPECT_TRUE(orvapp::MenuItem(form->SetupMenu(), QStringLiteral("Edit resources..."))->isEnabled());
    }
}

TEST_F(NetworkCommandsTest, ClosingAServerWithConnectedClientsAsksFirst)
{
    TAnsweredForm& server = MakeServer();
    TAnsweredForm& first = MakeClient(QStringLiteral("first.orv"), server.Collaboration().Server().Port());
    TAnsweredForm& second = MakeClient(QStringLiteral("second.orv"), server.Collaboration().Server().Port());
    // MakeClient waits for the client's side only. The question names the number of clients, so
    // the server must list both before it is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientsMenu()->actions().size() == 2; }, Patience));
    server.Answers = {mrCancel};
    // close() returns false when the window refuses to close, which is how Cancel shows itself
    // here.
    EXPECT_FALSE(server.close());
    EXPECT_EQ(server.Messages,
              QStringList{QStringLiteral("2 clients are connected to this Server?\rClose Orv anyway?")});
    EXPECT_TRUE(server.isVisible());
    EXPECT_TRUE(server.IsServerActive());
    EXPECT_TRUE(first.IsClientConnected() && second.IsClientConnected());

    // Emptied so that the count below covers the second closing alone.
    server.Messages.clear();
    server.Answers = {mrOk};
    // The form's messages are read after this, so closing must only hide the window; Forms deletes
    // it at the end of the test.
    EXPECT_TRUE(server.close());
    EXPECT_EQ(server.Messages.size(), 1);
}

TEST_F(NetworkCommandsTest, APortFromTheSettingsFileIsAPort)
{
    struct Case
    {
        const char* Stored;
        int Read;
    };
    // Values outside 1 to 65535 are moved to the nearer end: 0 and -5 become 1, 65536 becomes
    // 65535, and 4711 stays. Cut to 16 bits instead, 65536 would turn into 0.
    const Case cases[] = {{"4711", 4711}, {"0", 1}, {"-5", 1}, {"65535", 65535}, {"65536", 65535}, {"9999999", 65535}};
    for (const Case& c : cases) {
        const QString name = Folder.path() + QStringLiteral("/ports.ini");
        QFile file(name);
        // The same file is written anew for each case; Truncate removes the previous content, so
        // nothing is left behind when a shorter number follows a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Starting with a QByteArray makes each + join text; two plain literals could not be
        // added. Both ports get the same value, so one table covers both settings.
        file.write(QByteArray("[internet]\r\nhost=plans\r\nport=") + c.Stored + "\r\nserverport=" + c.Stored + "\r\n");
        // Closing writes out what is still buffered before the form reads the file.
        file.close();
        // A new form for each case, so that no port from the case before can pass for one that was
        // read.
        TAnsweredForm form;
        form.SetSettingsFileName(name);
        form.LoadSettings();
        EXPECT_EQ(form.ClientPort(), c.Read) << c.Stored;
        EXPECT_EQ(form.ServerPort(), c.Read) << c.Stored;
    }
}

} // namespace
