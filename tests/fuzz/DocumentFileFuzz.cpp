// Reading arbitrary bytes as a document file never crashes and never leaves
// a half-read document: either the read succeeds, and the document then
// writes and reads back, or it fails and the document is a new one.
#include "FuzzCheck.h"
#include "../document/DocumentTestSupport.h"
#include "FuzzApplication.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

orvdoc::TRecordingDocument& Document()
{
    static auto* document = new orvdoc::TRecordingDocument;
    return *document;
}

QString InputPath()
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("orv-document-fuzz-%1.orv").arg(QCoreApplication::applicationPid()));
    return path;
}


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    orvdoc::TRecordingDocument& document = Document();
    {
        QFile file(InputPath());
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == qint64(size));
    }
    document.Messages.clear();
    // A newer version is opened anyway (the recording document answers OK).
    const bool read = document.ReadDocument(InputPath());
    if (read) {
        // What was read can be written and read again.
        QFile file(InputPath());
        const QByteArray bytes = document.RenderDocument(false);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
        file.close();
        document.Messages.clear();
        Check(document.ReadDocument(InputPath()));
    } else {
        Check(!document.Messages.isEmpty());
        Check(document.GetEntryCount(tbTable) + document.GetEntryCount(tbExclude) == 0);
    }
    QFile::remove(InputPath());
    return 0;
}
