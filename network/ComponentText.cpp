/*
 * Converts component images to and from a readable text form, "object" to "end" with one "name =
 * value" entry per property, and bridges that form to the binary stream. The writer builds
 * indented lines and escapes strings. The reader is a recursive-descent parser over a borrowed
 * view, with one position and the first error shared by its methods; it chooses the kind of a
 * value from its first character. The conversions go through an image in both directions, and
 * binary input is checked for names the text syntax can hold before any text is written.
 */
#include "network/ComponentText.h"

#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString StringsSuffix = QStringLiteral(".Strings");
// Equals the largest length that the one-byte prefix of the binary short string can state.
constexpr int MaxNameLength = 255;
// The largest single UTF-16 unit; characters above it are written as two codes.
constexpr int MaxCode = 0xFFFF;

// ---- writing ----------------------------------------------------------------

class TTextWriter
{
public:
    QByteArray Text;

    void Line(int indent, const QByteArray& text)
    {
        Text.append(QByteArray(indent, ' '));
        Text.append(text);
        Text.append("\r\n");
    }

    static QByteArray Quoted(const QString& value)
    {
        // The loop below would produce nothing for empty text, and the reader needs at least one
        // quote to see a string.
        if (value.isEmpty())
            return QByteArrayLiteral("''");
        QByteArray out;
        bool open = false;
        for (const QChar c : value) {
            const char16_t unit = c.unicode();
            // Printable ASCII goes inside quotes and other units become #code outside them, with
            // `open` telling whether a quote is pending. A quote character is doubled, so it's
            // followed by a line feed comes out as 'it''s'#10.
            if (unit >= 0x20 && unit < 0x7F) {
                if (!open)
                    out.append('\'');
                open = true;
                out.append(static_cast<char>(unit));
                if (unit == u'\'')
                    out.append('\'');
                continue;
            }
            // The quoted run has to close before a code, or the reader would take the # as
            // ordinary text.
            if (open)
                out.append('\'');
            open = false;
            out.append('#');
            out.append(QByteArray::number(static_cast<int>(unit)));
        }
        if (open)
            out.append('\'');
        return out;
    }

    static QByteArray Float(double value)
    {
        char buffer[64];
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        QByteArray out(buffer, static_cast<qsizetype>(result.ptr - buffer));
        // A whole number needs a mark to be read as a float again: 45000 becomes 45000.0, while
        // 1e+05 already has its exponent.
        if (!out.contains('.') && !out.contains('e'))
            out.append(".0");
        return out;
    }

    void Property(const TStreamedProperty& property)
    {
        const TPropertyValue& value = property.Value;
        const QByteArray name = property.Name.toUtf8();
        switch (value.Kind) {
        case TPropertyKind::Integer:
        case TPropertyKind::Int64:
            Line(2, name + " = " + QByteArray::number(static_cast<qlonglong>(value.Int)));
            return;
        case TPropertyKind::String:
            Line(2, name + " = " + Quoted(value.Text));
            return;
        case TPropertyKind::DateTime:
            Line(2, name + " = " + Float(value.Date));
            return;
        case TPropertyKind::Enumeration:
            // Written without quotes, so the text must itself be an identifier; ObjectBinaryToText
            // checks that beforehand.
            Line(2, name + " = " + value.Text.toUtf8());
            return;
        case TPropertyKind::StringList:
            if (value.Lines.isEmpty()) {
                Line(2, name + StringsSuffix.toUtf8() + " = ()");
                return;
            }
            Line(2, name + StringsSuffix.toUtf8() + " = (");
            // The closing parenthesis goes on the same line as the last string, and no separator
            // is written: the reader tells items apart by the blanks between them.
            for (qsizetype i = 0; i < value.Lines.size(); ++i)
                Line(4, Quoted(value.Lines[i]) + (i + 1 == value.Lines.size() ? ")" : ""));
            return;
        }
    }
};

// ---- reading ----------------------------------------------------------------

class TTextReader
{
public:
    // Borrows the text, which must outlive the reader.
    explicit TTextReader(QByteArrayView text) : FText(text) {}

    QString Error;

    bool Fail(const QString& reason)
    {
        if (Error.isEmpty())
            Error = reason + QStringLiteral(" at byte ") + QString::number(FPos);
        return false;
    }

    void SkipBlanks()
    {
        while (FPos < FText.size() &&
               (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' || FText[FPos] == '\n'))
            ++FPos;
    }

    // Moves past trailing blanks before comparing, so a final line break does not count as
    // leftover text.
    bool AtEnd()
    {
        SkipBlanks();
        return FPos == FText.size();
    }

    // The next character after blanks; 0 at the end.
    char Next()
    {
        // Skipping moves the position itself, so after a nonzero result FText[FPos] is that very
        // character. Piece, Number and Lines depend on this and index it without a bounds check.
        SkipBlanks();
        return FPos < FText.size() ? FText[FPos] : '\0';
    }

    bool Expect(char c)
    {
        if (Next() != c)
            return Fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
        ++FPos;
        return true;
    }

    // Compares plain ASCII ranges, so the result does not change with the locale.
    static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

    // An identifier; `dotted` lets it hold dots between its parts.
    bool Name(QString& name, bool dotted = false)
    {
        if (!IsNameStart(Next()))
            return Fail(QStringLiteral("Name expected"));
        const qsizetype start = FPos;
        // A dot belongs to the name only when a letter or underscore follows: "Font.Name" is read
        // whole, but "Font." stops before the dot.
        while (FPos < FText.size() &&
               (IsNamePart(FText[FPos]) ||
                (dotted && FText[FPos] == '.' && FPos + 1 < FText.size() && IsNameStart(FText[FPos + 1]))))
            ++FPos;
        if (FPos - start > MaxNameLength)
            return Fail(QStringLiteral("Name too long"));
        // Only ASCII characters get through the scan, so Latin-1 decoding is exact and the length
        // equals the byte count.
        name = QString::fromLatin1(FText.data() + start, FPos - start);
        return true;
    }

    bool Keyword(const char* word)
    {
        QString name;
        // Reads a whole name before comparing, so a longer word that merely begins with the
        // keyword does not pass.
        if (!Name(name) || !SameStreamName(name, QLatin1String(word)))
            return Fail(QStringLiteral("'%1' expected").arg(QLatin1String(word)));
        return true;
    }

    // One quoted piece or #code, appended to `text`.
    bool Piece(QString& text)
    {
        if (FText[FPos] == '#') {
            ++FPos;
            const qsizetype start = FPos;
            // Stopping at six digits keeps the number well inside an int. No digits at all makes
            // from_chars fail, #65535 passes and #65536 is refused.
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && FPos - start < 6)
                ++FPos;
            int code = -1;
            const auto result = std::from_chars(FText.data() + start, FText.data() + FPos, code);
            if (result.ec != std::errc() || result.ptr != FText.data() + FPos || code > MaxCode)
                return Fail(QStringLiteral("Character code expected"));
            text.append(QChar(static_cast<char16_t>(code)));
            return true;
        }
        ++FPos; // the opening quote
        for (;;) {
            if (FPos >= FText.size())
                return Fail(QStringLiteral("String not closed"));
            const char c = FText[FPos++];
            if (c == '\'') {
                // Two quotes in a row stand for one in the text; a single one closes the piece.
                if (FPos < FText.size() && FText[FPos] == '\'') {
                    text.append(u'\'');
                    ++FPos;
                    continue;
                }
                return true;
            }
            // Both tests are needed for bytes of 0x80 and up: they are negative where char is
            // signed and large where it is not. Line breaks inside quotes are refused here too.
            if (c < 0x20 || c >= 0x7F)
                return Fail(QStringLiteral("Character in a string"));
            text.append(QLatin1Char(c));
        }
    }

    // Pieces written one after the other, or joined by "+" across lines.
    bool String(QString& text)
    {
        if (Next() != '\'' && Next() != '#')
            return Fail(QStringLiteral("String expected"));
        for (;;) {
            if (!Piece(text))
                return false;
            // Looks at the very next character without skipping blanks, because blanks separate
            // the items of a list: 'a'#13'b' is one string, whereas 'a' 'b' in a list is two.
            if (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#'))
                continue;
            if (Next() != '+')
                return true;
            ++FPos;
            // A plus sign promises another piece, so one at the end of a value is an error.
            if (Next() != '\'' && Next() != '#')
                return Fail(QStringLiteral("String expected"));
        }
    }

    bool Number(TPropertyValue& value)
    {
        // The caller has already seen a minus sign or a digit at this position.
        const qsizetype start = FPos;
        if (FText[FPos] == '-')
            ++FPos;
        bool isFloat = false;
        // The scan gathers characters loosely and leaves the strict check to from_chars: "1.2.3"
        // is taken whole, but parsing stops after "1.2", short of `last`, and fails. A sign is
        // taken only straight after an exponent letter.
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c >= '0' && c <= '9') {
                ++FPos;
            } else if (c == '.' || c == 'e' || c == 'E') {
                isFloat = true;
                ++FPos;
            } else if ((c == '+' || c == '-') && (FText[FPos - 1] == 'e' || FText[FPos - 1] == 'E')) {
                ++FPos;
            } else {
                break;
            }
        }
        const char* first = FText.data() + start;
        // Fixed before the kind letter is stepped over, so the letter stays out of the digits
        // being parsed.
        const char* last = FText.data() + FPos;
        // A float may name its stored kind: single, currency or date-time.
        if (FPos < FText.size() && std::strchr("sScCdD", FText[FPos]) && FText[FPos] != '\0' &&
            (FPos + 1 >= FText.size() || !IsNamePart(FText[FPos + 1]))) {
            // The letter makes even whole digits a float: 12d is read as 12.0. It does not scale
            // the value, and the letter itself is not kept. The test for a zero character above is
            // needed because strchr also finds the terminator of its string.
            isFloat = true;
            ++FPos;
        }
        if (isFloat) {
            double number = 0.0;
            const auto result = std::from_chars(first, last, number);
            if (result.ec != std::errc() || result.ptr != last || !std::isfinite(number))
                return Fail(QStringLiteral("Float expected"));
            value.Kind = TPropertyKind::DateTime;
            value.Date = number;
            return true;
        }
        int64_t number = 0;
        const auto result = std::from_chars(first, last, number);
        // A number beyond 64 bits fails here instead of wrapping around.
        if (result.ec != std::errc() || result.ptr != last)
            return Fail(QStringLiteral("Integer expected"));
        // The size alone decides the kind: 2147483647 is Integer and 2147483648 is Int64.
        value.Kind = number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()
                         ? TPropertyKind::Integer
                         : TPropertyKind::Int64;
        value.Int = number;
        return true;
    }

    bool Lines(QStringList& lines)
    {
        ++FPos; // the opening parenthesis
        // "()" gives an empty list. At the end of the text Next returns 0, so String fails and the
        // loop ends.
        while (Next() != ')') {
            QString line;
            if (!String(line))
                return false;
            lines.append(line);
        }
        ++FPos;
        return true;
    }

    bool Property(TStreamedProperty& property)
    {
        if (!Name(property.Name, true) || !Expect('='))
            return false;
        TPropertyValue& value = property.Value;
        const char c = Next();
        if (c == '(') {
            // The suffix is matched in any case, and something must stand before it. Chopping by
            // length then works whatever the case of the letters.
            if (property.Name.size() <= StringsSuffix.size() ||
                !SameStreamName(property.Name.right(StringsSuffix.size()), StringsSuffix))
                return Fail(QStringLiteral("List property ") + property.Name);
            property.Name.chop(StringsSuffix.size());
            value.Kind = TPropertyKind::StringList;
            return Lines(value.Lines);
        }
        if (c == '\'' || c == '#') {
            value.Kind = TPropertyKind::String;
            return String(value.Text);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return Number(value);
        if (IsNameStart(c)) {
            value.Kind = TPropertyKind::Enumeration;
            // Dots are not allowed in this name, so a dotted value stops at the dot, which the
            // next step in Object refuses.
            return Name(value.Text);
        }
        return Fail(QStringLiteral("Value expected"));
    }

    bool Object(TComponentImage& image)
    {
        if (!Keyword("object") || !Name(image.ClassName))
            return false;
        // "object Name: TClass": the component's name goes unused.
        if (Next() == ':') {
            ++FPos;
            // Overwrites the name read first, which turns out to be the component's once a colon
            // follows.
            if (!Name(image.ClassName))
                return false;
        }
        for (;;) {
            if (!IsNameStart(Next()))
                return Fail(QStringLiteral("Property or 'end' expected"));
            // The word is read only to detect "end" or a nested object. For a property the
            // position goes back here, and Property reads the same name again.
            const qsizetype at = FPos;
            QString word;
            // Dots are allowed as in Property, so a name such as "end.x" is compared whole and
            // does not end the object.
            if (!Name(word, true))
                return false;
            if (SameStreamName(word, QStringLiteral("end")))
                break;
            if (SameStreamName(word, QStringLiteral("object")) || SameStreamName(word, QStringLiteral("inherited")) ||
                SameStreamName(word, QStringLiteral("inline")))
                return Fail(QStringLiteral("Child component"));
            FPos = at;
            TStreamedProperty property;
            if (!Property(property))
                return false;
            image.Properties.push_back(std::move(property));
        }
        if (!AtEnd())
            return Fail(QStringLiteral("Text after the object"));
        return true;
    }

private:
    QByteArrayView FText;
    // The next unread character; it moves back in just one place, when Object rewinds to a
    // property's name.
    qsizetype FPos = 0;
};

// A name the text form can carry: letters, digits and underscores, not
// starting with a digit, at most 255 of them.
bool IsTextName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxNameLength || name[0].isDigit())
        return false;
    for (const QChar c : name) {
        // The range test must come before the cast, which keeps only the low byte: U+0141 would
        // otherwise turn into 0x41, the letter A.
        if (c.unicode() >= 0x80 || !TTextReader::IsNamePart(static_cast<char>(c.unicode())))
            return false;
    }
    return true;
}

bool WritableAsText(const TComponentImage& image)
{
    if (!IsTextName(image.ClassName))
        return false;
    for (const TStreamedProperty& property : image.Properties) {
        if (!IsTextName(property.Name))
            return false;
        // Enumeration values appear bare in the text and so follow the rule for names; strings
        // need no check because Quoted can express any unit.
        if (property.Value.Kind == TPropertyKind::Enumeration && !IsTextName(property.Value.Text))
            return false;
    }
    return true;
}

} // namespace

QByteArray WriteComponentText(const QString& className, const std::vector<TStreamedProperty>& properties)
{
    TTextWriter writer;
    // Only the class name is written; the reader accepts an object without a component name and
    // colon.
    writer.Line(0, "object " + className.toUtf8());
    for (const TStreamedProperty& property : properties)
        writer.Property(property);
    writer.Line(0, "end");
    return writer.Text;
}

QByteArray WriteComponentText(const TTOOCSEvent& event)
{
    return WriteComponentText(event.ClassName(), event.Properties());
}

std::optional<TComponentImage> ReadComponentText(QByteArrayView text, QString* error)
{
    TTextReader reader(text);
    TComponentImage image;
    // Tells CreateEventFromImage to look up the class and its properties without regard to case.
    image.NamesInAnyCase = true;
    if (reader.Object(image))
        return image;
    if (error)
        *error = reader.Error;
    return std::nullopt;
}

std::optional<QByteArray> ObjectTextToBinary(QByteArrayView text, QString* error)
{
    const std::optional<TComponentImage> image = ReadComponentText(text, error);
    if (!image)
        return std::nullopt;
    // The parser has limited names to 255 characters of ASCII, and for lists that included the
    // suffix, so adding it again still fits a short string.
    return WriteComponentStream(image->ClassName, image->Properties);
}

std::optional<QByteArray> ObjectBinaryToText(QByteArrayView binary, QString* error)
{
    const std::optional<TComponentImage> image = ReadComponentStream(binary, error);
    if (!image)
        return std::nullopt;
    // This check has to precede writing, since WriteComponentText puts names out as they are,
    // without escaping.
    if (!WritableAsText(*image)) {
        if (error)
            *error = QStringLiteral("A name the text form cannot carry");
        return std::nullopt;
    }
    return WriteComponentText(image->ClassName, image->Properties);
}
