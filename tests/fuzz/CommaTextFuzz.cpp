// Reads arbitrary text as comma text, as delimited text with ';' and '\'' and
// as line text, and checks:
// - the items equal those of a plain character-by-character reading of the
//   rules, and the written text equals a plain writing of them;
// - no item holds a NUL (the text ends at its first NUL);
// - writing the items and reading the text again gives the same items.
// The first byte chooses the input: bit 0 set reads the rest as UTF-16 LE,
// otherwise as UTF-8; bit 1 sets StrictDelimiter.
#include "FuzzCheck.h"
#include "platform/StringList.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

QStringList PlainRead(QString text, QChar delimiter, QChar quote, bool strict)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (!strict && i < n && IsBlank(text[i]))
            ++i;
    };
    QStringList items;
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] != quote) {
                    item += text[i++];
                } else if (i + 1 < n && text[i + 1] == quote) {
                    item += quote;
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && text[i] != delimiter && (strict || text[i].unicode() > 32))
                item += text[i++];
        }
        items.append(item);
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                items.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return items;
}

QString PlainWrite(const QStringList& items, QChar delimiter, QChar quote, bool strict)
{
    if (items.size() == 1 && items[0].isEmpty())
        return QString(2, quote);
    QStringList parts;
    for (QString s : items) {
        bool quoted = false;
        for (const QChar c : s)
            quoted = quoted || c == delimiter || c == quote || (!strict && IsBlank(c));
        if (quoted)
            s = quote + s.replace(quote, QString(2, quote)) + quote;
        parts.append(s);
    }
    return parts.join(delimiter);
}


void CheckDelimited(const QString& text, QChar delimiter, QChar quote, bool strict)
{
    const bool comma = delimiter == u',' && quote == u'"';
    TStringList list;
    list.SetStrictDelimiter(strict);
    list.SetDelimiter(delimiter);
    list.SetQuoteChar(quote);
    if (comma)
        list.SetCommaText(text);
    else
        list.SetDelimitedText(text);
    const QStringList items = list.ToStringList();
    Check(items == PlainRead(text, delimiter, quote, strict));
    for (const QString& item : items)
        Check(!item.contains(QChar(u'\0')));

    const QString written = comma ? list.CommaText() : list.DelimitedText();
    Check(written == PlainWrite(items, delimiter, quote, strict));
    TStringList back;
    back.SetStrictDelimiter(strict);
    back.SetDelimiter(delimiter);
    back.SetQuoteChar(quote);
    back.SetDelimitedText(written);
    Check(back.ToStringList() == items);
}

void CheckText(const QString& text)
{
    TStringList list;
    list.SetText(text);
    TStringList back;
    back.SetText(list.Text());
    Check(back.ToStringList() == list.ToStringList());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = static_cast<qsizetype>(size - 1);
    QString text;
    if (mode & 1) {
        text.resize(length / 2);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(rest[2 * i]) |
                                                  (static_cast<uint8_t>(rest[2 * i + 1]) << 8)));
    } else {
        text = QString::fromUtf8(rest, length);
    }
    const bool strict = (mode & 2) != 0;
    CheckDelimited(text, QLatin1Char(','), QLatin1Char('"'), strict);
    CheckDelimited(text, QLatin1Char(';'), QLatin1Char('\''), strict);
    CheckText(text);
    return 0;
}
