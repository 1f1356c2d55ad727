// Merging another document's rows into this one. A row that some entry
// holds cell for cell is there already; a row whose text cells (those no
// date, length, position or colour role claims) match exactly one entry
// updates that entry; any other row is added. Hash keys find the
// candidates, the texts themselves decide, so a hash collision never
// writes one entry's cells over another's.
#include "document/MainFormDocument.h"

#include "document/FileLayout.h"
#include "document/Helper.h"
#include "document/Language.h"

#include <QFileInfo>

#include <unordered_map>

namespace {

// Cells of these roles take part in the text key.
bool IsTextKeyRole(TColumnRole role)
{
    // Relies on the declaration order of TColumnRole: TextLeftTop and every role declared after it
    // count as text, so a role added to the enum changes the text key depending on where it is
    // put.
    return role == TColumnRole::None || static_cast<int>(role) >= static_cast<int>(TColumnRole::TextLeftTop);
}

QString CommaTextOf(const QStringList& values)
{
    TStringList list;
    for (const QString& value : values)
        list.Add(value);
    return list.CommaText();
}

} // namespace

// --- Keys --------------------------------------------------------------------------------------------------------

QString TMainFormDocument::TextKeyText(TWhichTable table, const QStringList& values) const
{
    QString text;
    for (int column = 0; column < values.size(); ++column) {
        // Roles are looked up by position in this document, so the values must come in this
        // document's column order, not the file's.
        if (IsTextKeyRole(RoleOfColumn(table, column)))
            text += values[column];
    }
    return text;
}

// The keys are a snapshot of the cells: whoever writes a cell has to call this again before the
// keys are compared or indexed.
void TMainFormDocument::ComputeEntryKeys(TEntryData* entry)
{
    if (!entry)
        return;
    const QStringList cells = entry->Cells();
    entry->FFullKey = ElfHash(CommaTextOf(cells));
    entry->FTextKey = ElfHash(TextKeyText(entry->Table(), cells));
}

// The member pointer lets one search serve both keys. The walk goes on to the end, so the test of
// found keeps the first hit. Only hashes are compared here; a caller that needs equal texts must
// compare them itself.
TEntryData* TMainFormDocument::FindEntryByKey(TWhichTable table, int32_t TEntryData::*key, int32_t value)
{
    TEntryData* found = nullptr;
    ForEachEntry(table, esAll, [&](TEntryData* entry) {
        if (!found && entry->*key == value)
            found = entry;
    });
    return found;
}

// Counts equal hashes, so entries with different texts that happen to collide are counted as well.
int TMainFormDocument::CountEntriesByKey(TWhichTable table, int32_t TEntryData::*key, int32_t value)
{
    int count = 0;
    ForEachEntry(table, esAll, [&](TEntryData* entry) { count += entry->*key == value ? 1 : 0; });
    return count;
}

// --- Merging ----------------------------------------------------------------------------------------------------

TMainFormDocument::TMergeCounts TMainFormDocument::MergeTable(TWhichTable table, const TCustomIniFile& ini,
                                                              bool keysByIndex)
{
    TMergeCounts counts;
    const int columns = GetColumnCount(table);
    // The entries by key; an entry's keys are re-indexed after it is written.
    std::unordered_multimap<int32_t, TEntryData*> byFull;
    std::unordered_multimap<int32_t, TEntryData*> byText;
    // Keys are computed afresh before indexing, since cells may have changed since they were last
    // stored in the entry.
    ForEachEntry(table, esAll, [&](TEntryData* entry) {
        ComputeEntryKeys(entry);
        byFull.emplace(entry->FullKey(), entry);
        byText.emplace(entry->TextKey(), entry);
    });
    // Several entries can share a key, so only the pair of this very entry is erased. The return
    // right after it matters, as the erase invalidates the iterator. The key must be the one the
    // entry was indexed under.
    const auto unindex = [](std::unordered_multimap<int32_t, TEntryData*>& index, int32_t key, TEntryData* entry) {
        auto [first, last] = index.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == entry) {
                index.erase(it);
                return;
            }
        }
    };

    // Where the cells of a row are found: by column number in current files,
    // by column name in older ones.
    QStringList keys;
    // One key per column of this document, in column order, so that values below always has as
    // many items as the table has columns. An empty key marks a column without a counterpart in
    // the file; it reads as empty text.
    for (int column = 0; column < columns; ++column) {
        if (keysByIndex)
            keys << QString::number(column);
        else if (table == tbExclude)
            keys << (column < OldAbsenceKeys().size() ? OldAbsenceKeys()[column] : QString());
        else
            keys << GetColumnCaption(table, column);
    }

    const QString keyword = WhichTableNames[table];
    // A count beyond the sections the file holds names rows that are not there.
    const int32_t rows = std::min(ini.ReadInteger(keyword, QStringLiteral("RowCount"), 0), int32_t(ini.SectionCount()));
    // With a missing, zero or negative RowCount the loop does not run, and all counts stay 0.
    for (int32_t row = 0; row < rows; ++row) {
        const QString section = keyword + QStringLiteral("Item") + QString::number(row);
        QStringList values;
        bool empty = true;
        for (const QString& key : keys) {
            values << (key.isEmpty() ? QString() : ini.ReadString(section, key, QString()));
            empty = empty && values.back().isEmpty();
        }
        // A row whose cells are all empty, or whose section is missing, is passed over without
        // being counted.
        if (empty)
            continue;

        const int32_t full = ElfHash(CommaTextOf(values));
        int holders = 0;
        for (auto [it, last] = byFull.equal_range(full); it != last; ++it)
            holders += it->second->Cells() == values ? 1 : 0;
        // Two or more identical holders leave it open which entry the row belongs to, so it counts
        // as failed and nothing is written.
        if (holders > 1) {
            ++counts.Failed;
            continue;
        }
        // Nothing to write, and the row enters none of the three counts.
        if (holders == 1)
            continue;

        const QString textKeyText = TextKeyText(table, values);
        const int32_t text = ElfHash(textKeyText);
        TEntryData* target = nullptr;
        int matches = 0;
        // Entries written by earlier rows of this merge are in the index too. If rows 3 and 7 have
        // the same text but different dates and no entry matched before, row 3 adds an entry and
        // row 7 updates it: one added, one updated.
        for (auto [it, last] = byText.equal_range(text); it != last; ++it) {
            if (TextKeyText(table, it->second->Cells()) == textKeyText) {
                target = it->second;
                ++matches;
            }
        }
        if (matches > 1) {
            ++counts.Failed;
            continue;
        }
        if (target) {
            ++counts.Updated;
            // Must happen while the entry still holds its old keys. Once ComputeEntryKeys has
            // replaced them, the old pairs could no longer be found and would stay in the indexes.
            unindex(byFull, target->FullKey(), target);
            unindex(byText, target->TextKey(), target);
        } else {
            // A new entry is in neither index yet, so there is nothing to take out; it joins them
            // below, like an updated one.
            target = AddEntry(NextEntryId(), table, eoLocal, -1.0, -1, -1);
            if (!target) {
                // A client adds entries through the server only.
                ++counts.Failed;
                continue;
            }
            ++counts.Added;
        }
        // Every column is written, empty values included: a cell that is empty in the file clears
        // the one in a matched entry.
        for (int column = 0; column < columns; ++column)
            SetCellTextLocal(target, column, values[column]);
        ComputeEntryKeys(target);
        byFull.emplace(target->FullKey(), target);
        byText.emplace(target->TextKey(), target);
    }
    return counts;
}

QString TMainFormDocument::MergeDocument(const TCustomIniFile& ini)
{
    // Declared outside the inner block, so the bracket closes only after the busy state and the
    // undo group have ended.
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteReplaced();
    const int32_t version = ini.ReadInteger(QStringLiteral("Orv"), QStringLiteral("Version"), -1);
    const int32_t subVersion = ini.ReadInteger(QStringLiteral("Orv"), QStringLiteral("SubVersion"), -1);
    const bool keysByIndex = !IsOldFileLayout(version, subVersion);

    QString report;
    {
        TBusyGuard busy(*this, TranslateText(QStringLiteral("Merge Files...")));
        // One group takes in the changes of both tables. It is destroyed before busy, but the
        // explicit busy.End() below still runs while the group is open.
        TUndoGroupGuard group(*this);
        for (TWhichTable table : {tbTable, tbExclude}) {
            const TMergeCounts counts = MergeTable(table, ini, keysByIndex);
            // Rows that were already there are not counted, so a table that brought nothing new
            // gets no line in the report.
            if (counts.Added == 0 && counts.Updated == 0 && counts.Failed == 0)
                continue;
            const QString caption =
                TranslateText(table == tbTable ? QStringLiteral("Tasks") : QStringLiteral("Absent Days"));
            report += TranslateFormat(QStringLiteral("%s: %s newly added, %s updated, %s could not be assigned"),
                                      {caption, QString::number(counts.Added), QString::number(counts.Updated),
                                       QString::number(counts.Failed)}) +
                      QLatin1Char('\r');
        }
        // A catch-up that failed leaves the merged entries underived: say so.
        if (!busy.End())
            report += TranslateText(BusyEndFailure()) + QLatin1Char('\r');
    }
    return report;
}

// Each early return comes before MergeDocument, so a cancelled choice, a missing or unreadable
// file or a declined question leaves the document as it was.
void TMainFormDocument::Zusammenfhren1Click(QObject* /*sender*/)
{
    const QString fileName = ChooseOpenFileName(TranslateText(QStringLiteral("Orv files (*.orv)")));
    if (fileName.isEmpty())
        return;
    if (!QFileInfo::exists(fileName)) {
        AskUser(TranslateFormat(QStringLiteral("File %s does not exist."), {fileName}), mtInformation, MsgButton(mbOK));
        return;
    }
    // Held by pointer because the file is opened inside the try block but used after it.
    std::unique_ptr<TMemIniFile> ini;
    try {
        ini = std::make_unique<TMemIniFile>(fileName);
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be read:\\n%s"), {fileName, e.Message()}), mtError,
                MsgButton(mbOK));
        return;
    }
    // The question is asked only when ReadTableHeader returns false; any answer but OK ends the
    // merge.
    if (!ReadTableHeader(*ini) &&
        AskUser(TranslateText(QStringLiteral("File setups are different.\\nMerge Files anyway?")), mtConfirmation,
                MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return;
    // The merge runs to its end before the box opens, so the message reports what has already been
    // done.
    AskUser(MergeDocument(*ini), mtInformation, MsgButton(mbOK));
}
