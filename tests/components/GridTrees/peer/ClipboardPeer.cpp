// A second program for the clipboard tests, run on a real display:
// "own" fills a tree, copies its rows to the clipboard, prints "ready" and
// serves the clipboard from its event loop until stdin closes;
// "read" prints the clipboard's text/plain and text/csv, each as one hex line.
#include "../ClipboardTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("read")) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data)
            return 2;
        std::printf("%s\n%s\n", data->data(QStringLiteral("text/plain")).toHex().constData(),
                    data->data(QStringLiteral("text/csv")).toHex().constData());
        return 0;
    }
    if (mode != QLatin1String("own"))
        return 1;
    orvtest::CaptionTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.Add(nullptr, QStringLiteral("Größe; x"));
    tree.Add(nullptr, QStringLiteral("b,c"));
    tree.SelectAll(false);
    tree.CopyToClipboard();
    std::printf("ready\n");
    std::fflush(stdout);
    // Ends when the test closes our stdin, or after a minute at the latest.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
