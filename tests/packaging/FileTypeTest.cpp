// The program's documents have their own file type on the desktop, by
// their first bytes as well as by their name: every form the program
// writes (plain ASCII, plain UTF-8 behind a byte-order mark, compressed
// with coded blocks, compressed with a stored block) is recognised without
// the ".orv" at the end of its name, and the other ini files the program
// writes (settings, language files), plain or compressed, are not taken
// for documents. Asked as xdg-utils asks without a desktop session
// (through shared-mime-info's own tool) and as GNOME asks (gio).
#include "../common/AnsweredUser.h"
#include "DesktopFolder.h"

#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

namespace {

using orvpackaging::TDesktopFolder;

const QString PlanType = QStringLiteral("application/x-orv-plan");

class TSavingDocument : public orvtest::TAnsweredUser<TMainFormDocument>
{
public:
    void AddToLastFiles(const QString& /*name*/) override {}
};

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileTypeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Desktop.Valid()) << Desktop.Problem().toStdString(); }

    // The sample plan saved by the program as `name` (no extension), plain
    // or compressed; with a holiday named in German it holds more than ASCII.
    QString SaveSample(const QString& name, bool compressed, bool german)
    {
        TSavingDocument document;
        EXPECT_TRUE(document.ReadDocument(QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv")));
        if (german)
            document.AddHoliday(QStringLiteral("Betriebsausflug nach K\u00F6ln"), 12, 6, false, true);
        document.SetSaveCompressed(compressed);
        const QString path = Desktop.Path(QStringLiteral("plans/") + name);
        EXPECT_TRUE(document.SaveDocument(path + QStringLiteral(".orv")));
        EXPECT_TRUE(QFile::rename(path + QStringLiteral(".orv"), path));
        return path;
    }

    // An ini file the program writes through its ini storage, as `name`.
    QString SaveIni(const QString& name, const QString& section, const QString& ident, const QString& value,
                    bool compressed)
    {
        const QString path = Desktop.Path(QStringLiteral("plans/") + name);
        TMemIniFile ini(path);
        ini.WriteString(section, ident, value);
        ini.UpdateFile(compressed);
        return path;
    }

    void ExpectType(const QString& path, bool plan)
    {
        const QByteArray head = ReadBytes(path).left(16);
        for (const QString& desktop : {QString(), QStringLiteral("GNOME")}) {
            const std::optional<QString> type = Desktop.Output(
                QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), path}, desktop);
            ASSERT_TRUE(type.has_value()) << Desktop.Problem().toStdString();
            EXPECT_EQ(*type == PlanType, plan)
                << path.toStdString() << " (desktop '" << desktop.toStdString() << "', first bytes "
                << head.toHex(' ').toStdString() << ") is of type " << type->toStdString();
        }
    }

    TFormatSettingsScope Format{QLocale::c()};
    TDesktopFolder Desktop;
};

TEST_F(FileTypeTest, DocumentsAreKnownByTheirFirstBytesInEveryFormTheProgramWrites)
{
    const QString ascii = SaveSample(QStringLiteral("plain-ascii"), false, false);
    const QString utf8 = SaveSample(QStringLiteral("plain-utf8"), false, true);
    const QString packedAscii = SaveSample(QStringLiteral("compressed-ascii"), true, false);
    const QString packedUtf8 = SaveSample(QStringLiteral("compressed-utf8"), true, true);
    // A text too short to gain by coding is stored in its block as it is.
    const QString stored = SaveIni(QStringLiteral("compressed-stored"), QStringLiteral("Orv"),
                                   QStringLiteral("Version"), QStringLiteral("2"), true);

    // Each file is the form it stands for.
    EXPECT_TRUE(ReadBytes(ascii).startsWith("[Orv]\r\n"));
    EXPECT_TRUE(ReadBytes(utf8).startsWith("\xEF\xBB\xBF[Orv]\r\n"));
    EXPECT_EQ(ReadBytes(packedAscii).at(6), '\x40') << "a coded first block";
    EXPECT_EQ(ReadBytes(packedUtf8).at(6), '\x40') << "a coded first block";
    EXPECT_EQ(ReadBytes(stored).at(6), '\x80') << "a stored first block";
    EXPECT_FALSE(ReadBytes(packedAscii).contains("[Orv]\r\nVersion=2\r\nSubVersion=3\r\nAusgabe"));

    for (const QString& path : {ascii, utf8, packedAscii, packedUtf8, stored})
        ExpectType(path, true);
}

TEST_F(FileTypeTest, OtherIniFilesOfTheProgramAreNotDocuments)
{
    for (bool compressed : {false, true}) {
        const QString suffix = compressed ? QStringLiteral("-compressed") : QStringLiteral("-plain");
        ExpectType(SaveIni(QStringLiteral("settings") + suffix, QStringLiteral("Settings"), QStringLiteral("Language"),
                           QStringLiteral("Deutsch"), compressed),
                   false);
        ExpectType(SaveIni(QStringLiteral("language") + suffix, QStringLiteral("translated"), QStringLiteral("&File"),
                           QStringLiteral("&Datei"), compressed),
                   false);
    }
}

// By its name alone: a file whose bytes say nothing of the program.
TEST_F(FileTypeTest, AFileNamedLikeADocumentIsOne)
{
    const QString plan = Desktop.Path(QStringLiteral("plans/notes.orv"));
    QFile file(plan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("a few notes\n"), 12);
    file.close();
    ExpectType(plan, true);
    ASSERT_TRUE(QFile::rename(plan, Desktop.Path(QStringLiteral("plans/notes.txt"))));
    ExpectType(Desktop.Path(QStringLiteral("plans/notes.txt")), false);
}

} // namespace
