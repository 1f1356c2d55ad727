// The import of the older list format: the Tasks table's layout and records,
// the absences, and chart settings and colours from the companion settings
// file.
#include "document/DateRoutines.h"
#include "document/Helper.h"
#include "document/Language.h"
#include "document/ListFile.h"
#include "document/MainFormDocument.h"
#include "document/UserFile.h"
#include "platform/TextCodec.h"


#include <cmath>
#include <limits>

namespace {

// The task colours a list file starts from, before its settings file speaks.
constexpr std::array<TColor, 10> ListFileColors{0x0000FF, 0x00FFFF, 0x00BF00, 0xFFFFFF, 0xC0C0C0,
                                                0xFF0000, 0x808000, 0x008000, 0x808080, 0x800000};

// A pull-down item whose caption is exactly `caption`: the cells hold the
// bare quoted text, so the items carry that same text as their caption, in
// the record form every item list uses.
QString ItemOfCaption(const QString& caption)
{
    TCommaText record;
    record.SetSubSubItem(0, 0, 0, caption);
    return record.GetItem(0);
}

// The pull-down item a record line selects: its index among the quoted parts
// of the column's definition; empty for an index beyond the parts, nothing
// for a line that is no index (the cell then keeps what it holds).
std::optional<QString> SelectedItem(const QStringList& items, const QString& line)
{
    const std::optional<int> index = ReadListFileInteger(line);
    if (!index)
        return std::nullopt;
    return *index >= 0 && *index < items.size() ? items[*index] : QString();
}

} // namespace

void TMainFormDocument::ReportImportFailure(const QString& fileName, const QString& reason)
{
    AskUser(TranslateFormat(QStringLiteral("The list file \"%s\" cannot be imported.\\n%s"), {fileName, reason}),
            mtError, MsgButton(mbOK));
}

bool TMainFormDocument::ImportListFile(const QString& fileName)
{
    try {
        const QByteArray bytes = ReadUserFile(fileName);
        const TMemIniFile settings(fileName + QStringLiteral(".ini"));
        ImportListText(DecodeText(bytes), settings);
        return true;
    } catch (const Exception& e) {
        ReportImportFailure(fileName, e.Message());
    } catch (const std::exception& e) {
        ReportImportFailure(fileName, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TMainFormDocument::ImportListText(const QString& text, const TMemIniFile& settings)
{
    // Everything that can refuse the file runs before the first change.
    const TListFile file = ParseListFile(text);
    const TUndoSuspendGuard suspended(*FUndoRedo);
    {
        TBusyGuard busy(*this, QString());
        SetMinUnit(0);
        const QString desktop = QStringLiteral("DESKTOP");
        SetColumnWidth(settings.ReadInteger(desktop, QStringLiteral("TCresolution"), 8));
        SetFontSize(settings.ReadInteger(desktop, QStringLiteral("TCFontHeight"), 10));
        FColorsTasks.assign(ListFileColors.begin(), ListFileColors.end());
        for (size_t i = 0; i < FColorsTasks.size(); ++i)
            FColorsTasks[i] = settings.ReadInteger(QStringLiteral("FARBEN"),
                                                   QStringLiteral("Farbe ") + QString::number(i), FColorsTasks[i]);

        // The file brings the whole Tasks layout: nothing of the old one
        // (roles, item lists, formats) may mix with it.
        ClearTable(tbTable);
        ClearTable(tbExclude);
        ImportListColumns(file);
        ImportListAbsences(file);

        const int endColumn = file.ColumnCount();
        SetColumnOfRole(tbTable, TColumnRole::End, endColumn);
        SetColumnCaption(tbTable, endColumn, QStringLiteral("Ende"));
        SetColumnType(tbTable, endColumn, TColumnType::Date);
        ForEachEntry(tbExclude, esAll, [this](TEntryData* entry) {
            SetRoleCellText(entry, TColumnRole::Color, QStringLiteral("Urlaub"));
            SetRoleCellText(entry, TColumnRole::LengthWithWeekend, YesNoTexts[0]);
        });

        ImportListTasks(file);
        const int colorItems = GetColumnItems(tbTable, ColumnOfRole(tbTable, TColumnRole::Color)).Count();
        if (colorItems > static_cast<int>(FColorsTasks.size()))
            AppendDefaultColors(FColorsTasks, colorItems);
        // A catch-up that failed leaves entries underived: the import failed.
        if (!busy.End())
            throw EReadError(TranslateText(BusyEndFailure()));
    }
    RepaintColorPanels();
    UpdateMultiSelectionEditor();
    PageControl1Change(nullptr);
}

void TMainFormDocument::ImportListColumns(const TListFile& file)
{
    const int count = file.ColumnCount();
    SetTableColumnCount(tbTable, count + 1);
    for (size_t role = 0; role < ListFileRoles.size(); ++role)
        SetColumnOfRole(tbTable, ListFileRoles[role], file.RoleColumns[role]);
    for (int c = 0; c < count; ++c) {
        const TListFileColumn& column = file.Columns[static_cast<size_t>(c)];
        SetColumnType(tbTable, c, column.Type);
        TStringList& items = GetColumnItems(tbTable, c);
        for (const QString& item : column.Items)
            items.Add(ItemOfCaption(item));
        if (column.Format)
            SetColumnFormat(tbTable, c, *column.Format);
    }
    ResetPositionWorkTimes();
    TabControl1Change(nullptr);
    for (int c = 0; c < count; ++c)
        SetColumnCaption(tbTable, c, file.Columns[static_cast<size_t>(c)].Caption);
}

void TMainFormDocument::ImportListAbsences(const TListFile& file)
{
    const int positionColumn = ColumnOfRole(tbTable, TColumnRole::Position);
    const QStringList resources = positionColumn >= 0
                                      ? GetQuotedParts(file.Columns[static_cast<size_t>(positionColumn)].Definition)
                                      : QStringList();
    // The absence's text goes to the comment column of the Absent Days
    // layout, the one whose text the bar shows in its middle.
    const int commentColumn = ColumnOfRole(tbExclude, TColumnRole::TextCenterMiddle);
    for (qsizetype record = 0; record < file.AbsenceCount; ++record) {
        TEntryData* entry = AddEntry(NextEntryId(), tbExclude, eoLocal, -1.0, -1, -1);
        if (!entry)
            continue;
        if (const std::optional<QString> resource = SelectedItem(resources, file.AbsenceLine(record, 0)))
            SetRoleCellText(entry, TColumnRole::Position, *resource);
        // A day that is no number, or no date, leaves its cell empty, and
        // the length with it.
        const std::optional<double> start = ReadListFileDay(file.AbsenceLine(record, 1));
        const std::optional<double> end = ReadListFileDay(file.AbsenceLine(record, 2));
        bool startIsDate = false;
        if (start) {
            try {
                SetRoleCellText(entry, TColumnRole::Start, DateTimeToCellText(*start));
                startIsDate = true;
            } catch (const Exception&) {
            }
        }
        // Both days are dates here, so their distance is far inside an int.
        if (startIsDate && end && *end >= -693593 && *end <= 2958465)
            SetRoleCellText(entry, TColumnRole::Length, QString::number(static_cast<int>(std::trunc(*end - *start))));
        if (commentColumn >= 0)
            SetCellTextLocal(entry, commentColumn, file.AbsenceLine(record, 3));
    }
}

void TMainFormDocument::ImportListTasks(const TListFile& file)
{
    // The records fill entries that nobody has seen yet, while the document
    // is busy and undo recording is suspended: every side effect of a cell
    // edit would be dropped or redone by the busy state's catch-up, so the
    // cells are written directly, as reading a document does, and the entry
    // is marked changed once. (Per cell, the edit path's time stamp alone
    // cost most of an import of many records.)
    const int count = file.ColumnCount();
    const double now = DateClockNow();
    for (qsizetype record = 0; record < file.TaskCount; ++record) {
        TEntryData* entry = AddEntry(NextEntryId(), tbTable, eoLocal, -1.0, -1, -1);
        if (!entry)
            continue;
        TEntryCells& cells = entry->FCells;
        for (int c = 0; c < count && c < cells.Count(); ++c) {
            const TListFileColumn& column = file.Columns[static_cast<size_t>(c)];
            const QString& line = file.TaskLine(record, c);
            switch (column.Type) {
            case TColumnType::Pulldown:
                if (const std::optional<QString> item = SelectedItem(column.Items, line))
                    cells.Set(c, *item);
                break;
            case TColumnType::Date:
                // A day that is no number, or no date, leaves the cell empty.
                if (const std::optional<double> day = ReadListFileDay(line)) {
                    try {
                        cells.Set(c, DateTimeToCellText(*day));
                    } catch (const Exception&) {
                    }
                }
                break;
            default:
                cells.Set(c, line);
                break;
            }
        }
        entry->FLastChanged = now;
        MarkEndDirty(entry);
        BarStale(entry);
    }
    if (file.TaskCount > 0)
        SetModified(true);
}
