#pragma once
// Writing a spreadsheet workbook (.xlsx): named sheets of text cells. The
// file is written atomically.
#include <QString>
#include <QStringList>

#include <vector>

struct TWorkbookSheet
{
    QString Name;
    // Row by row from the sheet's first row; each text one cell from the first column.
    std::vector<QStringList> Rows;
};

// The longest text a workbook cell holds.
inline constexpr qsizetype MaxWorkbookCellLength = 32767;

// A sheet name a workbook accepts: the characters []:*?/\ become "_", the
// apostrophes at either end go, at most 31 characters; "Sheet" for nothing left.
QString WorkbookSheetName(const QString& name);

// Writes the sheets (their names made acceptable) to the file; raises
// EWriteError (translated) when that fails. Answers the number of cells
// cut to MaxWorkbookCellLength.
int WriteWorkbook(const QString& fileName, const std::vector<TWorkbookSheet>& sheets);
