// Reads arbitrary bytes as the user's settings file into a main window and
// checks that reading never fails, and that what the window then writes
// reads back into the same window state: writing once more gives the same
// bytes.
#include "FuzzCheck.h"
#include "FuzzApplication.h"

#include "app/MainForm.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

class TQuietForm : public TMainForm
{
public:
    // Nobody answers questions during a fuzz run.
    int AskUser(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    void WriteLog(const QString&) override {}
};

TQuietForm& Form()
{
    static auto* form = [] {
        auto* created = new TQuietForm;
        created->SetSettingsFileName(QDir::temp().filePath(
            QStringLiteral("orv-settings-fuzz-%1/Orv.ini").arg(QCoreApplication::applicationPid())));
        return created;
    }();
    return *form;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    Check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    TQuietForm& form = Form();
    const QString path = form.SettingsFileName();
    Check(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == qint64(size));
    }
    form.LoadSettings();
    form.SaveSettings();
    const QByteArray first = ReadAll(path);
    form.LoadSettings();
    form.SaveSettings();
    Check(ReadAll(path) == first);
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
    return 0;
}
