#pragma once
// The whole document as a framed message, built once and shared by every
// connection that is sent it. Connections differ only in the message's
// number, which sits near the start of the serialised event; since each
// 32768-byte piece is compressed on its own, every piece after the first is
// the same for all numbers of one width and is compressed once. A message
// costs a connection the compression of one piece and a copy.
//
// The bytes are exactly those the transport writes for the same event in
// the binary mode.
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <map>

class TLZR;

class TFullStateMessage
{
public:
    // The whole document's lines, as the whole-document event carries them.
    explicit TFullStateMessage(const QStringList& storage);

    // A hash of the lines: what tells one whole document from another.
    const QByteArray& Fingerprint() const { return FFingerprint; }
    static QByteArray FingerprintOf(const QStringList& storage);
    // The length of the serialised event numbered `transaction`.
    qsizetype SourceSize(int64_t transaction) const;
    // The framed, compressed message of the event numbered `transaction`.
    QByteArray Message(TLZR& coder, int64_t transaction);

private:
    QByteArray NumberBytes(int64_t transaction) const;

    QByteArray FFingerprint;
    // The serialised event: FHead, the number's property, then FBody.
    QByteArray FHead;
    QByteArray FBody;
    // The blocks of the pieces after the first, by the length of what
    // precedes the body.
    std::map<qsizetype, QByteArray> FLaterBlocks;
};
