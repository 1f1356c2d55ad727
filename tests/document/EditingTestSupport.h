#pragma once
#include <gtest/gtest.h>
// Helpers of the editing, undo and busy-state tests: a document whose
// network and recomputation hooks are recorded, with pinned date formats and
// a pinned clock.
#include "DocumentTestSupport.h"

#include "document/DateRoutines.h"
#include "platform/FormatSettings.h"

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace orvdoc {

// German short dates (dd.MM.yyyy) and a 24-hour clock, whatever the machine says.
inline TFormatSettings PinnedGermanSettings()
{
    TFormatSettings settings;
    settings.DateSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char(':');
    settings.DecimalSeparator = QLatin1Char(',');
    settings.ThousandSeparator = QLatin1Char('.');
    settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    return settings;
}

// Puts a fixed "now" in force for the lifetime of the object.
class TPinnedDateClock
{
public:
    explicit TPinnedDateClock(double now) : FSaved(SetDateClock([now] { return now; })) {}
    ~TPinnedDateClock() { SetDateClock(std::move(FSaved)); }
    TPinnedDateClock(const TPinnedDateClock&) = delete;
    TPinnedDateClock& operator=(const TPinnedDateClock&) = delete;

private:
    TDateClock FSaved;
};

// The network and the deferred recomputations as a fake records them.
class TEditingDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;

    bool ClientConnected = false;
    bool ServerActive = false;
    // Events with the way they went: true to the server, false to all clients.
    std::vector<std::pair<bool, TEntryEvent>> Events;
    int DateRangeUpdates = 0;
    int OverlapDetections = 0;
    int TabChanges = 0;
    int UndoActionUpdates = 0;
    bool CanUndoShown = false;
    bool CanRedoShown = false;
    QString UndoHint;
    QString RedoHint;

    // The property editor's completing edit's own items.
    TStringList Completions;

    TStringList* EditorCompletionItems() override { return &Completions; }
    // The fake network, the document's edit channel from construction to the end.
    class TFakeChannel : public TEditChannel
    {
    public:
        explicit TFakeChannel(TEditingDocument& owner) : FOwner(owner) { owner.Document().SetEditChannel(this); }
        ~TFakeChannel() override { FOwner.Document().SetEditChannel(nullptr); }
        TFakeChannel(const TFakeChannel&) = delete;
        TFakeChannel& operator=(const TFakeChannel&) = delete;
        bool IsClientConnected() const override { return FOwner.ClientConnected; }
        bool IsServerActive() const override { return FOwner.ServerActive; }
        void SendEventToServer(const TEntryEvent& event) override { FOwner.Events.emplace_back(true, event); }
        void SendEventToAll(const TEntryEvent& event) override { FOwner.Events.emplace_back(false, event); }

    private:
        TEditingDocument& FOwner;
    };
    TFakeChannel Channel{*this};
    void RecomputeDateRange() override { ++DateRangeUpdates; }
    void RecomputeOverlaps() override { ++OverlapDetections; }
    void TabControl1Change(QObject* sender) override
    {
        ++TabChanges;
        TRecordingDocument::TabControl1Change(sender);
    }
    void UpdateUndoRedoActions(bool canUndo, const QString& undoHint, bool canRedo, const QString& redoHint) override
    {
        ++UndoActionUpdates;
        CanUndoShown = canUndo;
        UndoHint = undoHint;
        CanRedoShown = canRedo;
        RedoHint = redoHint;
    }

    // Every entry of the table, in tree order.
    std::vector<TEntryData*> EntriesOf(TWhichTable table)
    {
        std::vector<TEntryData*> entries;
        TDocumentGridTree* tree = TreeOfTable(table);
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
            entries.push_back(EntryOfNode(tree, node));
        return entries;
    }

    // Both tables as text: per entry, in tree order, a line with its id and its cells.
    std::string Contents()
    {
        QStringList lines;
        for (TWhichTable table : {tbTable, tbExclude}) {
            for (const TEntryData* entry : EntriesOf(table))
                lines.append(QString::number(table) + QLatin1Char('/') + QString::number(entry->Id()) +
                             QLatin1Char(':') + entry->Cells().join(QLatin1Char('|')));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
};

// A document with both default tables, pinned German settings and clock,
// and a chart over 2024, so that dates of that year count as shown. The
// settings and the clock come before the document that reads them.
class TEditingFixture : public ::testing::Test
{
protected:
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    TPinnedDateClock Clock{45500.5};
    TEditingDocument Document;

    void SetUp() override
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        Document.TabControl1Change(nullptr);
        Document.SetChartRange(45292, 45657, 45292);
    }
};

} // namespace orvdoc
