/*
 * Fills a document by fixed rules and writes a document's contents out as text.
 * BuildSampleDocument starts a new document, sets columns, groups, holidays and settings, and adds
 * the entries last, because their cells follow the column counts set before. The entry cells are
 * computed from the loop index, with the longer texts drawn in turn from AwkwardTexts.
 * DocumentFileState reads the same kinds of content back, so a document before saving and one read
 * from the file can be compared as two strings.
 */
#pragma once
// Helpers of the document file's tests, fuzz target and benchmarks: a
// document with every kind of content a file carries, and a text of
// everything a file keeps of a document, for comparisons.
#include "DocumentTestSupport.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <string>

namespace orvdoc {

// Cell texts that a file must keep as they are: "=" inside, blanks at both
// ends, umlauts, CJK, quotes and commas, a lone ";" and "[" at the start.
inline const QStringList& AwkwardTexts()
{
    // Built at the first call and shared afterwards, so the returned reference stays valid. The
    // sample picks texts by index modulo the size, so an added text shifts which cell gets which.
    static const QStringList texts{
        QStringLiteral("a=b=c"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("Gr\u00FC\u00DFe aus K\u00F6ln"),
        QStringLiteral("\u4F1A\u8BAE\u5BA4 \u2014 \u5DE5\u4F5C"),
        QStringLiteral("\"quoted\", with comma"),
        QStringLiteral(";not a comment"),
        QStringLiteral("[not a section]"),
        QString(),
    };
    return texts;
}

// A document with `entries` entries (nine in ten tasks), an extra Tasks
// column with a deadline role, three resources, two groups with their row
// sets, colours, holidays and setup values that differ from the defaults.
inline void BuildSampleDocument(TMainFormDocument& document, int entries)
{
    document.ActionNewExecute(nullptr);
    // Columns 6 and 7 exist from here on, so this must precede their captions, types and roles.
    // The absence table keeps the column count of a new document.
    document.SetTableColumnCount(tbTable, 8);
    document.SetColumnCaption(tbTable, 6, QStringLiteral("Kunde = Ort"));
    document.SetColumnType(tbTable, 6, TColumnType::Text);
    document.SetColumnFormat(tbTable, 6, QStringLiteral("fmt, \"x\""));
    document.SetColumnCaption(tbTable, 7, QStringLiteral("Termin"));
    document.SetColumnType(tbTable, 7, TColumnType::Date);
    document.SetColumnOfRole(tbTable, TColumnRole::Termin, 7);
    document.SetColumnOfRole(tbTable, TColumnRole::TextLeftTop, 6);
    SetPositions(document, OneRowPositions({QStringLiteral("Halle 1"), QStringLiteral("S\u00E4ge"),
                                            QStringLiteral("\u5DE5\u4F5C\u53F0")}));
    // An item with quotes and a comma inside: the comma must not split it in two when the list is
    // written as comma text.
    document.GetColumnItems(tbTable, 4).Add(QStringLiteral("\"a, b\""));
    // The two lists differ in length and values, so swapping them would show. The last value uses
    // the upper byte but still fits a signed 32-bit integer.
    document.ColorsTasks() = {0x0000FF, 0x00FF00, 0x123456, 0x7F000000 + 5};
    document.ColorsAbsent() = {0xFF0000, 0x00FFFF, 0x808080};
    document.AddResourceGroup(QStringLiteral("Gruppe A"), MemberList(OneRowPositions({QStringLiteral("Halle 1")})));
    document.AddResourceGroup(QStringLiteral("\u5DE5 B"), QString());
    // SetRowSet takes no group, so the tab index chosen just before decides where the row set
    // goes. Both groups must exist by now, and the last step leaves tab 0 selected.
    document.SetGroupTabIndex(1);
    document.SetRowSet(rsTop);
    document.SetGroupTabIndex(2);
    document.SetRowSet(rsTopMiddle);
    document.SetGroupTabIndex(0);
    document.SetRowSet(rsTopMiddleBottom);
    document.ClearHolidays();
    for (int i = 0; i < 20; ++i)
        document.AddDefaultHolidays(i, i % 3 != 0);
    document.AddHoliday(QStringLiteral("Betriebsfeier = Sommer"), 12, 6, false, true);
    document.SetZoom(150);
    document.SetColumnWidth(12);
    document.SetTransparency(30);
    document.SetFontName(QStringLiteral("DejaVu Sans"));
    document.SetFontSize(9);
    document.SetSmallTimeChartRowHeight(3);
    // An exact binary fraction, so a round trip through text cannot change it by rounding.
    document.SetTabAreaHeightFraction(0.125);
    document.SetDefaultHolidayReason(QStringLiteral("Urlaub"));
    document.SetDefaultCalcWorkdays(0);
    TMainFormDocument::TPrintSettings print;
    print.HeaderText = QStringLiteral("Planung = \u00DCbersicht");
    print.FooterText = QStringLiteral(" Seite ");
    print.PrintToday = true;
    print.PrintLochrand = true;
    print.PrintFilename = false;
    document.SetPrintSettings(print);

    const QStringList& texts = AwkwardTexts();
    const QStringList positions{QStringLiteral("Halle 1"), QStringLiteral("S\u00E4ge"),
                                QStringLiteral("\u5DE5\u4F5C\u53F0"), QStringLiteral("*")};
    for (int i = 0; i < entries; ++i) {
        // Entries 9, 19, 29 and so on go to the absence table; with fewer than ten entries it gets
        // none.
        const TWhichTable table = i % 10 == 9 ? tbExclude : tbTable;
        TEntryData* entry = document.InsertEntry(document.NextEntryId(), table);
        const int day = 45000 + i % 700;
        document.SetCellTextRaw(entry, 0, positions[i % positions.size()]);
        // Month and day cycle separately, and the day stops at 28 so that it exists in each month.
        // Entry 30 gives 07/03/2024.
        document.SetCellTextRaw(entry, 1,
                                QStringLiteral("%1/%2/2024")
                                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                    .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        document.SetCellTextRaw(entry, 2, i % 4 == 0 ? QString() : QStringLiteral("12/31/2024"));
        document.SetCellTextRaw(entry, 3, QString::number(1 + i % 9));
        // The size is asked per entry because the tables can differ in columns. Entry 5, column 4
        // takes text 9 % 8 = 1 and appends 5 % 12 = 5; the empty text becomes digits alone.
        for (int column = 4; column < entry->Cells().size(); ++column)
            document.SetCellTextRaw(entry, column,
                                    texts[(i + column) % texts.size()] + QString::number(i % (column * 3)));
        // A line break typed into a cell arrives as a blank.
        if (i % 97 == 0)
            document.SetCellText(entry, entry->Cells().size() - 2, QStringLiteral("line\r\nbreak\nattempt\r"), eoQuiet);
        // Set after the cell texts, so this time stands whatever those calls leave behind. The
        // fraction counts minutes: entry 90 gets 45090.0625, which is 01:30.
        document.SetLastChangedRaw(entry, day + (i % 1440) / 1440.0);
    }
}

// Everything a document file keeps of a document, as text: equal texts
// mean equal documents (entry ids aside).
inline std::string DocumentFileState(TMainFormDocument& document)
{
    QStringList out;
    for (TWhichTable table : {tbTable, tbExclude}) {
        out << QStringLiteral("table %1 columns %2").arg(table).arg(document.GetColumnCount(table));
        // Caption and format go in with one arg call, so a "%2" inside a caption is not mistaken
        // for the format's place.
        for (int column = 0; column < document.GetColumnCount(table); ++column)
            out << QStringLiteral("column %1|%2|%3|%4")
                       .arg(document.GetColumnCaption(table, column), document.GetColumnFormat(table, column))
                       .arg(static_cast<int>(document.GetColumnType(table, column)))
                       .arg(document.GetColumnItems(table, column).CommaText());
        QStringList roles;
        for (int role = 0; role < ColumnRoleCount; ++role)
            roles << QString::number(document.ColumnOfRole(table, static_cast<TColumnRole>(role)));
        out << QStringLiteral("roles ") + roles.join(u',');
        // Cells are joined by a control character that the sample texts lack, so a comma in a cell
        // cannot look like a cell boundary. Times are rounded to whole seconds to absorb
        // floating-point noise: 45000 plus one minute gives 3888000060. Entry order counts too.
        document.ForEachEntry(table, esAll, [&out](TEntryData* entry) {
            out << entry->Cells().join(QChar(0x1F)) + QStringLiteral(" @") +
                       QString::number(std::llround(entry->LastChanged() * 86400.0));
        });
    }
    QStringList colors;
    for (TColor color : document.ColorsTasks())
        colors << QString::number(color);
    // Marks where the task colours end; without it, a colour moved from one list to the other
    // could go unnoticed.
    colors << QStringLiteral("/");
    for (TColor color : document.ColorsAbsent())
        colors << QString::number(color);
    out << QStringLiteral("colors ") + colors.join(u' ');
    out << QStringLiteral("groups ") + document.GroupNames().join(u'|') + QStringLiteral(" members ") +
               document.PositionGroups().join(u'|');
    QStringList rowSets;
    for (TRowSet rowSet : document.RowSets())
        rowSets << QString::number(rowSet);
    out << QStringLiteral("rowsets ") + rowSets.join(u',');
    for (const THolidayData& holiday : document.Holidays())
        out << QStringLiteral("holiday %1 %2 %3 %4 %5")
                   .arg(holiday.Name)
                   .arg(holiday.Value)
                   .arg(holiday.Month)
                   .arg(holiday.Enabled)
                   .arg(holiday.Easter);
    const TMainFormDocument::TPrintSettings& print = document.PrintSettings();
    out << QStringLiteral("print %1|%2|%3%4%5%6%7")
               .arg(print.HeaderText, print.FooterText)
               .arg(print.PrintToday)
               .arg(print.PrintHeader)
               .arg(print.PrintFooter)
               .arg(print.PrintFilename)
               .arg(print.PrintLochrand);
    out << QStringLiteral("setup %1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(document.HoursMode())
               .arg(document.GetZoom())
               .arg(document.ColWidth())
               .arg(document.GetTransparency())
               .arg(document.FontName())
               .arg(document.FontSize())
               .arg(document.SmallTimeChartRowHeight())
               .arg(document.TabAreaHeightFraction())
               .arg(document.SaveCompressed());
    out << QStringLiteral("absence defaults %1 %2")
               .arg(document.DefaultHolidayReason())
               .arg(document.DefaultCalcWorkdays());
    return out.join(u'\n').toStdString();
}

} // namespace orvdoc
