// The per-user settings file, the language choice and the View menu whose
// toggles the settings drive.
//
// The file is read once at start and written on close and before a new
// program window starts. A key that is missing leaves what the window shows
// as it is. The printer's orientation goes to the printer. Keys of parts the
// program does not act on yet (the overview bar's collapsed state) are read
// and written back unchanged, so that a file a later version wrote keeps
// them. The network addresses are what the serve and connect commands offer
// first.
#include "app/MainForm.h"

#include "document/AtomicFile.h"
#include "document/Language.h"
#include "document/MemIniFile.h"
#include "document/SpecialFolders.h"
#include "document/UserFile.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cerrno>
#include <cstring>

namespace {

const QString SectionPrinter = QStringLiteral("printer");
const QString SectionInternet = QStringLiteral("internet");
const QString SectionSetup = QStringLiteral("setup");
const QString SectionView = QStringLiteral("view");
const QString SectionEdit = QStringLiteral("edit");
const QString SectionLastFiles = QStringLiteral("Last files");

// One key per item of the recent-files menu.
constexpr int LastFilesKeys = 8;
// Sizes beyond these come from a broken file, not from a screen.
constexpr int MaxWindowExtent = 32767;
constexpr int MinWindowExtent = 50;

// The file the program writes holds a few hundred bytes; one far larger is
// no settings file, and reading it would cost the start seconds or more.
constexpr int64_t MaxSettingsFileBytes = 1024 * 1024;
// Keys are short words; the longest value is a recent file's path.
constexpr qsizetype MaxSettingsKeyLength = 256;
constexpr qsizetype MaxSettingsValueLength = 4096;
// A language is a file name without its ".lng".
constexpr qsizetype MaxLanguageNameLength = 64;

constexpr int ZoomSteps[] = {25, 50, 75, 100, 150, 200};
constexpr int TransparencySteps[] = {100, 90, 80, 70, 60, 50};

bool IsSaneSize(int width, int height)
{
    return width >= MinWindowExtent && height >= MinWindowExtent && width <= MaxWindowExtent &&
           height <= MaxWindowExtent;
}

// A language name from the file or a menu: a short plain file name, never a path.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && name.size() <= MaxLanguageNameLength && !name.contains(u'/') && !name.contains(u'\\') &&
           name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(QChar(0));
}

// The settings file's storage within the settings' caps.
void ReadSettingsStorage(const QString& fileName, TMemIniFile& ini)
{
    ReadCappedIniFile(fileName, ini,
                      {MaxSettingsFileBytes, MaxSettingsKeyLength, MaxSettingsValueLength, MaxSettingsFileBytes});
}

// Writes the storage as the ini file's own writer does: plain text,
// atomically, where a link in the file's place leads when that is a file
// of the user's; anything else a link leads to is left alone.
void WriteSettingsStorage(const QString& fileName, const TMemIniFile& ini)
{
    const QString target = OwnedLinkTarget(fileName);
    TStringList lines;
    ini.GetStrings(lines);
    WriteFileAtomically(target, EncodeText(lines.Text()), false);
}

// The room the screens offer: a window larger than all of them together
// comes from a broken file, and sizing one costs memory and seconds.
QSize ScreenRoom()
{
    QRect room;
    for (const QScreen* screen : QGuiApplication::screens())
        room |= screen->availableGeometry();
    return room.isEmpty() ? QSize(MaxWindowExtent, MaxWindowExtent) : room.size();
}

} // namespace

// --- The settings file -----------------------------------------------------------------------------------------

QString TMainForm::SettingsFileName() const
{
    if (!FSettingsFileName.isEmpty())
        return FSettingsFileName;
    const QString folder = GetSpecialFolderPath(TSpecialFolder::LocalAppData);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/Orv/Orv.ini");
}

bool TMainForm::LiesOnScreen(const QRect& frame)
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    // The top strip, where a window manager puts the title bar, must be
    // there to grab: its top edge on a screen and a piece of it wide enough.
    const QRect strip(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 24));
    const int wanted = std::min(frame.width(), 48);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect visible = strip & area;
        if (area.contains(QPoint(area.left(), frame.top())) && visible.width() >= wanted)
            return true;
    }
    return false;
}

void TMainForm::LoadSettings()
{
    // A missing file gives an empty storage; one that cannot be read (a
    // folder in its place, a device, far too large) is no settings file
    // either: the window starts with its defaults, and closing writes a
    // sound file.
    TMemIniFile ini;
    try {
        ReadSettingsStorage(SettingsFileName(), ini);
    } catch (const std::exception&) {
        ini.Clear();
    }

    // Each toggle gets the value read and applies it as a click would.
    const auto toggle = [&](const QString& section, const QString& key, std::optional<bool> fixedDefault,
                            const std::function<void()>& apply) {
        QAction* item = FViewItems.value(key);
        item->setChecked(ini.ReadBool(section, key, fixedDefault.value_or(item->isChecked())));
        apply();
    };
    const auto applyHide = [this] { leereArbeitspltzeausblenden1Click(); };
    const auto applyLines = [this] { LinienzwischenArbeitspltze1Click(); };
    toggle(SectionView, QStringLiteral("hiderows"), false, applyHide);
    toggle(SectionView, QStringLiteral("hidemultirows"), false, applyHide);
    toggle(SectionView, QStringLiteral("drawlines"), std::nullopt, applyLines);
    toggle(SectionView, QStringLiteral("drawlines_multirow"), std::nullopt, applyLines);
    toggle(SectionView, QStringLiteral("toolbar"), std::nullopt, [this] { Werkzeugleisteanzeigen1Click(); });
    toggle(SectionView, QStringLiteral("smalltimechart"), std::nullopt, [this] { Gesamtbersicht1Click(); });
    toggle(SectionView, QStringLiteral("table"), std::nullopt, [this] { Tabelleanzeigen1Click(); });
    toggle(SectionView, QStringLiteral("statusbar"), std::nullopt, [this] { StatusBarClick(); });
    SetSmallTimeChartRowHeight(
        ini.ReadInteger(SectionView, QStringLiteral("smalltimechartheight"), SmallTimeChartRowHeight()));

    SetPrinterOrientation(ini.ReadInteger(SectionPrinter, QStringLiteral("orientation"), PrinterOrientation()));
    FClientHost = ini.ReadString(SectionInternet, QStringLiteral("host"), FClientHost);
    // A port outside what TCP can name would be cut to 16 bits when used.
    const auto port = [&](const QString& key, int current) {
        return std::clamp(ini.ReadInteger(SectionInternet, key, current), 1, 65535);
    };
    FClientPort = port(QStringLiteral("port"), FClientPort);
    FServerPort = port(QStringLiteral("serverport"), FServerPort);

    // The window's size, no larger than the screens, then its place when
    // that can be reached: a window restored on a screen that is gone would
    // be out of the user's reach.
    const QSize room = ScreenRoom();
    const int width = ini.ReadInteger(SectionSetup, QStringLiteral("width"), this->width());
    const int height = ini.ReadInteger(SectionSetup, QStringLiteral("height"), this->height());
    if (IsSaneSize(width, height))
        resize(QSize(width, height).boundedTo(room));
    const QPoint place(ini.ReadInteger(SectionSetup, QStringLiteral("left"), x()),
                       ini.ReadInteger(SectionSetup, QStringLiteral("top"), y()));
    if (LiesOnScreen(QRect(place, size())))
        move(place);
    // Without a stored height the chart takes its share when the window shows.
    if (ini.ValueExists(SectionSetup, QStringLiteral("TimeChartHeight"))) {
        const int chartHeight = ini.ReadInteger(SectionSetup, QStringLiteral("TimeChartHeight"), TimeChartHeight());
        if (chartHeight >= 0 && chartHeight <= MaxWindowExtent)
            SetTimeChartHeight(std::min(chartHeight, room.height()));
    }
    SmallTimeChartBar()->SetMaximized(
        ini.ReadBool(SectionSetup, QStringLiteral("SmallTimeChart"), SmallTimeChartBar()->Maximized()));
    const QPoint editorPlace = GetEditorWindowPos();
    const QPoint editorSize = GetEditorFormSize();
    const QPoint newEditorSize(ini.ReadInteger(SectionSetup, QStringLiteral("editorwidth"), editorSize.x()),
                               ini.ReadInteger(SectionSetup, QStringLiteral("editorheight"), editorSize.y()));
    if (IsSaneSize(newEditorSize.x(), newEditorSize.y()))
        SetEditorFormSize(
            QPoint(std::min(newEditorSize.x(), room.width()), std::min(newEditorSize.y(), room.height())));
    const QPoint newEditorPlace(ini.ReadInteger(SectionSetup, QStringLiteral("editorleft"), editorPlace.x()),
                                ini.ReadInteger(SectionSetup, QStringLiteral("editortop"), editorPlace.y()));
    const QPoint shownSize = GetEditorFormSize();
    // Without a stored place the window opens beside the tables.
    const bool placeStored = ini.ValueExists(SectionSetup, QStringLiteral("editorleft")) ||
                             ini.ValueExists(SectionSetup, QStringLiteral("editortop"));
    if (placeStored && LiesOnScreen(QRect(newEditorPlace, QSize(shownSize.x(), shownSize.y()))))
        SetEditorWindowPos(newEditorPlace);

    FViewItems.value(QStringLiteral("autoscroll"))
        ->setChecked(ini.ReadBool(SectionEdit, QStringLiteral("autoscroll"), true));

    // Each file goes on top: from the last key to the first restores the order.
    for (int i = LastFilesKeys - 1; i >= 0; --i)
        AddToLastFiles(ini.ReadString(SectionLastFiles, QString::number(i), QString()));

    // A language file that cannot be used leaves the built-in texts; the
    // window starts all the same, and the log says why.
    const QString problem =
        SetLanguage(ini.ReadString(SectionView, QStringLiteral("language"), QStringLiteral("default")));
    if (!problem.isEmpty())
        WriteLog(problem);
    NoteSettingsAsApplied();
    FLastFilesAsApplied = LastFiles();
    FSettingsRead = true;
}

std::vector<TMainForm::TSettingValue> TMainForm::CurrentSettings() const
{
    std::vector<TSettingValue> values;
    const auto number = [&](const QString& section, const char* key, int value) {
        values.push_back({section, QLatin1String(key), QString::number(value)});
    };
    const auto flag = [&](const QString& section, const char* key, bool value) {
        values.push_back({section, QLatin1String(key), value ? QStringLiteral("1") : QStringLiteral("0")});
    };
    number(SectionPrinter, "orientation", PrinterOrientation());
    values.push_back({SectionInternet, QStringLiteral("host"), FClientHost});
    number(SectionInternet, "port", FClientPort);
    number(SectionInternet, "serverport", FServerPort);
    number(SectionSetup, "width", width());
    number(SectionSetup, "height", height());
    number(SectionSetup, "top", y());
    number(SectionSetup, "left", x());
    flag(SectionSetup, "SmallTimeChart", SmallTimeChartBar()->Maximized());
    const QPoint editorPlace = GetEditorWindowPos();
    const QPoint editorSize = GetEditorFormSize();
    number(SectionSetup, "editortop", editorPlace.y());
    number(SectionSetup, "editorleft", editorPlace.x());
    number(SectionSetup, "editorwidth", editorSize.x());
    number(SectionSetup, "editorheight", editorSize.y());
    number(SectionSetup, "TimeChartHeight", TimeChartHeight());
    for (const char* key : {"hiderows", "hidemultirows", "drawlines", "drawlines_multirow", "toolbar", "smalltimechart",
                            "table", "statusbar"})
        flag(SectionView, key, FViewItems.value(QLatin1String(key))->isChecked());
    number(SectionView, "smalltimechartheight", SmallTimeChartRowHeight());
    values.push_back({SectionView, QStringLiteral("language"), FLanguage});
    flag(SectionEdit, "autoscroll", FViewItems.value(QStringLiteral("autoscroll"))->isChecked());
    return values;
}

void TMainForm::NoteSettingsAsApplied()
{
    FSettingsAsApplied.clear();
    for (const TSettingValue& value : CurrentSettings())
        FSettingsAsApplied.insert(value.Section + u'\n' + value.Key, value.Text);
}

void TMainForm::SaveSettings()
{
    const QString fileName = SettingsFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (fileName.isEmpty() || !QDir().mkpath(folder))
        throw EFCreateError(TranslateFormat(QStringLiteral("Cannot create file \"%s\". %s"),
                                            {fileName, QString::fromLocal8Bit(std::strerror(errno))}));
    // What the file holds besides these keys stays, in its place; a file
    // that cannot be read holds nothing worth keeping.
    TMemIniFile ini;
    try {
        ReadSettingsStorage(fileName, ini);
    } catch (const std::exception&) {
        ini.Clear();
    }
    // A setting the user left as it was read stays as the file has it: a
    // value the window could not use as it stood is used, not written back.
    for (const TSettingValue& value : CurrentSettings()) {
        const auto applied = FSettingsAsApplied.constFind(value.Section + u'\n' + value.Key);
        if (applied != FSettingsAsApplied.cend() && *applied == value.Text &&
            ini.ValueExists(value.Section, value.Key))
            continue;
        ini.WriteString(value.Section, value.Key, value.Text);
    }
    // The list is written whole when it changed, or when the file does not
    // hold it as the list is written (a name left out, keys out of order): a
    // file that held more names, or held them twice, must not keep them.
    TStringList stored;
    ini.ReadSectionValues(SectionLastFiles, stored);
    bool storedAsWritten = stored.Count() == LastFiles().size();
    for (int i = 0; storedAsWritten && i < stored.Count(); ++i)
        storedAsWritten = stored[i] == QString::number(i) + u'=' + LastFiles()[i];
    if (!FSettingsRead || LastFiles() != FLastFilesAsApplied || !storedAsWritten) {
        TStringList sections;
        ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            if (sections[i].compare(SectionLastFiles, Qt::CaseInsensitive) == 0)
                ini.EraseSection(SectionLastFiles);
        }
        for (int i = 0; i < LastFiles().size(); ++i)
            ini.WriteString(SectionLastFiles, QString::number(i), LastFiles()[i]);
    }
    WriteSettingsStorage(fileName, ini);
}

// --- Language ------------------------------------------------------------------------------------------------------

QString TMainForm::SetLanguage(const QString& name)
{
    const auto fileOf = [](const QString& language) {
        if (!IsPlainName(language))
            return QString();
        for (const QString& folder : LanguageFolders()) {
            const QFileInfo file(folder + u'/' + language + QStringLiteral(".lng"));
            if (file.isFile())
                return file.absoluteFilePath();
        }
        return QString();
    };
    QString language = name;
    QString path = fileOf(language);
    // Before a language was ever chosen the settings name "default"; with
    // no file of that name the program speaks its own English, and the
    // language file that names those texts is the one in force.
    if (path.isEmpty() && name == QStringLiteral("default")) {
        language = QStringLiteral("English");
        path = fileOf(language);
    }
    // The menus' English texts are noted while the old language still
    // tells them; a missing file leaves the built-in texts: an empty storage.
    RememberActionSources(this);
    QString problem;
    try {
        LoadLanguage(path.isEmpty() ? LanguageFolders().front() + QStringLiteral("/.lng") : path);
        FLanguage = path.isEmpty() ? QString() : language;
        ApplyLanguage();
    } catch (const std::exception& e) {
        // A file that cannot be used is as good as none: the built-in texts.
        problem = QString::fromUtf8(e.what());
        CloseLanguage();
        FLanguage.clear();
        ApplyLanguage();
    }
    return problem;
}

void TMainForm::ApplyLanguage()
{
    for (QAction* item : Sprache1->actions()) {
        item->setCheckable(true);
        item->setChecked(!FLanguage.isEmpty() && item->text() == FLanguage);
    }
    TranslateActions(this);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        TranslateForm(windows[i]);
    for (const auto& [object, source] : FViewTexts) {
        if (auto* action = qobject_cast<QAction*>(object.data()))
            action->setText(TranslateText(source));
        else if (auto* menu = qobject_cast<QMenu*>(object.data()))
            menu->setTitle(TranslateText(source));
    }

    // The zoom and transparency captions in the new language; setting them
    // again is no change of the document.
    const bool modified = Modified();
    SetTransparency(GetTransparency());
    SetZoom(GetZoom());
    SetModified(modified);
    // The new document's name is translated too.
    if (Untitled() && !Modified())
        ActionNewExecute(nullptr);
    // The menus built from fixed texts are built again in the new language.
    if (FHeaderMenu) {
        FHeaderMenu->deleteLater();
        FHeaderMenu.clear();
    }
    if (FilterMenu())
        RebuildColumnMenus();
    if (TabControl1() && TabControl1()->count() > 0)
        TabControl1()->setTabText(0, TranslateText(QStringLiteral("General View")));
    UpdateStatusCounts();
}

// --- The View menu --------------------------------------------------------------------------------------------------

QAction* TMainForm::AddViewItem(QMenu* menu, const QString& key, const QString& caption, std::function<void()> handler)
{
    QAction* item = menu->addAction(TranslateText(caption));
    item->setCheckable(true);
    FViewItems.insert(key, item);
    FViewTexts.emplace_back(item, caption);
    // The item has toggled its check mark when the handler runs.
    if (handler)
        connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return item;
}

void TMainForm::CreateViewMenu()
{
    const QString viewCaption = QStringLiteral("&View");
    FViewMenu = menuBar()->addMenu(TranslateText(viewCaption));
    FViewTexts.emplace_back(FViewMenu, viewCaption);
    AddViewItem(FViewMenu, QStringLiteral("hiderows"), QStringLiteral("Hide empty resources"),
                [this] { leereArbeitspltzeausblenden1Click(); });
    AddViewItem(FViewMenu, QStringLiteral("hidemultirows"), QStringLiteral("Hide empty multi-row resources"),
                [this] { leereArbeitspltzeausblenden1Click(); });
    FViewMenu->addSeparator();
    QAction* lines = AddViewItem(FViewMenu, QStringLiteral("drawlines"), QStringLiteral("Lines between resources"),
                                 [this] { LinienzwischenArbeitspltze1Click(); });
    QAction* linesMulti = AddViewItem(FViewMenu, QStringLiteral("drawlines_multirow"),
                                      QStringLiteral("Lines between multi-row resources"),
                                      [this] { LinienzwischenArbeitspltze1Click(); });
    FViewMenu->addSeparator();
    AddViewItem(FViewMenu, QStringLiteral("toolbar"), QStringLiteral("Toolbar"),
                [this] { Werkzeugleisteanzeigen1Click(); });
    AddViewItem(FViewMenu, QStringLiteral("smalltimechart"), QStringLiteral("General View"),
                [this] { Gesamtbersicht1Click(); });
    AddViewItem(FViewMenu, QStringLiteral("table"), QStringLiteral("Table"), [this] { Tabelleanzeigen1Click(); });
    AddViewItem(FViewMenu, QStringLiteral("statusbar"), QStringLiteral("Status Bar"), [this] { StatusBarClick(); });
    AddViewItem(FViewMenu, QStringLiteral("editorasform"), QStringLiteral("Editor as Window"),
                [this] { EditorAsFormItemClick(); });
    FViewMenu->addSeparator();
    AddViewItem(FViewMenu, QStringLiteral("autoscroll"),
                QStringLiteral("Scroll Timechart while moving Task (invert with shift)"), {});
    FViewMenu->addSeparator();

    FZoomMenu = FViewMenu->addMenu(TranslateText(QStringLiteral("Timechart Zoom")));
    auto* zoomGroup = new QActionGroup(FZoomMenu);
    for (const int percent : ZoomSteps) {
        QAction* item =
            AddViewItem(FZoomMenu, QStringLiteral("zoom%1").arg(percent),
                        QString::number(percent) + QStringLiteral(" %"), [this, percent] { MenuZoomClick(percent); });
        item->setData(percent);
        zoomGroup->addAction(item);
    }
    FTransparencyMenu = FViewMenu->addMenu(TranslateText(QStringLiteral("Transparency for filtered Tasks")));
    auto* transparencyGroup = new QActionGroup(FTransparencyMenu);
    for (const int percent : TransparencySteps) {
        const QString caption =
            percent == 100 ? QStringLiteral("100 % (invisible)") : QString::number(percent) + QStringLiteral(" %");
        QAction* item = AddViewItem(FTransparencyMenu, QStringLiteral("transparency%1").arg(percent), caption,
                                    [this, percent] { MenuTransparencyClickClick(percent); });
        item->setData(percent);
        transparencyGroup->addAction(item);
    }

    // The designed state: everything shown, nothing hidden, scrolling on.
    // The zoom and transparency items follow the values as they are set.
    for (const char* key : {"toolbar", "smalltimechart", "table", "statusbar", "autoscroll"})
        FViewItems.value(QLatin1String(key))->setChecked(true);
    lines->setChecked(LinesBetweenResources());
    linesMulti->setChecked(LinesBetweenMultiRowResources());
    FViewItems.value(QStringLiteral("editorasform"))->setChecked(EditorAsForm());
}

void TMainForm::leereArbeitspltzeausblenden1Click()
{
    QAction* hide = FViewItems.value(QStringLiteral("hiderows"));
    QAction* hideMulti = FViewItems.value(QStringLiteral("hidemultirows"));
    // Hiding every empty resource hides the multi-row ones too.
    hideMulti->setEnabled(!hide->isChecked());
    SetHideEmptyResources(hide->isChecked());
    SetHideEmptyMultiRowResources(hideMulti->isChecked());
    RequestRowMapRebuild(true);
}

void TMainForm::LinienzwischenArbeitspltze1Click()
{
    QAction* lines = FViewItems.value(QStringLiteral("drawlines"));
    QAction* linesMulti = FViewItems.value(QStringLiteral("drawlines_multirow"));
    linesMulti->setEnabled(lines->isChecked());
    SetLinesBetweenResources(lines->isChecked());
    SetLinesBetweenMultiRowResources(linesMulti->isChecked());
    InvalidateTimeCharts(false);
}

void TMainForm::Werkzeugleisteanzeigen1Click()
{
    if (ToolBarBar())
        ToolBarBar()->setVisible(FViewItems.value(QStringLiteral("toolbar"))->isChecked());
}

void TMainForm::Gesamtbersicht1Click()
{
    const bool shown = FViewItems.value(QStringLiteral("smalltimechart"))->isChecked();
    // Its splitter goes with the strip's bar: a splitter hides the handle of
    // a pane that is hidden.
    for (QWidget* panel : {static_cast<QWidget*>(SmallTimeChart()), static_cast<QWidget*>(SmallTimeChartCaption()),
                           static_cast<QWidget*>(SmallTimeChartBar())}) {
        if (panel)
            panel->setVisible(shown);
    }
    if (shown)
        SetSmallTimeChartRowHeight(SmallTimeChartRowHeight());
    CollapsibleToolBar1Resize();
}

void TMainForm::Tabelleanzeigen1Click()
{
    const bool shown = FViewItems.value(QStringLiteral("table"))->isChecked();
    // The table area is what the chart's splitter holds below the chart.
    QWidget* area = PageControl1();
    auto* splitter = qobject_cast<QSplitter*>(TimeChartPanel() ? TimeChartPanel()->parentWidget() : nullptr);
    while (area && splitter && area->parentWidget() != splitter)
        area = area->parentWidget();
    if (area)
        area->setVisible(shown);
    QAction* editorItem = FViewItems.value(QStringLiteral("editorasform"));
    // Without the table the editor has no place beside it: it becomes a window.
    if (!shown && !EditorAsForm())
        EditorAsFormClick();
    editorItem->setChecked(EditorAsForm());
    editorItem->setEnabled(shown);
}

void TMainForm::StatusBarClick()
{
    statusBar()->setVisible(FViewItems.value(QStringLiteral("statusbar"))->isChecked());
}

bool TMainForm::AutoScrollWhileMoving() const
{
    const QAction* item = FViewItems.value(QStringLiteral("autoscroll"));
    return !item || item->isChecked();
}

void TMainForm::EditorAsFormItemClick()
{
    EditorAsFormClick();
    FViewItems.value(QStringLiteral("editorasform"))->setChecked(EditorAsForm());
}

void TMainForm::MenuZoomClick(int percent)
{
    SetZoom(percent);
}

void TMainForm::MenuTransparencyClickClick(int percent)
{
    SetTransparency(percent);
}

void TMainForm::UpdateZoomControls(int percent, const QString& caption)
{
    if (!FZoomMenu)
        return;
    for (QAction* item : FZoomMenu->actions())
        item->setChecked(item->data().toInt() == percent);
    FZoomMenu->setTitle(caption);
    ShowZoomInToolBar(percent, caption);
}

void TMainForm::UpdateTransparencyControls(int percent, const QString& caption)
{
    if (!FTransparencyMenu)
        return;
    for (QAction* item : FTransparencyMenu->actions())
        item->setChecked(item->data().toInt() == percent);
    FTransparencyMenu->setTitle(caption);
    ShowTransparencyInToolBar(percent, caption);
}

// --- Layout --------------------------------------------------------------------------------------------------------

QPoint TMainForm::GetEditorFormSize() const
{
    return EditorForm() ? QPoint(EditorForm()->width(), EditorForm()->height()) : QPoint(0, 0);
}

void TMainForm::SetEditorFormSize(const QPoint& size)
{
    // The size is the active table's: a change of the table page keeps it.
    if (EditorForm())
        SetActiveEditorFormSize(QSize(size.x(), size.y()));
}

int TMainForm::TimeChartHeight() const
{
    if (FPendingTimeChartHeight)
        return *FPendingTimeChartHeight;
    return TimeChartPanel() ? TimeChartPanel()->height() : 0;
}

void TMainForm::SetTimeChartHeight(int height)
{
    auto* splitter = qobject_cast<QSplitter*>(TimeChartPanel() ? TimeChartPanel()->parentWidget() : nullptr);
    if (!splitter || splitter->count() < 2)
        return;
    // A splitter that has never been laid out shares out its height anew
    // when it shows: the height is applied then.
    if (!splitter->isVisible()) {
        FPendingTimeChartHeight = height;
        return;
    }
    FPendingTimeChartHeight.reset();
    FTimeChartHeightSet = true;
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (const int size : sizes)
        total += size;
    sizes[0] = height;
    sizes[1] = std::max(total - height, 1);
    for (qsizetype i = 2; i < sizes.size(); ++i)
        sizes[i] = 0;
    splitter->setSizes(sizes);
    // A chart left at its least height was folded when the settings were
    // written: the splitter's button brings it back at its usual share.
    if (Splitter1() && Splitter1()->NeighbourSize() <= Splitter1()->LeastNeighbourSize())
        Splitter1()->MarkMaximized(DefaultTimeChartHeight(total));
}

void TMainForm::showEvent(QShowEvent* event)
{
    TMainFormViews::showEvent(event);
    // Settings read before the window first showed take their final form
    // once it is laid out (the chart's height, a size the screens bound):
    // that is still the settings as read, not a change by the user.
    if (FSettingsRead && !FShownOnce)
        QTimer::singleShot(0, this, [this] { NoteSettingsAsApplied(); });
    FShownOnce = true;
    if (FPendingTimeChartHeight) {
        SetTimeChartHeight(*FPendingTimeChartHeight);
    } else if (!FTimeChartHeightSet && Splitter1()) {
        int total = 0;
        for (const int size : Splitter1()->sizes())
            total += size;
        SetTimeChartHeight(DefaultTimeChartHeight(total));
    }
}

void TMainForm::ActionAutoSizeExecute(QObject* /*sender*/)
{
    AutoFitColumns(GetActiveTable());
}
