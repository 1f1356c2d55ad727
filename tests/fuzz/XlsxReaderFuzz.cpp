// Reads arbitrary bytes as a spreadsheet workbook and checks:
// - the reader never reads or writes out of bounds (the sanitizers watch)
//   and refuses what it cannot read with its own error only;
// - an accepted workbook keeps within the limits it was given: its sheets,
//   rows, columns and texts;
// - each sheet is found again by its name, and its last row holds a value;
// - only rows with a value in the kept columns are kept, and no cell right
//   of them.
#include "FuzzCheck.h"
#include "FuzzApplication.h"
#include "app/XlsxReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    TXlsxLimits limits;
    limits.MaxPartBytes = 4 * 1024 * 1024;
    limits.MaxUnpackedBytes = 8 * 1024 * 1024;
    limits.MaxRows = 5000;
    limits.MaxColumns = 200;
    limits.MaxCells = 100000;
    limits.MaxSharedStrings = 100000;
    limits.MaxSheets = 50;
    limits.KeptColumns = 20;
    limits.MaxKeptBytes = 8 * 1024 * 1024;
    limits.MaxRunBytes = 256 * 1024;
    try {
        const TXlsxWorkbook book =
            TXlsxWorkbook::Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
        Check(book.Sheets().size() <= size_t(limits.MaxSheets));
        for (const TXlsxSheet& sheet : book.Sheets()) {
            Check(sheet.RowCount() <= limits.MaxRows);
            Check(book.FindSheet(sheet.Name) != nullptr);
            if (sheet.RowCount() == 0)
                continue;
            bool lastRowHasValue = false;
            for (int c = 0; c < limits.KeptColumns; ++c) {
                if (const TXlsxCell* cell = sheet.Cell(sheet.RowCount() - 1, c)) {
                    Check(cell->HasValue());
                    Check(cell->Text.size() <= limits.MaxPartBytes);
                    lastRowHasValue = true;
                }
            }
            Check(lastRowHasValue);
            Check(sheet.Cell(sheet.RowCount(), 0) == nullptr);
            Check(sheet.Cell(0, limits.MaxColumns) == nullptr);
            const std::vector<int> rows = sheet.RowsWithValues();
            Check(!rows.empty() && rows.back() == sheet.RowCount() - 1);
            for (size_t i = 0; i < rows.size(); ++i) {
                Check(i == 0 || rows[i - 1] < rows[i]);
                Check(sheet.Cell(rows[i], limits.KeptColumns) == nullptr);
                bool hasValue = false;
                for (int c = 0; c < limits.KeptColumns && !hasValue; ++c)
                    hasValue = sheet.Cell(rows[i], c) != nullptr;
                Check(hasValue);
            }
        }
    } catch (const EXlsxError&) {
    }
    return 0;
}
