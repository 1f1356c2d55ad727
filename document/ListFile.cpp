/*
 * Turns the text of a list file into a TListFile, or raises EListFileError before anything is
 * handed out. ParseListFile splits the text into lines, reads the column count and roles, checks
 * that the count fits the file, and only then describes the columns. The records are not copied:
 * their sections are located by line arithmetic, and the two small readers for integers and days
 * interpret single lines.
 */
#include "document/ListFile.h"

#include "document/Helper.h"
#include "document/Language.h"

#include <cmath>

namespace {

// Comes to 13, so the column definitions start at index 13.
constexpr qsizetype HeaderLines = 1 + 1 + 11;
constexpr qsizetype IgnoredAfterMarker = 4;
constexpr qsizetype AbsenceLines = 4;

[[noreturn]] void Refuse(const QString& text, const QStringList& args)
{
    throw EListFileError(TranslateFormat(text, args));
}

int ReadCountLine(const QStringList& lines, qsizetype index)
{
    // Role lines are read in sequence through this check, so once the last is read the file has at
    // least HeaderLines lines.
    if (index >= lines.size())
        Refuse(QStringLiteral("The file ends at line %s, before its column roles."), {QString::number(index + 1)});
    const std::optional<int> value = ReadListFileInteger(lines[index]);
    if (!value)
        Refuse(QStringLiteral("Line %s holds no whole number: \"%s\"."),
               {QString::number(index + 1), lines[index].left(80)});
    return *value;
}

TColumnType TypeOfDefinition(const QString& definition)
{
    // Tested in this order; a later match wins.
    TColumnType type = TColumnType::Text;
    if (definition.contains(QLatin1String("##ZAHL")))
        type = TColumnType::Number;
    if (definition.contains(QLatin1String("##DATUM")))
        type = TColumnType::Date;
    // Matches the joint between two quoted parts: "Low","High" is a pull-down, while a single
    // "Low" is not.
    if (definition.contains(QLatin1String("\",\"")))
        type = TColumnType::Pulldown;
    return type;
}

std::optional<QString> FormatOfDefinition(const QString& definition)
{
    const qsizetype open = definition.indexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    // A ")" before the "(" (or none) encloses nothing.
    const qsizetype close = definition.indexOf(QLatin1Char(')'));
    // "##ZAHL(0.00)" has its brackets at 6 and 11, so 4 characters from 7 give "0.00". An empty
    // string means unusable brackets, no value means there is no opening one.
    return close > open ? definition.mid(open + 1, close - open - 1) : QString();
}

// The lines as the string list reads a text: a line ends at CRLF, LF or a
// lone CR, a last line without a break counts, and the text ends at its
// first NUL. Done here in one pass, as a list file may hold many thousand lines.
QStringList SplitListLines(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);
    QStringList lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        // Steps over the LF of a CRLF pair, which would otherwise count as an extra empty line and
        // shift every record after it.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    return lines;
}

} // namespace

std::optional<int> ReadListFileInteger(const QString& line)
{
    bool ok = false;
    // Fractions and values beyond the int range fail here too, so " 12 " gives 12 and "12.5" gives
    // nothing.
    const int value = line.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> ReadListFileDay(const QString& line)
{
    QString text = line.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only digits, one separator and a leading sign: no exponents, no "inf".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && !(i == 0 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    bool ok = false;
    // Rejects what the character check lets through, such as an empty text or "1.2.3".
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // "693595,5" becomes 693595.5 and gives 1.5.
    return value - ListFileDayOffset;
}

TListFile ParseListFile(const QString& text)
{
    TListFile file;
    file.Lines = SplitListLines(text);
    const QStringList& lines = file.Lines;
    const int count = ReadCountLine(lines, 1);
    std::array<int, 11> roles{};
    for (size_t role = 0; role < roles.size(); ++role)
        roles[role] = ReadCountLine(lines, 2 + static_cast<qsizetype>(role));
    // Each column needs a definition and a caption: 21 lines leave (21 - 13) / 2 = 4 columns. The
    // limit keeps the line indexes below in range and bounds the size of Columns.
    const qsizetype room = (lines.size() - HeaderLines) / 2;
    if (count < 1 || count > room)
        Refuse(QStringLiteral("The file declares %s columns, but its column definitions and captions leave room for "
                              "1 to %s."),
               {QString::number(count), QString::number(std::max<qsizetype>(room, 0))});
    // A role outside 1 to count means no column and does not refuse the file.
    for (size_t role = 0; role < roles.size(); ++role)
        file.RoleColumns[role] = roles[role] >= 1 && roles[role] <= count ? roles[role] - 1 : -1;

    file.Columns.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        TListFileColumn& column = file.Columns[static_cast<size_t>(c)];
        column.Definition = lines[HeaderLines + c];
        column.Type = TypeOfDefinition(column.Definition);
        if (column.Type == TColumnType::Pulldown)
            column.Items = GetQuotedParts(column.Definition);
        column.Format = FormatOfDefinition(column.Definition);
        column.Caption = lines[HeaderLines + count + c];
    }

    file.FirstTaskLine = HeaderLines + 2 * qsizetype(count);
    // The search starts behind the captions, so a caption with this text is not taken for the
    // marker. The whole line has to match.
    const qsizetype marker = lines.indexOf(QStringLiteral("@@@ URLAUB @@@"), file.FirstTaskLine);
    const qsizetype taskEnd = marker < 0 ? lines.size() : marker;
    // Whole division drops an incomplete record: 10 lines at 4 columns make 2 records.
    file.TaskCount = (taskEnd - file.FirstTaskLine) / count;
    if (marker >= 0) {
        file.FirstAbsenceLine = marker + 1 + IgnoredAfterMarker;
        // With the marker at index 31 the records start at 36, and 45 lines hold (45 - 36) / 4 = 2
        // of them. When the file ends within the ignored lines the difference is negative and
        // counts as none.
        file.AbsenceCount = std::max<qsizetype>(lines.size() - file.FirstAbsenceLine, 0) / AbsenceLines;
    }
    return file;
}
