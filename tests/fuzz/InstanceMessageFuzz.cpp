// Feeds arbitrary bytes, as another process may write them to an instance's
// socket, through the request reader in reads of varying sizes, and checks:
// - the lines equal those of one plain split of the whole stream, up to
//   the first line longer than the limit, after which nothing is delivered;
//   the limit is on the bytes on the wire, as the reader counts them
//   (invalid UTF-8 decodes to replacement characters, which take more
//   bytes when encoded again, so a delivered text's UTF-8 may be longer);
// - every line's bytes read as an answer, as an asking instance reads them,
//   either are none or encode back to a line that reads as the same value.
// The first byte chooses the sizes of the reads.
#include "FuzzCheck.h"
#include "app/InstanceChannel.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The lines' bytes a correct reader splits off the whole stream at once.
QList<QByteArray> PlainLines(const QByteArray& bytes, bool& invalid)
{
    QList<QByteArray> lines;
    invalid = false;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype length = (end < 0 ? bytes.size() : end) - start;
        if (length > TInstanceLineReader::MaxLineLength) {
            invalid = true;
            return lines;
        }
        if (end < 0)
            return lines;
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    TInstanceLineReader reader;
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        lines += reader.Feed(bytes.mid(at, step));
    bool invalid = false;
    const QList<QByteArray> raw = PlainLines(bytes, invalid);
    Check(reader.Invalid() == invalid);
    Check(lines.size() == raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        Check(lines[i] == QString::fromUtf8(raw[i]));
        if (const std::optional<QJsonValue> value = DecodeInstanceAnswer(raw[i])) {
            const QByteArray again = EncodeInstanceAnswer(*value);
            Check(again.endsWith('\n') && again.count('\n') == 1);
            Check(DecodeInstanceAnswer(again.chopped(1)) == value);
        }
    }
    return 0;
}
