/*
 * Tests an in-memory ini storage: first lookups, ordering, edits and typed values on text held in
 * memory, then loading and saving of plain and compressed files. Most tests walk a table of cases,
 * giving each case a fresh TMemIniFile. Load turns a text into a storage and Dump turns the
 * storage back into one line, so a case can compare the whole contents at once. WithFiller pads
 * sections and Dump and Items strip the padding again, so both section sizes share one set of
 * expectations. Number and date cases also depend on format settings and a date clock that live
 * outside the storage.
 */
#include "document/MemIniFile.h"

#include "document/DateRoutines.h"
#include "document/LZRW1KH.h"
#include "platform/FormatSettings.h"
#include "HostileIniSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Fills a storage from text already decoded, so tests that use it exercise the splitting into
// sections and lines but not the reading of bytes from disk.
void Load(TMemIniFile& ini, const QString& text)
{
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(lines);
}

// Each section followed by `count` filler lines, so that the same case runs
// once with sections small enough to be searched line by line and once with
// sections large enough to be searched through their hash index.
QString WithFiller(const QString& text, int count)
{
    if (count == 0)
        return text;
    QStringList out;
    bool inSection = false;
    // Filler goes behind a section's own lines, so the lines under test keep their places and stay
    // the first match. With count 20, "[A]" and "k=1" are followed by "zz_filler0=0" to
    // "zz_filler19=19"; arg() replaces both "%1" marks.
    const auto filler = [&] {
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("zz_filler%1=%1").arg(i);
    };
    // A text that ends with a line break yields a last empty piece, which comes out ahead of the
    // final filler. The storage drops empty lines on loading, so this does not show in the
    // results.
    for (const QString& line : text.split(u'\n')) {
        // The whole line must be a header: "[x] " in SampleText ends with a blank, so it is copied
        // as an ordinary line and starts no section here.
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            if (inSection)
                filler();
            // Until the first header is seen there is no section to pad, so lines ahead of it,
            // such as "orphan=dropped", get no filler.
            inSection = true;
        }
        out << line;
    }
    // The last section has no later header to trigger its filler, so it is padded here.
    if (inSection)
        filler();
    return out.join(u'\n');
}

// The storage as ini lines joined by "|", filler lines left out.
QString Dump(const TMemIniFile& ini)
{
    TStringList lines;
    ini.GetStrings(lines);
    QStringList kept;
    for (const QString& line : lines.ToStringList()) {
        if (!line.startsWith(u"zz_filler"))
            kept << line;
    }
    // The empty line that closes each section becomes an empty piece. "[A]", "k=1", "" joins to
    // "[A]|k=1|", two sections are parted by "||", and a storage with content ends with a single
    // bar.
    return kept.join(u'|');
}

// Keeps order, duplicates and empty strings, because the tests check empty key names too. Only the
// padding is left out, so no key under test may start with "zz_filler".
QStringList Items(const TStringList& list)
{
    QStringList items;
    for (const QString& s : list.ToStringList()) {
        if (!s.startsWith(u"zz_filler"))
            items << s;
    }
    return items;
}

// Uses EXPECT_TRUE because ASSERT_ macros return without a value and so compile only in functions
// returning void. When the file cannot be opened, the failure is recorded and the caller gets an
// empty array.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT_ leaves only this helper; the calling test runs on with the failure recorded.
// Truncate matters because tests write one path several times, and a shorter text must not keep
// the tail of a longer one.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Makes the packed form of any bytes without going through TMemIniFile, so loading can be tested
// on contents that the storage itself would not save, such as UTF-16 or lone CR line ends.
QByteArray Compressed(const QByteArray& plain)
{
    TMemoryStream source;
    source.WriteBuffer(plain.constData(), plain.size());
    // Writing leaves the position at the end of the stream; without going back to the start the
    // compressor would find nothing left to read.
    source.SetPosition(0);
    TMemoryStream dest;
    EXPECT_TRUE(TLZR().CompressStream(source, dest));
    // The array copies the bytes, so it stays valid after the stream that owns the memory is
    // destroyed on return.
    return QByteArray(reinterpret_cast<const char*>(dest.Memory()), static_cast<qsizetype>(dest.Size()));
}

// Doubles as a test of the file's form: the result tells whether the bytes were accepted as
// compressed. The second parameter is overwritten in either case, with whatever the stream
// received, so it means something only when the result is true.
bool Decompressed(const QByteArray& packed, QByteArray& plain)
{
    TMemoryStream source;
    source.WriteBuffer(packed.constData(), packed.size());
    source.SetPosition(0);
    TMemoryStream dest;
    const bool ok = TLZR().DecompressStream(source, dest);
    plain = QByteArray(reinterpret_cast<const char*>(dest.Memory()), static_cast<qsizetype>(dest.Size()));
    return ok;
}

// A text that no sample holds, so that falling back to the default can be told apart from finding
// an empty value.
const QString Default = QStringLiteral("<default>");

// Comments, an orphan line, duplicate keys and sections, blanks, lines
// without "=", a bracket line that is no header, and non-ASCII names.
const char* const SampleText = "; comment before any section\n"
                               "orphan=dropped\n"
                               "[Setup]\n"
                               "Name=First\n"
                               "name=Second\n"
                               "Formula=a=b=c\n"
                               "Spaced = value \n"
                               " Lead=x\n"
                               "NoSeparator\n"
                               "; comment=inside\n"
                               "[x] \n"
                               "Empty=\n"
                               "=NoName\n"
                               "\n"
                               "[ Padded ]\n"
                               "k=padded\n"
                               "[setup]\n"
                               "Name=Third\n"
                               "Only=in second\n"
                               "[\xC3\x9C\x62\x65rsicht]\n"           // Übersicht
                               "Gr\xC3\xB6\xC3\x9F\x65=gro\xC3\x9F\n" // Größe=groß
                               "\xC3\x84NDERUNG=yes\n"                // ÄNDERUNG
                               "[]\n"
                               "k=empty section name\n";

} // namespace

// Several cases rest on pairs in SampleText. "Only" stands just in the second "[setup]", so a
// lookup that went on to later sections of the same name would answer "in second" instead of the
// default. "Formula=a=b=c" must be cut at its first "=", giving the key "Formula" and the value
// "a=b=c".
TEST(MemIniFile, ReadsTheFirstMatchIgnoringCaseAndKeepsTextExactly)
{
    const struct
    {
        const char* name;
        const char* section;
        const char* ident;
        const char* expected; // nullptr: the default
    } cases[] = {
        {"first of two keys differing in case", "Setup", "Name", "First"},
        {"section and key ignore case", "SETUP", "NAME", "First"},
        {"second section of a name is not reached", "Setup", "Only", nullptr},
        {"value keeps every '=' after the first", "Setup", "Formula", "a=b=c"},
        {"key with a trailing blank does not answer without it", "Setup", "Spaced", nullptr},
        {"key and value keep their blanks", "Setup", "Spaced ", " value "},
        {"leading blank belongs to the key", "Setup", "Lead", nullptr},
        {"leading blank key", "Setup", " Lead", "x"},
        {"line without '=' is no key", "Setup", "NoSeparator", nullptr},
        {"comment lines inside a section are skipped", "Setup", "; comment", nullptr},
        {"empty value is not the default", "Setup", "Empty", ""},
        {"empty key", "Setup", "", "NoName"},
        {"section names are not trimmed", " Padded ", "k", "padded"},
        {"trimmed name does not find it", "Padded", "k", nullptr},
        {"non-ASCII section and key ignore case", "\xC3\x9C\x42\x45RSICHT", "gr\xC3\xB6\xC3\x9F\x65", "gro\xC3\x9F"},
        {"non-ASCII key in upper case", "\xC3\x9C\x62\x65rsicht", "\xC3\xA4nderung", "yes"},
        {"sharp s is not 'SS' when ignoring case", "\xC3\x9C\x62\x65rsicht", "GR\xC3\x96SSE", nullptr},
        {"empty section name", "", "k", "empty section name"},
        {"lines before the first section are dropped", "", "orphan", nullptr},
        {"missing section", "Nowhere", "k", nullptr},
    };
    for (const int filler : {0, 20}) {
        TMemIniFile ini;
        Load(ini, WithFiller(QString::fromUtf8(SampleText), filler));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (" << filler << " filler lines)");
            // A null expectation stands for the default, which keeps it distinct from "", the
            // answer for "Empty=".
            const QString expected = c.expected ? QString::fromUtf8(c.expected) : Default;
            EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident), Default), expected);
        }
    }
}

TEST(MemIniFile, NamesMatchExactlyWhenQStringCompareIgnoringCaseDoes)
{
    // The reference is QString::compare(..., Qt::CaseInsensitive); the pairs
    // are chosen where a simpler rule would differ from it.
    const struct
    {
        // The spelling written into the file; the other field is the spelling used in the lookup.
        const char16_t* stored;
        const char16_t* asked;
    } pairs[] = {
        {u"Start", u"START"},
        {u"Start", u"Stari"},
        {u"\u212A", u"k"},                  // Kelvin sign folds to k
        {u"\u017F", u"S"},                  // long s folds to s
        {u"stra\u00DFe", u"STRASSE"},       // sharp s does not become ss
        {u"\u03C3\u03C2", u"\u03A3\u03A3"}, // final sigma folds to sigma
        {u"\u0130", u"i"},                  // dotted capital I
        {u"\U00010400", u"\U00010428"},     // Deseret letters outside the BMP
        {u"x\xD800", u"X\xD800"},           // lone surrogate
        {u"@", u"`"},                       // differ by 0x20 but are no letters
        {u"[", u"{"},
        {u"a", u"ab"},
    };
    for (const int filler : {0, 20}) {
        for (const auto& p : pairs) {
            const QString stored = QString::fromUtf16(p.stored);
            const QString asked = QString::fromUtf16(p.asked);
            SCOPED_TRACE(testing::Message()
                         << stored.toStdString() << " / " << asked.toStdString() << " (" << filler << " filler lines)");
            // The expectation is computed and not listed in the table, so the storage is held to
            // whatever folding the Qt in use applies, even for odd pairs such as the lone
            // surrogate.
            const bool equal = QString::compare(stored, asked, Qt::CaseInsensitive) == 0;
            TMemIniFile ini;
            // One spelling serves as both section name and key name, so a single storage covers
            // both comparisons.
            Load(ini, WithFiller(u'[' + stored + QStringLiteral("]\n") + stored + QStringLiteral("=found\n"), filler));
            const QString expected = equal ? QStringLiteral("found") : Default;
            // Each lookup changes the spelling of one name only and gives the other exactly as
            // stored, so a failure shows which of the two comparisons went wrong.
            EXPECT_EQ(ini.ReadString(asked, stored, Default), expected) << "section name asked";
            EXPECT_EQ(ini.ReadString(stored, asked, Default), expected) << "key name asked";
        }
    }
}

TEST(MemIniFile, KeepsSectionsAndLinesInFileOrder)
{
    for (const int filler : {0, 20}) {
        SCOPED_TRACE(testing::Message() << filler << " filler lines");
        TMemIniFile ini;
        Load(ini, WithFiller(QString::fromUtf8(SampleText), filler));
        TStringList list;
        // Every read below starts with a leftover entry in the list, which must be gone
        // afterwards: these methods replace the list's contents and do not append to them.
        list.Add(QStringLiteral("stale"));
        ini.ReadSections(list);
        EXPECT_EQ(Items(list),
                  QStringList({"Setup", " Padded ", "setup", QString::fromUtf8("\xC3\x9C\x62\x65rsicht"), ""}));

        list.Add(QStringLiteral("stale"));
        ini.ReadSection(QStringLiteral("setup"), list);
        // Three lines give an empty name: "NoSeparator" and "[x] ", which have no "=", and
        // "=NoName", which has nothing in front of it. The name asked for is "setup", yet the
        // lines come from "[Setup]", the first section that matches.
        EXPECT_EQ(Items(list), QStringList({"Name", "name", "Formula", "Spaced ", " Lead", "", "", "Empty", ""}));

        list.Add(QStringLiteral("stale"));
        ini.ReadSectionValues(QStringLiteral("SETUP"), list);
        // Here the lines come back whole, so "NoSeparator" and "[x] " can be seen, where the list
        // of key names shows them only as empty strings.
        EXPECT_EQ(Items(list), QStringList({"Name=First", "name=Second", "Formula=a=b=c", "Spaced = value ", " Lead=x",
                                            "NoSeparator", "[x] ", "Empty=", "=NoName"}));

        list.Add(QStringLiteral("stale"));
        ini.ReadSection(QStringLiteral("Nowhere"), list);
        // A missing section must clear the list too; otherwise a caller would take the lines of an
        // earlier section for this one's.
        EXPECT_EQ(list.Count(), 0);

        // Comments, the orphan line and empty lines are gone; both sections
        // named "setup" are written; every section ends with an empty line.
        EXPECT_EQ(Dump(ini), QString::fromUtf8("[Setup]|Name=First|name=Second|Formula=a=b=c|Spaced = value | Lead=x|"
                                               "NoSeparator|[x] |Empty=|=NoName||[ Padded ]|k=padded||[setup]|"
                                               "Name=Third|Only=in second||[\xC3\x9C\x62\x65rsicht]|"
                                               "Gr\xC3\xB6\xC3\x9F\x65=gro\xC3\x9F|\xC3\x84NDERUNG=yes||[]|"
                                               "k=empty section name|"));
    }
}

// The answer follows the names ReadSection lists, not what ReadString can find. A line without "="
// counts as a key with an empty name here, while ReadString passes over such a line, as the "empty
// key" case above shows by getting "NoName".
TEST(MemIniFile, ValueExistsLooksAtTheSectionsKeyNames)
{
    TMemIniFile ini;
    Load(ini, QStringLiteral("[S]\nKey=1\nNoSeparator\n[T]\nOther=2\n"));
    const struct
    {
        const char* section;
        const char* ident;
        bool expected;
    } cases[] = {
        {"S", "Key", true}, {"s", "KEY", true},  {"S", "Other", false}, {"S", "NoSeparator", false},
        {"S", "", true}, // the line without "=" has an empty name
        {"T", "", false},   {"U", "Key", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.ident);
        EXPECT_EQ(ini.ValueExists(QString::fromUtf8(c.section), QString::fromUtf8(c.ident)), c.expected);
    }
}

// Each case changes a storage that has been read before, compares the whole contents, then makes
// one more lookup. The dump shows where the lines ended up, and the lookup shows that searching
// agrees with them. "[A]" and "[a]" are separate sections with equal names, so a change meant for
// the first must leave the second alone.
TEST(MemIniFile, WritesAndDeletesReachTheFirstMatch)
{
    const QString base = QStringLiteral("[A]\nk=1\nK=2\nx=3\n[B]\nk=b\n[a]\nk=second\n");
    const struct
    {
        const char* name;
        std::function<void(TMemIniFile&)> change;
        // Null where the dump is not compared and only the probe below decides.
        const char* expected;
        // Section and key to look up after the change, mostly in another case than the one
        // written, so that the lookup has to fold them.
        const char* probeSection;
        const char* probeIdent;
        // Null means that the lookup must fall back to the default.
        const char* probeValue;
    } cases[] = {
        {"replacing takes the new name's case", [](TMemIniFile& ini) { ini.WriteString("a", "K", "9"); },
         "[A]|K=9|K=2|x=3||[B]|k=b||[a]|k=second|", "A", "k", "9"},
        {"a new key goes to the end of the first section", [](TMemIniFile& ini) { ini.WriteString("a", "new", "v"); },
         "[A]|k=1|K=2|x=3|new=v||[B]|k=b||[a]|k=second|", "A", "NEW", "v"},
        {"a new section goes to the end", [](TMemIniFile& ini) { ini.WriteString("C", "k", "c"); },
         "[A]|k=1|K=2|x=3||[B]|k=b||[a]|k=second||[C]|k=c|", "c", "K", "c"},
        {"blanks in key and value are kept", [](TMemIniFile& ini) { ini.WriteString("B", " k ", "  v  "); },
         "[A]|k=1|K=2|x=3||[B]|k=b| k =  v  ||[a]|k=second|", "B", " k ", "  v  "},
        {"a key holding '=' adds a line each time, named by its front part",
         [](TMemIniFile& ini) {
             // The stored line "p=q=1" is cut at its first "=", so its key is "p". The second
             // write looks for "p=q", finds no such key and adds another line; a lookup of "p"
             // then gives "q=1" from the first of them.
             ini.WriteString("B", "p=q", "1");
             ini.WriteString("B", "p=q", "2");
         },
         "[A]|k=1|K=2|x=3||[B]|k=b|p=q=1|p=q=2||[a]|k=second|", "B", "p", "q=1"},
        {"deleting removes the first of two keys", [](TMemIniFile& ini) { ini.DeleteKey("A", "K"); },
         "[A]|K=2|x=3||[B]|k=b||[a]|k=second|", "A", "k", "2"},
        {"deleting a missing key changes nothing", [](TMemIniFile& ini) { ini.DeleteKey("B", "x"); },
         "[A]|k=1|K=2|x=3||[B]|k=b||[a]|k=second|", "B", "k", "b"},
        {"erasing uncovers the later section of that name", [](TMemIniFile& ini) { ini.EraseSection("A"); },
         "[B]|k=b||[a]|k=second|", "A", "k", "second"},
        {"erasing a missing section changes nothing", [](TMemIniFile& ini) { ini.EraseSection("Z"); },
         "[A]|k=1|K=2|x=3||[B]|k=b||[a]|k=second|", "Z", "k", nullptr},
        {"an added section of an existing name is written but not read",
         [](TMemIniFile& ini) { ini.AddSection("b").Add("k=hidden"); },
         "[A]|k=1|K=2|x=3||[B]|k=b||[a]|k=second||[b]|k=hidden|", "B", "k", "b"},
        {"lines changed directly through AddSection are seen by lookups",
         [](TMemIniFile& ini) {
             // AddSection returns a reference to the section's own lines. Edits made through it do
             // not pass through WriteString or DeleteKey, so lookups must notice them by some
             // other way.
             TStringList& lines = ini.AddSection("D");
             for (int i = 0; i < 30; ++i)
                 lines.Add(QStringLiteral("key%1=%1").arg(i));
             // Looks a key up while the section holds 30 lines, so that anything kept for faster
             // lookups exists before the edits below make it out of date.
             EXPECT_EQ(ini.ReadString("D", "key5", Default), "5");
             // The insertion moves every line down by one, so "key5=5" goes from place 5 to 6 and
             // the new line becomes the first match. Deleting place 10 then removes "key9=9". A
             // lookup that trusted the old places would still answer "5".
             lines.Insert(0, "KEY5=moved");
             lines.Delete(10);
         },
         nullptr, "D", "key5", "moved"},
        {"clearing empties the storage", [](TMemIniFile& ini) { ini.Clear(); }, "", "A", "k", nullptr},
    };
    for (const int filler : {0, 20}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (" << filler << " filler lines)");
            TMemIniFile ini;
            Load(ini, WithFiller(base, filler));
            // A first lookup builds any index the change must then keep right.
            EXPECT_EQ(ini.ReadString("A", "k", Default), "1");
            c.change(ini);
            if (c.expected) {
                EXPECT_EQ(Dump(ini), QString::fromUtf8(c.expected));
            }
            const QString expected = c.probeValue ? QString::fromUtf8(c.probeValue) : Default;
            EXPECT_EQ(ini.ReadString(c.probeSection, c.probeIdent, Default), expected);
        }
    }
}

// ReadBool goes by the number: zero is false, any other number is true, and text that is no 32-bit
// number gives the caller's default. So "0x0" is false under both defaults, while "0x" and "yes"
// return whichever default was passed.
TEST(MemIniFile, ReadsIntegersAndBooleans)
{
    const struct
    {
        const char* text; // nullptr: key missing
        // Hexadecimal text may fill all 32 bits and is then taken as a signed pattern, so
        // "$FFFFFFFF" is -1, while "$100000000" needs a 33rd bit and gives the default. Decimal
        // text must lie within the signed range: "2147483648" is one too many. A leading blank is
        // accepted, a trailing one is not.
        int32_t integer;  // with default -7
        bool boolFromFalse;
        bool boolFromTrue;
    } cases[] = {
        {"31", 31, true, true},
        {"0x1F", 31, true, true},
        {"0X1f", 31, true, true},
        {"$1F", 31, true, true},
        {"0x", -7, false, true},
        {"0x0", 0, false, false},
        {"x1F", -7, false, true},
        {"-5", -5, true, true},
        {"+4", 4, true, true},
        {"-$10", -16, true, true},
        {" 7", 7, true, true},
        {"7 ", -7, false, true},
        {"1.5", -7, false, true},
        {"2147483647", 2147483647, true, true},
        {"2147483648", -7, false, true},
        {"-2147483648", INT32_MIN, true, true},
        {"-2147483649", -7, false, true},
        {"$FFFFFFFF", -1, true, true},
        {"$100000000", -7, false, true},
        {"0", 0, false, false},
        {"2", 2, true, true},
        {"yes", -7, false, true},
        {"", -7, false, true},
        {nullptr, -7, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        TMemIniFile ini;
        // For a null text nothing is written, so the section is missing as well as the key.
        if (c.text)
            ini.WriteString("S", "v", QString::fromUtf8(c.text));
        EXPECT_EQ(ini.ReadInteger("S", "v", -7), c.integer);
        EXPECT_EQ(ini.ReadBool("S", "v", false), c.boolFromFalse);
        EXPECT_EQ(ini.ReadBool("S", "v", true), c.boolFromTrue);
    }
    TMemIniFile ini;
    ini.WriteInteger("S", "i", -123);
    ini.WriteBool("S", "t", true);
    ini.WriteBool("S", "f", false);
    // Booleans are stored as 1 and 0, which ReadBool above reads back as numbers.
    EXPECT_EQ(Dump(ini), "[S]|i=-123|t=1|f=0|");
}

namespace {

// The language and country are given outright, so the results do not depend on the locale of the
// machine running the tests.
TFormatSettings German()
{
    return TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
}

TFormatSettings English()
{
    return TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The C locale's short dates name the month ("3 Apr 2024").
TFormatSettings MonthNames()
{
    return TFormatSettings::FromLocale(QLocale::c());
}

TFormatSettings Finnish()
{
    return TFormatSettings::FromLocale(QLocale(QLocale::Finnish, QLocale::Finland));
}

// 3 April 2024.
constexpr double April3 = 45385;

} // namespace

// Digits are written out from 0.0001 upwards and for whole numbers of 15 digits; outside that the
// exponent form takes over, so 0.00001 becomes "1E-5" and 1e15 becomes "1E15". The limits of
// double are included because the shortest text must still lead back to exactly the same value:
// "5E-324" is enough for the smallest one.
TEST(MemIniFile, WritesFloatsInTheShortestFormThatReadsBack)
{
    const struct
    {
        const char* locale;
        TFormatSettings settings;
        double value;
        const char* text;
    } cases[] = {
        {"de", German(), 1.5, "1,5"},
        {"en", English(), 1.5, "1.5"},
        {"de", German(), -2.25, "-2,25"},
        {"de", German(), 100, "100"},
        {"de", German(), 0.1, "0,1"},
        {"de", German(), 1.0 / 3, "0,3333333333333333"},
        {"de", German(), 0.0001, "0,0001"},
        {"de", German(), 0.00001, "1E-5"},
        {"de", German(), 1.5e-7, "1,5E-7"},
        {"de", German(), 123456789012345, "123456789012345"},
        {"de", German(), 1e15, "1E15"},
        {"en", English(), 1e20, "1E20"},
        {"en", English(), -DBL_MAX, "-1.7976931348623157E308"},
        {"en", English(), 4.9406564584124654e-324, "5E-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.text);
        // The settings must be in force for both the write and the read, since the same separator
        // has to be used in each direction.
        TFormatSettingsScope scope(c.settings);
        TMemIniFile ini;
        ini.WriteFloat("S", "f", c.value);
        EXPECT_EQ(ini.ReadString("S", "f", Default), c.text);
        const double back = ini.ReadFloat("S", "f", 99);
        // Compares the bits, so a result that is off by the last binary digit fails, where a
        // comparison with a tolerance would let it pass.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << back;
    }
}

// With German settings the comma is the decimal separator, and a point is not accepted in any
// role: "1.5" and "1.000,5" both give the default instead of a wrong number. Blanks around the
// number are allowed, other trailing text is not, and a value too large for double, such as
// "1e999", also gives the default.
TEST(MemIniFile, ReadsFloatsWithTheDecimalSeparatorInForce)
{
    TFormatSettingsScope scope(German());
    const struct
    {
        const char* text;
        double expected; // 99 = the default
    } cases[] = {
        {"1,5", 1.5}, {" 2,5 ", 2.5}, {"1,5E3", 1500}, {"1,5e+3", 1500}, {",5", 0.5},  {"-3", -3},      {"1.5", 99},
        {"1,5x", 99}, {"abc", 99},    {"", 99},        {"1e999", 99},    {"1,5E", 99}, {"1.000,5", 99}, {"E5", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TMemIniFile ini;
        ini.WriteString("S", "f", QString::fromUtf8(c.text));
        EXPECT_EQ(ini.ReadFloat("S", "f", 99), c.expected);
    }
}

TEST(MemIniFile, WritesDatesAndTimesInTheLocalesFormat)
{
    // A date is a count of days from 30 December 1899 with the time as its fraction, so this is
    // 45385 + 0.29166..., which double cannot hold exactly. The writer has to round to the nearest
    // second.
    const double sevenOClock = April3 + 7.0 / 24; // 06:59:59.99998 when truncated
    const struct
    {
        const char* locale;
        TFormatSettings settings;
        // The write and read methods are chosen per row, so one loop covers dates, times and
        // date-times.
        void (TCustomIniFile::*write)(const QString&, const QString&, double);
        double (TCustomIniFile::*read)(const QString&, const QString&, double) const;
        double value;
        const char* text;
        // Differs from the value written where the method drops a part: April3 + 13.5/24 written
        // as a time is "13:30:00" and reads back as 0.5625, without the day. It also differs where
        // rounding carries into the next day, which changes the date and leaves no time to write.
        double readBack;
    } cases[] = {
        {"de date", German(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, April3, "03.04.2024", April3},
        {"de date of a date-time", German(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, sevenOClock,
         "03.04.2024", April3},
        {"de date-time", German(), &TCustomIniFile::WriteDateTime, &TCustomIniFile::ReadDateTime, sevenOClock,
         "03.04.2024 07:00:00", sevenOClock},
        {"de midnight leaves the time out", German(), &TCustomIniFile::WriteDateTime, &TCustomIniFile::ReadDateTime,
         April3, "03.04.2024", April3},
        {"de a millisecond before midnight rounds to the next day", German(), &TCustomIniFile::WriteDateTime,
         &TCustomIniFile::ReadDateTime, April3 + 0.999999999995, "04.04.2024", April3 + 1},
        {"de before 30 December 1899 the time still counts from midnight", German(), &TCustomIniFile::WriteDateTime,
         &TCustomIniFile::ReadDateTime, -1.25, "29.12.1899 06:00:00", -1.25},
        {"de time", German(), &TCustomIniFile::WriteTime, &TCustomIniFile::ReadTime, 7.0 / 24, "07:00:00", 7.0 / 24},
        {"de time of a date-time", German(), &TCustomIniFile::WriteTime, &TCustomIniFile::ReadTime, April3 + 13.5 / 24,
         "13:30:00", 13.5 / 24},
        {"en date", English(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, April3, "4/3/2024", April3},
        {"en date-time", English(), &TCustomIniFile::WriteDateTime, &TCustomIniFile::ReadDateTime, sevenOClock,
         "4/3/2024 07:00:00", sevenOClock},
        {"en four-digit years before 1000", English(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, -657069,
         "1/1/0101", -657069},
        {"fi time with the locale's separator", Finnish(), &TCustomIniFile::WriteTime, &TCustomIniFile::ReadTime,
         7.0 / 24, "07.00.00", 7.0 / 24},
        {"fi date", Finnish(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, April3, "3.4.2024", April3},
        {"C date with a month name", MonthNames(), &TCustomIniFile::WriteDate, &TCustomIniFile::ReadDate, April3,
         "3 Apr 2024", April3},
        {"C date-time with a month name", MonthNames(), &TCustomIniFile::WriteDateTime, &TCustomIniFile::ReadDateTime,
         sevenOClock, "3 Apr 2024 07:00:00", sevenOClock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TFormatSettingsScope scope(c.settings);
        TMemIniFile ini;
        (ini.*c.write)("S", "d", c.value);
        EXPECT_EQ(ini.ReadString("S", "d", Default), c.text);
        // Within a millisecond.
        EXPECT_NEAR((ini.*c.read)("S", "d", 99), c.readBack, 1.0 / 86400000);
    }
}

// Text that does not fit completely must give the default and no partial result: a valid date
// followed by "x" or by a bad time is refused as a whole. A time alone is accepted as a date-time
// and lands on day 0, so "07:00:00" gives 7/24.
TEST(MemIniFile, ReadsDatesAndTimesOrGivesTheDefault)
{
    const struct
    {
        const char* locale;
        TFormatSettings settings;
        double (TCustomIniFile::*read)(const QString&, const QString&, double) const;
        const char* text;
        double expected; // 99 = the default
    } cases[] = {
        {"de", German(), &TCustomIniFile::ReadDate, "03.04.2024", April3},
        {"de two-digit year", German(), &TCustomIniFile::ReadDate, "03.04.24", April3},
        {"de impossible day", German(), &TCustomIniFile::ReadDate, "31.02.2024", 99},
        {"de English text", German(), &TCustomIniFile::ReadDate, "4/3/2024", 99},
        {"de trailing text", German(), &TCustomIniFile::ReadDate, "03.04.2024x", 99},
        {"de empty", German(), &TCustomIniFile::ReadDate, "", 99},
        {"de date with time read as date", German(), &TCustomIniFile::ReadDate, "03.04.2024 07:00:00", 99},
        {"de hours and minutes", German(), &TCustomIniFile::ReadTime, "07:30", 7.5 / 24},
        {"de hour 25", German(), &TCustomIniFile::ReadTime, "25:00", 99},
        {"de minute 60", German(), &TCustomIniFile::ReadTime, "10:60", 99},
        {"de time alone as date-time", German(), &TCustomIniFile::ReadDateTime, "07:00:00", 7.0 / 24},
        {"de date-time with bad time", German(), &TCustomIniFile::ReadDateTime, "03.04.2024 7", 99},
        {"en", English(), &TCustomIniFile::ReadDate, "4/3/2024", April3},
        {"en afternoon of a 12-hour clock", English(), &TCustomIniFile::ReadTime, "7:30 PM", 19.5 / 24},
        {"en midnight of a 12-hour clock", English(), &TCustomIniFile::ReadTime, "12:00:00 AM", 0},
        {"en date-time of a 12-hour clock", English(), &TCustomIniFile::ReadDateTime, "4/3/2024 7:30:15 pm",
         April3 + (19.5 * 3600 + 15) / 86400},
        {"en hour 13 with PM", English(), &TCustomIniFile::ReadTime, "13:00 PM", 99},
        {"en German text", English(), &TCustomIniFile::ReadDate, "03.04.2024", 99},
        // A stamp written where short dates name the month reads anywhere.
        {"en date-time with a month name", English(), &TCustomIniFile::ReadDateTime, "3 Apr 2024 19:30:15",
         April3 + (19.5 * 3600 + 15) / 86400},
        {"de date-time with a month name", German(), &TCustomIniFile::ReadDateTime, "3 Apr 2024 07:00:00",
         April3 + 7.0 / 24},
        {"C date with a month name", MonthNames(), &TCustomIniFile::ReadDate, "3 Apr 2024", April3},
        {"C month name with a bad time", MonthNames(), &TCustomIniFile::ReadDateTime, "3 Apr 2024 7:x", 99},
        {"C month name date read as date", MonthNames(), &TCustomIniFile::ReadDate, "3 Apr 2024 07:00:00", 99},
        {"C month name of no date", MonthNames(), &TCustomIniFile::ReadDate, "31 Feb 2024", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.text);
        TFormatSettingsScope scope(c.settings);
        TMemIniFile ini;
        ini.WriteString("S", "d", QString::fromUtf8(c.text));
        // 1e-9 of a day is less than a tenth of a millisecond, while one second is about 1.2e-5,
        // so a result wrong by a second fails. Text that cannot be read must give exactly the 99
        // passed as default.
        EXPECT_NEAR((ini.*c.read)("S", "d", 99), c.expected, 1e-9);
    }
}

// Dates with month names are remembered once read, as a plan's stamps
// repeat few dates; what their reading depends on (the month names, the
// date format, the clock's year and month) changes between the reads here,
// in this order, and each read must come out as it would alone.
TEST(MemIniFile, DatesWithMonthNamesReadTheSameWhenReadAgainUnderOtherSettings)
{
    // Only the fraction of a day, unlike the full date-time of the same name in an earlier test;
    // each row adds its own day.
    const double sevenOClock = 7.0 / 24;
    const double summer2026 = EncodeDateChecked(2026, 6, 15) + 0.5;
    // The month names alone differ.
    TFormatSettings germanNames = MonthNames();
    // The date format stays that of the C locale and only the names change. The next row reads the
    // same text with the C names and must give the default, so a remembered date that was matched
    // by text and format alone would be caught.
    germanNames.ShortMonthNames = German().ShortMonthNames;
    const struct
    {
        const char* Name;
        TFormatSettings Settings;
        // The clock's moment matters when the text leaves something open: "3 Apr 24" is 2024 seen
        // from 2026 but 2124 seen from 2150, and "3 Apr" takes the clock's own year.
        double Now;
        const char* Text;
        double Expected; // 99 = the default
    } reads[] = {
        {"de names", German(), summer2026, "3 Mai 2024 07:00:00", EncodeDateChecked(2024, 5, 3) + sevenOClock},
        // "Mai" names no English month: the letters go, "3//2024" is read month first.
        {"en names", English(), summer2026, "3 Mai 2024 07:00:00", EncodeDateChecked(2024, 3, 20) + sevenOClock},
        {"de names again", German(), summer2026, "3 Mai 2024 07:00:00", EncodeDateChecked(2024, 5, 3) + sevenOClock},
        {"German names alone", germanNames, summer2026, "3 Mai 2024 07:00:00",
         EncodeDateChecked(2024, 5, 3) + sevenOClock},
        {"C names alone", MonthNames(), summer2026, "3 Mai 2024 07:00:00", 99},
        {"two-digit year", MonthNames(), summer2026, "3 Apr 24 07:00:00", April3 + sevenOClock},
        {"two-digit year a century on", MonthNames(), EncodeDateChecked(2150, 6, 15), "3 Apr 24 07:00:00",
         EncodeDateChecked(2124, 4, 3) + sevenOClock},
        {"no year", MonthNames(), summer2026, "3 Apr 07:00:00", EncodeDateChecked(2026, 4, 3) + sevenOClock},
        {"no year, a year on", MonthNames(), EncodeDateChecked(2027, 1, 2), "3 Apr 07:00:00",
         EncodeDateChecked(2027, 4, 3) + sevenOClock},
        {"no month", MonthNames(), summer2026, "Apr", 99},
        {"blanks between the words", MonthNames(), summer2026, "3  Apr   2024   07:00:00", April3 + sevenOClock},
        {"blanks around", MonthNames(), summer2026, "  3 Apr 2024  ", April3},
        {"single blanks after many", MonthNames(), summer2026, "3 Apr 2024 07:00:00", April3 + sevenOClock},
        {"a bad time", MonthNames(), summer2026, "3 Apr 2024 7:x", 99},
        {"a time alone", MonthNames(), summer2026, "07:00:00", sevenOClock},
        {"the time first", MonthNames(), summer2026, "07:00:00 3 Apr 2024", 99},
    };
    // Do not sort or split these rows: most of them matter because of what an earlier row left
    // remembered. The storage is new for each row, so nothing can be carried over through it.
    for (const auto& read : reads) {
        SCOPED_TRACE(read.Name);
        TFormatSettingsScope scope(read.Settings);
        // Setting a clock returns the one it replaces. It is put back before the check, so a later
        // row or test does not see this row's date.
        const TDateClock saved = SetDateClock([now = read.Now] { return now; });
        TMemIniFile ini;
        ini.WriteString("S", "d", QString::fromUtf8(read.Text));
        const double value = ini.ReadDateTime("S", "d", 99);
        SetDateClock(saved);
        EXPECT_NEAR(value, read.Expected, 1e-9);
    }
}

TEST(MemIniFile, WritingAnImpossibleDateRaises)
{
    TMemIniFile ini;
    // Not-a-number, infinity and 1e300 name no day at all. 2958466 is the day after 31 December
    // 9999, and -693594.5 lies before 1 January of year 1, so both ends of the four-digit calendar
    // are passed by as little as possible.
    for (const double value : {std::nan(""), HUGE_VAL, 1e300, 2958466.0, -693594.5}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(ini.WriteDate("S", "d", value), EConvertError);
        EXPECT_THROW(ini.WriteDateTime("S", "d", value), EConvertError);
    }
    // The conversion must fail before anything is stored; a key left with half a value would be
    // read later as if it had been meant.
    EXPECT_EQ(ini.ReadString("S", "d", Default), Default);
}

// --- files -------------------------------------------------------------------

TEST(MemIniFileFile, SavesPlainOrCompressedAndLoadsEitherForm)
{
    // The folder and all files in it are removed when this object goes out of scope, so the tests
    // below leave nothing behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray asciiBytes = "[Version]\r\nFileVersion=2.3\r\n\r\n[Tasks1]\r\nText=a=b \r\n\r\n";
    // The "e" after the sharp s is spelled \x65 because a hex escape takes in every hex digit that
    // follows; "\x9Fe" would be read as one escape and not as two characters.
    const QByteArray utf8Bytes =
        "\xEF\xBB\xBF[Version]\r\nFileVersion=2.3\r\n\r\n[Tasks1]\r\nText=Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC\r\n\r\n";
    const struct
    {
        const char* name;
        const char* value;
        QByteArray plainBytes;
    } contents[] = {
        {"ASCII: no mark", "a=b ", asciiBytes},
        {"non-ASCII: UTF-8 with mark", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC", utf8Bytes},
    };
    for (const auto& content : contents) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << content.name << (compressed ? ", compressed" : ", plain"));
            // All four passes share one path, so from the second on the constructor first loads
            // what the pass before saved, in the other form or with the other text. The writes
            // then replace the values in place, which keeps the order of lines the expected bytes
            // rely on.
            const QString path = dir.filePath(QStringLiteral("doc.orv"));
            {
                TMemIniFile ini(path);
                ini.WriteString("Version", "FileVersion", "2.3");
                ini.WriteString("Tasks1", "Text", QString::fromUtf8(content.value));
                ini.UpdateFile(compressed);
            }
            const QByteArray onDisk = ReadFile(path);
            QByteArray plain;
            // Bytes saved plain must be refused by the decompressor and packed ones accepted,
            // which proves the form on disk and not just that the storage can read its own output.
            EXPECT_EQ(Decompressed(onDisk, plain), compressed);
            EXPECT_EQ(compressed ? plain : onDisk, content.plainBytes);

            TMemIniFile back(path);
            EXPECT_EQ(back.ReadString("Tasks1", "Text", Default), QString::fromUtf8(content.value));
            // The expected dump is made from the expected bytes: the mark is dropped, each CR LF
            // becomes a bar, and the last bar is cut because Dump puts bars between lines and not
            // after the final empty one.
            EXPECT_EQ(Dump(back),
                      QString::fromUtf8(
                          QByteArray(content.plainBytes).replace("\xEF\xBB\xBF", "").replace("\r\n", "|").chopped(1)));
        }
    }
}

// A large file tells its probe how far its load has come, in one rising
// scale over reading, expanding, decoding and indexing, and a probe that
// raises gives the load up at that point, whichever step it is in: the
// raise is not taken for a damaged file.
TEST(MemIniFileFile, ALargeLoadHearsOfItsProgressAndIsGivenUpWhereverItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = "\xEF\xBB\xBF";
    // Each pass adds 26 bytes and twice the digits of the number, 38 bytes for a six-digit one,
    // which comes to about 7.4 million bytes, above the 6 MiB asserted below. The accented letters
    // rule out a pure ASCII text.
    for (int i = 0; i < 200000; ++i)
        text +=
            "[Section" + QByteArray::number(i) + "]\r\nText=Gr\xC3\xBC\xC3\x9F\x65 " + QByteArray::number(i) + "\r\n";
    ASSERT_GT(text.size(), qsizetype(6) << 20);
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const QString path = dir.filePath(QStringLiteral("large.orv"));
        WriteFile(path, compressed ? Compressed(text) : text);

        // Holds the whole run of reports; its length is used further down to choose where to give
        // up, so the same file must be loaded again with an equal number of calls.
        std::vector<std::pair<int64_t, int64_t>> calls;
        {
            const TMemIniFile ini(path, [&](int64_t done, int64_t total) { calls.emplace_back(done, total); });
            EXPECT_EQ(ini.SectionCount(), 200000);
            EXPECT_EQ(ini.ReadString("Section199999", "Text", Default),
                      QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 199999"));
        }
        // With at least eight calls the five places chosen below are all different: for eight they
        // are 0, 2, 4, 6 and 7.
        ASSERT_GE(calls.size(), 8u);
        for (size_t i = 1; i < calls.size(); ++i) {
            // The total may not change between steps, since the share done would otherwise jump
            // even though the first number only rises.
            EXPECT_EQ(calls[i].second, calls[0].second);
            EXPECT_GE(calls[i].first, calls[i - 1].first) << "call " << i;
        }
        // The last report must lie beyond nine tenths of the total, so the final step is covered
        // as well and the scale does not stop early.
        EXPECT_GT(calls.back().first, calls.back().second * 9 / 10);

        // Given up at the first call, at one in each step's range, at the last.
        for (const size_t at :
             {size_t(0), calls.size() / 4, calls.size() / 2, calls.size() * 3 / 4, calls.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "given up at call " << at << " of " << calls.size());
            size_t call = 0;
            EXPECT_THROW(TMemIniFile(path,
                                     [&](int64_t, int64_t) {
                                         // Counts the calls and raises at the chosen one. The
                                         // count starts anew for each place, and the exception
                                         // must leave the constructor with its type unchanged.
                                         if (call++ == at)
                                             throw EReadAbandoned();
                                     }),
                         EReadAbandoned);
        }
    }
}

TEST(MemIniFileFile, EmptyStorageSavesAnEmptyTextOrOneEmptyBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.ini"));
    TMemIniFile ini(path);
    // No file exists under this path yet, so the first save also has to create it.
    ini.UpdateFile(true);
    EXPECT_EQ(ReadFile(path).toHex(' '), "00 00 00 00 01 00 80");
    ini.UpdateFile(false);
    EXPECT_EQ(ReadFile(path).size(), 0);
    // A file without a single byte loads as an empty storage and is not an error.
    EXPECT_EQ(Dump(TMemIniFile(path)), "");
}

// The same short text comes in several encodings and line ends, plain and packed, and every
// variant must give the same dump. It holds the euro sign and letters outside ASCII, so a wrong
// choice of encoding shows up in the section name and the value.
TEST(MemIniFileFile, DecodesEveryEncodingAndLineEnding)
{
    const QString expectedValue = QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC 5"); // Müller € 5
    const QString expectedSection = QString::fromUtf8("Stra\xC3\x9F\x65");           // Straße
    const QString text =
        u'[' + expectedSection + QStringLiteral("]\r\nName=") + expectedValue + QStringLiteral("\r\nNext=1\r\n");
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    // The two bytes of each code unit are split by hand, so the byte order is fixed by the test
    // and does not depend on the machine.
    for (const QChar c : text) {
        utf16le += static_cast<char>(c.unicode() & 0xFF);
        utf16le += static_cast<char>(c.unicode() >> 8);
        utf16be += static_cast<char>(c.unicode() >> 8);
        utf16be += static_cast<char>(c.unicode() & 0xFF);
    }
    // These bytes are not valid UTF-8: 0xDF opens a two-byte sequence there, and the "e" after it
    // cannot continue one. That is what sets this text apart from the UTF-8 case that has no mark
    // either.
    const QByteArray cp1252 = "[Stra\xDF\x65]\r\nName=M\xFCller \x80 5\r\nNext=1\r\n";
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8 without mark", text.toUtf8()},
        {"UTF-16 LE with mark", utf16le},
        {"UTF-16 BE with mark", utf16be},
        {"Windows-1252", cp1252},
        {"LF line ends", QByteArray(cp1252).replace("\r\n", "\n")},
        {"lone CR line ends", QByteArray(cp1252).replace("\r\n", "\r")},
        {"mixed line ends", "[Stra\xDF\x65]\rName=M\xFCller \x80 5\nNext=1\r\n"},
        {"no line end after the last line", QByteArray(cp1252).chopped(2)},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.ini"));
    for (const auto& c : cases) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (compressed ? ", compressed" : ", plain"));
            WriteFile(path, compressed ? Compressed(c.bytes) : c.bytes);
            TMemIniFile ini(path);
            EXPECT_EQ(Dump(ini),
                      u'[' + expectedSection + QStringLiteral("]|Name=") + expectedValue + QStringLiteral("|Next=1|"));
        }
    }
}

// Line ends are looked for several characters at a time: a line of any
// length ends at its break wherever the break falls among them, and a
// character whose code merely holds a CR's or an LF's byte ends nothing.
TEST(MemIniFileFile, LinesOfEveryLengthEndAtTheirBreakAndNowhereElse)
{
    // U+0D0A, U+0A0D and U+010D hold the bytes of CR and LF.
    const QString look = QString::fromUtf8("ab\xE0\xB4\x8A\xE0\xA8\x8D\xC4\x8D");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.ini"));
    // Each break is used for a whole file, so the search has to work for CR and LF together and
    // for either one alone.
    for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
        QString text = QStringLiteral("[S]") + QLatin1String(lineBreak);
        QString expected = QStringLiteral("[S]|");
        // Twenty lengths in a row move the break through every position relative to the start of
        // its line, including the line "k0=" with an empty value.
        for (int length = 0; length < 20; ++length) {
            QString value;
            // The start within the five characters shifts with the length, so the characters that
            // resemble breaks also change their places: length 1 gives "b", length 3 gives U+0A0D,
            // U+010D and "a".
            for (int i = 0; i < length; ++i)
                value += look[(i + length) % look.size()];
            const QString line = QStringLiteral("k%1=").arg(length) + value;
            text += line + QLatin1String(lineBreak);
            expected += line + u'|';
        }
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << QByteArray(lineBreak).toHex().constData()
                                            << (compressed ? ", compressed" : ", plain"));
            const QByteArray bytes = "\xEF\xBB\xBF" + text.toUtf8();
            WriteFile(path, compressed ? Compressed(bytes) : bytes);
            TMemIniFile ini(path);
            EXPECT_EQ(Dump(ini), expected);
            // A second check through a lookup: the longest value must keep all 19 characters,
            // which fails if one of the look-alikes was taken for a break.
            EXPECT_EQ(ini.ReadString("S", "k19", Default).size(), 19);
        }
    }
}

// A file that is not there is a normal start for new settings, so it raises nothing, and it is not
// created until something is saved. A path that exists but cannot be read as a file must raise, or
// a wrong path would pass for an empty storage.
TEST(MemIniFileFile, MissingFileGivesAnEmptyStorageAndAFolderRaises)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.ini"));
    TMemIniFile ini(missing);
    EXPECT_EQ(Dump(ini), "");
    EXPECT_EQ(ini.FileName(), missing);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_THROW(TMemIniFile{dir.path()}, EFOpenError);
}

TEST(MemIniFileFile, LoadingReplacesTheContents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reload.ini"));
    WriteFile(path, "[A]\r\nk=file\r\n");
    TMemIniFile ini(path);
    // One change to a key the file has and one new section, neither saved. After the reload the
    // first must be back to the file's value and the second must be gone, which a load that merely
    // merged would miss.
    ini.WriteString("A", "k", "memory");
    ini.WriteString("B", "x", "y");
    ini.LoadValues();
    EXPECT_EQ(Dump(ini), "[A]|k=file|");
}

namespace {

// Runs `action` with the effective user of "nobody" when running as root,
// since root writes into read-only folders; false when that is impossible.
bool AsUnprivilegedUser(const std::function<void()>& action)
{
    // An ordinary user is already bound by the folder's permissions, so the action can run as it
    // is.
    if (geteuid() != 0) {
        action();
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    // Only the effective user is changed; the saved one stays root, which is what allows the way
    // back. A missing account or a refused change is reported as false before the action has run.
    if (!nobody || seteuid(nobody->pw_uid) != 0)
        return false;
    // Going back to root in a destructor covers an exception out of the action too; otherwise the
    // rest of the test program would run on as "nobody".
    struct Restore
    {
        ~Restore() { EXPECT_EQ(seteuid(0), 0); }
    } restore;
    action();
    return true;
}

} // namespace

TEST(MemIniFileFile, FailedSaveToAReadOnlyFolderRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.orv"));
    const QByteArray old = "[A]\r\nk=old\r\n\r\n";
    WriteFile(path, old);
    // Everyone may still list and enter the folder but nobody may add, rename or remove entries.
    // The file keeps its own permissions, so its owner could still overwrite it in place; the save
    // is expected to fail because it needs to create a file beside it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    TMemIniFile ini(path);
    ini.WriteString("A", "k", "new");
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        bool raised = false;
        const bool ran = AsUnprivilegedUser([&] {
            try {
                ini.UpdateFile(compressed);
            } catch (const EStreamError&) {
                raised = true;
            }
        });
        // Without the change of user root would simply succeed in saving, and the checks below
        // would fail for a reason that has nothing to do with the storage.
        if (!ran)
            GTEST_SKIP() << "cannot drop root privileges here";
        EXPECT_TRUE(raised);
        EXPECT_EQ(ReadFile(path), old);
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.orv"});
    }
    // Gives the owner write access again, since the temporary folder could not otherwise delete
    // what it holds.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(MemIniFileFile, FailedWriteMidwayRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.orv"));
    const QByteArray old = "[A]\r\nk=old\r\n\r\n";
    WriteFile(path, old);
    TMemIniFile ini(path);
    // Makes a text of over 900,000 bytes, far beyond the limit of 4096 set below, so the limit is
    // passed whatever amounts the writer buffers.
    for (int i = 0; i < 20000; ++i)
        ini.WriteString("A", QStringLiteral("key%1").arg(i), QStringLiteral("a value long enough to pass the limit"));

    // The file-size limit makes the write fail after the temporary file was
    // created, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit sends SIGXFSZ, which ends the process by default. With the signal ignored
    // the write returns an error instead, and that is the path under test.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool raised = false;
    try {
        ini.UpdateFile(false);
    } catch (const EStreamError&) {
        raised = true;
    }
    // The limit holds for the whole process, so it is lifted before any check runs; test output
    // going to a file could otherwise be cut off as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    // The old contents must survive complete, which would not be so if the save had emptied or
    // partly overwritten the file before it failed.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.orv"});
}

// Link and file lie in different folders. A save that put its new file in place of the path it was
// given would turn the link into an ordinary file and leave the real one with old contents; the
// two checks in the loop catch these separately.
TEST(MemIniFileFile, SavingThroughALinkWritesTheFileItNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kept")));
    const QString real = dir.filePath(QStringLiteral("kept/settings.ini"));
    const QString link = dir.filePath(QStringLiteral("settings.ini"));
    WriteFile(real, "[A]\r\nk=old\r\n\r\n");
    ASSERT_TRUE(QFile::link(real, link));
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        TMemIniFile ini(link);
        ini.WriteString("A", "k", compressed ? "packed" : "plain");
        ini.UpdateFile(compressed);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Reads through the real path in a new storage, so the value must have reached the file
        // and not just the memory of the first object.
        EXPECT_EQ(TMemIniFile(real).ReadString("A", "k", QString()), compressed ? "packed" : "plain");
    }
}

// Whatever the layout, the storage holds at most a few times the file: the
// text once, four bytes per line and sixteen per section, and its indexes.
// Its lookups still find what the file holds.
TEST(MemIniFileFile, HostileLayoutsAreHeldWithinAFewTimesTheFile)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.ini"));
    for (const orvdoc::THostileLayout layout : orvdoc::HostileLayouts) {
        SCOPED_TRACE(orvdoc::HostileLayoutName(layout));
        // Asks for about 3 MiB, and the bound below uses the size that is returned, so it follows
        // what was written. The assertion also keeps a failed write from passing as an empty file.
        const int64_t bytes = orvdoc::WriteHostileIni(layout, path, int64_t(3) << 20);
        ASSERT_GT(bytes, 0);
        const TMemIniFile ini(path);
        // Lookups that build the indexes a reader would use.
        ini.ReadString(QStringLiteral("big"), QStringLiteral("k1000"), QString());
        ini.ReadString(QStringLiteral("bare"), QStringLiteral("k"), QString());
        EXPECT_GE(ini.LineCount(), 2);
        EXPECT_LE(ini.HeldBytes(), 8 * bytes) << ini.HeldBytes() << " for " << bytes;
    }
    // What each layout holds is still found.
    orvdoc::WriteHostileIni(orvdoc::THostileLayout::OneHugeSection, path, int64_t(1) << 20);
    TMemIniFile huge(path);
    EXPECT_EQ(huge.ReadString(QStringLiteral("BIG"), QStringLiteral("K1000"), QString()), QStringLiteral("v"));
    EXPECT_TRUE(huge.ValueExists(QStringLiteral("big"), QStringLiteral("k7")));
    EXPECT_FALSE(huge.ValueExists(QStringLiteral("big"), QStringLiteral("k0x")));
    EXPECT_EQ(huge.SectionCount(), 1);
    // LineCount includes the header lines while SectionLineCount does not, so a storage with one
    // section differs by exactly one.
    EXPECT_EQ(huge.LineCount(), 1 + huge.SectionLineCount(QStringLiteral("big")));
    orvdoc::WriteHostileIni(orvdoc::THostileLayout::EmptySections, path, int64_t(1) << 20);
    TMemIniFile empty(path);
    // Every line of this layout is a header, so the two counts agree; this is the starting point
    // for the count after the write below.
    EXPECT_EQ(empty.LineCount(), empty.SectionCount());
    EXPECT_EQ(empty.SectionLineCount(QStringLiteral("s0000009")), 0);
    // Adds a key to a section in the middle of many that came from the file and hold no lines, and
    // then looks it up with both names in another case.
    empty.WriteString(QStringLiteral("s0000009"), QStringLiteral("Count"), QStringLiteral("1"));
    EXPECT_TRUE(empty.ValueExists(QStringLiteral("S0000009"), QStringLiteral("count")));
    // The write added one line and no section, so the counts, equal before, now differ by one. A
    // write that missed the existing section and appended a new one would leave the same
    // difference of one, but the lookup above would then not find the key.
    EXPECT_EQ(empty.SectionCount(), int(empty.LineCount()) - 1);
}
