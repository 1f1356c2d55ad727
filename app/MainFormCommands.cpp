// The commands on the document as a whole: new, open (dialog, recent files,
// dropped file), revert, clearing all filters and the search.
#include "app/MainForm.h"

#include "components/AccessibleActions.h"
#include "document/Language.h"

#include <QActionEvent>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr int MaxLastFiles = 8;

// A file's canonical path; the absolute path of a name that does not exist.
QString CanonicalPath(const QString& name)
{
    const QFileInfo info(name);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A tool button that triggers an action without a picture of its own yet
// shows one: every change of the action (its text in another language, its
// enabled state) would give the button the action's empty icon, and the
// button would show the caption instead.
class TPictureToolButton : public QToolButton
{
public:
    TPictureToolButton(const QIcon& icon, QWidget* parent) : QToolButton(parent), FIcon(icon) { setIcon(FIcon); }

protected:
    void actionEvent(QActionEvent* event) override
    {
        QToolButton::actionEvent(event);
        if (icon().cacheKey() != FIcon.cacheKey())
            setIcon(FIcon);
    }

private:
    QIcon FIcon;
};

} // namespace

void TMainForm::CreateDocumentCommands()
{
    setAcceptDrops(true);
    ActionNew = Datei1->addAction(TranslateText(QStringLiteral("&New")));
    connect(ActionNew, &QAction::triggered, this, [this] { ActionNewExecute(nullptr); });
    // The same caption a second time: this one starts a new program window.
    Neu = Datei1->addAction(TranslateText(QStringLiteral("&New")));
    Neu->setObjectName(QStringLiteral("Neu"));
    // Both items say "New": their tips, shown in the menu and the status
    // bar, say which one empties this window and which opens another.
    ActionNew->setToolTip(TranslateText(QStringLiteral("New Table")));
    Neu->setToolTip(TranslateText(QStringLiteral("New program window")));
    for (QAction* item : {ActionNew, Neu}) {
        item->setStatusTip(item->toolTip());
        // A reader speaks the tip as the item's name: the captions alone
        // would be heard as the same "New" twice.
        NameForReaders(item, item->toolTip());
    }
    Neu->setIcon(QApplication::windowIcon());
    Datei1->setToolTipsVisible(true);
    connect(Neu, &QAction::triggered, this, [this] { NeuClick(); });
    ActionOpen = Datei1->addAction(TranslateText(QStringLiteral("&Open...")));
    ActionOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(nullptr); });
    ActionRevert = AddCommand(Datei1, QStringLiteral("&Revert"), QKeySequence(Qt::ALT | Qt::Key_O),
                              [this] { ActionRevertExecute(nullptr); });
    FRecentFilesMenu = Datei1->addMenu(TranslateText(QStringLiteral("Recent Files")));
    FRecentFilesMenu->setEnabled(false);
    CreateOpenToolButton();
    Datei1->addSeparator();
    CreateSaveCommands();
    FSaveCompressedItem = Datei1->addAction(TranslateText(QStringLiteral("Save File compressed")));
    FSaveCompressedItem->setCheckable(true);
    connect(FSaveCompressedItem, &QAction::triggered, this, [this] { Dateikomprimiertspeichern1Click(); });
    // The check mark shows what the document says whenever the menu opens.
    connect(Datei1, &QMenu::aboutToShow, this, [this] { FSaveCompressedItem->setChecked(SaveCompressed()); });
    Datei1->addSeparator();
}

bool TMainForm::SameDocumentPath(const QString& a, const QString& b)
{
    return CanonicalPath(a) == CanonicalPath(b);
}

bool TMainForm::ConfirmDiscardChanges()
{
    FinishPendingEdit();
    // A client's document belongs to its server: a client never asks.
    if (!(Modified() || PendingChanges()) || IsClientConnected())
        return true;
    const int answer = AskSaveChanges();
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        if (Untitled())
            ActionSaveAsExecute(nullptr);
        else
            ActionSaveExecute(nullptr);
        // A save that failed or was cancelled keeps the document.
        if (Modified())
            return false;
    }
    return true;
}

void TMainForm::ActionOpenExecute(QObject* /*sender*/)
{
    const QString name =
        ChooseOpenFileName(TranslateText(QStringLiteral("Orv files (*.orv);;List files (*.lst);;All files (*)")));
    if (!name.isEmpty())
        OpenDocument(name);
}

void TMainForm::ActionRevertExecute(QObject* /*sender*/)
{
    if (FOpenedFileName.isEmpty())
        return;
    if (AskUser(TranslateText(QStringLiteral("Revert to last stored file?")), mtConfirmation,
                MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return;
    SetModified(false);
    FPendingChanges = false;
    FUntitled = false;
    OpenDocument(FOpenedFileName);
}

bool TMainForm::ActionRevertUpdate() const
{
    return !FOpenedFileName.isEmpty() && !IsClientConnected() && Modified() && !Untitled();
}

void TMainForm::Dateikomprimiertspeichern1Click()
{
    SetSaveCompressed(!SaveCompressed());
    FSaveCompressedItem->setChecked(SaveCompressed());
    SetModified(true);
}

// --- Recent files ----------------------------------------------------------------------------------------

void TMainForm::AddToLastFiles(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    const auto same = [&](const QString& entry) { return SameDocumentPath(entry, fileName); };
    FLastFiles.erase(std::remove_if(FLastFiles.begin(), FLastFiles.end(), same), FLastFiles.end());
    FLastFiles.prepend(fileName);
    while (FLastFiles.size() > MaxLastFiles)
        FLastFiles.removeLast();
    RebuildRecentFilesMenu();
}

void TMainForm::CreateOpenToolButton()
{
    QToolBar* bar = ToolBar1();
    if (!bar)
        return;
    // "Open" at the head of the tool bar; its arrow drops the recent files down.
    LastFilesDropDownMenu = new QMenu(this);
    LastFilesDropDownMenu->setObjectName(QStringLiteral("LastFilesDropDownMenu"));
    auto* button = new TPictureToolButton(style()->standardIcon(QStyle::SP_DialogOpenButton), bar);
    button->setObjectName(QStringLiteral("ToolButtonOpen"));
    button->setDefaultAction(ActionOpen);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setMenu(LastFilesDropDownMenu);
    bar->insertWidget(bar->actions().value(0), button);
}

void TMainForm::RebuildRecentFilesMenu()
{
    // The submenu of the File menu and the tool bar's drop-down list the same files.
    for (QMenu* menu : {FRecentFilesMenu, LastFilesDropDownMenu}) {
        if (!menu)
            continue;
        menu->clear();
        for (int i = 0; i < FLastFiles.size(); ++i) {
            QAction* item = menu->addAction(QString::number(i + 1) + QStringLiteral(". ") + FLastFiles[i]);
            connect(item, &QAction::triggered, this, [this, i] { ActionLastFileExecute(i); });
        }
    }
    if (FRecentFilesMenu)
        FRecentFilesMenu->setEnabled(!FLastFiles.isEmpty());
}

void TMainForm::ActionLastFileExecute(int index)
{
    if (index >= 0 && index < FLastFiles.size())
        OpenDocument(FLastFiles[index]);
}

// --- Dropped files -------------------------------------------------------------------------------------------

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !Collaboration().DocumentBelongsToServer())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        files.append(url.isLocalFile() ? url.toLocalFile() : QString());
    event->acceptProposedAction();
    WMDropFiles(files);
}

void TMainForm::WMDropFiles(const QStringList& files)
{
    // Only a single file is opened; several are ignored.
    if (files.size() == 1 && !files.front().isEmpty())
        OpenDocument(files.front());
}

// --- Clipboard ---------------------------------------------------------------------------------------------

namespace {

enum class TClipboardOperation
{
    Cut,
    Copy,
    Paste
};

// The focused control's own clipboard operation, when it has one: a table
// copies its selected rows, an edit its selected text.
void SendToFocus(TClipboardOperation operation)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (auto* tree = dynamic_cast<TBaseGridTree*>(focus)) {
        switch (operation) {
        case TClipboardOperation::Cut:
            tree->CutToClipboard();
            break;
        case TClipboardOperation::Copy:
            tree->CopyToClipboard();
            break;
        case TClipboardOperation::Paste:
            tree->PasteFromClipboard();
            break;
        }
        return;
    }
    static constexpr const char* Slots[] = {"cut", "copy", "paste"};
    QMetaObject::invokeMethod(focus, Slots[static_cast<int>(operation)]);
}

} // namespace

void TMainForm::ActionCutExecute(QObject* /*sender*/)
{
    SendToFocus(TClipboardOperation::Cut);
}

void TMainForm::ActionCopyExecute(QObject* /*sender*/)
{
    SendToFocus(TClipboardOperation::Copy);
}

void TMainForm::ActionPasteExecute(QObject* /*sender*/)
{
    SendToFocus(TClipboardOperation::Paste);
}

// --- Filters and search --------------------------------------------------------------------------------------

void TMainForm::ActionClearAllFiltersExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    for (int column = 0; column < GetColumnCount(table); ++column) {
        if (THeaderData* header = HeaderDataOfColumn(table, column))
            header->FilterParams.Kind = fkNone;
    }
    ApplyFilters(table);
}

bool TMainForm::ActionClearAllFiltersUpdate() const
{
    const TWhichTable table = GetActiveTable();
    for (int column = 0; column < GetColumnCount(table); ++column) {
        const THeaderData* header = HeaderDataOfColumn(table, column);
        if (header && header->IsFiltered())
            return true;
    }
    return false;
}

TEntryData* TMainForm::SearchEntry(const QString& text)
{
    FSearchText = text.toUpper();
    return FindNextMatch(nullptr);
}

TEntryData* TMainForm::FindNextMatch(TEntryData* after)
{
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    // An empty box looks for nothing: clearing it keeps the selection.
    if (!tree || FSearchText.isEmpty())
        return nullptr;
    PGridNode node = after && after->Node() ? tree->GetNext(after->Node()) : tree->GetFirst();
    for (; node; node = tree->GetNext(node)) {
        TEntryData* entry = EntryOfNode(tree, node);
        for (int column = 0; entry && column < GetColumnCount(table); ++column) {
            if (GetCellText(entry, column).toUpper().contains(FSearchText))
                return entry;
        }
    }
    return nullptr;
}

void TMainForm::Edit2Change(const QString& text)
{
    TEntryData* found = SearchEntry(text);
    TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    if (!found || !tree || EntryOfNode(tree, tree->GetFirstSelected()) == found)
        return;
    tree->ClearSelection();
    tree->SetSelected(found->Node(), true);
    tree->SetFocusedNode(found->Node());
}

void TMainForm::ToolButton17Click()
{
    TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    if (!tree)
        return;
    TEntryData* found = FindNextMatch(EntryOfNode(tree, tree->GetFirstSelected()));
    if (!found)
        found = FindNextMatch(nullptr);
    if (!found)
        return;
    tree->ClearSelection();
    tree->SetSelected(found->Node(), true);
    tree->SetFocusedNode(found->Node());
}
