#include "app/MainForm.h"

#include "app/InstanceChannel.h"
#include "app/LogFile.h"
#include "app/ProgressWindow.h"
#include "app/TerminationSignal.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/UserFile.h"
#include "network/Collaboration.h"
#include "platform/HugePages.h"
#include "platform/Exceptions.h"
#include "platform/ScopeExit.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

// --- Opening --------------------------------------------------------------------------------------------------

void TMainForm::OpenCommandLineDocument(const QStringList& arguments)
{
    // The name is made absolute: the caption, the lock and the other
    // instances' Window menus then name the file whatever folder each
    // instance started in.
    if (arguments.size() != 1)
        return;
    const QString fileName = QFileInfo(arguments.front()).absoluteFilePath();
    // A file manager starts the program for every document opened, also for
    // one that a running instance has open: that instance gets it, instead
    // of a second copy that is read-only under the first one's lock. The
    // others are known only once they have answered, which the event loop
    // would see later.
    LookupOtherWindowsAndWait();
    if (FEnded || TTerminationSignal::Pending())
        return;
    if (const QString socket = InstanceWithDocument(fileName); !socket.isEmpty()) {
        SelectOtherOrv(socket);
        // Started only to open it: no empty window stays behind.
        FEnded = true;
        return;
    }
    OpenDocument(fileName);
}

void TMainForm::OpenDocument(const QString& fileName)
{
    // A connected client's document is the server's: only its messages replace it.
    if (Collaboration().DocumentBelongsToServer()) {
        WriteLog(QStringLiteral("Not opened while connected to a server: ") + fileName);
        return;
    }
    // A folder, FIFO or device is refused before the document is touched.
    if (const QString problem = UserFileKindProblem(fileName); !problem.isEmpty()) {
        AskUser(problem, mtInformation, MsgButton(mbOK));
        return;
    }
    // A document open in another instance is not opened twice: that
    // instance comes to the front instead.
    for (qsizetype i = FOtherWindows.size() - 1; i >= 0; --i) {
        if (!SameDocumentPath(FOtherWindows[i], fileName))
            continue;
        if (!FOtherWindowSockets.value(i).isEmpty()) {
            SelectOtherOrv(FOtherWindowSockets[i]);
            return;
        }
        break;
    }
    if (!ConfirmDiscardChanges())
        return;
    QString target = fileName;
    const QString backup = fileName + QStringLiteral(".backup");
    if (QFileInfo::exists(backup)) {
        const int answer = AskUser(
            TranslateFormat(QStringLiteral("There is a backup of file %s. The last session was probably terminated "
                                           "abnormally.\\nDo you want to open %s.backup instead?"),
                            {fileName, fileName}),
            mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel));
        if (answer == mrCancel)
            return;
        if (answer == mrYes)
            target = backup;
    }
    // A long open shows how far it has come, and a signal to end the
    // program ends it at once: the document was only being read.
    const TOpenProgressScope reporting(*this);
    TProgressWindow progress(this, TProgressWindow::TKind::Uninterruptible,
                             TranslateFormat(QStringLiteral("Open File %s..."), {target}));
    FOpenProgressWindow = &progress;
    // The window shows nothing of a document half read.
    const auto restore = ScopeExit([this, updates = updatesEnabled()] {
        FOpenProgressWindow = nullptr;
        setUpdatesEnabled(updates);
    });
    setUpdatesEnabled(false);
    try {
        ReadIntoWindow(fileName, target);
    } catch (const EOpenAbandoned&) {
        EndOpenBySignal();
        return;
    }
    // A signal that came while the last of the open ran ends the program now.
    if (TTerminationSignal::Pending()) {
        EndOpenBySignal();
        return;
    }
}

void TMainForm::ReadIntoWindow(const QString& fileName, const QString& target)
{
    const QString backup = fileName + QStringLiteral(".backup");
    SetModified(false);
    FPendingChanges = false;
    FUntitled = false;
    FDatesShifted = false;
    FOpening = true;
    BeginBusy(TranslateFormat(QStringLiteral("Open File %s..."), {target}));
    bool read = false;
    bool listFile = false;
    std::exception_ptr failure;
    try {
        ActionNewExecute(nullptr);
        const QString upper = target.toUpper();
        if (upper.endsWith(QStringLiteral(".LST"))) {
            listFile = true;
            read = ImportListFile(target);
        } else if (upper.endsWith(QStringLiteral(".ORV")) || upper.endsWith(QStringLiteral(".BACKUP"))) {
            // A backup stands in for its document: the lock is the document's.
            if (SetLockFile(fileName) == TLockFile::TResult::HeldByOther)
                AskUser(TranslateFormat(
                            QStringLiteral("File %s is used by %s.\\nChanges must be saved with a different name."),
                            {fileName, ReadLockUser(fileName) + QStringLiteral(" (") + ReadLockComputer(fileName) +
                                           QStringLiteral(")")}),
                        mtInformation, MsgButton(mbOK));
            read = ReadDocument(target);
        } else {
            AskUser(TranslateText(QStringLiteral("File cannot be loaded. The Filetype is unknown.")), mtInformation,
                    MsgButton(mbOK));
            throw Exception(QStringLiteral("unknown filetype"));
        }
        if (read) {
            SetDocumentFileName(target);
            AddToLastFiles(target == backup ? fileName : target);
            FOpenedFileName = target;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (OpenAbandoned())
        std::rethrow_exception(failure);

    // The chart starts with today a third of the way in.
    const double now = DateClockNow();
    const double span = GetChartEndDate() - ChartOrigin();
    SetChartAnchorDate(now + span - span / 3);
    ScrollTimeChartToDate(now - span / 3);
    FOpening = false;
    EndBusy();
    if (read && FDatesShifted) {
        // The reader moved every date: ends, overlaps and their solution follow.
        ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) {
            SetEndDateDirty(entry, true);
            EntryEndDate(entry);
        });
        RequestOverlapCheck(false);
        ActionSolveOverlappingExecute(nullptr);
        UndoRedo().Clear();
    }
    SetModified(false);
    if (read) {
        // A backup or an imported list file is saved under a name the user chooses.
        FUntitled = listFile || target != fileName;
    } else {
        // Nothing was read (the reader has told the user why): what is left
        // is a new document, which holds no file's lock.
        SetLockFile(QString());
        FUntitled = true;
        FOpenedFileName.clear();
        SetDocumentFileName(TranslateText(QStringLiteral("New Table")) + QStringLiteral(".orv"));
    }
    AutoFitTableColumns();
    ReturnFreeHeapPages();
    // The busy text is gone; the status bar tells what became of the file.
    UpdateCaption();
    if (failure)
        std::rethrow_exception(failure);
}

bool TMainForm::OpenProgress(TOpenStage stage, int64_t done, int64_t total)
{
    if (TTerminationSignal::Pending())
        return false;
    if (!FOpenProgressWindow)
        return true;
    // One bar over the stages, each an equal part; a stage that cannot
    // tell how far it is leaves the bar where it is.
    constexpr int64_t Share = 1 << 20;
    if (total > 0)
        FOpenProgressWindow->Report(int64_t(stage) * Share + std::clamp<int64_t>(done * Share / total, 0, Share),
                                    OpenStageCount * Share);
    else
        FOpenProgressWindow->Report(0, 0);
    // The signal may have come while the window repainted.
    return !TTerminationSignal::Pending();
}

void TMainForm::EndOpenBySignal()
{
    // What was read is dropped unseen: nothing of it is a change to keep,
    // and nothing more is done with it before the program ends.
    FOpening = false;
    FOpenProgressWindow = nullptr;
    SetModified(false);
    TTerminationSignal::TakePending();
    CloseBySignal();
}

void TMainForm::ActionNewExecute(QObject* sender)
{
    // The whole document from the server starts with an empty one; nothing
    // else empties a client's copy.
    if (Collaboration().DocumentBelongsToServer() && !Collaboration().ReplacingDocument())
        return;
    // The old document's lock goes only once its changes are dealt with.
    if (!ConfirmDiscardChanges())
        return;
    SetLockFile(QString());
    TBusyGuard busy(*this, TranslateText(QStringLiteral("resetting...")));
    // The chart's range starts today until the idle work computes it from
    // the entries; dates are judged against it when the entries are derived.
    FFirstDate = std::trunc(DateClockNow());
    FLastDate = std::max(FLastDate, FFirstDate);
    // A new document draws in the window's font, whatever the last one chose
    // (its size is the new document's own).
    ApplyWindowFontToChart();
    TMainFormViews::ActionNewExecute(sender);
    // New documents are written compressed.
    SetSaveCompressed(true);
    FUntitled = true;
    FPendingChanges = false;
    FOpenedFileName.clear();
    SetDocumentFileName(TranslateText(QStringLiteral("New Table")) + QStringLiteral(".orv"));
    AutoFitTableColumns();
    SetModified(false);
}

int TMainForm::AskSaveChanges()
{
    const QString text =
        LockedFileName().isEmpty()
            ? TranslateText(QStringLiteral("Do you want to save changes?"))
            : TranslateFormat(QStringLiteral("Do you want to save changes to %s?"), {LockedFileName()});
    return AskUser(text, mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel));
}

// --- Caption --------------------------------------------------------------------------------------------------

std::optional<QString> DocumentNameOfCaption(const QString& caption)
{
    if (caption.size() <= OrvCaptionPrefix.size() || !caption.startsWith(OrvCaptionPrefix))
        return std::nullopt;
    return caption.mid(OrvCaptionPrefix.size());
}

void TMainForm::UpdateCaption()
{
    setWindowTitle(OrvCaptionPrefix + DocumentFileName());
    QString status = Modified() ? TranslateText(QStringLiteral("File has changed")) : QString();
    if (ReadOnlyDocument()) {
        const QString readOnly = TranslateText(QStringLiteral("Read-only: save with a different name"));
        status = status.isEmpty() ? readOnly : status + QStringLiteral(" - ") + readOnly;
    }
    // A client's document is the server's: the status names the server.
    if (IsClientConnected()) {
        status = QStringLiteral("Connected to ") + Collaboration().ClientAddress();
    } else if (Collaboration().Client().Opened() || Collaboration().Client().Retrying()) {
        // The server is away and attempts go on: what the user changes
        // meanwhile reaches nobody.
        const QString outage =
            TranslateFormat(QStringLiteral("No connection to %s: trying to connect"), {Collaboration().ClientAddress()});
        status = status.isEmpty() ? outage : status + QStringLiteral(" - ") + outage;
    }
    if (status != StatusText())
        SetStatusText(status);
}

void TMainForm::SetDocumentFileName(const QString& name)
{
    TMainFormViews::SetDocumentFileName(name);
    // Every instance, this one included, lists the windows anew.
    if (FInstanceChannel) {
        FInstanceChannel->Broadcast(QStringLiteral("lookup"));
        LookupOtherWindows();
    }
}

// --- Closing --------------------------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Long work that shows its progress lets the event loop run with the
    // work on the stack: an open, a save, an export or an undo of a bulk
    // change is half done then. The window closes once the work has
    // returned; before, the document would be counted as changed, asked
    // about, even saved as it is.
    if (TProgressWindow::Live() > 0 && !FClosingBySignal) {
        FCloseAfterWork = true;
        event->ignore();
        return;
    }
    if (FormClose()) {
        FEnded = true;
        event->accept();
    }
    else
        event->ignore();
}

void TMainForm::CloseBySignal()
{
    // A question waits for a person, who may not be there: it is answered
    // as a cancel, and the signal is answered once its caller has gone on
    // from that answer (a question asked at start-up, before the window
    // shows, is answered by the start-up itself).
    if (CancelModalWindows()) {
        TTerminationSignal::KeepPending();
        QMetaObject::invokeMethod(
            this, [this] { AnswerPendingSignal(); }, Qt::QueuedConnection);
        return;
    }
    // A progress window lets the event loop run: the work still on the
    // stack (an open, a save, an export...) sees the signal at its next loop
    // point and stops, or ends, first; the last progress window to go wakes
    // the loop to answer the signal.
    if (FOpenProgressWindow || TProgressWindow::Live() > 0) {
        TTerminationSignal::KeepPending();
        return;
    }
    FClosingBySignal = true;
    close();
    // A close that was cancelled leaves the window to its user.
    FClosingBySignal = false;
}

void TMainForm::AnswerPendingSignal()
{
    // The open that was under way may have answered it already; work still
    // on the stack answers it once it has stopped.
    if (!TTerminationSignal::Pending() || FOpenProgressWindow || TProgressWindow::Live() > 0)
        return;
    TTerminationSignal::TakePending();
    CloseBySignal();
}

bool TMainForm::FormClose()
{
    FinishPendingEdit();
    // Closing a server ends every client's connection. A close by signal
    // asks nobody.
    const qsizetype clients = IsServerActive() ? qsizetype(Collaboration().Server().Clients().size()) : 0;
    if (clients > 0 && !FClosingBySignal &&
        AskUser(TranslateFormat(QStringLiteral("%s clients are connected to this Server?\\nClose Orv anyway?"),
                                {QString::number(clients)}),
                mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return false;
    // A client's document belongs to its server: a client never asks.
    if (Modified() && !IsClientConnected() && FClosingBySignal) {
        // Nobody may be there to answer, and whoever sent the signal kills
        // the process soon after: the changes go where the next opening of
        // the document offers them, the backup beside its file.
        KeepChangesOnSignal();
    } else if (Modified() && !IsClientConnected()) {
        const int answer = AskSaveChanges();
        if (answer == mrCancel)
            return false;
        if (answer == mrYes) {
            if (!LockedFileName().isEmpty())
                ActionSaveExecute(nullptr);
            else
                ActionSaveAsExecute(nullptr);
            if (Modified())
                return false;
        }
    }
    // The settings record the normal bounds, not the maximized ones.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        const QString warning =
            TranslateText(QStringLiteral("Could not write to orv.ini.\\nCurrent setup is not saved."));
        // The log keeps why; nobody need be there to press OK when a
        // signal ends the program.
        WriteLog(warning + u' ' + QString::fromUtf8(e.what()));
        if (!FClosingBySignal)
            AskUser(warning, mtWarning, MsgButton(mbOK));
    }
    SetLockFile(QString());
    return true;
}

void TMainForm::KeepChangesOnSignal()
{
    // Only a document with its own file (and its lock) has a place for the
    // backup; another user's file is not this instance's to write beside.
    if (LockedFileName().isEmpty()) {
        WriteLog(QStringLiteral("Ended by a signal; the changes to the document were not saved."));
        return;
    }
    // Work given up half way for the signal (an undo of a bulk change) kept
    // the state before it on disk first: the half-done one is not written.
    if (NotWhole()) {
        WriteLog(QStringLiteral("Ended by a signal during long work, which was given up; the document is kept as it "
                                "was before it."));
        return;
    }
    const QString backup = LockedFileName() + QStringLiteral(".backup");
    try {
        WriteDocument(backup);
        WriteLog(QStringLiteral("Ended by a signal; the changes to the document are kept in ") + backup);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ended by a signal; the changes to the document could not be kept in ") + backup +
                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// --- Log ------------------------------------------------------------------------------------------------------

void TMainForm::WriteLog(const QString& text)
{
    try {
        AppendLogLine(LogFileName(), FormatLogLine(DateClockNow(), DocumentFileName(), text));
    } catch (...) {
        // The clock failed; the log is the last place to report that.
    }
}

void TMainForm::ApplicationEvents1Exception(const QString& message)
{
    WriteLog(QStringLiteral("Exception: ") + message);
}
