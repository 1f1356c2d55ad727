#pragma once
// Writing a spreadsheet workbook (.xlsx): named sheets of cells that hold a
// text, a number or a date, as a spreadsheet holds what a user types. The
// file is written atomically.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

struct TWorkbookCell
{
    enum class TKind : uint8_t
    {
        Text,
        Number,
        // A date-time in days since 30 December 1899, shown as a date...
        Date,
        // ... or as a date and a time of day.
        DateTime,
    };
    TKind Kind = TKind::Text;
    QString Text;
    double Value = 0;

    TWorkbookCell() = default;
    TWorkbookCell(const QString& text) : Text(text) {}
    static TWorkbookCell Number(double value) { return {TKind::Number, value}; }
    static TWorkbookCell Date(double value, bool withTime) { return {withTime ? TKind::DateTime : TKind::Date, value}; }

private:
    TWorkbookCell(TKind kind, double value) : Kind(kind), Value(value) {}
};

// One row from the first column on.
struct TWorkbookRow
{
    std::vector<TWorkbookCell> Cells;

    TWorkbookRow(const QStringList& texts) : Cells(texts.begin(), texts.end()) {}
    TWorkbookRow(std::vector<TWorkbookCell> cells) : Cells(std::move(cells)) {}
    TWorkbookRow(std::initializer_list<TWorkbookCell> cells) : Cells(cells) {}
};

struct TWorkbookSheet
{
    QString Name;
    // Row by row from the sheet's first row.
    std::vector<TWorkbookRow> Rows;
};

// The longest text a workbook cell holds.
inline constexpr qsizetype MaxWorkbookCellLength = 32767;

// A sheet name a workbook accepts: the characters []:*?/\ become "_", the
// apostrophes at either end go, at most 31 characters; "Sheet" for nothing left.
QString WorkbookSheetName(const QString& name);

// The spreadsheet's number format of a date format of ours ("dd.MM.yyyy"
// gives "dd.mm.yyyy"); with `withTime` hours and minutes follow.
QString WorkbookDateFormat(const QString& dateFormat, QChar timeSeparator, bool withTime);

// Writes the sheets (their names made acceptable) to the file, dates in
// the format-settings' short date format; raises EWriteError (translated)
// when that fails. Answers the number of cells cut to MaxWorkbookCellLength.
int WriteWorkbook(const QString& fileName, const std::vector<TWorkbookSheet>& sheets);
