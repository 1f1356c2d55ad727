#include "app/MainForm.h"

#include "app/WindowTabOrder.h"

#include "app/DialogNewEntry.h"
#include "app/DialogPrintList.h"
#include "app/DialogPrintTimeChart.h"

#include "app/InstanceChannel.h"
#include "app/OrvApplication.h"
#include "app/ProgressWindow.h"
#include "components/FlatMenuControls.h"
#include "components/FontComboBox.h"
#include "document/Language.h"
#include "document/WorkProgress.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QPrinter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace {

// Long work shows its progress in a window over the main window: work that
// may stop gets a Cancel button (and stops for a signal to end the program),
// work that runs to its end repaints its window only.
class TWorkWindow : public TWorkProgress::TDisplay
{
public:
    TWorkWindow(QWidget* parent, const QString& label, TWorkProgress::TKind kind)
        : FWindow(parent, WindowKind(kind), label)
    {
    }
    bool Report(int64_t done, int64_t total) override { return FWindow.Report(done, total); }

private:
    static TProgressWindow::TKind WindowKind(TWorkProgress::TKind kind)
    {
        switch (kind) {
        case TWorkProgress::TKind::Stoppable:
            return TProgressWindow::TKind::Cancellable;
        case TWorkProgress::TKind::ToTheEnd:
            break;
        case TWorkProgress::TKind::Exclusive:
        case TWorkProgress::TKind::ExclusiveUntilEnd:
            return TProgressWindow::TKind::Exclusive;
        }
        return TProgressWindow::TKind::Uninterruptible;
    }

    TProgressWindow FWindow;
};

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : TMainFormViews(parent), FCollaboration(std::make_unique<TCollaboration>(Document()))
{
    FCollaboration->OnClientsChanged = [this] { ClientsChanged(); };
    FCollaboration->OnConfirmReplaceDocument = [this] { return ConfirmReplaceDocument(); };
    resize(1024, 700);
    // The window's menus are flat, and so are those of every other window
    // and of every item built later. The window's component restyles menus
    // only: with no container kind chosen, no control of any window is
    // restyled.
    auto* flatMenu1 = new TFlatMenu(this);
    flatMenu1->setObjectName(QStringLiteral("FlatMenu1"));
    flatMenu1->DrawMenuBar = true;
    flatMenu1->SetFlatControls({xcMainMenu, xcPopupMenu});
    flatMenu1->SetFlatContainers({});
    flatMenu1->SetActive(true);
    InstallFlatMenus(*flatMenu1);
    CreateMainMenu();
    CreateToolBar();
    HookSplitters();
    InstallWindowTabOrder(*this);
    // The window snaps to the screen's edges while the user drags it.
    ScreenDocker1 = new TScreenDocker(this);
    ScreenDocker1->SetDockDistance(20);
    BuildLanguageMenu();
    // The chart starts at full size with filtered bars half transparent.
    SetZoom(100);
    SetTransparency(50);
    ApplyWindowFontToChart();
    SetModified(false);
    ActionNewExecute(nullptr);
    TWorkProgress::SetDisplayFactory([this](const QString& label, TWorkProgress::TKind kind) {
        return std::make_unique<TWorkWindow>(this, label, kind);
    });
    TProgressWindow::SetOnLastGone([this] {
        if (std::exchange(FCloseAfterWork, false))
            QTimer::singleShot(0, this, [this] { close(); });
    });
}

TMainForm::~TMainForm()
{
    TWorkProgress::SetDisplayFactory({});
    TProgressWindow::SetOnLastGone({});
    // The boxes outlive this part of the window: they must not call into it.
    if (FontNameComboBox1)
        FontNameComboBox1->OnChange = nullptr;
    if (FontSizeComboBox1)
        FontSizeComboBox1->OnChange = nullptr;
    if (FApplication)
        FApplication->SetExceptionHandler({});
    // The print dialogs print onto the window's printer: they go before it does.
    delete FPrintTimeChartDialog.data();
    delete FPrintListDialog.data();
    // The entries' cells and the columns' metadata go before the trees do.
    SetTableColumnCount(tbTable, 0);
    SetTableColumnCount(tbExclude, 0);
}

void TMainForm::CreateMainMenu()
{
    Datei1 = menuBar()->addMenu(TranslateText(QStringLiteral("&File")));
    CreateDocumentCommands();
    CreatePrintCommands();
    CreateExportCommands();
    CreateNetworkMenuItems();
    QAction* close = Datei1->addAction(TranslateText(QStringLiteral("&Close")));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(close, &QAction::triggered, this, [this] { this->close(); });
    CreateEditMenu();
    CreateViewMenu();
    CreatePlanCommands();
    CreateSetupMenu();
    CreateEvaluationMenu();
    CreateExtrasMenu();
    Sprache1 = menuBar()->addMenu(TranslateText(QStringLiteral("&Language")));
    Fenster1 = menuBar()->addMenu(TranslateText(QStringLiteral("&Window")));
    Hilfe1 = menuBar()->addMenu(TranslateText(QStringLiteral("&Help")));
    connect(Hilfe1->addAction(TranslateText(QStringLiteral("About..."))), &QAction::triggered, this,
            [this] { Info1Click(); });
    connect(Hilfe1->addAction(TranslateText(QStringLiteral("Web site"))), &QAction::triggered, this,
            [this] { WebSiteClick(); });
    connect(Hilfe1->addAction(TranslateText(QStringLiteral("email"))), &QAction::triggered, this,
            [this] { Kontakt1Click(); });
}

QStringList TMainForm::LanguageFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/languages")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/orv/languages"));
    return folders;
}

void TMainForm::BuildLanguageMenu()
{
    Sprache1->clear();
    QStringList seen;
    for (const QString& folder : LanguageFolders()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& file : files) {
            // A language found in the program's folder hides the installed
            // one; a file larger than any language is no language.
            if (seen.contains(file.fileName()) || file.size() > MaxLanguageFileBytes)
                continue;
            seen.append(file.fileName());
            QString caption = file.fileName();
            caption.chop(4);
            QAction* item = Sprache1->addAction(caption);
            item->setCheckable(true);
            item->setChecked(!FLanguage.isEmpty() && caption == FLanguage);
            connect(item, &QAction::triggered, this, [this, caption] { SpracheClick(caption); });
        }
    }
}

void TMainForm::SpracheClick(const QString& caption)
{
    const QString problem = SetLanguage(caption);
    if (!problem.isEmpty())
        AskUser(problem, mtError, MsgButton(mbOK));
}

void TMainForm::HookApplicationEvents(TOrvApplication& application)
{
    FApplication = &application;
    application.SetExceptionHandler([this](const QString& message) { ApplicationEvents1Exception(message); });
    HookIdleWork();
}

void TMainForm::HookIdleWork()
{
    // The loop is about to wait: everything queued has been handled.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            ApplicationEvents1Idle();
            UpdateCommandStates();
        });
}

// --- Dialogs of the chart --------------------------------------------------------------------------------

TNewEntryDialog* TMainForm::NewEntryDialog()
{
    if (!FNewEntryDialog)
        FNewEntryDialog = new TNewEntryDialog(this);
    return FNewEntryDialog;
}

std::optional<TWhichTable> TMainForm::AskNewEntryTable(const QString& begin, const QString& end,
                                                       const QString& position, TWhichTable suggested)
{
    return NewEntryDialog()->Ask(begin, end, position, suggested);
}

QLabel* TMainForm::StatusPanel(int index)
{
    // The counts take the first three panels; the fourth, stretched over the
    // rest of the bar, tells whether the document changed.
    static constexpr int PanelWidths[] = {130, 120, 70, 220};
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("StatusPanel%1").arg(i);
        if (bar->findChild<QLabel*>(name))
            continue;
        auto* panel = new QLabel(bar);
        panel->setObjectName(name);
        // Group names and the like come from the document: shown as typed.
        panel->setTextFormat(Qt::PlainText);
        panel->setMinimumWidth(PanelWidths[i]);
        bar->addWidget(panel, i == 3 ? 1 : 0);
    }
    return bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(index));
}

void TMainForm::ShowStatusCounts(const QStringList& texts)
{
    for (int i = 0; i < 3 && i < texts.size(); ++i)
        StatusPanel(i)->setText(texts[i]);
}
