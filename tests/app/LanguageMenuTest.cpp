// The language files shipped with the program, chosen in the Language menu
// of the window as a user does.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "ProgramRunner.h"
#include "common/TestSupport.h"
#include "document/Language.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

QStringList MenuTitles(const QMainWindow& window)
{
    QStringList titles;
    for (const QAction* top : window.menuBar()->actions())
        titles.append(top->text());
    return titles;
}

// The Language menu shows each translation's captions letter for letter,
// access-key marks included.
QMenu* MenuTitled(const QMainWindow& window, const QString& title)
{
    return BarMenu(window, title, TCaptionMatch::Exact);
}

QAction* Item(const QMenu* menu, const QString& text)
{
    return MenuItem(menu, text, TCaptionMatch::Exact);
}

// The languages shipped beside the built program, as the installed program
// finds them in its share folder.
class LanguageMenuTest : public ::testing::Test
{
protected:
    QTemporaryDir Data;
    std::unique_ptr<TEnvironmentScope> DataHome;

    void SetUp() override
    {
        const QString shipped = QFileInfo(QStringLiteral(ORV_EXECUTABLE)).absolutePath() + QStringLiteral("/languages");
        const QString installed = Data.path() + QStringLiteral("/orv/languages");
        ASSERT_TRUE(QDir().mkpath(installed));
        for (const char* name : {"Deutsch.lng", "English.lng"}) {
            const QString file = shipped + u'/' + QLatin1String(name);
            ASSERT_TRUE(QFileInfo(file).isFile()) << "the build puts " << name << " beside the program";
            ASSERT_TRUE(QFile::copy(file, installed + u'/' + QLatin1String(name)));
        }
        DataHome = std::make_unique<TEnvironmentScope>("XDG_DATA_HOME", Data.path().toLocal8Bit());
        CloseLanguage();
    }
    void TearDown() override { CloseLanguage(); }
};

} // namespace

// Choosing "Deutsch" turns the menus and the program's messages German;
// choosing "English" brings the program's own texts back.
TEST_F(LanguageMenuTest, DeutschTurnsMenusAndMessagesGermanAndEnglishTurnsThemBack)
{
    TAnsweredForm form;
    form.resize(800, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList english = MenuTitles(form);
    QMenu* languages = MenuTitled(form, QStringLiteral("&Language"));
    ASSERT_NE(languages, nullptr);
    QStringList offered;
    for (const QAction* action : languages->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));

    Item(languages, QStringLiteral("Deutsch"))->trigger();
    EXPECT_EQ(form.Language(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(Item(languages, QStringLiteral("Deutsch"))->isChecked());
    const QStringList german = MenuTitles(form);
    for (const char* title : {"&Datei", "&Ansicht", "&Einrichten", "&Sprache", "&Fenster", "&Hilfe"})
        EXPECT_TRUE(german.contains(QString::fromUtf8(title))) << title << " in " << german.join(u' ').toStdString();
    QMenu* file = MenuTitled(form, QStringLiteral("&Datei"));
    ASSERT_NE(file, nullptr);
    EXPECT_NE(Item(file, QStringLiteral("&Neu")), nullptr);
    QAction* open = Item(file, QString::fromUtf8("Ö&ffnen..."));
    ASSERT_NE(open, nullptr);
    EXPECT_NE(Item(MenuTitled(form, QStringLiteral("&Hilfe")), QString::fromUtf8("Über Orv...")), nullptr);
    file->popup(form.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    orvtest::SaveImage(form.menuBar()->grab().toImage(), QStringLiteral("menu-bar-german.png"));
    orvtest::SaveImage(file->grab().toImage(), QStringLiteral("file-menu-german.png"));
    file->hide();

    // A message of the program, in German too.
    QTemporaryDir folder;
    const QString missing = folder.path() + QStringLiteral("/fehlt.orv");
    form.OpenFileAnswer = missing;
    open->trigger();
    EXPECT_EQ(form.Messages, QStringList{QStringLiteral("Die Datei ") + missing + QStringLiteral(" gibt es nicht.")});

    Item(languages, QStringLiteral("English"))->trigger();
    EXPECT_EQ(MenuTitles(form), english);
    EXPECT_NE(Item(MenuTitled(form, QStringLiteral("&File")), QStringLiteral("&Open...")), nullptr);
    EXPECT_FALSE(Item(languages, QStringLiteral("Deutsch"))->isChecked());
    EXPECT_TRUE(Item(languages, QStringLiteral("English"))->isChecked());
}

// The tool bar's Open button shows its folder picture in every language,
// not the caption of the command it triggers.
TEST_F(LanguageMenuTest, TheOpenToolButtonKeepsItsPictureInAnotherLanguage)
{
    TAnsweredForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* button = form.findChild<QToolButton*>(QStringLiteral("ToolButtonOpen"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->icon().isNull());
    const QImage before = button->grab().toImage();
    QMenu* languages = MenuTitled(form, QStringLiteral("&Language"));
    ASSERT_NE(languages, nullptr);
    Item(languages, QStringLiteral("Deutsch"))->trigger();
    ASSERT_EQ(form.Language(), QStringLiteral("Deutsch"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->icon().isNull());
    const QImage after = button->grab().toImage();
    orvtest::SaveImage(after, QStringLiteral("open-tool-button-german.png"));
    EXPECT_EQ(after, before);
    Item(MenuTitled(form, QStringLiteral("&Sprache")), QStringLiteral("English"))->trigger();
}

// At the first start no language was ever chosen: the program speaks its own
// English, and the Language menu says so with a check mark.
TEST_F(LanguageMenuTest, AtTheFirstStartTheEnglishInForceIsChecked)
{
    const QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    TAnsweredForm form;
    form.SetSettingsFileName(config.path() + QStringLiteral("/Orv/Orv.ini"));
    form.LoadSettings();
    form.resize(800, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QMenu* languages = MenuTitled(form, QStringLiteral("&Language"));
    ASSERT_NE(languages, nullptr);
    EXPECT_TRUE(Item(languages, QStringLiteral("English"))->isChecked());
    EXPECT_FALSE(Item(languages, QStringLiteral("Deutsch"))->isChecked());
    EXPECT_NE(MenuTitled(form, QStringLiteral("&File")), nullptr) << "the texts are the program's own";
    // The language in force is what the settings keep.
    form.SaveSettings();
    TAnsweredForm second;
    second.SetSettingsFileName(config.path() + QStringLiteral("/Orv/Orv.ini"));
    second.LoadSettings();
    EXPECT_EQ(second.Language(), QStringLiteral("English"));
}
