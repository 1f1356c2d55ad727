#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orv"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orv"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
