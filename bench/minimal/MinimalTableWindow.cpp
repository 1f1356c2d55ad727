// The minimal window as a program of its own, started with a plan's path
// the way the program is: reads the file into the ini storage and shows its
// rows in a table view under a menu bar. The yardstick of the start-up
// benchmark, which measures both from outside.
#include "../MinimalWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: orv_minimal_window PLAN\n", stderr);
        return 2;
    }
    const TMemIniFile ini(arguments[1]);
    orvbench::TIniRowsModel model(ini);
    QMainWindow window;
    orvbench::BuildMinimalWindow(window, model);
    window.show();
    return app.exec();
}
