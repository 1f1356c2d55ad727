#pragma once
// The program's main window: start-up and shutdown, the document commands,
// settings, dialogs, printing and exports, over the views. It owns the
// collaboration service, which listens to the document.
// The methods are split by topic: MainForm.cpp (creation, menus and the
// language menu), MainFormStartup.cpp (opening the command line's document,
// caption, closing and the log), MainFormInstances.cpp (the other
// running instances and the Window menu), MainFormSettings.cpp (the
// settings file, the language and the View menu) and MainFormPrinting.cpp
// (the printer and the printouts).
#include "app/InstanceChannel.h"
#include "network/Collaboration.h"
#include "views/MainFormViews.h"

#include <QDesktopServices>
#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QSize>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QKeySequence;
class QLabel;
class QDragEnterEvent;
class QDropEvent;
class TNewEntryDialog;
class QPrinter;
class TPrintPreviewDialog;
class TPrintTimeChartDialog;
class TPrintListDialog;
class TProgressWindow;
class TOrvApplication;
class TSplashForm;
class TSetupTableDialog;
class TSetupPositionsDialog;
class TOrganizePositionsDialog;
class TSetupAbsentDaysDialog;
class TDefineHolidayDialog;
class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class TClock;
class TUpDown;
class TFontNameComboBox;
class TFontSizeComboBox;

class TMainForm : public TMainFormViews
{
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The collaboration service of this window's document.
    TCollaboration& Collaboration() const { return *FCollaboration; }

    // --- Start-up and shutdown (MainFormStartup.cpp) ----------------------------------------------------
    // What start-up does with the command line's arguments (the program's
    // own name excluded): exactly one is a document to open; none or several
    // open nothing. A document that another instance has open is handed to
    // that instance, which comes to the front, and this one ends (Ended).
    void OpenCommandLineDocument(const QStringList& arguments);
    // Opens a document file: a ".orv" document or its ".backup", or an older
    // list file (".lst"). Asks to save changes first, offers a backup left
    // by a session that ended abnormally, and activates another instance
    // that has the document open instead of opening it twice.
    void OpenDocument(const QString& fileName);
    // The window was closed for good: its close went through.
    bool Ended() const { return FEnded; }
    // Yes, No or Cancel (modal results) to the question whether to save changes.
    int AskSaveChanges();
    // Closes the window because the process was told to end (SIGTERM): as
    // a close by the user, except that warnings go to the log instead of
    // waiting for someone to acknowledge them. A question open at the
    // signal is answered as a cancel first, and the signal once it has gone.
    void CloseBySignal();
    // Answers a signal that came while a question was open, once the
    // question's caller has gone on; nothing when there is none.
    void AnswerPendingSignal();
    // The unsaved changes of a close by signal, written to the document's
    // backup without asking anyone; what happened goes to the log.
    void KeepChangesOnSignal();
    // The settings file (MainFormSettings.cpp): read once at start, written
    // on close and before a new program window starts. Saving raises when
    // the file cannot be written.
    virtual void LoadSettings();
    virtual void SaveSettings();

    void UpdateCaption() override;
    // The entry counts in the first three panels of the status bar.
    void ShowStatusCounts(const QStringList& texts) override;
    void SetDocumentFileName(const QString& name) override;
    void ActionNewExecute(QObject* sender) override;
    // Appends one line to "orv.log" in the current folder; never throws.
    void WriteLog(const QString& text) override;
    // The application's handler of exceptions nobody caught: logged only.
    void ApplicationEvents1Exception(const QString& message);
    // Hooks this window to the application's events for its lifetime:
    // exceptions nobody caught are logged, and the idle work runs whenever
    // the event loop has nothing left to do.
    void HookApplicationEvents(TOrvApplication& application);
    // Runs the window's idle work whenever the event loop is about to wait.
    void HookIdleWork();

    // The new-entry dialog over a range marked on the chart.
    std::optional<TWhichTable> AskNewEntryTable(const QString& begin, const QString& end, const QString& position,
                                                TWhichTable suggested) override;
    TNewEntryDialog* NewEntryDialog();

    // --- Document commands (MainFormCommands.cpp) --------------------------------------------------------
    // Asks whether to save a changed document and saves it when told to;
    // false when the user cancelled or the save failed.
    bool ConfirmDiscardChanges();
    // Two names of one file: their canonical paths, compared with case.
    static bool SameDocumentPath(const QString& a, const QString& b);
    void ActionOpenExecute(QObject* sender);
    // Opens the file as last opened again, after asking.
    void ActionRevertExecute(QObject* sender);
    bool ActionRevertUpdate() const;
    // The recent files, newest first, at most eight.
    const QStringList& LastFiles() const { return FLastFiles; }
    void AddToLastFiles(const QString& fileName) override;
    void ActionLastFileExecute(int index);
    QMenu* RecentFilesMenu() const { return FRecentFilesMenu; }
    // "Save File compressed": toggles how the document is written; a change.
    void Dateikomprimiertspeichern1Click();
    QAction* SaveCompressedItem() const { return FSaveCompressedItem; }
    // Cut, Copy and Paste go to the control that has the focus.
    void ActionCutExecute(QObject* sender);
    void ActionCopyExecute(QObject* sender);
    void ActionPasteExecute(QObject* sender);
    // Files dropped on the window: exactly one is opened.
    void WMDropFiles(const QStringList& files);
    void ActionClearAllFiltersExecute(QObject* sender);
    bool ActionClearAllFiltersUpdate() const;
    // The first entry of the active table, after `after` (from the top
    // without one), with a cell containing the search text (any case).
    TEntryData* SearchEntry(const QString& text);
    TEntryData* FindNextMatch(TEntryData* after);
    // The search box's text changed: the first match becomes the selection.
    void Edit2Change(const QString& text);
    // "Find next": the next match after the selection, from the top again.
    void ToolButton17Click();

    // --- Save, the Edit menu and the commands' enabled states (MainFormEditCommands.cpp) -------------------
    QMenu* FileMenu() const { return Datei1; }
    QMenu* EditMenu() const { return Bearbeiten1; }
    // "&Save": only a changed document, and never a client's (its document
    // is the server's); "Save &As..." likewise never on a client.
    bool ActionSaveUpdate() const;
    bool ActionSaveAsUpdate() const;
    // Every command of the File and Edit menus enabled by its rule. Runs
    // when the event loop is idle, when one of the menus opens and before a
    // key is matched against the shortcuts: a disabled command's shortcut
    // does nothing, an enabled one works at once.
    void UpdateCommandStates();
    void UpdateUndoRedoActions(bool canUndo, const QString& undoHint, bool canRedo, const QString& redoHint) override;
    // Panel 3 of the status bar: whether the document changed, or the busy text.
    void SetStatusText(const QString& text) override;
    // The document was opened from a file whose lock another user holds:
    // changes go under another name.
    bool ReadOnlyDocument() const;

    // --- New window and help links (MainFormHelpCommands.cpp) ---------------------------------------------
    // "&New" at the top of the Window menu: the settings are stored, then a
    // second instance of the program starts with its own window.
    void NeuClick();
    // The start-up window, which doubles as the about box; the program's
    // start owns it. Without one "About..." does nothing.
    void SetSplashForm(TSplashForm* splash);
    TSplashForm* SplashForm() const;
    // "About...": once start-up has hidden it, the start-up window shows
    // modally with a dialog frame and the credit line, then becomes
    // borderless again; its client size stays the same throughout.
    void Info1Click();
    // The credit line the about box shows in its status line.
    static QString AboutCreditText();
    // The maker's web page and a mail to the maker, in the desktop's programs.
    void WebSiteClick();
    void Kontakt1Click();
    static const QString WebSiteUrl;
    static const QString ContactMailUrl;
    // Start a program and open a link; tests override them.
    virtual bool StartDetachedProgram(const QString& program) { return QProcess::startDetached(program, {}); }
    virtual bool OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

protected:
    // The connections changed: the "Clients" menu follows.
    void ClientsChanged();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Applies what the settings gave before the window was laid out.
    void showEvent(QShowEvent* event) override;
    // The checks and the end work of a normal close; false cancels it.
    bool FormClose();
    // Shows how far a long open has come; false, when a signal asks the
    // program to end, abandons it.
    bool OpenProgress(TOpenStage stage, int64_t done, int64_t total) override;

public:
    // --- Other running instances (MainFormInstances.cpp) -------------------------------------------------
    // Listens for the other instances' requests and tells them that this
    // one exists; false when the socket could not be made (the program runs
    // on without a Window menu of others).
    bool StartInstanceChannel();
    // Stops listening and tells the others that this instance has ended.
    void FinishInstanceChannel();
    // Rebuilds the Window menu from the instances that answer. While one
    // lookup runs, further ones are merged into a single one after it.
    void LookupOtherWindows();
    // The same lookup, waited for: start-up needs to know the others before
    // the event loop runs.
    void LookupOtherWindowsAndWait();
    // The socket of the other instance that has the document open; empty
    // when none has it (or only this window).
    QString InstanceWithDocument(const QString& fileName) const;
    // One line per instance window found: its document name; the socket
    // of each line's instance in the same order (empty for this window).
    const QStringList& OtherWindows() const { return FOtherWindows; }
    const QStringList& OtherWindowSockets() const { return FOtherWindowSockets; }
    // Restores and activates the window of the instance behind the socket
    // (this window for an empty path).
    void SelectOtherOrv(const QString& socketPath);
    // Answers a request of another instance; nothing for none.
    std::optional<QJsonValue> AnswerInstanceRequest(const QString& request);
    QMenu* WindowMenu() const { return Fenster1; }
    QMenu* HelpMenu() const { return Hilfe1; }
    QMenu* LanguageMenu() const { return Sprache1; }

    // --- Set-up dialogs (MainFormSetup.cpp) ----------------------------------------------------------
    // The five set-up commands: every dialog is filled from the document,
    // then the one asked for is shown; its OK records one undo step and
    // applies what the dialogs shown since the fill hold.
    void Tabellebearbeiten1Click();
    void Fehltagebearbeiten1Click();
    void ositionengruppieren1Click() override;
    void Arbeitspltzebearbeiten1Click() override;
    void EditHoliday1Click();
    void LoadSetupDialogs();
    void ApplyTableSetup();
    using TMainFormViews::ApplyTableSetup;
    // What the dialogs shown since the last fill hold.
    TSetupValues ActivatedSetupValues() const;
    QMenu* SetupMenu() const { return FSetupMenu; }
    // The dialogs, made once and kept for the program's life.
    TSetupTableDialog* SetupTableDialog();
    TSetupPositionsDialog* SetupPositionsDialog();
    TOrganizePositionsDialog* OrganizePositionsDialog();
    TSetupAbsentDaysDialog* SetupAbsentDaysDialog();
    TDefineHolidayDialog* DefineHolidayDialog();

    // --- Settings, language and the View menu (MainFormSettings.cpp) -------------------------------------
    // The settings file: "Orv.ini" in the folder "Orv" of the user's
    // configuration folder, unless another file was set.
    QString SettingsFileName() const;
    void SetSettingsFileName(const QString& fileName) { FSettingsFileName = fileName; }
    // Loads the language file of that name (without folder and ".lng"):
    // check marks, texts of the window, a new untitled document renamed. A
    // file that cannot be used (unreadable, over a cap) leaves the built-in
    // texts; the answer then says why, and is empty otherwise.
    QString SetLanguage(const QString& name);
    // The language in force; empty when the named file was missing.
    const QString& Language() const { return FLanguage; }
    QMenu* ViewMenu() const { return FViewMenu; }
    // The View menu's toggles: each applies its item's check mark, which
    // the item has toggled itself. "Scroll Timechart while moving Task"
    // is only its check mark, which the chart asks for.
    void leereArbeitspltzeausblenden1Click();
    void LinienzwischenArbeitspltze1Click();
    void Werkzeugleisteanzeigen1Click();
    void Gesamtbersicht1Click();
    void Tabelleanzeigen1Click();
    void StatusBarClick();
    void MenuZoomClick(int percent);
    void MenuTransparencyClickClick(int percent);
    // "Editor as Window".
    void EditorAsFormItemClick();
    // The items by their settings key ("hiderows", "drawlines", "toolbar",
    // "smalltimechart", "table", "statusbar", "autoscroll", ...), the
    // zoom and transparency items by "zoom25" .. "transparency100".
    QAction* ViewItem(const QString& key) const { return FViewItems.value(key); }
    QMenu* ZoomMenu() const { return FZoomMenu; }
    QMenu* TransparencyMenu() const { return FTransparencyMenu; }
    bool AutoScrollWhileMoving() const override;
    void UpdateZoomControls(int percent, const QString& caption) override;
    void UpdateTransparencyControls(int percent, const QString& caption) override;
    // The floating editor window's size as a point; (0, 0) without the window.
    QPoint GetEditorFormSize() const;
    void SetEditorFormSize(const QPoint& size);
    // The chart's share of the splitter between chart and tables.
    int TimeChartHeight() const;
    void SetTimeChartHeight(int height);
    // Auto-fits the columns of the active table.
    void ActionAutoSizeExecute(QObject* sender);
    // The printer's orientation as the settings file keeps it: 0 portrait, 1 landscape.
    int PrinterOrientation() const;
    // Another number than 0 or 1 leaves the printer as it is.
    void SetPrinterOrientation(int orientation);
    // Values kept for parts of the program that do not act on them: read
    // from the file and written back as read.
    const QString& ClientHost() const { return FClientHost; }
    int ClientPort() const { return FClientPort; }
    int ServerPort() const { return FServerPort; }
    bool SmallTimeChartExpanded() const { return SmallTimeChartBar()->Maximized(); }
    // A window at `frame` can be reached: its top edge lies on a screen.
    static bool LiesOnScreen(const QRect& frame);

    // --- Collaboration (MainFormNetworkCommands.cpp) ------------------------------------------------------
    // "Setup Orv as server...": asks for the port and serves on it; while
    // the server runs, stops it and drops every client.
    void Verbindungenzulassen1Click();
    // "Allow changes from clients": toggles its check mark.
    void allownetworkchanngesClick();
    // "Connect with server...": asks to save changes, then for the address
    // and the port, and connects; while connected, disconnects.
    void Verbindungaufnehmen1Click();
    // Check marks and visibility of the items from the server's and the
    // client's states; run by the idle tick.
    void UpdateNetworkMenuItems() override;
    // The set-up commands only while neither serving nor connected, the
    // file commands only while not connected.
    void UpdateNetworkControls(QObject* sender) override;
    void EnableFileAction(QAction* action, bool enabled);
    // A server came back while the document had changed: asks to save the
    // changes, as connecting does; Cancel keeps the document unconnected.
    bool ConfirmReplaceDocument();
    // A modal question for one line of text, prefilled with `value`; false
    // when cancelled.
    bool InputQuery(const QString& caption, const QString& prompt, QString& value);
    QMenu* ClientsMenu() const { return verbundeneRechner; }
    QAction* ServernameItem() const { return Servername; }

    // --- The tool bar (MainFormToolBar.cpp) --------------------------------------------------------------
    // The bar holding the legends, with the chart's and the search's controls.
    QToolBar* ToolBar1() const;
    TScreenDocker* MainScreenDocker() const { return ScreenDocker1; }
    void CreateToolBar();
    void UpdateRowSetControls(TRowSet value) override;
    // The chart font's boxes: a font chosen from the name box's list or a
    // size chosen or typed in the size box becomes the chart's font.
    TFontNameComboBox* FontNameComboBox() const { return FontNameComboBox1; }
    TFontSizeComboBox* FontSizeComboBox() const { return FontSizeComboBox1; }
    void FontNameComboBox1Change();
    void FontSizeComboBox1Change();
    // The chart font's setters show the font in the boxes too.
    void SetFontName(const QString& name) override;
    void SetFontSize(int size) override;
    // The chart keeps its header, the overview and a few rows.
    void Splitter1CanResize(int& newSize);
    // The overview's bar changed size or was expanded: the splitter under
    // it shows only while the bar is expanded and visible.
    void CollapsibleToolBar1Resize();
    void HookSplitters();
    // The chart's share of a splitter `total` pixels high with fresh settings.
    static int DefaultTimeChartHeight(int total);

    // --- Printing (MainFormPrinting.cpp) -----------------------------------------------------------------
    // The printer every printout goes to: a CUPS printer, or a PDF file
    // when the machine has no printer or the user chose one.
    QPrinter& Printer() const;
    // "Print &Timechart..." and "Print Tab&le....": the dialog filled from
    // the document's print options; on OK the options it changed are
    // written back, each marking the document modified.
    void ActionPrintTimechartExecute();
    void ActionPrintListExecute();
    // "Setup Printer...": the printer, its paper and orientation, or a PDF file.
    void ActionPrinterSetupExecute();
    // The printer dialog over `parent`; false when cancelled.
    bool ExecutePrinterSetup(QWidget* parent);
    // A printout to PDF that nobody named goes beside the document under a
    // name no file has yet.
    void NameThePdfFile();
    // The frame lines both printouts put on every page: the title, "Stand:"
    // with the time now, the footer text, the file name, the credit and the
    // page number. Called with the preview's first page current.
    void AddPrintHeaders(TPrintPreviewDialog& preview, const QString& footerText, const QString& title,
                         bool printFilename);
    TPrintTimeChartDialog* PrintTimeChartDialog();
    TPrintListDialog* PrintListDialog();
    // Progress and abort texts of the printouts, shown in the status bar.
    void PrintPreviewChange(const QString& text);
    const QString& LastPrintMessage() const { return FLastPrintMessage; }
    // --- Evaluation (MainFormEvaluation.cpp) ----------------------------------------------------------------
    // The "Evaluation" menu: statistics, absent days and the utilization charts.
    QMenu* EvaluationMenu() const { return FEvaluationMenu; }
    // "Statistics...": the statistics of the active table, shown modally.
    void Statistik1Click();
    // "Utilization": the number of tasks in progress over the chart's range.
    void Auslastung1Click();
    // "Statistics Diagram": the sum of a number column over the entries in progress.
    void StatisticsDiagramCommand(int column) override;
    // "Utilization Test": the item tagged `tag` (-1 "alle", else the 1-based
    // resource) of the column's submenu.
    void UtilizationTestCommand(int column, int tag) override;
    // The sum of the column's whole numbers over the entries in progress of
    // resource `resource` (counted from 0 over the rows that are no
    // continuation rows), or of all resources divided by their number for -1.
    void BuildUtilizationSeries(int resource, int column, const QString& subtitle);
    void CheckHolidayDialogFirstRange() override;
    void HolidayDialogRadioButton1Click() override;
    void ShowHolidayDialog() override;
    class TStatisticsDialog* StatisticsDialog();
    class THolidayDialog* HolidayDialog();
    class TChartDialog* ChartDialog();
    class TReorderEntriesDialog* ReorderEntriesDialog();

    // --- Picture and spreadsheet export, spreadsheet import (MainFormExport.cpp) ------------------------------
    // "Save Graphics...": the time chart over a chosen range as a JPEG picture.
    void Grafikspeichern1Click();
    // The picture name proposed for a document: its name with ".jpg" for its extension.
    static QString ProposedPictureName(const QString& documentPath);
    // The picture file the user picks, the proposed name given; empty when cancelled.
    virtual QString ChooseSavePictureFileName(const QString& proposed);
    // Why a picture of that size cannot be made; empty when it can. The
    // coder's limits and the machine's free memory decide.
    virtual QString PictureSizeProblem(const QSize& size) const;
    class TForm1* SaveGraphicDialog();
    // "Spreadsheet Export": both tables and the file information into a new
    // workbook, opened with the desktop's program for it.
    void Exportieren1Click();
    // Where the last export was written; empty before one.
    const QString& LastExportFileName() const { return FLastExportFileName; }
    // "Spreadsheet Import...": both tables from a workbook the user picks,
    // added or after clearing the document, as one undo step.
    void SpreadsheetImport1Click();
    // The credit line of pictures and workbooks.
    static QString CreditLine();

    // --- Plan commands (MainFormPlanCommands.cpp) -----------------------------------------------------------
    class TGotoDialog* GotoDialog();
    std::optional<double> AskGotoDate(double initial) override;

    // --- Archive (MainFormArchive.cpp) ---------------------------------------------------------------------
    class TArchivDialog* ArchivDialog();
    QMenu* ExtrasMenu() const { return FExtrasMenu; }
    void SetArchivDialogDates(double from, double to, double date) override;
    void ArchivDialogDateTimePicker1Change() override;
    void ShowArchivDialog() override;
    class TUnArchivDialog* UnArchivDialog();
    void ShowUnarchiveDialog() override;
    // Saves the document, writes every entry that ends on or before `date`
    // into the file's archive sections and then deletes those entries. The
    // file is written atomically; nothing is deleted when that fails.
    void ArchiveEntries(double date);

    // --- Menus (MainForm.cpp) ------------------------------------------------------------------------
    // The language files in the program's "languages" folders; one item each.
    void BuildLanguageMenu();
    // Folders searched for language files, in order.
    static QStringList LanguageFolders();

private:
    void CreateMainMenu();
    void CreateNetworkMenuItems();
    QAction* Verbindungenzulassen1 = nullptr;
    QAction* Servername = nullptr;
    QAction* allownetworkchannges = nullptr;
    QMenu* verbundeneRechner = nullptr;
    QAction* Verbindungaufnehmen1 = nullptr;
    // File commands without a rule of their own; `Neu` starts a new program window.
    QAction* ActionNew = nullptr;
    QAction* ActionOpen = nullptr;
    QAction* Neu = nullptr;
    void CreatePrintCommands();
    // Options a print dialog changed become the document's, which is then modified.
    void StorePrintSettings(const TPrintSettings& settings);
    mutable std::unique_ptr<QPrinter> FPrinter;
    // The orientation from the settings until the printer is made.
    int FPrinterOrientation = 0;
    // The PDF file the program named for a printout without a printer; a
    // name the user chose in the printer set-up is kept as it is.
    QString FProgramPdfFileName;
    QPointer<TPrintTimeChartDialog> FPrintTimeChartDialog;
    QPointer<TPrintListDialog> FPrintListDialog;
    QAction* ActionPrintTimechart = nullptr;
    QAction* ActionPrintList = nullptr;
    QString FLastPrintMessage;
    void CreateEvaluationMenu();
    void CreateExportCommands();
    void CreateExtrasMenu();
    void UpdateExportCommandStates();
    // Shows the chart dialog with the curve of `items` over the chart's range.
    void ShowUtilization(const QString& title, const QString& subtitle, const std::vector<struct TUtilizationItem>& items,
                         int divisor);
    // Start and end of an entry; nothing when either cannot be computed.
    std::optional<std::pair<double, double>> EntrySpan(TEntryData* entry);
    void ImportSheet(TWhichTable table, const class TXlsxSheet& sheet);
    QString ImportCellText(TWhichTable table, int column, const struct TXlsxCell& cell) const;
    // The workbook cell of an entry's cell text in the export.
    struct TWorkbookCell ExportCell(TWhichTable table, int column, const QString& text) const;
    // The table's lengths are hours and minutes (Tasks in hours mode), not days.
    bool LengthInHours(TWhichTable table) const;
    QMenu* FEvaluationMenu = nullptr;
    QMenu* FExtrasMenu = nullptr;
    QAction* ActionHolidayStatistic = nullptr;
    QAction* SpreadsheetImport1 = nullptr;
    QPointer<class TStatisticsDialog> FStatisticsDialog;
    QPointer<class THolidayDialog> FHolidayDialog;
    QPointer<class TChartDialog> FChartDialog;
    QPointer<class TForm1> FSaveGraphicDialog;
    QPointer<class TArchivDialog> FArchivDialog;
    QPointer<class TUnArchivDialog> FUnArchivDialog;
    QPointer<class TReorderEntriesDialog> FReorderEntriesDialog;
    QString FLastExportFileName;
    void SpracheClick(const QString& caption);
    // The loaded language's texts everywhere in the window.
    void ApplyLanguage();
    void CreateViewMenu();
    QAction* AddViewItem(QMenu* menu, const QString& key, const QString& caption, std::function<void()> handler);
    QString FSettingsFileName;
    QString FLanguage;
    // One setting as the settings file holds it.
    struct TSettingValue
    {
        QString Section;
        QString Key;
        QString Text;
    };
    // Every setting the window writes, in the file's order, as it is now
    // (the recent files apart).
    std::vector<TSettingValue> CurrentSettings() const;
    // What the settings read last came to in the window (noted again once
    // the window first shows), and the recent files they gave: a setting still the same when the window closes was
    // not changed by the user, and the file keeps it as it was written,
    // also when the window could not use it as it stood (a size larger than
    // the screens).
    void NoteSettingsAsApplied();
    QHash<QString, QString> FSettingsAsApplied;
    QStringList FLastFilesAsApplied;
    bool FSettingsRead = false;
    bool FShownOnce = false;
    QMenu* FViewMenu = nullptr;
    QMenu* FZoomMenu = nullptr;
    QMenu* FTransparencyMenu = nullptr;
    QHash<QString, QAction*> FViewItems;
    // Source texts of the View menu, translated again when the language changes.
    std::vector<std::pair<QPointer<QObject>, QString>> FViewTexts;
    std::unique_ptr<TCollaboration> FCollaboration;
    QString FClientHost = QStringLiteral("localhost");
    int FClientPort = 80;
    int FServerPort = 80;
    std::optional<int> FPendingTimeChartHeight;
    // The close under way was asked for by a signal.
    bool FClosingBySignal = false;
    bool FEnded = false;
    // A close asked for while a document was being read, done afterwards.
    // A close put off until the long work on the stack has returned.
    bool FCloseAfterWork = false;
    TProgressWindow* FOpenProgressWindow = nullptr;
    // OpenDocument once the file and its backup are settled: reads `target`
    // (the file or its backup) into the window.
    void ReadIntoWindow(const QString& fileName, const QString& target);
    // An open abandoned at a signal: the program ends as at any signal.
    void EndOpenBySignal();
    void BuildWindowMenu(const QStringList& captions, const QStringList& sockets);
    void BuildWindowMenuFromCaptions(const QList<TInstanceChannel::TAnswer>& answers);
    void BringToFront();
    void CreateSetupDialogs();
    void CreateSetupMenu();
    // The resource dialog shown from the column dialog's editor.
    void EditResourcesFromTableDialog();

    // A "lookup" request of another instance: one lookup from the event
    // loop for all that arrive before it runs.
    void RequestLookup();
    // One lookup runs at a time; those asked for meanwhile make one more.
    bool FLookupPosted = false;
    bool FLookupRunning = false;
    bool FLookupAgain = false;
    QStringList FOtherWindows;
    QStringList FOtherWindowSockets;
    std::unique_ptr<TInstanceChannel> FInstanceChannel;
    TNewEntryDialog* FNewEntryDialog = nullptr;
    // The file as last opened: what Revert opens again.
    QString FOpenedFileName;
    QStringList FLastFiles;
    QMenu* FRecentFilesMenu = nullptr;
    QAction* FSaveCompressedItem = nullptr;
    QString FSearchText;
    void RebuildRecentFilesMenu();
    void CreateOpenToolButton();
    // The tool bar's drop-down of the recent files, beside its "Open" button.
    QMenu* LastFilesDropDownMenu = nullptr;
    // The File menu's document commands and the window's drop target.
    void CreateDocumentCommands();
    void CreateSaveCommands();
    void CreateEditMenu();
    // A command of the File or Edit menu: its caption translated again
    // with the language, its shortcut on the whole window.
    QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                        std::function<void()> handler);
    QAction* ActionSave = nullptr;
    QAction* ActionSaveAs = nullptr;
    QAction* ActionRevert = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionCopyNode = nullptr;
    QAction* ActionDeleteNode = nullptr;
    QAction* ActionClearAllFilters = nullptr;
    QMenu* Bearbeiten1 = nullptr;
    // The overlap solvers in the Edit menu, "Goto Date..." in the View menu.
    void CreatePlanCommands();
    QAction* ActionSolveOverlapping = nullptr;
    QAction* ActionSolveOverlappingSingle = nullptr;
    QAction* ActionGoto = nullptr;
    QPointer<class TGotoDialog> FGotoDialog;
    // The status bar's four panels, made on first use.
    QLabel* StatusPanel(int index);
    TOrvApplication* FApplication = nullptr;
    QMenu* Datei1 = nullptr;
    QMenu* Sprache1 = nullptr;
    QMenu* Fenster1 = nullptr;
    QMenu* Hilfe1 = nullptr;
    QPointer<TSplashForm> FSplashForm;
    QMenu* FSetupMenu = nullptr;
    QPointer<TSetupTableDialog> FSetupTableDialog;
    QPointer<TSetupPositionsDialog> FSetupPositionsDialog;
    QPointer<TOrganizePositionsDialog> FOrganizePositionsDialog;
    QPointer<TSetupAbsentDaysDialog> FSetupAbsentDaysDialog;
    QPointer<TDefineHolidayDialog> FDefineHolidayDialog;
    bool FNestedResourcesApplied = false;

    // The tool bar's controls, owned by the bar.
    void ShowZoomInToolBar(int percent, const QString& caption);
    void ShowTransparencyInToolBar(int percent, const QString& caption);
    QToolButton* ToolButton12 = nullptr;
    QComboBox* ZoomComboBox = nullptr;
    QComboBox* TransparenceComboBox = nullptr;
    TUpDown* UpDownColumnWidth2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QToolButton* ToolButton17 = nullptr;
    TClock* Clock1 = nullptr;
    TFontNameComboBox* FontNameComboBox1 = nullptr;
    TFontSizeComboBox* FontSizeComboBox1 = nullptr;
    TScreenDocker* ScreenDocker1 = nullptr;
    void CreateFontBoxes(QAction* before);
    // The boxes show the chart's font: its family and that family's sizes.
    void ShowChartFontInBoxes();
    // The chart takes the window's own font, as at start and for a new document.
    void ApplyWindowFontToChart();
    // The chart's height was given its first value.
    bool FTimeChartHeightSet = false;
};

// The caption's prefix; what follows it is the document's name.
inline const QString OrvCaptionPrefix = QStringLiteral("Orv - ");
// The document name in a window caption of an instance, or nothing when the
// caption is not one of the program's windows.
std::optional<QString> DocumentNameOfCaption(const QString& caption);
