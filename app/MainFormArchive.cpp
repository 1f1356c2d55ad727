// Archiving: entries that ended move from the document into archive
// sections of its file. The menu item is laid out hidden.
#include "app/DialogArchiv.h"
#include "app/DialogUnArchiv.h"
#include "app/MainForm.h"
#include "document/AtomicFile.h"
#include "document/Language.h"
#include "document/MemIniFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Builds the hidden Extras menu, creates the two archive dialogs on first use, and moves entries
// that end no later than a given date into the document's own INI file. ArchiveEntries depends on
// its order: save the document, read the saved file back, append one section per entry, write the
// file, and only then delete the entries. Leaving early at any step before the deletion keeps the
// entries in the document.
void TMainForm::CreateExtrasMenu()
{
    FExtrasMenu = menuBar()->addMenu(TranslateText(QStringLiteral("Extras")));
    QMenu* archive = FExtrasMenu->addMenu(TranslateText(QStringLiteral("Archive")));
    connect(archive->addAction(TranslateText(QStringLiteral("Tabelle archivieren..."))), &QAction::triggered, this,
            [this] { Auftrgearchivieren1Click(nullptr); });
    connect(archive->addAction(TranslateText(QString::fromUtf8("Archivierung rückgängig machen..."))),
            &QAction::triggered, this, [this] { Archivierungrckgngigmachen1Click(nullptr); });
    // Clearing the archive is offered but does nothing.
    archive->addAction(TranslateText(QString::fromUtf8("Archiv löschen")));
    archive->menuAction()->setEnabled(false);
    archive->menuAction()->setVisible(false);
    // With its only submenu hidden the menu has nothing to show.
    FExtrasMenu->menuAction()->setVisible(false);
}

TArchivDialog* TMainForm::ArchivDialog()
{
    // Created once and then reused, so dates set through SetArchivDialogDates are set on the same
    // dialog that ShowArchivDialog runs later.
    if (!FArchivDialog)
        FArchivDialog = new TArchivDialog(*this);
    return FArchivDialog;
}

void TMainForm::SetArchivDialogDates(double from, double to, double date)
{
    ArchivDialog()->SetDates(from, to, date);
}

void TMainForm::ArchivDialogDateTimePicker1Change()
{
    ArchivDialog()->DateTimePicker1Change();
}

void TMainForm::ShowArchivDialog()
{
    ArchivDialog()->exec();
}

TUnArchivDialog* TMainForm::UnArchivDialog()
{
    if (!FUnArchivDialog)
        FUnArchivDialog = new TUnArchivDialog(this);
    return FUnArchivDialog;
}

void TMainForm::ShowUnarchiveDialog()
{
    UnArchivDialog()->exec();
}

void TMainForm::ArchiveEntries(double date)
{
    const auto notSaved = [this] {
        AskUser(QStringLiteral("File could not be saved. The selected tasks were not archieved."), mtConfirmation,
                MsgButton(mbOK) | MsgButton(mbCancel));
    };
    if (!ActionSaveUpdate()) {
        notSaved();
        return;
    }
    ActionSaveExecute(nullptr);
    // The save returns no result here, so success is read from the state: a document still
    // modified or untitled counts as not saved.
    if (Modified() || Untitled()) {
        notSaved();
        return;
    }
    const QString fileName = DocumentFileName();
    std::vector<TEntryData*> archived;
    try {
        TMemIniFile ini(fileName);
        for (const TWhichTable table : {tbTable, tbExclude}) {
            const QString keyword = table == tbTable ? QStringLiteral("tbTable") : QStringLiteral("tbExclude");
            ForEachEntry(table, esAll, [&](TEntryData* entry) {
                // The limit is inclusive: an entry ending exactly at date is archived, one ending
                // later stays.
                if (EntryEndDate(entry) > date)
                    return;
                // The count doubles as the next free index and is shared by both tables. With
                // count 2 the entry goes to ArchivItem2 and count becomes 3; without a count,
                // numbering starts at ArchivItem0.
                const int n = ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), 0);
                ini.WriteInteger(QStringLiteral("Archiv"), QStringLiteral("count"), n + 1);
                const QString section = QStringLiteral("ArchivItem") + QString::number(n);
                for (int c = 0; c < GetColumnCount(table); ++c)
                    ini.WriteString(section, GetColumnCaption(table, c), GetCellText(entry, c));
                ini.WriteString(section, QStringLiteral("__table"), keyword);
                // Only collected here, so the tables do not change while ForEachEntry walks them.
                archived.push_back(entry);
            });
        }
        // The file first: an entry leaves the document only once it is archived.
        WriteFileAtomically(fileName, RenderIni(ini, SaveCompressed()), false);
        SetArchiveSections(ArchiveSectionsOf(ini));
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, e.Message()}), mtError,
                MsgButton(mbOK));
        return;
    }
    // Both guards last until the function returns and so cover the whole deletion loop.
    TUndoSuspendGuard quiet(UndoRedo());
    TBusyGuard busy(*this, QString());
    for (TEntryData* entry : archived)
        DeleteEntry(entry, eoLocal);
}
