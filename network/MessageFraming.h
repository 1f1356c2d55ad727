#pragma once
// One message on the wire: the source length (4 bytes, little-endian), then
// the source cut into 32768-byte pieces, each a compressed block after its
// 2-byte length; the first piece shorter than 32768 bytes (possibly empty)
// ends the message. Messages follow one another with nothing between them.
//
// The parser takes bytes as they arrive from a peer, in pieces of any size,
// and hands out every message as soon as its last block is in. The declared
// length fixes how many blocks the message has, so the parser never waits
// for more than that and never holds more than one message's blocks; a
// length above the cap, a block longer than a stored piece or a message
// whose blocks do not decode to its declared length ends the stream.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

class TLZR;

// The framed, compressed form of `source`. Raises EWriteError when the
// source is longer than a message may be.
QByteArray EncodeMessage(TLZR& coder, QByteArrayView source);

class TMessageParser
{
public:
    // The largest source length accepted by default: a whole document
    // travels as one message.
    static constexpr uint32_t DefaultMaxMessage = 64u << 20;

    explicit TMessageParser(uint32_t maxMessage = DefaultMaxMessage);

    // Takes the next bytes of the stream and appends each message they
    // complete, decompressed, to `messages`. False once the stream is
    // malformed: it then stays failed and takes nothing more.
    bool Feed(TLZR& coder, QByteArrayView bytes, std::vector<QByteArray>& messages);

    bool Failed() const { return !FError.isEmpty(); }
    QString ErrorText() const { return FError; }
    // True while bytes of an unfinished message are held.
    bool HasPartial() const { return !FBuffer.isEmpty(); }
    // Bytes held for the unfinished message.
    qsizetype PendingBytes() const { return FBuffer.size(); }

private:
    // Walks the held bytes of the current message from FScan; true when its
    // last block is in.
    bool ScanMessage(qsizetype start);
    bool Fail(const QString& reason);

    uint32_t FMaxMessage;
    QByteArray FBuffer;       // bytes not yet handed out, from a message's start
    bool FHaveHeader = false; // the current message's length is read
    uint32_t FBlocksLeft = 0; // blocks of the current message not yet in
    qsizetype FScan = 0;      // offset of the next field within the current message
    QString FError;
};
