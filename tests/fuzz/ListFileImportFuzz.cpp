// Importing arbitrary bytes as a list file never crashes. Bytes that are no
// list file are refused before the document changes; an accepted file
// yields exactly the whole task and absence records its description counts,
// with undo recording running again and the document no longer busy.
#include "FuzzCheck.h"
#include "FuzzApplication.h"
#include "document/ListFile.h"
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    const QString text = DecodeText(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TMainFormDocument document;
    document.ActionNewExecute(nullptr);
    const TMemIniFile settings;
    const int columnsBefore = document.GetColumnCount(tbTable);
    try {
        const TListFile file = ParseListFile(text);
        document.ImportListText(text, settings);
        Check(document.GetColumnCount(tbTable) == file.ColumnCount() + 1);
        Check(document.GetEntryCount(tbTable) == file.TaskCount);
        Check(document.GetEntryCount(tbExclude) == file.AbsenceCount);
    } catch (const EListFileError&) {
        Check(document.GetColumnCount(tbTable) == columnsBefore);
        Check(document.GetEntryCount(tbTable) == 0);
    }
    Check(document.UndoRedo().IsRecording());
    Check(!document.IsBusy());
    return 0;
}
