#pragma once
// Zip archives made in memory, and workbooks of the hostile shapes the
// spreadsheet import meets: a value on the sheet's last row, cells by the
// million, shared strings by the hundred megabytes, all packed small.
#include <QByteArray>

#include <zip.h>

#include <utility>
#include <vector>

namespace orvtest {

using TZipParts = std::vector<std::pair<QByteArray, QByteArray>>;

// A zip archive in memory with these parts, deflated; a name ending in "/" is a folder entry.
inline QByteArray Zip(const TZipParts& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : parts) {
        if (name.endsWith('/')) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), '\0');
    zip_source_read(buffer, bytes.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

enum class THostileShape
{
    // The caption row and one value on row 1,048,576.
    LastRow,
    // Millions of numbers in the first columns, row after row.
    CellBomb,
    // The same, right of the columns the import keeps.
    CellBombOutside,
    // A shared-strings part of hundreds of megabytes.
    SharedStringBomb,
};

// A workbook of one sheet "Orv Table" of that shape, `megabytes` unpacked (the bombs).
inline QByteArray HostileWorkbook(THostileShape shape, int megabytes)
{
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>)";
    const QByteArray workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Orv Table" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray head = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    const QByteArray tail = "</sheetData></worksheet>";
    const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
    QByteArray sheet = head;
    QByteArray strings;
    switch (shape) {
    case THostileShape::LastRow:
        sheet += R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Position</t></is></c></row>)"
                 R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>Ben</t></is></c></row>)";
        break;
    case THostileShape::CellBomb:
    case THostileShape::CellBombOutside: {
        const QByteArray cell = shape == THostileShape::CellBomb ? "<c><v>1</v></c>" : R"(<c r="Z1"><v>1</v></c>)";
        const QByteArray row = "<row>" + cell.repeated(16) + "</row>";
        sheet.reserve(size + head.size() + tail.size());
        while (sheet.size() < size)
            sheet += row;
        break;
    }
    case THostileShape::SharedStringBomb: {
        const QByteArray item = "<si><t>" + QByteArray(1000, 's') + "</t></si>";
        strings.reserve(size + 64);
        strings = "<sst>";
        while (strings.size() < size)
            strings += item;
        strings += "</sst>";
        sheet += R"(<row><c t="s"><v>0</v></c></row>)";
        break;
    }
    }
    sheet += tail;
    TZipParts parts{{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", sheet}};
    if (!strings.isEmpty())
        parts.push_back({"xl/sharedStrings.xml", strings});
    return Zip(parts);
}

} // namespace orvtest
