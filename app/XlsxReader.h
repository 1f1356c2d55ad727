#pragma once
// Reading a spreadsheet workbook (.xlsx: a zip archive of XML parts) that a
// user picked for the import. The bytes come from outside and are treated
// as hostile: the archive's entry count, every part's unpacked size and the
// sum of them are capped, whatever sizes the archive claims; the parts are
// read as a stream, so what a workbook costs is what is kept of it: the
// cells that hold a value in the columns asked for, whose texts, with the
// shared strings, count against a budget of bytes. Part names and
// relationship targets resolve inside the archive, and those that climb
// out of it or are absolute on another drive are refused; rows, columns,
// cells and shared-string indexes are checked before use. A workbook that
// breaks a rule is refused whole.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The workbook cannot be read; the message is translated.
ORV_DECLARE_EXCEPTION(EXlsxError, EReadError);

struct TXlsxCell
{
    enum class TKind : uint8_t
    {
        Empty,
        Text,
        Number,
        Boolean,
        Date,
    };
    TKind Kind = TKind::Empty;
    QString Text;
    // Number; Boolean as 0 or 1; Date in days since 30 December 1899.
    double Value = 0;

    // Holds something a person would call a value.
    bool HasValue() const { return Kind != TKind::Empty && !(Kind == TKind::Text && Text.isEmpty()); }
};

struct TXlsxLimits
{
    int64_t MaxEntries = 10000;
    int64_t MaxPartBytes = int64_t(256) * 1024 * 1024;
    int64_t MaxUnpackedBytes = int64_t(512) * 1024 * 1024;
    int32_t MaxRows = 1048576;
    int32_t MaxColumns = 16384;
    // Cells read, kept or not.
    int64_t MaxCells = int64_t(16) * 1024 * 1024;
    int64_t MaxSharedStrings = int64_t(16) * 1024 * 1024;
    int32_t MaxSheets = 1024;
    // Cells from this column on are read past and not kept.
    int32_t KeptColumns = 16384;
    // What the shared strings and the kept cells, with their texts, may
    // take together.
    int64_t MaxKeptBytes = int64_t(64) * 1024 * 1024;
    // The longest stretch of a part without markup: one text, tag, comment
    // or section, which the XML reader holds whole.
    int64_t MaxRunBytes = int64_t(1) * 1024 * 1024;
};

// One worksheet: the cells that hold a value, row by row.
class TXlsxSheet
{
public:
    QString Name;

    // Rows counted from 0 (the sheet's row 1) up to the last that holds a value.
    int RowCount() const { return FRows.empty() ? 0 : FRows.rbegin()->first + 1; }
    // The rows that hold a value, in order; rows without one are not kept.
    std::vector<int> RowsWithValues() const;
    // The cell at row and column (both from 0); nullptr for an empty one.
    const TXlsxCell* Cell(int row, int column) const;
    // Keeps the cell; a later one at the same place replaces it.
    void SetCell(int row, int column, TXlsxCell cell);

private:
    // Per row its cells by column, sorted by column.
    std::map<int, std::vector<std::pair<int, TXlsxCell>>> FRows;
};

class TXlsxWorkbook
{
public:
    // Raises EXlsxError for bytes that are no workbook or break a limit.
    static TXlsxWorkbook Read(const QByteArray& bytes, const TXlsxLimits& limits = {});

    const std::vector<TXlsxSheet>& Sheets() const { return FSheets; }
    // The sheet of that name, any case (as spreadsheets compare sheet
    // names); nullptr when there is none.
    const TXlsxSheet* FindSheet(const QString& name) const;
    // Dates count from 1 January 1904 in the file.
    bool Date1904() const { return FDate1904; }

private:
    std::vector<TXlsxSheet> FSheets;
    bool FDate1904 = false;
    friend class TXlsxParser;
};

// The reference "B12" as a row and column from 0; false for no reference.
bool ParseCellReference(const QString& reference, int& row, int& column);
