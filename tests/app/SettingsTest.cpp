// The settings file and the View menu: what one window stores on closing a
// second one finds at its start, a file that is missing, broken or written
// by a later version, and what each View toggle does to the window.
#include "AnsweredForm.h"
#include "ProgramRunner.h"
#include "SamplePlan.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "tests/document/HostileIniSupport.h"

#include "app/MainForm.h"
#include "document/AtomicFile.h"
#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "document/MemIniFile.h"
#include "platform/Streams.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvapp;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray Compressed(const QByteArray& plain)
{
    TMemoryStream source;
    source.WriteBuffer(plain.constData(), plain.size());
    source.SetPosition(0);
    TMemoryStream packed;
    if (!TLZR().CompressStream(source, packed))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(packed.Memory()), static_cast<qsizetype>(packed.Size()));
}

// The room all screens offer together.
QSize ScreensRoom()
{
    QRect room;
    for (const QScreen* screen : QGuiApplication::screens())
        room |= screen->availableGeometry();
    return room.size();
}

// Each test has a settings file and language folder of its own.
class SettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString SettingsFile;
    QString LanguageFolder;
    std::unique_ptr<TEnvironmentScope> Data;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        SettingsFile = Folder.path() + QStringLiteral("/config/Orv/Orv.ini");
        LanguageFolder = Folder.path() + QStringLiteral("/data/orv/languages");
        ASSERT_TRUE(QDir().mkpath(LanguageFolder));
        Data = std::make_unique<TEnvironmentScope>("XDG_DATA_HOME",
                                                   (Folder.path() + QStringLiteral("/data")).toLocal8Bit());
        // The language the other tests see is the built-in one.
        CloseLanguage();
    }
    void TearDown() override { CloseLanguage(); }

    void AddLanguage(const QString& name, const QByteArray& content)
    {
        ASSERT_TRUE(WriteBytes(LanguageFolder + u'/' + name + QStringLiteral(".lng"), content));
    }

    std::unique_ptr<TAnsweredForm> MakeForm(bool show = true)
    {
        auto form = std::make_unique<TAnsweredForm>();
        form->SetSettingsFileName(SettingsFile);
        if (show) {
            form->resize(760, 520);
            form->move(10, 10);
            form->show();
            static_cast<void>(QTest::qWaitForWindowExposed(form.get()));
        }
        return form;
    }

    static bool Checked(const TMainForm& form, const char* key)
    {
        const QAction* item = form.ViewItem(QLatin1String(key));
        return item && item->isChecked();
    }
    static void Trigger(TMainForm& form, const QString& key)
    {
        QAction* item = form.ViewItem(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        item->trigger();
    }
    static QWidget* TableArea(const TMainForm& form)
    {
        QWidget* area = form.PageControl1();
        while (area && !qobject_cast<QSplitter*>(area->parentWidget()))
            area = area->parentWidget();
        // The splitter between chart and tables holds the chart panel too.
        while (area && area->parentWidget() != form.TimeChartPanel()->parentWidget())
            area = area->parentWidget();
        return area;
    }
};

} // namespace

// What one window stores on closing, the next window restores: the recent
// files in their order (key 0 on top), the window's place and size, the
// toggles of the View menu and the language.
TEST_F(SettingsTest, ClosingStoresWhatTheNextStartRestores)
{
    AddLanguage(QStringLiteral("Deutsch"), "[translated]\r\nHide empty resources=Leere Ressourcen ausblenden\r\n");
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files.append(Folder.path() + QStringLiteral("/plan%1.orv").arg(i));
    {
        auto first = MakeForm();
        for (const QString& file : files)
            first->AddToLastFiles(file);
        first->resize(700, 480);
        first->move(40, 30);
        for (const char* key : {"hiderows", "drawlines", "toolbar", "statusbar", "autoscroll"})
            Trigger(*first, QLatin1String(key));
        first->LanguageMenu()->actions().at(0)->trigger();
        ASSERT_EQ(first->Language(), QStringLiteral("Deutsch"));
        ASSERT_TRUE(first->close());
        EXPECT_TRUE(first->Messages.isEmpty()) << first->Messages.join(u'|').toStdString();
    }
    ASSERT_TRUE(QFile::exists(SettingsFile));
    CloseLanguage();

    auto second = MakeForm();
    second->LoadSettings();
    QStringList newestFirst = files;
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(second->LastFiles(), newestFirst);
    EXPECT_EQ(second->size(), QSize(700, 480));
    EXPECT_EQ(second->pos(), QPoint(40, 30));
    EXPECT_TRUE(Checked(*second, "hiderows"));
    EXPECT_TRUE(second->HideEmptyResources());
    EXPECT_FALSE(Checked(*second, "drawlines"));
    EXPECT_FALSE(second->LinesBetweenResources());
    EXPECT_FALSE(second->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->isVisible());
    EXPECT_TRUE(second->statusBar()->isHidden());
    EXPECT_FALSE(second->AutoScrollWhileMoving());
    EXPECT_TRUE(Checked(*second, "table"));
    EXPECT_EQ(second->Language(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(second->LanguageMenu()->actions().at(0)->isChecked());
    EXPECT_EQ(second->ViewItem(QStringLiteral("hiderows"))->text(), QStringLiteral("Leere Ressourcen ausblenden"));
}

// A list that shrank leaves no names of the longer one behind.
TEST_F(SettingsTest, RecentFilesAreWrittenWhole)
{
    {
        auto form = MakeForm(false);
        for (int i = 0; i < 5; ++i)
            form->AddToLastFiles(Folder.path() + QStringLiteral("/old%1.orv").arg(i));
        form->SaveSettings();
    }
    {
        auto form = MakeForm(false);
        form->AddToLastFiles(Folder.path() + QStringLiteral("/a.orv"));
        form->AddToLastFiles(Folder.path() + QStringLiteral("/b.orv"));
        form->SaveSettings();
    }
    auto form = MakeForm(false);
    form->LoadSettings();
    EXPECT_EQ(form->LastFiles(),
              (QStringList{Folder.path() + QStringLiteral("/b.orv"), Folder.path() + QStringLiteral("/a.orv")}));
}

// Without a settings file the window keeps its designed state; empty
// resources show and the chart scrolls while a bar moves.
TEST_F(SettingsTest, MissingFileLeavesTheDefaults)
{
    AddLanguage(QStringLiteral("default"), "[translated]\r\n");
    auto form = MakeForm();
    // A state a file could have left: the missing file puts back the defaults
    // it names and leaves the rest.
    Trigger(*form, QStringLiteral("hiderows"));
    Trigger(*form, QStringLiteral("autoscroll"));
    const QSize size = form->size();
    form->LoadSettings();
    EXPECT_FALSE(Checked(*form, "hiderows"));
    EXPECT_FALSE(Checked(*form, "hidemultirows"));
    EXPECT_FALSE(form->HideEmptyResources());
    EXPECT_TRUE(Checked(*form, "autoscroll"));
    EXPECT_TRUE(form->AutoScrollWhileMoving());
    EXPECT_TRUE(Checked(*form, "toolbar"));
    EXPECT_TRUE(Checked(*form, "table"));
    EXPECT_TRUE(Checked(*form, "drawlines"));
    EXPECT_EQ(form->size(), size);
    EXPECT_EQ(form->Language(), QStringLiteral("default"));
    EXPECT_TRUE(form->LastFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(SettingsFile)) << "reading writes nothing";
}

// A file that a later version wrote keeps what this one does not act on:
// the printer's orientation, the network addresses, the overview bar's
// state and keys and sections it does not know, byte for byte.
TEST_F(SettingsTest, KeysOfOtherPartsSurviveARoundTrip)
{
    {
        auto form = MakeForm();
        form->SaveSettings();
    }
    QByteArray text = ReadBytes(SettingsFile);
    ASSERT_FALSE(text.isEmpty());
    const std::pair<QByteArray, QByteArray> changes[] = {
        {"orientation=0", "orientation=1"},       {"host=localhost", "host=plans.example.org"},
        {"serverport=80", "serverport=4712"},     {"\nport=80", "\nport=4711"},
        {"SmallTimeChart=1", "SmallTimeChart=0"},
    };
    for (const auto& [from, to] : changes) {
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    text.replace("[setup]\r\n", "[setup]\r\ndockside=left\r\n");
    text.append("[future]\r\nthing=kept\r\n\r\n");
    ASSERT_TRUE(WriteBytes(SettingsFile, text));

    auto form = MakeForm();
    form->LoadSettings();
    EXPECT_EQ(form->PrinterOrientation(), 1);
    EXPECT_EQ(form->ClientHost(), QStringLiteral("plans.example.org"));
    EXPECT_EQ(form->ClientPort(), 4711);
    EXPECT_EQ(form->ServerPort(), 4712);
    EXPECT_FALSE(form->SmallTimeChartExpanded());
    form->SaveSettings();
    EXPECT_EQ(ReadBytes(SettingsFile), text);
}

// A settings file that cannot be read, or holds no settings, starts the
// window with its defaults instead of ending the program.
TEST_F(SettingsTest, BrokenFilesStartWithTheDefaults)
{
    const struct
    {
        const char* Name;
        std::function<bool(const QString&)> Plant;
    } cases[] = {
        {"a folder in its place", [](const QString& path) { return QDir().mkpath(path); }},
        {"binary garbage",
         [](const QString& path) {
             QByteArray bytes;
             for (int i = 0; i < 4096; ++i)
                 bytes.append(char((i * 7919 + 13) & 0xFF));
             return QDir().mkpath(QFileInfo(path).absolutePath()) && WriteBytes(path, bytes);
         }},
        {"absurd values",
         [this](const QString& path) {
             // A language named by a path would load a file from anywhere.
             return WriteBytes(Folder.path() + QStringLiteral("/evil.lng"), "[translated]\r\n") &&
                    QDir().mkpath(QFileInfo(path).absolutePath()) &&
                    WriteBytes(path, "[setup]\r\nwidth=2147483647\r\nheight=-7\r\nTimeChartHeight=-2147483648\r\n"
                                     "editorwidth=999999999\r\n[view]\r\nsmalltimechartheight=2147483647\r\n"
                                     "language=../../../evil\r\n[Last files]\r\n3=\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder.path() + QStringLiteral("/config")).removeRecursively();
        ASSERT_TRUE(c.Plant(SettingsFile));
        auto form = MakeForm();
        const QSize size = form->size();
        EXPECT_NO_THROW(form->LoadSettings());
        EXPECT_EQ(form->size(), size);
        EXPECT_FALSE(Checked(*form, "hiderows"));
        EXPECT_TRUE(Checked(*form, "autoscroll"));
        EXPECT_TRUE(Checked(*form, "table"));
        EXPECT_TRUE(form->Language().isEmpty());
        EXPECT_TRUE(form->LastFiles().isEmpty());
        EXPECT_GE(form->TimeChartHeight(), 0);
        EXPECT_LE(form->SmallTimeChartRowHeight(), 8);
    }
}

// The settings cannot be written: closing says so in the user's words, goes
// on, and the document saved on the way out is whole on disk.
TEST_F(SettingsTest, FailedWriteOnCloseIsReported)
{
    const struct
    {
        const char* Name;
        bool FolderInPlace;
    } cases[] = {{"a folder where the file goes", true}, {"a full disk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir work;
        const QString plan = CopySample(work, QStringLiteral("plan.orv"));
        QDir(Folder.path() + QStringLiteral("/config")).removeRecursively();
        if (c.FolderInPlace) {
            ASSERT_TRUE(QDir().mkpath(SettingsFile));
        }
        int before = 0;
        {
            auto form = MakeForm();
            form->OpenDocument(plan);
            before = form->GetTableTotal(tbTable);
            form->ActionAddNodeExecute(nullptr);
            ASSERT_TRUE(form->Modified());
            form->Answers = {mrYes};
            // The settings file is the only one whose writes fail.
            const TWriteProbe old = SetWriteProbe([&](const QString& path, int64_t, int64_t count) {
                const bool settings = path.startsWith(QFileInfo(SettingsFile).absolutePath());
                return TWriteAllowance{settings && !c.FolderInPlace ? 0 : count, ENOSPC};
            });
            const bool closed = form->close();
            SetWriteProbe(old);
            EXPECT_TRUE(closed);
            ASSERT_EQ(form->Messages.size(), 2) << form->Messages.join(u'|').toStdString();
            EXPECT_EQ(form->Messages[1], QStringLiteral("Could not write to orv.ini.\rCurrent setup is not saved."));
            EXPECT_FALSE(form->Modified());
            EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
        }
        EXPECT_EQ(QFileInfo(SettingsFile).isDir(), c.FolderInPlace);
        auto reader = MakeForm(false);
        reader->OpenDocument(plan);
        EXPECT_EQ(reader->GetTableTotal(tbTable), before + 1);
    }
}

// A window stored on a screen that is gone is not put there again; its
// size still comes back. The same holds for the editor window.
TEST_F(SettingsTest, OffScreenPlacesAreNotApplied)
{
    const struct
    {
        QPoint Place;
        bool Applied;
    } cases[] = {
        {{50, 60}, true},      {{-5000, -5000}, false}, {{5000, 100}, false},
        {{100, -2000}, false}, {{100, 5000}, false},    {{-200, 20}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Place.x() << "," << c.Place.y());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile).absolutePath()));
        ASSERT_TRUE(
            WriteBytes(SettingsFile, QStringLiteral("[setup]\r\nwidth=500\r\nheight=400\r\ntop=%2\r\nleft=%1\r\n"
                                                    "editortop=%2\r\neditorleft=%1\r\neditorwidth=300\r\n"
                                                    "editorheight=200\r\n")
                                         .arg(c.Place.x())
                                         .arg(c.Place.y())
                                         .toLatin1()));
        auto form = MakeForm(false);
        form->move(20, 30);
        form->EditorForm()->move(70, 80);
        form->LoadSettings();
        EXPECT_EQ(form->size(), QSize(500, 400));
        EXPECT_EQ(form->pos(), c.Applied ? c.Place : QPoint(20, 30));
        EXPECT_EQ(form->GetEditorWindowPos(), c.Applied ? c.Place : QPoint(70, 80));
    }
}

// Every View toggle has its effect, and a second click undoes it.
TEST_F(SettingsTest, EachViewToggleHasItsEffect)
{
    auto form = MakeForm();
    TMainForm& f = *form;
    auto* toolBar = f.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    const struct
    {
        const char* Key;
        std::function<bool()> Effect; // true once the toggle has acted
    } cases[] = {
        {"hiderows",
         [&] { return f.HideEmptyResources() && !f.ViewItem(QStringLiteral("hidemultirows"))->isEnabled(); }},
        {"hidemultirows", [&] { return f.HideEmptyMultiRowResources(); }},
        {"drawlines",
         [&] { return !f.LinesBetweenResources() && !f.ViewItem(QStringLiteral("drawlines_multirow"))->isEnabled(); }},
        {"drawlines_multirow", [&] { return !f.LinesBetweenMultiRowResources(); }},
        {"toolbar", [&] { return !toolBar->isVisible(); }},
        {"smalltimechart", [&] { return f.SmallTimeChart()->isHidden() && f.SmallTimeChartCaption()->isHidden(); }},
        {"table",
         [&] {
             return TableArea(f)->isHidden() && f.EditorAsForm() &&
                    !f.ViewItem(QStringLiteral("editorasform"))->isEnabled();
         }},
        {"statusbar", [&] { return f.statusBar()->isHidden(); }},
        {"editorasform", [&] { return f.EditorAsForm(); }},
        {"autoscroll", [&] { return !f.AutoScrollWhileMoving(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        ASSERT_FALSE(c.Effect());
        Trigger(f, QLatin1String(c.Key));
        EXPECT_TRUE(c.Effect());
        Trigger(f, QLatin1String(c.Key));
        // The editor stays a window once the table took its place away.
        if (QLatin1String(c.Key) == QLatin1String("table")) {
            EXPECT_TRUE(f.ViewItem(QStringLiteral("editorasform"))->isEnabled());
            EXPECT_FALSE(TableArea(f)->isHidden());
            Trigger(f, QStringLiteral("editorasform"));
        }
        EXPECT_FALSE(c.Effect());
    }
}

// Hiding empty resources takes their rows out of the chart at the next idle tick.
TEST_F(SettingsTest, HidingEmptyResourcesDropsTheirRows)
{
    auto form = MakeForm();
    const int rows = form->GroupPositions().Count();
    ASSERT_GT(rows, 1);
    form->AddEntry(form->NextEntryId(), tbTable, eoQuiet, 46000, 480, 0);
    form->IdleTimerTimer();
    ASSERT_EQ(form->GroupPositions().Count(), rows);
    Trigger(*form, QStringLiteral("hiderows"));
    ASSERT_TRUE(form->RowMapDirty()) << "rebuilt at the next idle tick";
    form->IdleTimerTimer();
    EXPECT_LT(form->GroupPositions().Count(), rows);
    Trigger(*form, QStringLiteral("hiderows"));
    form->IdleTimerTimer();
    EXPECT_EQ(form->GroupPositions().Count(), rows);
}

// The zoom and transparency items set the chart's values; the menus show
// the value in force in their caption and check mark.
TEST_F(SettingsTest, ZoomAndTransparencyItems)
{
    auto form = MakeForm();
    const struct
    {
        const char* Key;
        int Zoom;
        int Transparency;
    } cases[] = {{"zoom25", 25, 50}, {"zoom200", 200, 50}, {"transparency100", 200, 100}, {"transparency70", 200, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        Trigger(*form, QLatin1String(c.Key));
        EXPECT_EQ(form->GetZoom(), c.Zoom);
        EXPECT_EQ(form->GetTransparency(), c.Transparency);
        EXPECT_TRUE(form->ViewItem(QStringLiteral("zoom%1").arg(c.Zoom))->isChecked());
        EXPECT_TRUE(form->ViewItem(QStringLiteral("transparency%1").arg(c.Transparency))->isChecked());
        EXPECT_EQ(form->ZoomMenu()->title(), QStringLiteral("Timechart zoom (%1 %)").arg(c.Zoom));
        EXPECT_EQ(form->TransparencyMenu()->title(),
                  QStringLiteral("Transparency for filtered Tasks (%1 %)").arg(c.Transparency));
    }
    int checkedZooms = 0;
    for (const QAction* item : form->ZoomMenu()->actions())
        checkedZooms += item->isChecked();
    EXPECT_EQ(checkedZooms, 1);
}

// A language: its item alone is checked, the texts change, a new untitled
// document takes the translated name and a changed one stays changed; a
// language whose file is gone leaves no item checked and the built-in texts.
TEST_F(SettingsTest, ChoosingALanguage)
{
    AddLanguage(QStringLiteral("Deutsch"), "[translated]\r\nNew Table=Neue Tabelle\r\nTable=Tabelle\r\n"
                                           "General View=Gesamtansicht\r\n"
                                           "Timechart zoom (%s %)=Zoom (%s %)\r\n"
                                           "Clear all Filters=Alle Filter entfernen\r\n");
    AddLanguage(QStringLiteral("English"), "[translated]\r\n");
    auto form = MakeForm();
    // The menus are there before the language changes.
    form->PopupHeaderMenu(QPoint(20, 20));
    form->HeaderMenu()->hide();
    const auto menuTexts = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* item : menu->actions())
            texts.append(item->text());
        return texts;
    };
    form->LanguageMenu()->actions().at(0)->trigger();
    EXPECT_EQ(form->Language(), QStringLiteral("Deutsch"));
    form->PopupHeaderMenu(QPoint(20, 20));
    form->HeaderMenu()->hide();
    EXPECT_TRUE(menuTexts(form->HeaderMenu()).contains(QStringLiteral("Alle Filter entfernen")));
    EXPECT_TRUE(menuTexts(form->FilterMenu()).contains(QStringLiteral("Alle Filter entfernen")));
    EXPECT_TRUE(form->LanguageMenu()->actions().at(0)->isChecked());
    EXPECT_FALSE(form->LanguageMenu()->actions().at(1)->isChecked());
    EXPECT_EQ(form->DocumentFileName(), QStringLiteral("Neue Tabelle.orv"));
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->ViewItem(QStringLiteral("table"))->text(), QStringLiteral("Tabelle"));
    EXPECT_EQ(form->ZoomMenu()->title(), QStringLiteral("Zoom (100 %)"));
    EXPECT_EQ(form->TabControl1()->tabText(0), QStringLiteral("Gesamtansicht"));

    form->SetModified(true);
    form->LanguageMenu()->actions().at(1)->trigger();
    EXPECT_TRUE(form->Modified()) << "a language is no change of the document";
    EXPECT_EQ(form->DocumentFileName(), QStringLiteral("Neue Tabelle.orv")) << "a changed document is kept";
    EXPECT_EQ(form->ViewItem(QStringLiteral("table"))->text(), QStringLiteral("Table"));

    ASSERT_TRUE(QFile::remove(LanguageFolder + QStringLiteral("/Deutsch.lng")));
    form->SetLanguage(QStringLiteral("Deutsch"));
    EXPECT_TRUE(form->Language().isEmpty());
    for (const QAction* item : form->LanguageMenu()->actions()) {
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    }
    EXPECT_EQ(form->ViewItem(QStringLiteral("table"))->text(), QStringLiteral("Table"));
    EXPECT_EQ(form->TabControl1()->tabText(0), QStringLiteral("General View"));
}

// A file with the table switched off starts with the table area hidden and
// the editor in a window that cannot be put back beside the table.
TEST_F(SettingsTest, TableOffAtStart)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile).absolutePath()));
    ASSERT_TRUE(WriteBytes(SettingsFile, "[view]\r\ntable=0\r\n"));
    auto form = MakeForm();
    form->LoadSettings();
    EXPECT_TRUE(TableArea(*form)->isHidden());
    EXPECT_FALSE(form->ViewItem(QStringLiteral("editorasform"))->isEnabled());
    EXPECT_TRUE(form->EditorAsForm());
}

// Auto-fitting goes to the table on show.
TEST_F(SettingsTest, AutoSizeFitsTheActiveTable)
{
    class TFitForm : public TAnsweredForm
    {
    public:
        std::vector<TWhichTable> Fitted;
        void AutoFitColumns(TWhichTable table) override
        {
            Fitted.push_back(table);
            TAnsweredForm::AutoFitColumns(table);
        }
    } form;
    form.SetSettingsFileName(SettingsFile);
    for (const TWhichTable table : {tbExclude, tbTable}) {
        form.PageControl1()->setCurrentIndex(table == tbExclude ? 1 : 0);
        form.Fitted.clear();
        form.ActionAutoSizeExecute(nullptr);
        EXPECT_EQ(form.Fitted, std::vector<TWhichTable>{table});
    }
}

// What a person sees: the window with the View menu open.
TEST_F(SettingsTest, ViewMenuPicture)
{
    auto form = MakeForm();
    Trigger(*form, QStringLiteral("hiderows"));
    QMenu* menu = form->ViewMenu();
    const QPoint at = form->menuBar()->mapToGlobal(form->menuBar()->actionGeometry(menu->menuAction()).bottomLeft());
    menu->popup(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, orvtest::HangCeiling));
    QImage picture = form->grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawPixmap(form->mapFromGlobal(menu->pos()), menu->grab());
    }
    menu->hide();
    orvtest::SaveImage(picture, QStringLiteral("settings_view_menu.png"));
    // The menu's items fill its own area: ink in the menu, below the bar.
    const QImage menuImage = menu->grab().toImage();
    EXPECT_FALSE(orvtest::InkBounds(menuImage, menuImage.pixel(2, 2)).isEmpty());
    // The settings' items, then a separator and "Goto Date...".
    EXPECT_EQ(menu->actions().size(), 18);
}

// The chart's height in the splitter above the tables comes back, also when
// the settings are read before the window shows, as the program's start does.
TEST_F(SettingsTest, ChartHeightComesBack)
{
    int stored = 0;
    {
        auto first = MakeForm();
        first->SetTimeChartHeight(200);
        stored = first->TimeChartHeight();
        ASSERT_NEAR(stored, 200, 2);
        first->SaveSettings();
    }
    auto second = std::make_unique<TAnsweredForm>();
    second->SetSettingsFileName(SettingsFile);
    second->LoadSettings();
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get(), orvtest::HangCeiling));
    EXPECT_EQ(second->TimeChartHeight(), stored);
}

// The program as it runs: it reads the user's settings file at its start
// and writes it on closing; what it does not act on stays, the document it
// opened goes on top of the recent files.
TEST_F(SettingsTest, TheProgramKeepsTheUsersFile)
{
    const QString config = Folder.path() + QStringLiteral("/home-config");
    const QString file = config + QStringLiteral("/Orv/Orv.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QString older = Folder.path() + QStringLiteral("/older.orv");
    ASSERT_TRUE(WriteBytes(file, "[internet]\r\nhost=plans.example.org\r\n\r\n[Last files]\r\n0=" + older.toUtf8() +
                                     "\r\n\r\n[future]\r\nthing=kept\r\n"));
    const TEnvironmentScope environment("XDG_CONFIG_HOME", config.toLocal8Bit());
    TRuntimeFolder runtime;
    QTemporaryDir work;
    const QString plan = CopySample(work, QStringLiteral("plan.orv"));
    TProgram program(runtime, {plan}, work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.Caption().isEmpty(); }, orvtest::HangCeiling));
    ASSERT_TRUE(program.Tell(QStringLiteral("close")));
    ASSERT_TRUE(program.FinishedCleanly());

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("internet"), QStringLiteral("host"), QString()),
              QStringLiteral("plans.example.org"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("future"), QStringLiteral("thing"), QString()), QStringLiteral("kept"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Last files"), QStringLiteral("0"), QString()), plan);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Last files"), QStringLiteral("1"), QString()), older);
    EXPECT_EQ(ini.ReadString(QStringLiteral("view"), QStringLiteral("table"), QString()), QStringLiteral("1"));
}

// However large the file says the windows were, they fit the screens (a
// window of 32767 by 32767 pixels would take gigabytes and minutes to
// make); a size that fits comes back as it was.
TEST_F(SettingsTest, SizesFitTheScreens)
{
    const QSize room = ScreensRoom();
    ASSERT_TRUE(room.width() >= 500 && room.height() >= 400);
    const struct
    {
        QSize Stored;
        QSize Expected;
    } cases[] = {
        {{32767, 32767}, room},
        {{8000, 300}, {room.width(), 300}},
        {{500, 8000}, {500, room.height()}},
        {{500, 400}, {500, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Stored.width() << "x" << c.Stored.height());
        ASSERT_TRUE(WriteBytes(SettingsFile, QStringLiteral("[setup]\r\nwidth=%1\r\nheight=%2\r\neditorwidth=%1\r\n"
                                                            "editorheight=%2\r\nTimeChartHeight=%2\r\n")
                                                 .arg(c.Stored.width())
                                                 .arg(c.Stored.height())
                                                 .toLatin1()));
        auto form = MakeForm(false);
        form->LoadSettings();
        EXPECT_EQ(form->size(), c.Expected);
        // The editor's own layout may keep it smaller still.
        EXPECT_LE(form->GetEditorFormSize().x(), c.Expected.width());
        EXPECT_LE(form->GetEditorFormSize().y(), c.Expected.height());
        EXPECT_EQ(form->TimeChartHeight(), c.Expected.height());
    }
}

// Lines longer than any setting (a key of hundreds of characters, a value
// longer than a path) are left out, and are not written back; the file's
// other settings count.
TEST_F(SettingsTest, OverlongLinesAreLeftOut)
{
    const QString longPath = Folder.path() + u'/' + QString(5000, u'p') + QStringLiteral(".orv");
    const QString shortPath = Folder.path() + QStringLiteral("/short.orv");
    const QByteArray longKey(300, 'k');
    ASSERT_TRUE(WriteBytes(SettingsFile, "[view]\r\n" + longKey + "=1\r\nhiderows=1\r\n[Last files]\r\n0=" +
                                             longPath.toUtf8() + "\r\n1=" + shortPath.toUtf8() + "\r\n"));
    auto form = MakeForm(false);
    form->LoadSettings();
    EXPECT_EQ(form->LastFiles(), QStringList{shortPath});
    EXPECT_TRUE(Checked(*form, "hiderows"));
    form->SaveSettings();
    const QByteArray written = ReadBytes(SettingsFile);
    EXPECT_TRUE(written.contains("0=" + shortPath.toUtf8())) << written.toStdString();
    EXPECT_FALSE(written.contains(longKey));
    EXPECT_FALSE(written.contains(longPath.toUtf8()));
}

// A language is a short file name: a longer one is not looked for.
TEST_F(SettingsTest, LanguageNamesAreShort)
{
    const struct
    {
        qsizetype Length;
        bool Loaded;
    } cases[] = {{64, true}, {65, false}, {3000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        const QString name(c.Length, u'l');
        // A name longer than the file system allows cannot be planted; it
        // must not be looked for either.
        if (c.Length < 200)
            AddLanguage(name, "[translated]\r\n");
        ASSERT_TRUE(WriteBytes(SettingsFile, "[view]\r\nlanguage=" + name.toUtf8() + "\r\n"));
        auto form = MakeForm(false);
        form->LoadSettings();
        EXPECT_EQ(form->Language(), c.Loaded ? name : QString());
        CloseLanguage();
    }
}

// A file far larger than any the program writes is not read, nor is a
// small compressed one that expands that far: the window keeps its
// defaults, and closing writes a sound file in its place.
TEST_F(SettingsTest, OversizedFilesAreNotRead)
{
    const auto settings = [](qsizetype size) {
        QByteArray text = "[view]\r\nhiderows=1\r\n[filler]\r\n";
        for (int i = 0; text.size() < size; ++i)
            text += "key" + QByteArray::number(i) + "=value\r\n";
        return text;
    };
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        bool Read;
    } cases[] = {
        {"200 KB", settings(200 * 1024), true},
        {"2 MB", settings(2 * 1024 * 1024), false},
        {"200 KB compressed", Compressed(settings(200 * 1024)), true},
        {"2 MB compressed", Compressed(settings(2 * 1024 * 1024)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Bytes.isEmpty());
        ASSERT_TRUE(WriteBytes(SettingsFile, c.Bytes));
        auto form = MakeForm(false);
        form->LoadSettings();
        EXPECT_EQ(Checked(*form, "hiderows"), c.Read);
        form->SaveSettings();
        const QFileInfo written(SettingsFile);
        EXPECT_EQ(written.size() < 64 * 1024, !c.Read);
        EXPECT_TRUE(ReadBytes(SettingsFile).contains("[setup]"));
    }
}

// A language file larger than any translation is not offered; one that
// expands beyond that, or holds more texts than any, is refused with a
// message when chosen: the built-in texts stay, no language is checked,
// and the window goes on. A text longer than any is left out.
TEST_F(SettingsTest, LanguageFilesOverACapAreRefused)
{
    QByteArray manyLines = "[translated]\r\n";
    for (int i = 0; i <= MaxLanguageLines; ++i)
        manyLines += "t" + QByteArray::number(i) + "=u\r\n";
    AddLanguage(QStringLiteral("Big"),
                "[translated]\r\nTable=Tabelle\r\n" + QByteArray(MaxLanguageFileBytes, ';') + "\r\n");
    // 8 MB of blanks in 2 KB.
    AddLanguage(QStringLiteral("Bomb"), orvdoc::CompressedRuns(256));
    AddLanguage(QStringLiteral("Lines"), manyLines);
    AddLanguage(QStringLiteral("Long"), "[translated]\r\nTable=" + QByteArray(MaxLanguageTextLength + 1, 'x') +
                                            "\r\nToolbar=Werkzeugleiste\r\n");
    auto form = MakeForm();
    QStringList offered;
    for (const QAction* item : form->LanguageMenu()->actions())
        offered.append(item->text());
    EXPECT_FALSE(offered.contains(QStringLiteral("Big"))) << offered.join(u',').toStdString();

    const struct
    {
        const char* Name;
        const char* Reason;
    } refused[] = {{"Bomb", "expands to more than"}, {"Lines", "more than 16384 lines"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        form->Messages.clear();
        QAction* item = nullptr;
        for (QAction* action : form->LanguageMenu()->actions()) {
            if (action->text() == QLatin1String(c.Name))
                item = action;
        }
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(form->Messages.size(), 1);
        EXPECT_TRUE(form->Messages[0].contains(QLatin1String(c.Name) + QStringLiteral(".lng")))
            << form->Messages[0].toStdString();
        EXPECT_TRUE(form->Messages[0].contains(QLatin1String(c.Reason))) << form->Messages[0].toStdString();
        EXPECT_TRUE(form->Language().isEmpty());
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(form->ViewItem(QStringLiteral("table"))->text(), QStringLiteral("Table"));
    }

    form->Messages.clear();
    form->SetLanguage(QStringLiteral("Long"));
    EXPECT_TRUE(form->Messages.isEmpty());
    EXPECT_EQ(form->Language(), QStringLiteral("Long"));
    EXPECT_EQ(form->ViewItem(QStringLiteral("table"))->text(), QStringLiteral("Table"));
    EXPECT_EQ(form->ViewItem(QStringLiteral("toolbar"))->text(), QStringLiteral("Werkzeugleiste"));
}

// A settings file read and written again without a change by the user is
// written as it was read: values the window could not use as they stood
// (a size beyond the screens, a place off them, a port TCP cannot name) are
// used bounded but not written back, and a second [Last files] section is
// not merged into the first. What the user changes is written.
TEST_F(SettingsTest, UnchangedSettingsAreWrittenAsRead)
{
    const QByteArray text = "[printer]\r\norientation=0\r\n\r\n"
                            "[internet]\r\nhost=localhost\r\nport=99999\r\nserverport=80\r\n\r\n"
                            "[setup]\r\nwidth=32767\r\nheight=32767\r\ntop=-5000\r\nleft=9000\r\n"
                            "SmallTimeChart=1\r\neditortop=5000\r\neditorleft=5000\r\neditorwidth=32767\r\n"
                            "editorheight=1\r\nTimeChartHeight=32767\r\n\r\n"
                            "[Last files]\r\n0=/plans/first.orv\r\n\r\n"
                            "[view]\r\nhiderows=0\r\nhidemultirows=0\r\ndrawlines=1\r\ndrawlines_multirow=1\r\n"
                            "toolbar=1\r\nsmalltimechart=1\r\ntable=1\r\nstatusbar=1\r\n"
                            "smalltimechartheight=2147483647\r\nlanguage=missing\r\n\r\n"
                            "[edit]\r\nautoscroll=1\r\n\r\n"
                            "[Last files]\r\n0=/plans/second.orv\r\n\r\n";
    ASSERT_TRUE(WriteBytes(SettingsFile, text));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        auto form = MakeForm(false);
        form->LoadSettings();
        EXPECT_EQ(form->size(), ScreensRoom());
        EXPECT_EQ(form->ClientPort(), 65535);
        EXPECT_EQ(form->LastFiles(), QStringList{QStringLiteral("/plans/first.orv")});
        if (shown) {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), orvtest::HangCeiling));
            QTest::qWait(50);
        }
        form->SaveSettings();
        EXPECT_EQ(ReadBytes(SettingsFile), text);
    }

    auto form = MakeForm(false);
    form->LoadSettings();
    form->resize(600, 400);
    form->AddToLastFiles(QStringLiteral("/plans/third.orv"));
    form->SaveSettings();
    const TMemIniFile ini(SettingsFile);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("width"), 0), 600);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("setup"), QStringLiteral("height"), 0), 400);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("internet"), QStringLiteral("port"), 0), 99999);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.IndexOf(QStringLiteral("Last files")), sections.Count() - 1) << "one list, written whole";
    EXPECT_EQ(ini.ReadString(QStringLiteral("Last files"), QStringLiteral("0"), QString()),
              QStringLiteral("/plans/third.orv"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Last files"), QStringLiteral("1"), QString()),
              QStringLiteral("/plans/first.orv"));
}

// A settings file that is a link is written where it leads only when that
// is a regular file of the user's in a folder of the user's. A link to a
// FIFO, to another user's file or into another user's folder leaves what it
// leads to untouched, and saving raises, so that closing says the settings
// were not saved.
TEST_F(SettingsTest, LinksLeadingElsewhereThanTheUsersFilesAreNotWrittenThrough)
{
    const QString elsewhere = Folder.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QByteArray original = "[view]\r\nhiderows=1\r\n";
    const uid_t stranger = ::geteuid() + 4242;
    const struct
    {
        const char* Name;
        std::function<bool(const QString& target)> Plant;
        bool Written;
    } cases[] = {
        {"a file of the user's", [&](const QString& target) { return WriteBytes(target, original); }, true},
        {"a FIFO", [](const QString& target) { return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0; },
         false},
        {"another user's file",
         [&](const QString& target) {
             return WriteBytes(target, original) && ::chown(QFile::encodeName(target).constData(), stranger, -1) == 0;
         },
         false},
        {"a file in another user's folder",
         [&](const QString& target) {
             const QString folder = QFileInfo(target).absolutePath();
             return QDir().mkpath(folder) && WriteBytes(target, original) &&
                    ::chown(QFile::encodeName(folder).constData(), stranger, -1) == 0;
         },
         false},
        {"nothing", [](const QString&) { return true; }, false},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = elsewhere + QStringLiteral("/%1/target").arg(caseNumber++);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        if (!c.Plant(target)) {
            // Giving a file away needs the right to; without it the case cannot be planted.
            ASSERT_EQ(errno, EPERM);
            continue;
        }
        QFile::remove(SettingsFile);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile).absolutePath()));
        ASSERT_TRUE(QFile::link(target, SettingsFile));
        struct stat before
        {
        };
        const bool existed = ::lstat(QFile::encodeName(target).constData(), &before) == 0;
        auto form = MakeForm(false);
        form->LoadSettings();
        Trigger(*form, QStringLiteral("table"));
        if (c.Written) {
            EXPECT_NO_THROW(form->SaveSettings());
            EXPECT_TRUE(QFileInfo(SettingsFile).isSymLink()) << "the link stays a link";
            EXPECT_TRUE(ReadBytes(target).contains("table=0"));
            continue;
        }
        EXPECT_THROW(form->SaveSettings(), EFCreateError);
        EXPECT_TRUE(QFileInfo(SettingsFile).isSymLink());
        struct stat after
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(target).constData(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the target is the same thing";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(ReadBytes(target), original);
            }
        }
        EXPECT_TRUE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::System).size() <= 1)
            << "no temporary file is left beside the target";
    }
}
