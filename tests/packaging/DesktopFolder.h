#pragma once
// A desktop of the tests' own in a temporary folder: the program's file type
// and menu entry registered in its data folder as a package install leaves
// them (with the databases the desktop's tools read made anew), the program
// on its PATH, and a home, a settings folder and a runtime folder of its own,
// so that nothing of the machine's desktop or of other tests' instances
// takes part.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace orvpackaging {

class TDesktopFolder
{
public:
    // Empty when the folder could not be made; the reason in Problem().
    TDesktopFolder()
    {
        if (!FDir.isValid()) {
            FProblem = QStringLiteral("no temporary folder");
            return;
        }
        const QString share = Path(QStringLiteral("share"));
        for (const QString& sub :
             {QStringLiteral("share/mime/packages"), QStringLiteral("share/applications"), QStringLiteral("bin"),
              QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("runtime"), QStringLiteral("plans")}) {
            if (!QDir().mkpath(Path(sub))) {
                FProblem = QStringLiteral("cannot make ") + sub;
                return;
            }
        }
        QFile::setPermissions(Path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!QFile::copy(QStringLiteral(ORV_PACKAGING_DIR "/orv.xml"),
                         share + QStringLiteral("/mime/packages/orv.xml")) ||
            !QFile::copy(QStringLiteral(ORV_PACKAGING_DIR "/orv.desktop"),
                         share + QStringLiteral("/applications/orv.desktop")) ||
            !QFile::link(QStringLiteral(ORV_EXECUTABLE), Path(QStringLiteral("bin/orv")))) {
            FProblem = QStringLiteral("cannot put the packaging files in place");
            return;
        }
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("home/.local/share")));
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_DIRS"), share + QStringLiteral(":/usr/share"));
        FEnvironment.insert(QStringLiteral("PATH"),
                            Path(QStringLiteral("bin")) + u':' + FEnvironment.value(QStringLiteral("PATH")));
        // xdg-open opens files only where there is a display; the program
        // itself draws off screen (QT_QPA_PLATFORM from the tests' environment).
        FEnvironment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":orv-test-no-display"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"})
            FEnvironment.remove(QLatin1String(name));
        if (!Run(QStringLiteral("update-mime-database"), {share + QStringLiteral("/mime")}) ||
            !Run(QStringLiteral("update-desktop-database"), {share + QStringLiteral("/applications")}))
            return;
        FValid = true;
    }

    bool Valid() const { return FValid; }
    QString Problem() const { return FProblem; }
    QString Path(const QString& relative) const { return FDir.path() + u'/' + relative; }
    QString RuntimeFolder() const { return Path(QStringLiteral("runtime")); }

    // The environment of the desktop, as one that names itself `desktop`
    // (empty: none, which xdg-utils answers in its generic way).
    QProcessEnvironment Environment(const QString& desktop = QString()) const
    {
        QProcessEnvironment environment = FEnvironment;
        if (!desktop.isEmpty())
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        return environment;
    }

    // Runs a tool of the desktop to its end (a minute at most, against a
    // hang) and answers its output without the line end; nothing when it
    // failed, with the reason in Problem().
    std::optional<QString> Output(const QString& program, const QStringList& arguments,
                                  const QString& desktop = QString())
    {
        QProcess process;
        process.setProcessEnvironment(Environment(desktop));
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            FProblem = program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ") +
                       QString::fromLocal8Bit(process.readAllStandardError());
            return std::nullopt;
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

private:
    bool Run(const QString& program, const QStringList& arguments) { return Output(program, arguments).has_value(); }

    QTemporaryDir FDir;
    QProcessEnvironment FEnvironment;
    QString FProblem;
    bool FValid = false;
};

} // namespace orvpackaging
