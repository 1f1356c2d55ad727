// The commands of collaboration: serving the document, connecting to a
// server, the menu of connected clients, and the commands that a client
// (whose document is the server's) or a server (whose clients hold its
// set-up) must not run.
#include "app/MainForm.h"

#include "document/Language.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

void TMainForm::CreateNetworkMenuItems()
{
    // A checkable action flips its own mark on a click before triggered is emitted, so each
    // handler sets the mark again from the real state. The handlers hang on triggered, which
    // setChecked does not emit, so UpdateNetworkMenuItems can set marks without starting a
    // command.
    Verbindungenzulassen1 = Datei1->addAction(TranslateText(QStringLiteral("Setup Orv as server...")));
    Verbindungenzulassen1->setCheckable(true);
    connect(Verbindungenzulassen1, &QAction::triggered, this, [this] { Verbindungenzulassen1Click(); });
    Servername = Datei1->addAction(QString());
    Servername->setVisible(false);
    allownetworkchannges = Datei1->addAction(TranslateText(QStringLiteral("Allow changes from clients")));
    allownetworkchannges->setCheckable(true);
    allownetworkchannges->setChecked(true);
    allownetworkchannges->setVisible(false);
    connect(allownetworkchannges, &QAction::triggered, this, [this] { allownetworkchanngesClick(); });
    // addMenu takes no ownership, so the form is given as parent. A submenu is shown or hidden
    // through its menuAction, as the next lines do.
    verbundeneRechner = new QMenu(TranslateText(QStringLiteral("Clients")), this);
    Datei1->addMenu(verbundeneRechner);
    verbundeneRechner->menuAction()->setVisible(false);
    Verbindungaufnehmen1 = Datei1->addAction(TranslateText(QStringLiteral("Connect with server...")));
    Verbindungaufnehmen1->setCheckable(true);
    connect(Verbindungaufnehmen1, &QAction::triggered, this, [this] { Verbindungaufnehmen1Click(); });
    Datei1->addSeparator();
    // The states follow the server and the client whenever the menu opens.
    connect(Datei1, &QMenu::aboutToShow, this, [this] { UpdateNetworkMenuItems(); });
}

// Shows value as the proposed text and overwrites it only on acceptance. After a cancel it returns
// false and value is as it was.
bool TMainForm::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

namespace {

// The port typed, or `current` when the text is no port; 0 lets the
// system choose a free port.
int PortOfText(const QString& text, int current)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // With a current port of 5000, " 8080 " gives 8080 and "0" gives 0, while "70000", "-1", "abc"
    // and an empty text all give 5000. The result fits the callers' cast to uint16_t as long as
    // current does.
    return ok && port >= 0 && port <= 65535 ? port : current;
}

} // namespace

void TMainForm::Verbindungenzulassen1Click()
{
    // The command is a switch: a running server is stopped without a question, otherwise the port
    // is asked for and a server started.
    if (IsServerActive()) {
        Collaboration().StopServer();
        UpdateNetworkMenuItems();
        return;
    }
    QString answer = QString::number(FServerPort);
    if (!InputQuery(TranslateText(QStringLiteral("Server port number")),
                    TranslateText(QStringLiteral("Please enter a port for the Server")), answer)) {
        // The click has already set the check mark; after a cancel this takes it off again.
        UpdateNetworkMenuItems();
        return;
    }
    // The port is kept before the start is tried, so the next prompt proposes it even if the start
    // fails.
    FServerPort = PortOfText(answer, FServerPort);
    if (!Collaboration().StartServer(uint16_t(FServerPort)))
        AskUser(TranslateFormat(QStringLiteral("Cannot establish server at port %s"), {answer}), mtError,
                MsgButton(mbOK));
    const TTOOCSServer& server = Collaboration().Server();
    // Host and port come from the server itself, since FServerPort may be 0.
    Servername->setText(
        TranslateFormat(QStringLiteral("Servername: %s"), {server.Host() + u':' + QString::number(server.Port())}));
    UpdateNetworkMenuItems();
    UpdateNetworkControls(nullptr);
}

void TMainForm::allownetworkchanngesClick()
{
    Collaboration().SetAllowClientChanges(allownetworkchannges->isChecked());
}

void TMainForm::Verbindungaufnehmen1Click()
{
    // An opened client is closed by the same command. Opened is asked here, whereas the check mark
    // follows Active.
    if (Collaboration().Client().Opened()) {
        Collaboration().DisconnectFromServer();
        UpdateNetworkMenuItems();
        UpdateNetworkControls(nullptr);
        return;
    }
    // Undoes the mark set by the click before the first question, so that each early return below
    // leaves the menu right.
    UpdateNetworkMenuItems();
    // The server's document replaces this one.
    if (!ConfirmDiscardChanges())
        return;
    QString host = FClientHost;
    if (!InputQuery(TranslateText(QStringLiteral("Server address")),
                    TranslateText(QStringLiteral("Please enter the IP-address")), host))
        return;
    QString port = QString::number(FClientPort);
    if (!InputQuery(TranslateText(QStringLiteral("Server port number")),
                    TranslateText(QStringLiteral("Please enter the Server's port number")), port))
        return;
    // Both fields are written only after both prompts were accepted: cancelling the second one
    // also drops the host typed in the first.
    FClientHost = host.trimmed();
    FClientPort = PortOfText(port, FClientPort);
    Collaboration().ConnectToServer(FClientHost, uint16_t(FClientPort));
    UpdateNetworkMenuItems();
}

bool TMainForm::ConfirmReplaceDocument()
{
    return ConfirmDiscardChanges();
}

void TMainForm::UpdateNetworkMenuItems()
{
    // This item is the first one CreateNetworkMenuItems makes, and nothing there calls back before
    // the rest exist, so testing it covers them all.
    if (!Verbindungenzulassen1)
        return;
    const bool serving = IsServerActive();
    Verbindungenzulassen1->setChecked(serving);
    Servername->setVisible(serving);
    allownetworkchannges->setVisible(serving);
    verbundeneRechner->menuAction()->setVisible(serving);
    // Checked once the connection stands, not while it is being attempted.
    Verbindungaufnehmen1->setChecked(Collaboration().Client().Active());
}

void TMainForm::EnableFileAction(QAction* action, bool enabled)
{
    // Accepts a null action, so callers may pass commands that have not been created. Saving needs
    // a modified document as well as permission.
    if (action)
        action->setEnabled(action == ActionSave ? enabled && Modified() : enabled);
}

void TMainForm::UpdateNetworkControls(QObject* /*sender*/)
{
    // The window's menus are made one after the other.
    if (!ActionSave || !ActionCopyNode || !FSetupMenu || !Neu)
        return;
    // A client loses both the file and the set-up commands; a server keeps the file commands and
    // loses only the set-up; with neither connection, both groups are available.
    const bool files = !IsClientConnected();
    const bool setup = files && !IsServerActive();
    for (QAction* item : FSetupMenu->actions())
        item->setEnabled(setup);
    ActionCopyNode->setEnabled(setup && ActionCopyNodeUpdate());
    for (QAction* action : {ActionNew, ActionOpen, ActionSave, ActionSaveAs, Neu})
        EnableFileAction(action, files);
    EnableFileAction(ActionRevert, files && ActionRevertUpdate());
    for (QAction* action : FRecentFilesMenu->actions())
        EnableFileAction(action, files);
    FRecentFilesMenu->setEnabled(files && !LastFiles().isEmpty());
    // What a busy moment wrote into the status bar stays until it ends.
    if (!IsBusy())
        UpdateCaption();
}

void TMainForm::ClientsChanged()
{
    if (!verbundeneRechner)
        return;
    // The list is rebuilt from the server's clients at each change. The entries have no handler
    // and only show the addresses.
    verbundeneRechner->clear();
    for (TSimpleTCPClient* client : Collaboration().Server().Clients())
        verbundeneRechner->addAction(ConnectionPeerAddress(client));
}
