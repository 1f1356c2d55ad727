#pragma once
// The file text of a whole document, as Save, Save As and the backups write
// it. A document file is ini text: the version, the setup, the holidays,
// each table's header section followed by one section per row
// ("tbTableItem" + n, its cells keyed by column number and the stamp of its
// last change), then the archived sections read from the file. Older
// versions and other instances read these files, so the bytes never change
// with the way they are made.
#include "document/EntryData.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>

class TMainFormDocument;
class TMemIniFile;

// A row's section is named by this and the row's number.
inline QString RowSectionPrefix(TWhichTable table)
{
    return WhichTableNames[table] + QStringLiteral("Item");
}
// The key of a row's stamp of its last change.
inline const QString KeyLastChanged = QStringLiteral("__lastchanged__");

// The file text of `document`, compressed or plain: the few sections of its
// setup through an ini storage, its rows written straight into the bytes
// (a row as a section of a storage costs a dozen strings, and a million
// rows made the storage most of a save). A compressed text is coded on
// worker threads while it is written, so that only the coded stream is ever
// whole. The bytes are those of RenderDocumentThroughStorage.
QByteArray RenderDocumentText(TMainFormDocument& document, bool compressed);

// The same file text with every row a section of an ini storage first,
// rendered from the storage: the way a document was written until its rows
// went straight into the bytes, and the rule that way keeps byte for byte.
// Also taken when the storage of the setup holds a section named like a row
// (a hand-made archive), since the storage then merges the two.
QByteArray RenderDocumentThroughStorage(TMainFormDocument& document, bool compressed);

// The texts of rows' stamps of their last change, each made once through
// the storage's own writing of dates and times (a stamp no date text can
// show is written empty): the rows of a plan share a few stamps.
class TStampTexts
{
public:
    TStampTexts();
    ~TStampTexts();
    TStampTexts(const TStampTexts&) = delete;
    TStampTexts& operator=(const TStampTexts&) = delete;

    const QString& Text(double stamp)
    {
        if (!FKnown || std::memcmp(&stamp, &FStamp, sizeof stamp) != 0)
            Make(stamp);
        return FText;
    }

private:
    void Make(double stamp);

    std::unique_ptr<TMemIniFile> FScratch;
    double FStamp = 0;
    bool FKnown = false;
    QString FText;
};
