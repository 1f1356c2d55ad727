/*
 * Turns a class name and its typed properties into a compact tagged byte stream, and turns such
 * bytes back into properties or a live event object. Writing appends to one growing buffer and
 * picks the encoding of each value as it goes. Reading moves one position forward over a borrowed
 * view, and a failed step returns false up through its callers while the first reason is kept for
 * the caller. The read result is a plain image; a separate last step creates the event from the
 * registry and offers it the properties in stream order, retrying numbers under other kinds
 * because the stream does not keep the kind they were declared with.
 */
#include "network/ComponentStream.h"

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char Signature[] = "TPF0";
const QString StringsSuffix = QStringLiteral(".Strings");

// ---- writing ----------------------------------------------------------------

class TStreamWriter
{
public:
    // Grows by appending; no method goes back to change bytes already written.
    QByteArray Bytes;

    void Tag(TValueType type) { Byte(static_cast<uint8_t>(type)); }
    void Byte(uint8_t value) { Bytes.append(static_cast<char>(value)); }
    // Low byte first. Negative numbers arrive cast to unsigned, so their two's complement bytes
    // come out: -2 in two bytes is FE FF, which SignedLe turns back into -2.
    void Le(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Byte(static_cast<uint8_t>(value >> (8 * i)));
    }

    void ShortString(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        // The length is a single byte, and it counts UTF-8 bytes rather than characters: 130
        // letters of two bytes each make 260 and raise the error.
        if (bytes.size() > 255)
            throw EWriteError(QStringLiteral("Name too long for the stream: ") + text.left(40));
        Byte(static_cast<uint8_t>(bytes.size()));
        Bytes.append(bytes);
    }

    void Integer(int64_t value)
    {
        // The ranges must be tried from narrow to wide, since each contains the one before. The
        // value 200 is above 127, so it skips vaInt8 and goes out as vaInt16 with the bytes C8 00.
        if (value >= INT8_MIN && value <= INT8_MAX) {
            Tag(TValueType::vaInt8);
            Le(static_cast<uint64_t>(value), 1);
        } else if (value >= INT16_MIN && value <= INT16_MAX) {
            Tag(TValueType::vaInt16);
            Le(static_cast<uint64_t>(value), 2);
        } else if (value >= INT32_MIN && value <= INT32_MAX) {
            Tag(TValueType::vaInt32);
            Le(static_cast<uint64_t>(value), 4);
        } else {
            Tag(TValueType::vaInt64);
            Le(static_cast<uint64_t>(value), 8);
        }
    }

    void String(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // Text with any non-ASCII character gets the tag that names its encoding, even when short,
        // and so takes a four-byte length. ASCII text of 255 bytes still fits the one-byte length;
        // at 256 it needs vaLString.
        if (!IsAscii(QByteArrayView(utf8))) {
            Tag(TValueType::vaUTF8String);
            Le(static_cast<uint32_t>(utf8.size()), 4);
        } else if (utf8.size() <= 255) {
            Tag(TValueType::vaString);
            Byte(static_cast<uint8_t>(utf8.size()));
        } else {
            Tag(TValueType::vaLString);
            Le(static_cast<uint32_t>(utf8.size()), 4);
        }
        Bytes.append(utf8);
    }

    void Property(const TStreamedProperty& property)
    {
        const TPropertyValue& value = property.Value;
        // Lists are handled ahead of the switch because their name changes too. The suffix counts
        // towards the 255-byte limit, so a list name of 248 bytes raises EWriteError although it
        // would fit by itself.
        if (value.Kind == TPropertyKind::StringList) {
            ShortString(property.Name + StringsSuffix);
            Tag(TValueType::vaList);
            for (const QString& line : value.Lines)
                String(line);
            // Each line starts with its own nonzero string tag, so an empty line (vaString, length
            // 0) is not mistaken for this end mark.
            Tag(TValueType::vaNull);
            return;
        }
        ShortString(property.Name);
        switch (value.Kind) {
        case TPropertyKind::Integer:
        case TPropertyKind::Int64:
            // The declared kind is lost here: an Int64 holding 5 is written as vaInt8 and read
            // back as Integer. OfferProperty makes up for that when the event is built.
            Integer(value.Int);
            break;
        case TPropertyKind::String:
            String(value.Text);
            break;
        case TPropertyKind::DateTime: {
            uint8_t extended[10];
            DoubleToExtended(value.Date, extended);
            Tag(TValueType::vaExtended);
            // The array is already in stream order, low byte first, so it is copied as it stands.
            Bytes.append(reinterpret_cast<const char*>(extended), 10);
            break;
        }
        case TPropertyKind::Enumeration:
            Tag(TValueType::vaIdent);
            ShortString(value.Text);
            break;
        // Cannot be reached, as lists returned above; it keeps the switch complete over the kinds.
        case TPropertyKind::StringList:
            break;
        }
    }
};

// ---- reading ----------------------------------------------------------------

class TStreamReader
{
public:
    // Only a view is kept, so the caller's bytes must outlive the reader.
    explicit TStreamReader(QByteArrayView bytes) : FBytes(bytes) {}

    QString Error;

    bool AtEnd() const { return FPos == FBytes.size(); }

    // Returns false so that callers can fail in one statement. Only the first reason is stored:
    // for a two-byte input, Take records that the stream ends early, and the signature message
    // that follows leaves it in place.
    bool Fail(const QString& reason)
    {
        if (Error.isEmpty())
            Error = reason + QStringLiteral(" at byte ") + QString::number(FPos);
        return false;
    }

    bool Take(qint64 count, const char*& data)
    {
        // The count is compared with what is left instead of being added to the position, so a
        // huge count cannot overflow the sum. On failure the position stays put; on success `data`
        // points into the input and nothing is copied.
        if (count < 0 || count > FBytes.size() - FPos)
            return Fail(QStringLiteral("Stream ends early"));
        data = FBytes.data() + FPos;
        FPos += static_cast<qsizetype>(count);
        return true;
    }

    bool Byte(uint8_t& value)
    {
        const char* data = nullptr;
        if (!Take(1, data))
            return false;
        value = static_cast<uint8_t>(*data);
        return true;
    }

    bool Le(int count, uint64_t& value)
    {
        const char* data = nullptr;
        if (!Take(count, data))
            return false;
        value = 0;
        // Starts from the highest byte, the last one in the stream: 34 12 gives 0x12 first, then
        // 0x1234.
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | static_cast<uint8_t>(data[i]);
        return true;
    }

    // Neither moves the position nor records an error, so a caller that needs the byte must call
    // Fail itself.
    bool Peek(uint8_t& value) const
    {
        if (FPos >= FBytes.size())
            return false;
        value = static_cast<uint8_t>(FBytes[FPos]);
        return true;
    }

    bool Signature()
    {
        const char* data = nullptr;
        // The leading colons pick the constant, which this method's own name would otherwise hide.
        if (!Take(4, data) || std::memcmp(data, ::Signature, 4) != 0)
            return Fail(QStringLiteral("No component stream signature"));
        return true;
    }

    bool ShortString(QString& text)
    {
        uint8_t length = 0;
        const char* data = nullptr;
        // A length of 0 is valid: Take succeeds with no bytes and the text becomes empty.
        if (!Byte(length) || !Take(length, data))
            return false;
        text = AnsiOrUtf8(QByteArrayView(data, length));
        return true;
    }

    // The one integer of `bytes` bytes, sign-extended.
    bool SignedLe(int bytes, int64_t& value)
    {
        uint64_t raw = 0;
        if (!Le(bytes, raw))
            return false;
        // Moves the value's sign bit up to bit 63, so that the arithmetic shift back fills with
        // it. For one byte FE the shift is 56 and the result -2. `bytes` must be 1 to 8, as 0
        // would shift by the full 64 bits.
        const int shift = 64 - 8 * bytes;
        value = static_cast<int64_t>(raw << shift) >> shift;
        return true;
    }

    bool LongLength(qint64 unitSize, qint64& length)
    {
        int64_t value = 0;
        if (!SignedLe(4, value))
            return false;
        // The stored length counts units, while the result counts bytes. Dividing what is left
        // before comparing keeps the product within the input: with 5 bytes left and 2-byte units,
        // at most 2 units pass.
        if (value < 0 || value > (FBytes.size() - FPos) / unitSize)
            return Fail(QStringLiteral("String length out of range"));
        length = value * unitSize;
        return true;
    }

    // Decodes the body of a string whose tag the caller has already consumed; Value and Lines
    // share it. A tag that is not a string, such as a nested list inside a list, fails in the
    // default case.
    bool StringOf(TValueType type, QString& text)
    {
        const char* data = nullptr;
        qint64 length = 0;
        switch (type) {
        case TValueType::vaString:
            return ShortString(text);
        case TValueType::vaLString:
            if (!LongLength(1, length) || !Take(length, data))
                return false;
            text = AnsiOrUtf8(QByteArrayView(data, static_cast<qsizetype>(length)));
            return true;
        case TValueType::vaUTF8String:
            if (!LongLength(1, length) || !Take(length, data))
                return false;
            // The tag states the encoding, so there is no code page fallback here; malformed
            // sequences become replacement characters.
            text = QString::fromUtf8(data, static_cast<qsizetype>(length));
            return true;
        case TValueType::vaWString:
            if (!LongLength(2, length) || !Take(length, data))
                return false;
            // LongLength gave bytes, always an even number for this unit size, so halving restores
            // the unit count exactly.
            text = Utf16Le(data, length / 2);
            return true;
        default:
            return Fail(QStringLiteral("Not a string value"));
        }
    }

    bool Float(TValueType type, double& value)
    {
        const char* data = nullptr;
        switch (type) {
        case TValueType::vaExtended: {
            if (!Take(10, data))
                return false;
            // Returns directly, because the conversion has already turned away values that are not
            // finite. The 8-byte and 4-byte forms below break out to the shared check instead.
            const std::optional<double> extended = ExtendedToDouble(reinterpret_cast<const uint8_t*>(data));
            if (!extended)
                return Fail(QStringLiteral("Float not finite"));
            value = *extended;
            return true;
        }
        case TValueType::vaDouble:
        case TValueType::vaDate: {
            uint64_t raw = 0;
            if (!Le(8, raw))
                return false;
            // The bits are assembled as an integer first and then reinterpreted, so the result
            // does not depend on the byte order of the host.
            value = std::bit_cast<double>(raw);
            break;
        }
        case TValueType::vaSingle: {
            uint64_t raw = 0;
            if (!Le(4, raw))
                return false;
            value = static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw)));
            break;
        }
        default:
            return Fail(QStringLiteral("Not a float value"));
        }
        if (!std::isfinite(value))
            return Fail(QStringLiteral("Float not finite"));
        return true;
    }

    bool Value(TPropertyValue& value)
    {
        uint8_t tag = 0;
        if (!Byte(tag))
            return false;
        const auto type = static_cast<TValueType>(tag);
        switch (type) {
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
            // The kind tells only how the number was encoded. The event may want Int64 or
            // DateTime, which OfferProperty tries later.
            value.Kind = TPropertyKind::Integer;
            return SignedLe(type == TValueType::vaInt8 ? 1 : type == TValueType::vaInt16 ? 2 : 4, value.Int);
        case TValueType::vaInt64:
            value.Kind = TPropertyKind::Int64;
            return SignedLe(8, value.Int);
        case TValueType::vaExtended:
        case TValueType::vaDouble:
        case TValueType::vaDate:
        case TValueType::vaSingle:
            value.Kind = TPropertyKind::DateTime;
            return Float(type, value.Date);
        case TValueType::vaString:
        case TValueType::vaLString:
        case TValueType::vaWString:
        case TValueType::vaUTF8String:
            value.Kind = TPropertyKind::String;
            return StringOf(type, value.Text);
        case TValueType::vaIdent:
            value.Kind = TPropertyKind::Enumeration;
            // An empty identifier is an error of its own: ShortString accepts length 0, so the
            // check has to follow it.
            return ShortString(value.Text) && (!value.Text.isEmpty() || Fail(QStringLiteral("Empty identifier")));
        default:
            // Tags that the enum lists but no case handles, such as vaTrue or vaSet, end up here
            // too.
            return Fail(QStringLiteral("Unknown value type ") + QString::number(tag));
        }
    }

    bool Lines(QStringList& lines)
    {
        for (;;) {
            uint8_t tag = 0;
            // Running out of bytes fails here, so a list without its end mark cannot loop forever.
            if (!Byte(tag))
                return false;
            if (tag == static_cast<uint8_t>(TValueType::vaNull))
                return true;
            QString line;
            if (!StringOf(static_cast<TValueType>(tag), line))
                return false;
            lines.append(line);
        }
    }

    bool Property(TStreamedProperty& property)
    {
        if (!ShortString(property.Name))
            return false;
        uint8_t tag = 0;
        // The tag is only looked at, because Value reads it again itself; a list instead steps
        // over it below.
        if (!Peek(tag))
            return Fail(QStringLiteral("Stream ends early"));
        if (tag != static_cast<uint8_t>(TValueType::vaList))
            return Value(property.Value);
        // A list is accepted only under a name that has something before the suffix:
        // "Memo.Strings" becomes "Memo", while ".Strings" alone is refused. The match is
        // case-sensitive here.
        if (!property.Name.endsWith(StringsSuffix) || property.Name.size() == StringsSuffix.size())
            return Fail(QStringLiteral("List property ") + property.Name);
        ++FPos;
        property.Name.chop(StringsSuffix.size());
        property.Value.Kind = TPropertyKind::StringList;
        return Lines(property.Value.Lines);
    }

private:
    // Short and long strings hold 8-bit text: UTF-8 when it is valid, else
    // the Windows code page older writers used.
    static QString AnsiOrUtf8(QByteArrayView bytes)
    {
        return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : DecodeWindows1252(bytes);
    }

    static QString Utf16Le(const char* data, qint64 units)
    {
        // The characters start out uninitialized; the loop sets each one. Surrogate pairs stay two
        // separate units, as UTF-16 stores them.
        QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i) {
            const auto low = static_cast<uint8_t>(data[2 * i]);
            const auto high = static_cast<uint8_t>(data[2 * i + 1]);
            text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(low | high << 8));
        }
        return text;
    }

    QByteArrayView FBytes;
    // The next unread byte, between 0 and the size of the view. Take checks before moving it, and
    // Property steps over a tag only after Peek has found one.
    qsizetype FPos = 0;
};

// Walks the stream in its fixed order: signature, class name, component name, properties, end of
// properties, end of children. The caller must discard the image on failure, as it may be partly
// filled by then.
bool ReadImage(TStreamReader& reader, TComponentImage& image)
{
    QString componentName;
    uint8_t first = 0;
    if (!reader.Signature() || !reader.Peek(first))
        return reader.Fail(QStringLiteral("Stream ends early"));
    // Flags for inherited or inline components: never written for an event.
    if ((first & 0xF0) == 0xF0)
        return reader.Fail(QStringLiteral("Component prefix"));
    // The component name has to be read to reach the properties, but its content is dropped.
    if (!reader.ShortString(image.ClassName) || !reader.ShortString(componentName))
        return false;
    if (image.ClassName.isEmpty())
        return reader.Fail(QStringLiteral("Empty class name"));
    for (;;) {
        uint8_t next = 0;
        if (!reader.Peek(next))
            return reader.Fail(QStringLiteral("Stream ends early"));
        // A property begins with the length of its name, so a zero byte here is the end mark. A
        // property with an empty name therefore cannot occur in the middle of a list.
        if (next == 0)
            break;
        TStreamedProperty property;
        if (!reader.Property(property))
            return false;
        image.Properties.push_back(std::move(property));
    }
    uint8_t end = 0;
    uint8_t childrenEnd = 0;
    // The result needs no check, since Peek has just seen this byte. The next one may be missing,
    // so it is checked.
    reader.Byte(end);
    if (!reader.Byte(childrenEnd))
        return false;
    if (childrenEnd != 0)
        return reader.Fail(QStringLiteral("Child component"));
    // The bytes must hold exactly one component, so anything left over makes the whole input
    // invalid.
    if (!reader.AtEnd())
        return reader.Fail(QStringLiteral("Bytes after the component"));
    return true;
}

// The kinds a value read as `kind` also encodes, narrowest first: the writer
// puts 64-bit values that fit in 32 bits, and date-times that are whole days,
// in the smaller encodings.
std::vector<TPropertyKind> WiderKinds(TPropertyKind kind)
{
    if (kind == TPropertyKind::Integer)
        return {TPropertyKind::Int64, TPropertyKind::DateTime};
    if (kind == TPropertyKind::Int64)
        return {TPropertyKind::DateTime};
    return {};
}

// Takes its own copy of the property because it changes the kind between attempts. The kind as
// read goes first, and the first one the event accepts wins.
bool OfferProperty(TTOOCSEvent& event, TStreamedProperty property)
{
    if (event.SetProperty(property))
        return true;
    for (const TPropertyKind wider : WiderKinds(property.Value.Kind)) {
        property.Value.Kind = wider;
        // Int64 shares the Int field, so changing the kind is enough there, but DateTime has a
        // field of its own that must be filled: 45000 becomes 45000.0.
        if (wider == TPropertyKind::DateTime)
            property.Value.Date = static_cast<double>(property.Value.Int);
        if (event.SetProperty(property))
            return true;
    }
    return false;
}

} // namespace

// The extended format stores the leading 1 of the mantissa explicitly and has a 15-bit exponent
// with bias 16383, where a double hides that bit and uses bias 1023. For 1.0 the exponent field
// 1023 becomes 16383 and the mantissa is bit 63 alone, giving seven 00 bytes, then 80 FF 3F. Zero
// matches no branch and keeps only its sign.
void DoubleToExtended(double value, uint8_t out[10])
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = static_cast<uint16_t>(bits >> 63) << 15;
    const int exponent = static_cast<int>(bits >> 52 & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    uint64_t mantissa = 0;
    int biased = 0;
    if (exponent == 0x7FF) {
        biased = 0x7FFF;
        // The 52 fraction bits move up by 11 to sit just below bit 63. For infinities and NaNs the
        // fraction is kept, so the two stay distinct.
        mantissa = uint64_t{1} << 63 | fraction << 11;
    } else if (exponent != 0) {
        biased = exponent - 1023 + 16383;
        mantissa = uint64_t{1} << 63 | fraction << 11;
    } else if (fraction != 0) {
        // A subnormal double is a normal extended: shift its top bit up.
        const int top = 63 - std::countl_zero(fraction);
        mantissa = fraction << (63 - top);
        // Bit 0 of a subnormal's fraction is worth 2^-1074, so its top bit gives the exponent. The
        // smallest double has top 0, hence 15309.
        biased = top - 1074 + 16383;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    const uint16_t high = sign | static_cast<uint16_t>(biased);
    out[8] = static_cast<uint8_t>(high);
    out[9] = static_cast<uint8_t>(high >> 8);
}

std::optional<double> ExtendedToDouble(const uint8_t in[10])
{
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = mantissa << 8 | in[i];
    const int high = in[8] | in[9] << 8;
    const bool negative = (high & 0x8000) != 0;
    const int biased = high & 0x7FFF;
    if (biased == 0x7FFF)
        return std::nullopt;
    // The mantissa counts as a whole number here, so 63 more is taken off the exponent: for 1.0
    // that is 2^63 times 2^-63. The cast rounds 64 bits to the 53 a double holds, and a magnitude
    // beyond the range of double becomes infinite, which the next test catches.
    double value = std::ldexp(static_cast<double>(mantissa), biased - 16383 - 63);
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

QByteArray WriteComponentStream(const QString& className, const std::vector<TStreamedProperty>& properties)
{
    TStreamWriter writer;
    // Four characters are named explicitly, which leaves out the terminating zero of the array.
    writer.Bytes.append(Signature, 4);
    writer.ShortString(className);
    // The empty component name is a single zero length byte.
    writer.ShortString(QString());
    for (const TStreamedProperty& property : properties)
        writer.Property(property);
    writer.Tag(TValueType::vaNull); // end of the properties
    writer.Tag(TValueType::vaNull); // end of the child components
    return writer.Bytes;
}

QByteArray WriteComponentStream(const TTOOCSEvent& event)
{
    return WriteComponentStream(event.ClassName(), event.Properties());
}

std::optional<TComponentImage> ReadComponentStream(QByteArrayView bytes, QString* error)
{
    TStreamReader reader(bytes);
    TComponentImage image;
    // On success `error` is left untouched; on failure the partly filled image goes away with this
    // call.
    if (ReadImage(reader, image))
        return image;
    if (error)
        *error = reader.Error;
    return std::nullopt;
}

std::unique_ptr<TTOOCSEvent> CreateEventFromStream(const TEventRegistry& registry, QByteArrayView bytes,
                                                   QString* error)
{
    // The reason for a failure is already in `error` when this returns nothing.
    const std::optional<TComponentImage> image = ReadComponentStream(bytes, error);
    if (!image)
        return nullptr;
    return CreateEventFromImage(registry, *image, error);
}

std::unique_ptr<TTOOCSEvent> CreateEventFromImage(const TEventRegistry& registry, const TComponentImage& image,
                                                  QString* error)
{
    // Binary streams must match the registered spelling as they are; only an image from text is
    // first mapped to it.
    const QString registered = image.NamesInAnyCase ? registry.RegisteredName(image.ClassName) : image.ClassName;
    std::unique_ptr<TTOOCSEvent> event = registry.Create(registered);
    if (!event) {
        if (error)
            *error = QStringLiteral("Class not registered: ") + image.ClassName;
        return nullptr;
    }
    // Left empty for binary streams, so the matching loop below does nothing for them.
    const QStringList names = image.NamesInAnyCase ? event->PropertyNames() : QStringList();
    // Loops over copies, because the image is const and the name may be replaced by the event's
    // own spelling.
    for (TStreamedProperty property : image.Properties) {
        for (const QString& name : names) {
            if (SameStreamName(name, property.Name))
                property.Name = name;
        }
        // One refused property gives up the whole event; the unique_ptr destroys the half-filled
        // object on return.
        if (!OfferProperty(*event, property)) {
            if (error)
                *error = QStringLiteral("Property refused: ") + image.ClassName + QLatin1Char('.') + property.Name;
            return nullptr;
        }
    }
    return event;
}
