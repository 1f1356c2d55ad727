// The document file: its sections, the whole-document reader and writer,
// saving with the previous version kept, the automatic backup, the Save
// commands, the public-holiday rules and the whole-document undo snapshot.
//
// Reading runs in two steps. Parse* reads a storage into a staged image and
// checks every count and required key against what the storage holds: a
// count may not promise more items than the section has lines, a row needs
// its section, and the cells of all rows together may not outnumber the
// lines of their sections. Only then Apply* changes the document, quietly
// (no undo records, no network events) and without anything left that can
// fail on the file's content.
#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/DocumentRender.h"
#include "document/FileLayout.h"
#include "document/Helper.h"
#include "document/Holidays.h"
#include "document/IniValueText.h"
#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "document/TextPool.h"
#include "document/Version.h"
#include "document/WorkProgress.h"
#include "platform/ScopeExit.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Set while Undo reads a whole-document snapshot back: each row parsed,
// built or let go is then a loop point of that undo, which on a big plan may
// stop when the program is to end. An open reads rows the same way, and is
// no loop point of whatever work happens to be under way meanwhile.
thread_local bool SnapshotBeingRead = false;

void SnapshotStep(int64_t done, int64_t total)
{
    if (SnapshotBeingRead)
        TWorkProgress::Step(done, total);
}

} // namespace

namespace {

const QString SectionOrv = QStringLiteral("Orv");
const QString SectionLocale = QStringLiteral("Locale");
const QString SectionSetup = QStringLiteral("Setup");
const QString SectionColor = QStringLiteral("Color");
const QString SectionHolidayColor = QStringLiteral("HolidayColor");
const QString SectionHeader = QStringLiteral("Header");
const QString SectionPositionGroup = QStringLiteral("PositionGroup");
const QString SectionPublicHoliday = QStringLiteral("Public Holiday");
const QString SectionOldHoliday = QStringLiteral("Holiday");
const QString KeyCount = QStringLiteral("Count");
// The entry's id; written into undo snapshots only, where other records
// find their entries by it.
const QString KeyId = QStringLiteral("__id__");
// Absent Days always have the default layout (InitDefaultTable); files keep
// only its reasons and colours.
constexpr int AbsenceColumnCount = 7;

QString TableSection(TWhichTable table, const QString& suffix = QString())
{
    return WhichTableNames[table] + suffix;
}

QString RowSection(TWhichTable table, int row)
{
    return RowSectionPrefix(table) + QString::number(row);
}

void WriteText(TCustomIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteString(section, key, WithoutLineBreaks(value));
}

// A row's stamp as the storage writes a date and time; a stamp no date text
// can show is written empty (the reader stamps the row anew).
void WriteStamp(TCustomIniFile& ini, const QString& section, double stamp)
{
    try {
        ini.WriteDateTime(section, KeyLastChanged, stamp);
    } catch (const EConvertError&) {
        ini.WriteString(section, KeyLastChanged, QString());
    }
}

[[noreturn]] void RaiseDamaged(const QString& section, const QString& key)
{
    throw EReadError(
        TranslateFormat(QStringLiteral("The value of \"%s\" in section [%s] does not fit the file."), {key, section}));
}

[[noreturn]] void RaiseMissing(const QString& section, const QString& key)
{
    throw EReadError(TranslateFormat(QStringLiteral("The file lacks \"%s\" in section [%s]."), {key, section}));
}

// The lines of the whole storage, section headers included: what the file
// could hold. No count may promise more items than that.
int64_t LinesOfStorage(const TCustomIniFile& ini)
{
    return ini.LineCount();
}

// A count read with its default. The count stands for count + `stored`
// items in the section, beside the count's own line. An item may lack any
// of its keys (it reads with their defaults), but one the file names takes
// at least one line: a count that promises more items than the section
// has lines, or one below `lowest`, fails.
int ReadCount(const TCustomIniFile& ini, const QString& section, const QString& key, int defaultValue,
              int lowest = 0, int stored = 0)
{
    if (!ini.ValueExists(section, key))
        return defaultValue;
    const int count = ini.ReadInteger(section, key, std::numeric_limits<int32_t>::min());
    const int64_t items = int64_t(count) + stored;
    if (count < lowest || (items > 0 && items > ini.SectionLineCount(section) - 1))
        RaiseDamaged(section, key);
    return count;
}

TColumnType ColumnTypeOfNumber(int number)
{
    return number >= 0 && number <= static_cast<int>(TColumnType::CheckBox) ? static_cast<TColumnType>(number)
                                                                            : TColumnType::Text;
}

QString ReasonOf(const std::exception& e)
{
    if (const auto* exception = dynamic_cast<const Exception*>(&e))
        return exception->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// --- Staged images ---------------------------------------------------------------------------------------------

struct TMainFormDocument::TSetupImage
{
    struct TColumn
    {
        QString Caption;
        QString Format;
        TColumnType Type = TColumnType::Text;
        QString Items;
    };

    int MinUnit = 0;
    TPrintSettings Print;
    QString DefaultHolidayReason;
    int DefaultCalcWorkdays = 1;
    bool Compressed = true;
    std::array<int32_t, ColumnRoleCount> Roles{};
    std::vector<TColumn> Columns;
    std::vector<TColor> ColorsTasks;
    std::vector<TColor> ColorsAbsent;
    QString HolidayReasons;
    // Tabs 1 .. n: caption and member list.
    std::vector<std::pair<QString, QString>> Groups;
    std::vector<TRowSet> RowSets;
    int FontSize = 10;
    int ColWidth = 8;
    int Zoom = 100;
    int Transparency = 50;
    double TabAreaHeight = 0;
    int SmallTimeChartRowHeight = 2;
    QString FontName;
};

// A table's rows as read from a file. The cells are numbers of texts kept
// once per column, not a list of texts per row: read while the file's whole
// text is still in memory, a list per row would put each row's cells beside
// that text, where numbers cost a few bytes; the entries take the texts
// into their table's texts once the file's text has gone.
struct TMainFormDocument::TRowsImage
{
    struct TRow
    {
        double LastChanged = 0;
        std::optional<int32_t> Id;
    };
    int ColumnCount = 0;
    std::vector<TRow> Rows;
    // Row after row, ColumnCount cells each: the number of the cell's text
    // in its column's pool (TTextPool::NoText where the row has none).
    std::vector<uint32_t> Cells;
    std::vector<TTextPool> Texts;

    const QString& Cell(size_t row, int column) const
    {
        return Texts[size_t(column)].At(Cells[row * size_t(ColumnCount) + size_t(column)]);
    }
};

struct TMainFormDocument::TDocumentImage
{
    int Version = -1;
    int SubVersion = -1;
    TSetupImage Setup;
    std::vector<THolidayData> Holidays;
    TRowsImage Tasks;
    TRowsImage Absences;
    std::optional<double> Offset;
    TArchiveSections Archive;

    bool OldLayout() const { return IsOldFileLayout(Version, SubVersion); }
    bool WithoutReasons() const { return Version <= 2 && SubVersion < 2; }
};

// --- Setup -----------------------------------------------------------------------------------------------------

void TMainFormDocument::WriteSetup(TCustomIniFile& ini)
{
    const TFormatSettings& format = FormatSettings();
    WriteText(ini, SectionLocale, QStringLiteral("ThousandSeparator"), format.ThousandSeparator);
    WriteText(ini, SectionLocale, QStringLiteral("DecimalSeparator"), format.DecimalSeparator);
    WriteText(ini, SectionLocale, QStringLiteral("DateSeparator"), format.DateSeparator);
    WriteText(ini, SectionLocale, QStringLiteral("TimeSeparator"), format.TimeSeparator);
    WriteText(ini, SectionLocale, QStringLiteral("TimeAMString"), format.TimeAMString);
    WriteText(ini, SectionLocale, QStringLiteral("TimePMString"), format.TimePMString);
    WriteText(ini, SectionLocale, QStringLiteral("ListSeparator"), format.ListSeparator);

    ini.WriteInteger(SectionSetup, QStringLiteral("MinUnit"), FHoursMode ? 1 : 0);
    WriteText(ini, SectionSetup, QStringLiteral("Footer"), FPrintSettings.FooterText);
    ini.WriteBool(SectionSetup, QStringLiteral("PrintToday"), FPrintSettings.PrintToday);
    WriteText(ini, SectionSetup, QStringLiteral("Header"), FPrintSettings.HeaderText);
    ini.WriteBool(SectionSetup, QStringLiteral("PrintHeader"), FPrintSettings.PrintHeader);
    ini.WriteBool(SectionSetup, QStringLiteral("PrintFooter"), FPrintSettings.PrintFooter);
    ini.WriteBool(SectionSetup, QStringLiteral("PrintFilename"), FPrintSettings.PrintFilename);
    ini.WriteBool(SectionSetup, QStringLiteral("PrintLochrand"), FPrintSettings.PrintLochrand);
    WriteText(ini, SectionSetup, QStringLiteral("DefaultHolidayReason"), FDefaultHolidayReason);
    ini.WriteBool(SectionSetup, QStringLiteral("DefaultCalcWorkdays"), FDefaultCalcWorkdays == 1);
    ini.WriteBool(SectionSetup, QStringLiteral("Komprimiert"), FSaveCompressed);

    const QString connections = TableSection(tbTable, QStringLiteral("Connections"));
    for (int role = 1; role < ColumnRoleCount; ++role)
        ini.WriteInteger(connections, ColumnRoleNames[role], ColumnOfRole(tbTable, static_cast<TColumnRole>(role)));
    const QString header = TableSection(tbTable, QStringLiteral("Header"));
    for (int column = 0; column < GetColumnCount(tbTable); ++column) {
        const QString c = QString::number(column);
        WriteText(ini, header, QStringLiteral("Caption") + c, GetColumnCaption(tbTable, column));
        WriteText(ini, header, QStringLiteral("Format") + c, GetColumnFormat(tbTable, column));
        ini.WriteInteger(header, QStringLiteral("Type") + c, static_cast<int>(GetColumnType(tbTable, column)));
        WriteText(ini, header, QStringLiteral("Strings") + c, GetColumnItems(tbTable, column).CommaText());
    }

    const auto writeColors = [&ini](const QString& section, const std::vector<TColor>& colors) {
        ini.WriteInteger(section, KeyCount, static_cast<int32_t>(colors.size()));
        for (size_t i = 0; i < colors.size(); ++i)
            ini.WriteInteger(section, SectionColor + QString::number(i), colors[i]);
    };
    writeColors(SectionColor, FColorsTasks);
    writeColors(SectionHolidayColor, FColorsAbsent);

    const int reasons = ColumnOfRole(tbExclude, TColumnRole::Color);
    WriteText(ini, SectionHeader, QStringLiteral("HolidayReason"),
              reasons >= 0 ? GetColumnItems(tbExclude, reasons).CommaText() : QString());

    const int tabs = static_cast<int>(std::min(FGroupNames.size(), FPositionGroups.size()));
    ini.WriteInteger(SectionPositionGroup, KeyCount, tabs);
    for (int i = 1; i < tabs; ++i) {
        WriteText(ini, SectionPositionGroup, QStringLiteral("name") + QString::number(i), FGroupNames[i]);
        WriteText(ini, SectionPositionGroup, QStringLiteral("filter") + QString::number(i), FPositionGroups[i]);
    }

    // The base row height: the current row set shows fewer text rows in a
    // lower row, so the height is scaled back to three rows.
    int rowHeight = RowHeight(0);
    if (GetRowSet() == rsTopMiddle)
        rowHeight = static_cast<int>(std::trunc(rowHeight * 1.5));
    else if (GetRowSet() == rsTop)
        rowHeight *= 3;
    ini.WriteInteger(SectionSetup, QStringLiteral("RowHeight"), rowHeight);
    ini.WriteInteger(SectionSetup, QStringLiteral("ColWidth"), FColWidth);
    ini.WriteInteger(SectionSetup, QStringLiteral("Zoom"), GetZoom());
    ini.WriteInteger(SectionSetup, QStringLiteral("RowSetCount"), static_cast<int32_t>(FRowSets.size()) - 1);
    for (size_t i = 0; i < FRowSets.size(); ++i)
        ini.WriteInteger(SectionSetup, QStringLiteral("RowSet") + QString::number(i), FRowSets[i]);
    ini.WriteInteger(SectionSetup, QStringLiteral("Transparency"), GetTransparency());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    ini.WriteFloat(SectionSetup, QStringLiteral("width"),
                   screenSize.width() > 0 ? double(width()) / screenSize.width() : 0.0);
    ini.WriteFloat(SectionSetup, QStringLiteral("height"),
                   screenSize.height() > 0 ? double(height()) / screenSize.height() : 0.0);
    ini.WriteFloat(SectionSetup, QStringLiteral("tabcontrol1height"), TabAreaHeightFraction());
    ini.WriteInteger(SectionSetup, QStringLiteral("SmallTimeChartRowheight"), FSmallTimeChartRowHeight);
    WriteText(ini, SectionSetup, QStringLiteral("Fontname"), FFontName);
    ini.WriteInteger(SectionSetup, QStringLiteral("Fontsize"), FFontSize);
}

TMainFormDocument::TSetupImage TMainFormDocument::ParseSetup(const TCustomIniFile& ini, int64_t fileLines) const
{
    TSetupImage setup;
    setup.MinUnit = ini.ReadInteger(SectionSetup, QStringLiteral("MinUnit"), 0);
    setup.Print.FooterText = ini.ReadString(SectionSetup, QStringLiteral("Footer"), QString());
    setup.Print.PrintToday = ini.ReadBool(SectionSetup, QStringLiteral("PrintToday"), false);
    setup.Print.HeaderText = ini.ReadString(SectionSetup, QStringLiteral("Header"), QString());
    setup.Print.PrintHeader = ini.ReadBool(SectionSetup, QStringLiteral("PrintHeader"), false);
    setup.Print.PrintFooter = ini.ReadBool(SectionSetup, QStringLiteral("PrintFooter"), false);
    setup.Print.PrintFilename = ini.ReadBool(SectionSetup, QStringLiteral("PrintFilename"), true);
    setup.Print.PrintLochrand = ini.ReadBool(SectionSetup, QStringLiteral("PrintLochrand"), false);
    setup.DefaultHolidayReason = ini.ReadString(SectionSetup, QStringLiteral("DefaultHolidayReason"), QString());
    setup.DefaultCalcWorkdays = ini.ReadBool(SectionSetup, QStringLiteral("DefaultCalcWorkdays"), true) ? 1 : 0;
    setup.Compressed = ini.ReadBool(SectionSetup, QStringLiteral("Komprimiert"), true);

    // The Tasks layout: the column count is required; a column whose keys
    // are missing (or the whole header section) reads with the defaults.
    const QString table = TableSection(tbTable);
    const QString header = TableSection(tbTable, QStringLiteral("Header"));
    const int columns = ini.ReadInteger(table, QStringLiteral("ColCount"), -1);
    if (columns < 0)
        RaiseMissing(table, QStringLiteral("ColCount"));
    if (fileLines < 0)
        fileLines = LinesOfStorage(ini);
    if (columns > fileLines)
        RaiseDamaged(table, QStringLiteral("ColCount"));
    const QString connections = TableSection(tbTable, QStringLiteral("Connections"));
    for (int role = 0; role < ColumnRoleCount; ++role)
        setup.Roles[role] = ini.ReadInteger(connections, ColumnRoleNames[role], -1);
    setup.Columns.resize(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        const QString c = QString::number(column);
        TSetupImage::TColumn& item = setup.Columns[column];
        item.Caption = ini.ReadString(header, QStringLiteral("Caption") + c, QString());
        item.Format = ini.ReadString(header, QStringLiteral("Format") + c, QString());
        item.Type = ColumnTypeOfNumber(ini.ReadInteger(header, QStringLiteral("Type") + c, 0));
        item.Items = ini.ReadString(header, QStringLiteral("Strings") + c, QString());
    }

    // A colour whose key is missing stays the one held at its index (0 for a new index).
    const auto readColors = [&ini, fileLines](const QString& section, const std::vector<TColor>& held) {
        const int count = ini.ReadInteger(section, KeyCount, static_cast<int>(held.size()));
        if (count < 0 || count > fileLines)
            RaiseDamaged(section, KeyCount);
        std::vector<TColor> colors(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            colors[i] = ini.ReadInteger(section, SectionColor + QString::number(i), i < int(held.size()) ? held[i] : 0);
        return colors;
    };
    setup.ColorsTasks = readColors(SectionColor, FColorsTasks);
    setup.ColorsAbsent = readColors(SectionHolidayColor, FColorsAbsent);

    setup.HolidayReasons = ini.ReadString(SectionHeader, QStringLiteral("HolidayReason"), DefaultAbsenceReasons());

    // Tab 0 is not stored; each other tab has a name and a member list.
    const int tabs = ReadCount(ini, SectionPositionGroup, KeyCount, 0, std::numeric_limits<int32_t>::min(), -1);
    for (int i = 1; i < tabs; ++i)
        setup.Groups.emplace_back(
            ini.ReadString(SectionPositionGroup, QStringLiteral("name") + QString::number(i), QString()),
            ini.ReadString(SectionPositionGroup, QStringLiteral("filter") + QString::number(i), QString()));

    const int highestRowSet = ReadCount(ini, SectionSetup, QStringLiteral("RowSetCount"), 0, -1, 1);
    setup.RowSets.resize(static_cast<size_t>(highestRowSet + 1));
    for (int i = 0; i <= highestRowSet; ++i) {
        const int value = ini.ReadInteger(SectionSetup, QStringLiteral("RowSet") + QString::number(i), 0);
        setup.RowSets[i] =
            value >= rsTopMiddleBottom && value <= rsTop ? static_cast<TRowSet>(value) : rsTopMiddleBottom;
    }

    // Files without a font size derive it from their row height.
    if (ini.ValueExists(SectionSetup, QStringLiteral("FontSize")))
        setup.FontSize = ini.ReadInteger(SectionSetup, QStringLiteral("FontSize"), 10);
    else if (ini.ValueExists(SectionSetup, QStringLiteral("RowHeight")))
        setup.FontSize = (ini.ReadInteger(SectionSetup, QStringLiteral("RowHeight"), 30) / 4) * 72 / 92;
    setup.ColWidth = ini.ReadInteger(SectionSetup, QStringLiteral("ColWidth"), 8);
    setup.Zoom = ini.ReadInteger(SectionSetup, QStringLiteral("Zoom"), 100);
    setup.Transparency = ini.ReadInteger(SectionSetup, QStringLiteral("Transparency"), 50);
    setup.TabAreaHeight = ini.ReadFloat(SectionSetup, QStringLiteral("tabcontrol1height"), TabAreaHeightFraction());
    if (!std::isfinite(setup.TabAreaHeight) || setup.TabAreaHeight < 0 || setup.TabAreaHeight > 1)
        setup.TabAreaHeight = TabAreaHeightFraction();
    setup.SmallTimeChartRowHeight =
        ini.ReadInteger(SectionSetup, QStringLiteral("SmallTimeChartRowheight"), FSmallTimeChartRowHeight);
    setup.FontName = ini.ReadString(SectionSetup, QStringLiteral("Fontname"), FFontName);
    setup.FontSize = ini.ReadInteger(SectionSetup, QStringLiteral("Fontsize"), setup.FontSize);
    return setup;
}

void TMainFormDocument::ApplySetup(const TSetupImage& setup)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteSettingsChanged();
    SetMinUnit(setup.MinUnit);
    FPrintSettings = setup.Print;
    FDefaultHolidayReason = setup.DefaultHolidayReason;
    FDefaultCalcWorkdays = setup.DefaultCalcWorkdays;
    FSaveCompressed = setup.Compressed;

    const int columns = static_cast<int>(setup.Columns.size());
    SetColumnCount(tbTable, columns);
    for (int role = 0; role < ColumnRoleCount; ++role)
        SetColumnOfRole(tbTable, static_cast<TColumnRole>(role), setup.Roles[role]);
    for (int column = 0; column < columns; ++column) {
        const TSetupImage::TColumn& item = setup.Columns[column];
        SetColumnCaption(tbTable, column, item.Caption);
        SetColumnFormat(tbTable, column, item.Format);
        SetColumnType(tbTable, column, item.Type);
        GetColumnItems(tbTable, column).SetCommaText(item.Items);
    }

    FColorsTasks = setup.ColorsTasks;
    FColorsAbsent = setup.ColorsAbsent;
    RepaintColorPanels();
    const int reasons = ColumnOfRole(tbExclude, TColumnRole::Color);
    if (reasons >= 0 && reasons < GetColumnCount(tbExclude))
        GetColumnItems(tbExclude, reasons).SetCommaText(setup.HolidayReasons);

    ClearResourceGroups();
    for (const auto& [name, members] : setup.Groups)
        AddResourceGroup(name, members);
    SetRowSet(rsTopMiddleBottom);
    FRowSets = setup.RowSets;
    // The row set in force is the one of the tab shown.
    const size_t tab = static_cast<size_t>(std::max(GetGroupTabIndex(), 0));
    if (tab < FRowSets.size())
        SetRowSet(FRowSets[tab]);
    SetFontSize(setup.FontSize);
    SetColumnWidth(setup.ColWidth);
    SetZoom(setup.Zoom);
    SetTransparency(setup.Transparency);
    SetTabAreaHeightFraction(setup.TabAreaHeight);
    SetSmallTimeChartRowHeight(setup.SmallTimeChartRowHeight);
    SetFontName(setup.FontName);
    SetFontSize(setup.FontSize);
}

void TMainFormDocument::ReadSetup(const TCustomIniFile& ini)
{
    ApplySetup(ParseSetup(ini));
}

bool TMainFormDocument::ReadTableHeader(const TCustomIniFile& ini) const
{
    const int columns = GetColumnCount(tbTable);
    if (ini.ReadInteger(TableSection(tbTable), QStringLiteral("ColCount"), -1) != columns)
        return false;
    const QString connections = TableSection(tbTable, QStringLiteral("Connections"));
    for (int role = 0; role < ColumnRoleCount; ++role) {
        if (ini.ReadInteger(connections, ColumnRoleNames[role], -1) !=
            ColumnOfRole(tbTable, static_cast<TColumnRole>(role)))
            return false;
    }
    const QString header = TableSection(tbTable, QStringLiteral("Header"));
    for (int column = 0; column < columns; ++column) {
        const QString c = QString::number(column);
        if (ini.ReadString(header, QStringLiteral("Caption") + c, QString()) != GetColumnCaption(tbTable, column) ||
            ini.ReadString(header, QStringLiteral("Format") + c, QString()) != GetColumnFormat(tbTable, column) ||
            ini.ReadInteger(header, QStringLiteral("Type") + c, 0) !=
                static_cast<int>(GetColumnType(tbTable, column)) ||
            ini.ReadString(header, QStringLiteral("Strings") + c, QString()) !=
                GetColumnItems(tbTable, column).CommaText())
            return false;
    }
    const int colors = ini.ReadInteger(SectionColor, KeyCount, -1);
    // A stored colour beyond the document's list is a different layout.
    if (colors != static_cast<int>(FColorsTasks.size()))
        return false;
    for (int i = 0; i < colors; ++i) {
        if (ini.ReadInteger(SectionColor, SectionColor + QString::number(i), 0) != FColorsTasks[i])
            return false;
    }
    return true;
}

// --- Holidays --------------------------------------------------------------------------------------------------

void TMainFormDocument::AddDefaultHolidays(int index, bool enabled)
{
    if (index < 0 || index >= BuiltInHolidayCount)
        return;
    const TBuiltInHoliday& holiday = BuiltInHolidays[index];
    AddHoliday(QString::fromUtf16(holiday.Name), holiday.Value, holiday.Month, holiday.Easter, enabled);
}

void TMainFormDocument::AddHoliday(const QString& name, int32_t value, int32_t month, bool easter, bool enabled)
{
    FHolidays.push_back(THolidayData{name, value, month, enabled, easter});
    HolidaysChanged();
}

void TMainFormDocument::ClearHolidays()
{
    FHolidays.clear();
    HolidaysChanged();
}

const THolidayData* TMainFormDocument::GetHoliday(int index) const
{
    return index >= 0 && index < static_cast<int>(FHolidays.size()) ? &FHolidays[index] : nullptr;
}

void TMainFormDocument::WriteHolidays(TCustomIniFile& ini) const
{
    ini.WriteInteger(SectionPublicHoliday, KeyCount, static_cast<int32_t>(FHolidays.size()));
    for (size_t i = 0; i < FHolidays.size(); ++i) {
        const QString item = QStringLiteral("Item") + QString::number(i);
        const THolidayData& holiday = FHolidays[i];
        WriteText(ini, SectionPublicHoliday, item + QStringLiteral("name"), holiday.Name);
        ini.WriteInteger(SectionPublicHoliday, item + QStringLiteral("day"), holiday.Value);
        ini.WriteInteger(SectionPublicHoliday, item + QStringLiteral("month"), holiday.Month);
        ini.WriteBool(SectionPublicHoliday, item + QStringLiteral("enabled"), holiday.Enabled);
        ini.WriteBool(SectionPublicHoliday, item + QStringLiteral("easter"), holiday.Easter);
    }
}

namespace {

std::vector<THolidayData> ParseHolidays(const TCustomIniFile& ini)
{
    const int count = ReadCount(ini, SectionPublicHoliday, KeyCount, 0, std::numeric_limits<int32_t>::min());
    std::vector<THolidayData> holidays;
    for (int i = 0; i < count; ++i) {
        const QString item = QStringLiteral("Item") + QString::number(i);
        THolidayData holiday;
        holiday.Name = ini.ReadString(SectionPublicHoliday, item + QStringLiteral("name"), QString());
        holiday.Value = ini.ReadInteger(SectionPublicHoliday, item + QStringLiteral("day"), 0);
        holiday.Month = ini.ReadInteger(SectionPublicHoliday, item + QStringLiteral("month"), 0);
        holiday.Enabled = ini.ReadBool(SectionPublicHoliday, item + QStringLiteral("enabled"), false);
        holiday.Easter = ini.ReadBool(SectionPublicHoliday, item + QStringLiteral("easter"), false);
        holidays.push_back(holiday);
    }
    return holidays;
}

// Files before version 2.3 switch the built-in holidays on and off by name.
std::vector<THolidayData> ParseOldHolidays(const TCustomIniFile& ini)
{
    std::vector<THolidayData> holidays;
    for (const TBuiltInHoliday& builtIn : BuiltInHolidays) {
        const QString name = QString::fromUtf16(builtIn.Name);
        holidays.push_back(THolidayData{name, builtIn.Value, builtIn.Month,
                                        ini.ReadBool(SectionOldHoliday, name, builtIn.EnabledByDefault),
                                        builtIn.Easter});
    }
    return holidays;
}

} // namespace

void TMainFormDocument::ReadHolidays(const TCustomIniFile& ini)
{
    SetHolidays(ParseHolidays(ini));
}

// --- Table rows ------------------------------------------------------------------------------------------------

void TMainFormDocument::WriteTableRows(TWhichTable table, TCustomIniFile& ini, bool withIds)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    const int columns = GetColumnCount(table);
    const QString section = TableSection(table);
    ini.WriteInteger(section, QStringLiteral("ColCount"), columns);
    ini.WriteInteger(section, QStringLiteral("RowCount"), GetEntryCount(table));
    QStringList keys;
    for (int column = 0; column < columns; ++column)
        keys.append(QString::number(column));
    // A storage in memory without a row section of this table yet (a
    // document or a snapshot being rendered) takes each row as a section of
    // new lines, as writing them one by one would leave it: one look-up of a
    // section per row instead of one per cell, among a million sections.
    TMemIniFile* fresh = dynamic_cast<TMemIniFile*>(&ini);
    if (fresh) {
        const QString prefix = RowSectionPrefix(table);
        ini.ForEachSection([&](QStringView name) {
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                fresh = nullptr;
        });
    }
    TStampTexts stamps;
    int row = 0;
    const int64_t rows = GetEntryCount(table);
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        const TEntryData* entry = EntryOfNode(tree, node);
        if (!entry)
            continue;
        TWorkProgress::Step(row, rows);
        const QString item = RowSection(table, row++);
        if (fresh) {
            TStringList& lines = fresh->AddSection(item);
            lines.SetCapacity(columns + 2);
            if (withIds)
                lines.Add(KeyId + u'=' + QString::number(entry->Id()));
            for (int column = 0; column < columns; ++column)
                lines.Add(keys[column] + u'=' + WithoutLineBreaks(GetCellText(entry, column)));
            lines.Add(KeyLastChanged + u'=' + stamps.Text(entry->LastChanged()));
            continue;
        }
        if (withIds)
            ini.WriteInteger(item, KeyId, entry->Id());
        for (int column = 0; column < columns; ++column)
            WriteText(ini, item, keys[column], GetCellText(entry, column));
        WriteStamp(ini, item, entry->LastChanged());
    }
}

TMainFormDocument::TRowsImage TMainFormDocument::ParseRows(TWhichTable table, const TCustomIniFile& ini,
                                                           int columnCount, const QStringList* keyNames,
                                                           int64_t fileLines)
{
    const QString section = TableSection(table);
    // A row whose section is missing (or whose header line is no section
    // header) has empty cells. Rows, and the cells of all rows together,
    // are bounded by the lines of the file before anything is allocated.
    constexpr int64_t CellsPerLine = 16;
    const int count = ini.ReadInteger(section, QStringLiteral("RowCount"), 0);
    if (fileLines < 0)
        fileLines = LinesOfStorage(ini);
    if (count < 0 || count > fileLines || int64_t(count) * columnCount > CellsPerLine * fileLines)
        RaiseDamaged(section, QStringLiteral("RowCount"));
    // The columns each line name fills; a name may fill several (columns
    // of the same caption), and the first line of a name wins.
    QHash<QString, std::vector<int>> columnsOfName;
    for (int column = 0; column < columnCount; ++column) {
        const QString name =
            keyNames ? (column < keyNames->size() ? keyNames->at(column) : QString()) : QString::number(column);
        if (!name.isEmpty())
            columnsOfName[name.toCaseFolded()].push_back(column);
    }
    // A line's name is folded into one buffer: names of ASCII letters fold
    // by themselves, so that a line costs no text of its own but its cell.
    QString folded;
    const auto columnsOf = [&](QStringView name) -> const std::vector<int>* {
        folded.resize(name.size());
        QChar* out = folded.data();
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (c >= 0x80) {
                folded = name.toString().toCaseFolded();
                break;
            }
            out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
        const auto it = columnsOfName.constFind(folded);
        return it == columnsOfName.constEnd() ? nullptr : &*it;
    };
    // The stamp and the id are named as ReadString finds names: the first
    // line whose name equals ignoring case.
    const auto named = [](QStringView name, const QString& key) {
        return name.size() == key.size() && name.compare(key, Qt::CaseInsensitive) == 0;
    };
    TRowsImage image;
    image.ColumnCount = columnCount;
    image.Rows.reserve(size_t(count));
    // Cells of one column that read the same text share it.
    image.Texts.resize(size_t(columnCount));
    image.Cells.assign(size_t(count) * size_t(columnCount), TTextPool::NoText);
    const double now = DateClockNow();
    constexpr int32_t noId = std::numeric_limits<int32_t>::min();
    for (int row = 0; row < count; ++row) {
        OpenStep(TOpenStage::Reading, row, count);
        SnapshotStep(row, count);
        const QString item = RowSection(table, row);
        TRowsImage::TRow& result = image.Rows.emplace_back();
        uint32_t* const cells = image.Cells.data() + size_t(row) * size_t(columnCount);
        bool stamped = false;
        bool identified = false;
        int32_t id = noId;
        result.LastChanged = now;
        // One walk over the row's lines finds its cells, its stamp and its
        // id; the lines are looked at where the storage keeps them, so a
        // row section of millions of lines is never copied.
        ini.ForEachSectionLine(item, [&](QStringView line) {
            const qsizetype separator = line.indexOf(u'=');
            if (separator < 0)
                return;
            const QStringView name = line.left(separator);
            const QStringView value = line.mid(separator + 1);
            if (!stamped && named(name, KeyLastChanged)) {
                stamped = true;
                double stamp;
                if (TryIniTextToDateTime(value, stamp))
                    result.LastChanged = stamp;
            }
            if (!identified && named(name, KeyId)) {
                identified = true;
                if (!TryIniTextToInteger(value, id))
                    id = noId;
            }
            const std::vector<int>* columns = columnsOf(name);
            if (!columns)
                return;
            for (const int column : *columns) {
                if (cells[column] == TTextPool::NoText)
                    cells[column] = image.Texts[size_t(column)].Index(value);
            }
        });
        if (id != noId)
            result.Id = id;
    }
    return image;
}

void TMainFormDocument::ApplyRows(TWhichTable table, const TRowsImage& rows, bool keepIds)
{
    // Each text of a column's pool is taken into the table's texts once, by
    // the first cell that holds it; the cells after it hold the same slot.
    TCellTexts& texts = FCellTexts[table];
    std::vector<std::vector<uint32_t>> slotOf(rows.Texts.size());
    for (size_t column = 0; column < rows.Texts.size(); ++column)
        slotOf[column].assign(rows.Texts[column].Size(), TCellTexts::NoText);
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        const TRowsImage::TRow& row = rows.Rows[i];
        OpenStep(TOpenStage::Building, int64_t(i), int64_t(rows.Rows.size()));
        SnapshotStep(int64_t(i), int64_t(rows.Rows.size()));
        TEntryData* entry = InsertEntry(keepIds && row.Id ? *row.Id : NextEntryId(), table);
        if (!entry)
            continue;
        const int columns = std::min(entry->CellCount(), rows.ColumnCount);
        const uint32_t* cells = rows.Cells.data() + i * size_t(rows.ColumnCount);
        for (int column = 0; column < columns; ++column) {
            const uint32_t index = cells[column];
            if (index == TTextPool::NoText)
                continue;
            uint32_t& slot = slotOf[size_t(column)][index];
            if (slot == TCellTexts::NoText) {
                slot = texts.Take(rows.Texts[size_t(column)].At(index));
                entry->FCells.SetSlot(column, slot);
                texts.Release(slot);
            } else {
                entry->FCells.SetSlot(column, slot);
            }
        }
        entry->FLastChanged = row.LastChanged;
    }
}

void TMainFormDocument::AddRows(TWhichTable table, const TRowsImage& rows)
{
    TUndoSuspendGuard quiet(*FUndoRedo);
    TTreesUpdateGuard update(*this);
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        TEntryData* entry = AddEntry(NextEntryId(), table, eoQuiet, -1.0, -1, -1);
        if (!entry)
            continue;
        for (int column = 0; column < entry->CellCount() && column < rows.ColumnCount; ++column)
            SetCellText(entry, column, rows.Cell(i, column), eoQuiet);
        entry->FLastChanged = rows.Rows[i].LastChanged;
    }
}

void TMainFormDocument::ReadTableRows(TWhichTable table, const TCustomIniFile& ini)
{
    AddRows(table, ParseRows(table, ini, GetColumnCount(table), nullptr));
}

void TMainFormDocument::ReadTableRowsOld(TWhichTable table, const TCustomIniFile& ini)
{
    QStringList keys = OldAbsenceKeys();
    if (table == tbTable) {
        keys.clear();
        for (int column = 0; column < GetColumnCount(tbTable); ++column)
            keys.append(GetColumnCaption(tbTable, column));
    }
    AddRows(table, ParseRows(table, ini, GetColumnCount(table), &keys));
}

// --- The whole document ----------------------------------------------------------------------------------------

QByteArray TMainFormDocument::RenderDocument(bool compressed)
{
    // What long work left half done is no document: the state before the
    // work is kept elsewhere, and this would overwrite it.
    if (FNotWhole)
        throw Exception(QStringLiteral("The document was left half changed; it is not written."));
    return RenderDocumentText(*this, compressed);
}

TMainFormDocument::TArchiveSections TMainFormDocument::ArchiveSectionsOf(const TCustomIniFile& ini)
{
    // The names are walked, not listed: a file of millions of sections would
    // otherwise need a list of millions of names to find the few archived
    // ones. Each name counts once, as the storage finds sections by name: a
    // name repeated in a damaged file would read the first such section
    // again for every repetition.
    std::vector<QString> names;
    QSet<QString> seen;
    ini.ForEachSection([&](QStringView name) {
        if (name.compare(u"Archiv", Qt::CaseInsensitive) != 0 && !name.startsWith(u"ArchivItem", Qt::CaseInsensitive))
            return;
        QString folded = name.toString().toCaseFolded();
        if (seen.contains(folded))
            return;
        seen.insert(std::move(folded));
        names.push_back(name.toString());
    });
    TArchiveSections archive;
    TStringList lines;
    for (const QString& name : names) {
        ini.ReadSectionValues(name, lines);
        QStringList values;
        for (int i = 0; i < lines.Count(); ++i)
            values.append(lines[i]);
        archive.emplace_back(name, values);
    }
    return archive;
}

QByteArray TMainFormDocument::RenderIni(const TCustomIniFile& ini, bool compressed)
{
    // The ini text as GetStrings and Text would give it, built section by
    // section: one list of every line of a large document costs more than
    // the rest of the rendering. Each section's lines are as a read of its
    // values gives them (the first section of a name), appended where the
    // storage keeps them: no copy of a line, and no text of its own per line.
    QString content;
    QString name;
    ini.ForEachSection([&](QStringView section) {
        name.resize(0);
        name.append(section);
        content.append(u'[').append(section).append(u"]\r\n");
        ini.ForEachSectionLine(name, [&content](QStringView line) { content.append(line).append(u"\r\n"); });
        content.append(u"\r\n");
    });
    const QByteArray text = EncodeText(content);
    if (compressed) {
        TMemoryStream plain;
        plain.WriteBuffer(text.constData(), text.size());
        plain.SetPosition(0);
        TMemoryStream packed;
        if (TLZR().CompressStream(plain, packed))
            return QByteArray(reinterpret_cast<const char*>(packed.Memory()), static_cast<qsizetype>(packed.Size()));
    }
    return text;
}

void TMainFormDocument::StoreFile(const QString& fileName, const QByteArray& bytes, bool keepPrevious)
{
    WriteFileAtomically(fileName, bytes, keepPrevious);
}

void TMainFormDocument::WriteDocument(const QString& fileName)
{
    StoreFile(fileName, RenderDocument(FSaveCompressed), false);
}

bool TMainFormDocument::ReadDocument(const QString& fileName)
{
    // What the file sets is the document as it was saved, not a change.
    const auto opening = ScopeExit([this, was = FOpening] { FOpening = was; });
    FOpening = true;
    const TVersionWords program = ProgramVersion();
    std::optional<TDocumentImage> image;
    try {
        if (!QFileInfo(fileName).isFile())
            throw EFOpenError(TranslateFormat(QStringLiteral("File %s does not exist."), {fileName}));
        // The load of a large file is part of its open: it shows its
        // progress and is given up with it.
        const TMemIniFile ini(fileName,
                              [this](int64_t done, int64_t total) { OpenCheck(TOpenStage::Loading, done, total); });
        const int version = ini.ReadInteger(SectionOrv, QStringLiteral("Version"), -1);
        const int subVersion = ini.ReadInteger(SectionOrv, QStringLiteral("SubVersion"), -1);
        if (version > program.Major || (version == program.Major && subVersion > program.Minor)) {
            const QString programText = QString::number(program.Major) + u'.' + QString::number(program.Minor);
            const QString fileText = QString::number(version) + u'.' + QString::number(subVersion);
            const int answer =
                AskUser(TranslateFormat(QStringLiteral("The file was created with a newer Orv version.\\nOrv version: "
                                                       "%s\\nFile-version: %s\\nOpen file anyway?"),
                                        {programText, fileText}),
                        mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel));
            if (answer != mrOk)
                return false;
        }
        image.emplace();
        image->Version = version;
        image->SubVersion = subVersion;
        const int64_t lines = LinesOfStorage(ini);
        image->Setup = ParseSetup(ini, lines);
        if (image->OldLayout()) {
            image->Holidays = ParseOldHolidays(ini);
            QStringList taskKeys;
            for (const TSetupImage::TColumn& column : image->Setup.Columns)
                taskKeys.append(ColumnCaptionOfText(column.Caption));
            image->Tasks = ParseRows(tbTable, ini, static_cast<int>(image->Setup.Columns.size()), &taskKeys, lines);
            image->Absences = ParseRows(tbExclude, ini, AbsenceColumnCount, &OldAbsenceKeys(), lines);
        } else {
            image->Holidays = ParseHolidays(ini);
            image->Tasks = ParseRows(tbTable, ini, static_cast<int>(image->Setup.Columns.size()), nullptr, lines);
            image->Absences = ParseRows(tbExclude, ini, AbsenceColumnCount, nullptr, lines);
        }
        image->Archive = ArchiveSectionsOf(ini);
        if (!ini.ReadString(SectionOrv, QStringLiteral("Offset"), QString()).isEmpty()) {
            const double offset = ini.ReadDate(SectionOrv, QStringLiteral("Offset"), std::nan(""));
            if (std::isnan(offset))
                RaiseDamaged(SectionOrv, QStringLiteral("Offset"));
            image->Offset = offset;
        }
    } catch (const std::exception& e) {
        image.reset();
        FPendingChanges = false;
        AskUser(TranslateFormat(QStringLiteral("File %s could not be read:\\n%s"), {fileName, ReasonOf(e)}), mtError,
                MsgButton(mbOK));
    }
    if (image) {
        try {
            ApplyDocument(*image);
            return true;
        } catch (const std::exception& e) {
            FPendingChanges = false;
            AskUser(TranslateFormat(QStringLiteral("File %s could not be read:\\n%s"), {fileName, ReasonOf(e)}),
                    mtError, MsgButton(mbOK));
        }
    }
    ActionNewExecute(nullptr);
    FUntitled = true;
    return false;
}

void TMainFormDocument::ApplyDocument(const TDocumentImage& image)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteReplaced();
    TUndoSuspendGuard quiet(*FUndoRedo);
    TBusyGuard busy(*this, QString());
    ClearTable(tbTable);
    InitDefaultTable(tbExclude);
    ApplySetup(image.Setup);
    SetHolidays(image.Holidays);
    ApplyRows(tbTable, image.Tasks, false);
    ApplyRows(tbExclude, image.Absences, false);
    FArchiveSections = image.Archive;

    if (image.WithoutReasons()) {
        // Absences of these files have neither a reason nor a working-days flag.
        const int reason = ColumnOfRole(tbExclude, TColumnRole::Color);
        const int workdays = ColumnOfRole(tbExclude, TColumnRole::LengthWithWeekend);
        const QString holiday = TranslateText(QStringLiteral("Holiday"));
        ForEachEntry(tbExclude, esAll, [&](TEntryData* entry) {
            if (reason >= 0 && reason < entry->CellCount())
                entry->FCells.Set(reason, holiday);
            if (workdays >= 0 && workdays < entry->CellCount())
                entry->FCells.Set(workdays, YesNoTexts[0]);
        });
    }

    if (image.Offset) {
        // The file's dates are relative to the day it names: they move to
        // today, each as a changed cell (its row changed now). Empty cells
        // and cells that hold no date stay as they are.
        const double days = std::trunc(DateClockNow()) - std::trunc(*image.Offset);
        const auto shift = [&](TEntryData* entry, TColumnRole role, bool wholeDays) {
            const int column = ColumnOfRole(entry->Table(), role);
            if (column < 0 || column >= entry->CellCount() || entry->Cell(column).isEmpty())
                return;
            try {
                double date = CellTextToDateTime(entry->Cell(column)) + days;
                if (wholeDays)
                    date = std::trunc(date);
                SetCellText(entry, column, DateTimeToCellText(date), eoQuiet);
            } catch (const std::exception&) {
            }
        };
        ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
            shift(entry, TColumnRole::Start, entry->Table() == tbExclude);
            shift(entry, TColumnRole::Termin, false);
        });
        FDatesShifted = true;
    }
    // The catch-up derives every entry's fields and the rows: a failure
    // there is a failed read, not a document half derived.
    if (!busy.End())
        throw EReadError(TranslateText(BusyEndFailure()));
}

// --- Saving ----------------------------------------------------------------------------------------------------

namespace {

// A save under `name` that would go through a link to anything but a regular
// file of the user's in a folder of the user's, through a link of another
// user, or through a link in the lock's place: tells the user why and
// answers true, before anything is written or changed.
bool RefuseLinkedSaveTarget(TMainFormDocument& document, const QString& name)
{
    const QString fileName = ResolveFileLinks(name);
    // A link left unfollowed is another user's: saving must neither write
    // where it leads nor replace it.
    if (QFileInfo(fileName).isSymLink() && !IsTrustedLink(fileName)) {
        document.AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"),
                                         {fileName, TranslateText(QStringLiteral("It is a link of another user."))}),
                         mtError, MsgButton(mbOK));
        return true;
    }
    // Replacing whatever else a link leads to would put the document in
    // place of a device, a FIFO or a file of another user: the program may
    // have the right to.
    const QString refusal = LinkTargetRefusal(name);
    if (!refusal.isEmpty()) {
        document.AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {name, refusal}), mtError,
                         MsgButton(mbOK));
        return true;
    }
    // A link in the lock's place is never followed (taking the lock refuses
    // it too, but a Save As would have renamed the document by then).
    const QString lock = LockFileNameOf(fileName);
    if (fileName != document.LockedFileName() && QFileInfo(lock).isSymLink()) {
        document.AskUser(
            TranslateFormat(
                QStringLiteral("File %s could not be saved:\\n%s"),
                {fileName, TranslateFormat(QStringLiteral("The lock file %s is no regular file."), {lock})}),
            mtError, MsgButton(mbOK));
        return true;
    }
    return false;
}

} // namespace

bool TMainFormDocument::SaveDocument(const QString& name)
{
    FinishPendingEdit();
    // Through a link the real file is replaced, not the link.
    const QString fileName = ResolveFileLinks(name);
    if (RefuseLinkedSaveTarget(*this, name))
        return false;
    switch (SetLockFile(fileName)) {
    case TLockFile::TResult::Locked:
        break;
    case TLockFile::TResult::HeldByOther:
        AskUser(TranslateFormat(QStringLiteral("File %s is used by %s.\\nChanges must be saved with a different name."),
                                {fileName, LockHolderText(fileName)}),
                mtInformation, MsgButton(mbOK));
        return false;
    case TLockFile::TResult::CannotCreate:
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, LockErrorText()}),
                mtError, MsgButton(mbOK));
        return false;
    }
    try {
        // A long save shows its progress and runs to its end: it is what
        // keeps the changes, also when the program is asked to end meanwhile.
        const TWorkProgress work(fileName, TWorkProgress::TKind::ToTheEnd);
        StoreFile(fileName, RenderDocument(FSaveCompressed), true);
    } catch (const EKeepPreviousError&) {
        AskUser(TranslateText(QStringLiteral("File could not be saved, please try saving with a different filename")),
                mtWarning, MsgButton(mbOK));
        return false;
    } catch (const std::exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, ReasonOf(e)}), mtError,
                MsgButton(mbOK));
        return false;
    }
    // A backup older than the file it backs up is no use; failing to remove
    // it leaves it to be offered (and declined) at the next opening.
    QFile::remove(fileName + QStringLiteral(".backup"));
    AddToLastFiles(fileName);
    SetModified(false);
    FPendingChanges = false;
    FUntitled = false;
    return true;
}

void TMainFormDocument::BackupTimerTimer()
{
    // Half a document is no backup: the timer comes again.
    if (DocumentBeingRead())
        return;
    FBackupTimer->stop();
    // Only a document with a file has a place for its backup.
    if (FLockedFileName.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteBackup();
    } catch (const std::exception&) {
        // The next change arms the timer again.
    }
    QGuiApplication::restoreOverrideCursor();
}

void TMainFormDocument::WriteBackup()
{
    // A link in the backup's place is written through only to a file of
    // the user's; anything else it leads to is left alone, and so is the link.
    WriteDocument(OwnedLinkTarget(FLockedFileName + QStringLiteral(".backup")));
    FBackupCurrent = true;
}

bool TMainFormDocument::KeepStateBeforeLongWork()
{
    // What a signal keeps of a modified document is its backup (see the
    // window's close by signal); an unchanged one is its file.
    if (!Modified() || FLockedFileName.isEmpty() || IsClientConnected() || FBackupCurrent)
        return true;
    try {
        WriteBackup();
    } catch (const std::exception&) {
        return false;
    }
    FBackupTimer->stop();
    return true;
}

void TMainFormDocument::ActionSaveExecute(QObject* sender)
{
    // Without the lock (another user holds it, or it could not be made)
    // the file is not this instance's to write: the user names another.
    if (FUntitled || FLockedFileName.isEmpty())
        ActionSaveAsExecute(sender);
    else
        SaveDocument(FDocumentFileName);
}

void TMainFormDocument::ActionSaveAsExecute(QObject* /*sender*/)
{
    const QString fileName = ChooseSaveFileName(TranslateText(QStringLiteral("Orv files (*.orv)")));
    if (fileName.isEmpty())
        return;
    if (!ConfirmOverwrite(fileName))
        return;
    // Refused, the document keeps its name as well as its changes.
    if (RefuseLinkedSaveTarget(*this, fileName))
        return;
    SetDocumentFileName(fileName);
    SaveDocument(fileName);
}

// --- Undo snapshot ---------------------------------------------------------------------------------------------

void TMainFormDocument::WriteUndoSnapshot(TMemIniFile& ini)
{
    WriteSetup(ini);
    WriteTableRows(tbTable, ini, true);
    WriteTableRows(tbExclude, ini, true);
}

void TMainFormDocument::ReadUndoSnapshot(const TMemIniFile& ini)
{
    SnapshotBeingRead = true;
    const auto read = ScopeExit([] { SnapshotBeingRead = false; });
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteReplaced();
    const int64_t lines = LinesOfStorage(ini);
    const TSetupImage setup = ParseSetup(ini, lines);
    const TRowsImage tasks = ParseRows(tbTable, ini, static_cast<int>(setup.Columns.size()), nullptr, lines);
    const TRowsImage absences = ParseRows(tbExclude, ini, GetColumnCount(tbExclude), nullptr, lines);
    TTreesUpdateGuard update(*this);
    int64_t deleted = 0;
    const int64_t entries = GetEntryCount(tbTable) + GetEntryCount(tbExclude);
    for (TWhichTable table : {tbTable, tbExclude})
        ForEachEntry(table, esAll, [&](TEntryData* entry) {
            DeleteEntry(entry, eoQuiet);
            SnapshotStep(++deleted, entries);
        });
    ApplySetup(setup);
    ApplyRows(tbTable, tasks, true);
    ApplyRows(tbExclude, absences, true);
    UpdateAllEntryFields();
    RebuildPositionRows();
    RequestDateRangeUpdate(true);
    TabControl1Change(nullptr);
    PageControl1Change(nullptr);
}
