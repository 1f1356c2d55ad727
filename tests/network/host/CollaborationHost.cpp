// A window of the collaboration layer in a process of its own, for tests
// that run a server and its clients as separate programs. It serves a
// document on a port the system chooses, or joins a server, and takes
// commands on its standard input, one per line:
//   edit N      N edits of the tasks' text column, the tasks in turn
//   state FILE  the whole document (entries with their ids) into FILE;
//               answers "state" and the last number the window accepted
//   quit
// It prints "port P" once it serves and "joined" once it holds the
// server's document. Its clock stands still, so that the instances stamp
// the entries they change alike.
//
// Arguments: "serve FILE [PORT]" or "join PORT [RETRY [FILE]]", RETRY
// being the milliseconds between attempts after a failed one and FILE the
// document the client holds until the server's replaces it. Every question the
// window asks is printed as "asked TEXT" (line breaks as "|") and answered
// OK; whether a changed document may be replaced by the server's as
// "replace" or "keep".
#include "document/DateRoutines.h"
#include "tests/network/ServedDocument.h"
#include "tests/common/TextColumn.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class THostWindow : public TServedDocument
{
public:
    THostWindow()
    {
        // Nobody here can save the document first: it is kept.
        Collaboration().OnConfirmReplaceDocument = [] {
            Say(QStringLiteral("keep"));
            return false;
        };
    }

    int AskUser(const QString& text, TMsgDlgType, TMsgDlgButtons) override
    {
        QString line = text;
        line.replace(u'\r', u'|').replace(u'\n', u'|');
        Say(QStringLiteral("asked ") + line);
        return mrOk;
    }
};

void Edit(TServedDocument& window, int count)
{
    std::vector<TEntryData*> tasks;
    window.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { tasks.push_back(entry); });
    const int column = orvtest::FirstTextColumn(window, tbTable);
    for (int i = 0; i < count && !tasks.empty(); ++i)
        window.SetCellText(tasks[size_t(i) % tasks.size()], column, QStringLiteral("edit %1").arg(i), eoLocal);
}

void Run(TServedDocument& window, const QString& command)
{
    const QString verb = command.section(u' ', 0, 0);
    const QString argument = command.section(u' ', 1);
    if (verb == QStringLiteral("edit")) {
        Edit(window, argument.toInt());
    } else if (verb == QStringLiteral("state")) {
        {
            // Written out before the answer: the test reads the file then.
            QFile file(argument);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(window.Collaboration().CreateFullState()->Storage().join(u'\n').toUtf8());
        }
        Say(QStringLiteral("state %1").arg(window.Collaboration().LastAcceptedTransaction()));
    } else if (verb == QStringLiteral("quit")) {
        QApplication::quit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3 || arguments.size() > 5)
        return 2;
    SetDateClock([] { return 46000.5; });
    THostWindow window;
    if (arguments[1] == QStringLiteral("serve")) {
        const uint16_t port = arguments.size() == 4 ? uint16_t(arguments[3].toUInt()) : 0;
        if (!window.ReadDocument(arguments[2]) || !window.Collaboration().StartServer(port))
            return 1;
        Say(QStringLiteral("port %1").arg(window.Collaboration().Server().Port()));
    } else {
        if (arguments.size() >= 4)
            window.Collaboration().Client().SetAutoReconnectInterval(arguments[3].toInt());
        if (arguments.size() == 5 && !window.ReadDocument(arguments[4]))
            return 1;
        window.Collaboration().ConnectToServer(QStringLiteral("127.0.0.1"), uint16_t(arguments[2].toUInt()));
        auto* joined = new QTimer(&window);
        QObject::connect(joined, &QTimer::timeout, &window, [&window, joined] {
            if (window.IsClientConnected() && !window.Collaboration().WaitingForFullState() && window.Collaboration().LastAcceptedTransaction() > 0) {
                joined->stop();
                Say(QStringLiteral("joined"));
            }
        });
        joined->start(5);
    }
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // The test is gone: so is this instance.
            QApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            Run(window, command);
        }
    });
    return application.exec();
}
