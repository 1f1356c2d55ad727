#pragma once
// Fields of the tree's binary streams: little-endian signed 32-bit integers
// and counted strings. The reader treats its input as untrusted: every count
// and length is checked against the bytes that remain before anything is
// allocated, and a short or corrupt stream raises EReadError.
#include "platform/Streams.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

class TGridStreamWriter
{
public:
    explicit TGridStreamWriter(TStream& stream) : FStream(stream) {}

    void WriteInt32(int32_t value)
    {
        const auto u = static_cast<uint32_t>(value);
        const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                                  static_cast<uint8_t>(u >> 24)};
        FStream.WriteBuffer(bytes, 4);
    }

    // Character count, then the UTF-16 code units, little-endian.
    void WriteUtf16(const QString& text)
    {
        WriteInt32(static_cast<int32_t>(text.size()));
        std::vector<uint8_t> bytes(static_cast<size_t>(text.size()) * 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text.at(i).unicode();
            bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(unit);
            bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(unit >> 8);
        }
        FStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }

    // Byte count, then the UTF-8 bytes.
    void WriteUtf8(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        WriteInt32(static_cast<int32_t>(bytes.size()));
        FStream.WriteBuffer(bytes.constData(), bytes.size());
    }

private:
    TStream& FStream;
};

class TGridStreamReader
{
public:
    // Reads from the stream's current position to its end.
    explicit TGridStreamReader(TStream& stream) : FStream(stream)
    {
        const int64_t position = stream.Position();
        FRemaining = position >= 0 ? std::max<int64_t>(stream.Size() - position, 0) : 0;
    }

    int64_t Remaining() const { return FRemaining; }

    int32_t ReadInt32()
    {
        uint8_t bytes[4];
        Take(bytes, 4);
        return static_cast<int32_t>(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                                    (uint32_t(bytes[3]) << 24));
    }

    // Steps back over the integer just read.
    void UnreadInt32()
    {
        FStream.Seek(-4, TSeekOrigin::soCurrent);
        FRemaining += 4;
    }

    QString ReadUtf16()
    {
        const int32_t count = ReadInt32();
        if (count < 0 || int64_t(count) * 2 > FRemaining)
            Corrupt();
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
        Take(bytes.data(), static_cast<int64_t>(bytes.size()));
        QString text(count, Qt::Uninitialized);
        for (int32_t i = 0; i < count; ++i)
            text[i] = QChar(char16_t(bytes[size_t(i) * 2] | (bytes[size_t(i) * 2 + 1] << 8)));
        return text;
    }

    QString ReadUtf8()
    {
        const int32_t count = ReadInt32();
        if (count < 0 || count > FRemaining)
            Corrupt();
        QByteArray bytes(count, Qt::Uninitialized);
        Take(bytes.data(), count);
        return QString::fromUtf8(bytes);
    }

    // Fails unless `count` items of at least `itemSize` bytes each can still follow.
    void CheckCount(int64_t count, int64_t itemSize) const
    {
        if (count < 0 || count > FRemaining / itemSize)
            Corrupt();
    }

    [[noreturn]] static void Corrupt() { throw EReadError(QStringLiteral("Stream data corrupt")); }

private:
    void Take(void* buffer, int64_t count)
    {
        if (count > FRemaining)
            throw EReadError(QStringLiteral("Stream read error"));
        FStream.ReadBuffer(buffer, count);
        FRemaining -= count;
    }

    TStream& FStream;
    int64_t FRemaining = 0;
};
