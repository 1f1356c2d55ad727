#pragma once
// The program's key-value storage: ini text held entirely in memory. Used for
// documents, the settings file, language files, undo snapshots, archives,
// merges and the network's full-state message.
//
// Text is kept exactly as written: names, values and section names are never
// trimmed. Section and key names compare case-insensitively with
// QString::compare(..., Qt::CaseInsensitive); where a name occurs twice, the
// first occurrence wins for reading and writing, and both are written back.
// Lookups go through hash indexes of case-folded names, so loading stays
// linear and a lookup does not depend on the size of the storage.
//
// Files are read as: compressed (when decompression succeeds), else plain;
// the text then decodes by its byte-order mark (UTF-8, UTF-16 LE/BE), else as
// UTF-8 when valid, else as Windows-1252; lines end at CRLF, LF or a lone CR.
// Files are written as pure ASCII without a mark when possible (so that they
// stay byte-identical with older files), else as UTF-8 with a mark, every
// line ending in CRLF, and always atomically: a failed save raises and leaves
// the file on disk as it was.
#include "platform/ReadProbe.h"
#include "platform/StringList.h"

#include <QByteArray>

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A time of day as a user or a file writes it, with the format settings in
// force: hours and minutes, optionally seconds, separated by the time
// separator, optionally followed by the AM or PM designator; blanks around the
// parts are allowed. The fraction of a day, or false for any other text.
bool TryStrToTime(QStringView text, double& value);

// The interface of an ini storage, with the typed reads and writes built on
// ReadString and WriteString. Dates, times and numbers use the format
// settings in force (platform/FormatSettings.h); date-times are days since
// 30 December 1899, the fraction being the time of day.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(QString fileName) : FFileName(std::move(fileName)) {}
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;
    virtual ~TCustomIniFile() = default;

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const = 0;
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;

    // A decimal or "$"-hexadecimal integer; a text of three or more characters
    // beginning "0x" or "0X" counts as "$". Default for any other text.
    virtual int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const;
    virtual void WriteInteger(const QString& section, const QString& ident, int32_t value);
    // ReadInteger with 0 or 1 as default; any non-zero number is true.
    virtual bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    // Writes "1" or "0".
    virtual void WriteBool(const QString& section, const QString& ident, bool value);

    // The typed reads give Default when the text is empty or not convertible.
    virtual double ReadDate(const QString& section, const QString& ident, double defaultValue) const;
    virtual double ReadDateTime(const QString& section, const QString& ident, double defaultValue) const;
    virtual double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
    virtual double ReadTime(const QString& section, const QString& ident, double defaultValue) const;
    // Short date format (four-digit years).
    virtual void WriteDate(const QString& section, const QString& ident, double value);
    // Short date and long time, the time left out at midnight.
    virtual void WriteDateTime(const QString& section, const QString& ident, double value);
    // The shortest text that reads back as the same number, with the decimal
    // separator in force.
    virtual void WriteFloat(const QString& section, const QString& ident, double value);
    // Long time format (HH:mm:ss with the time separator in force).
    virtual void WriteTime(const QString& section, const QString& ident, double value);

    // `strings` is cleared and receives the name of every line of the section
    // in order (empty for a line without "=").
    virtual void ReadSection(const QString& section, TStringList& strings) const = 0;
    // `strings` is cleared and receives the section names in order.
    virtual void ReadSections(TStringList& strings) const = 0;
    // `strings` is cleared and receives the section's lines.
    virtual void ReadSectionValues(const QString& section, TStringList& strings) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& ident) = 0;

    // Whether `ident` is among the names ReadSection gives.
    virtual bool ValueExists(const QString& section, const QString& ident) const;

    // What a reader needs to bound counts by what the storage holds, and to
    // walk a section, without copying every line into a list.
    // The number of sections (every one, also when a name repeats).
    virtual int SectionCount() const = 0;
    // The lines of all sections, each section's header included.
    virtual int64_t LineCount() const = 0;
    // The number of lines ReadSectionValues gives for `section`.
    virtual int SectionLineCount(const QString& section) const = 0;
    // Calls `visit` with each line ReadSectionValues gives, in order. The
    // view lives until the call returns.
    virtual void ForEachSectionLine(const QString& section, const std::function<void(QStringView)>& visit) const = 0;
    // Calls `visit` with the name of every section in order, as ReadSections
    // gives them, without a list of them all. The view lives until the call
    // returns.
    virtual void ForEachSection(const std::function<void(QStringView)>& visit) const = 0;

private:
    QString FFileName;
};

class TMemIniFile : public TCustomIniFile
{
public:
    // Loads `fileName` at once (LoadValues); an empty name gives a storage
    // that lives only in memory. A file that exists but cannot be read raises
    // the stream's error.
    explicit TMemIniFile(const QString& fileName = QString());
    // Loads a file that may take a while: `probe` hears of the load every
    // so often (one scale over reading, expanding and indexing the text)
    // and may give it up.
    TMemIniFile(const QString& fileName, const TReadProbe& probe);
    ~TMemIniFile() override;

    // The first line named `ident` of the first section named `section`: the
    // text after the name and its "=".
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    // Replaces the first line named `ident` by ident=value, or appends it; a
    // missing section is appended first.
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void ReadSection(const QString& section, TStringList& strings) const override;
    void ReadSections(TStringList& strings) const override;
    void ReadSectionValues(const QString& section, TStringList& strings) const override;
    // Removes the first section of that name.
    void EraseSection(const QString& section) override;
    // Removes the first line named `ident` of the section.
    void DeleteKey(const QString& section, const QString& ident) override;
    bool ValueExists(const QString& section, const QString& ident) const override;
    int SectionCount() const override { return static_cast<int>(FSections.size()); }
    int64_t LineCount() const override;
    int SectionLineCount(const QString& section) const override;
    void ForEachSectionLine(const QString& section, const std::function<void(QStringView)>& visit) const override;
    void ForEachSection(const std::function<void(QStringView)>& visit) const override;

    // The bytes the storage holds for its text, lines, sections and
    // indexes, counted from what it keeps (allocator overhead aside).
    int64_t HeldBytes() const;

    // Appends a new empty section, even when one of that name exists, and
    // returns its lines; the caller may change them directly.
    TStringList& AddSection(const QString& name);
    void Clear();
    // Appends the whole storage to `list` as ini lines: per section
    // "[name]", its lines, an empty line. `list` is not cleared first.
    void GetStrings(TStringList& list) const;
    // Replaces the contents by parsing `list`: empty lines and lines starting
    // with ";" are skipped, "[name]" opens a section, any other line belongs
    // to the current section; lines before the first section are dropped.
    void SetStrings(const TStringList& list);
    // Replaces the contents by those of FileName (empty when there is no file).
    void LoadValues();
    // Writes the storage to FileName, compressed when asked. Raises when the
    // file cannot be written; the old file then stays as it was.
    void UpdateFile(bool compressed);

private:
    struct TSection;

    // Positions (of sections, or of lines in a section) found by name,
    // ignoring case as QString::compare(..., Qt::CaseInsensitive) does: an
    // open-addressing table of positions, at most half full. The names stay
    // where they are: `nameAt(position)` gives them, for probing and for
    // growing, so that a slot costs four bytes.
    class TFoldIndex
    {
    public:
        // Agrees with the comparison: names equal ignoring case hash alike.
        static uint32_t Hash(QStringView name);
        static bool Equal(QStringView a, QStringView b);

        void Clear();
        bool IsEmpty() const { return FCount == 0; }
        int64_t HeldBytes() const { return static_cast<int64_t>(FSlots.capacity() * sizeof(uint64_t)); }
        // The first position named `name`, or -1.
        template <typename TNameAt> int Find(QStringView name, TNameAt&& nameAt) const
        {
            return Probe(name, Hash(name), nameAt);
        }
        // Adds a position whose name is not there yet.
        template <typename TNameAt> void Insert(int position, TNameAt&& nameAt)
        {
            Add(position, Hash(nameAt(position)));
        }
        // The first position named like `position`'s name; when there is
        // none, `position` is added and is the answer. One hash for both.
        template <typename TNameAt> int FindOrInsert(int position, TNameAt&& nameAt)
        {
            const QStringView name = nameAt(position);
            const uint32_t hash = Hash(name);
            const int found = Probe(name, hash, nameAt);
            if (found >= 0)
                return found;
            Add(position, hash);
            return position;
        }

    private:
        // Each slot keeps the name's hash beside the position, so that
        // probing and growing rarely look at the names themselves: in a big
        // text they lie all over memory.
        static uint64_t SlotOf(uint32_t hash, int position)
        {
            return static_cast<uint64_t>(hash) << 32 | (static_cast<uint32_t>(position) + 1);
        }
        template <typename TNameAt> int Probe(QStringView name, uint32_t hash, TNameAt&& nameAt) const
        {
            if (FSlots.empty())
                return -1;
            const size_t mask = FSlots.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const uint64_t slot = FSlots[i];
                if (slot == 0)
                    return -1;
                const int position = static_cast<int>(static_cast<uint32_t>(slot) - 1);
                if (static_cast<uint32_t>(slot >> 32) == hash && Equal(nameAt(position), name))
                    return position;
            }
        }
        void Add(int position, uint32_t hash);
        void Grow(size_t size);
        void Place(uint64_t slot);

        std::vector<uint64_t> FSlots; // hash << 32 | position + 1; 0 = empty
        size_t FCount = 0;
    };

    // A section in file order. One read from the file and not changed since
    // points into FText (its name, and its lines through FLineStarts); one
    // created or changed since is owned: its lines are a list of their own.
    struct TSectionSlot
    {
        uint32_t NameStart = 0;  // in FText; for an owned section its index in FOwned
        uint32_t NameLength = 0; // Owned for an owned section
        uint32_t FirstLine = 0;  // in FLineStarts
        uint32_t Lines = 0;
    };
    static constexpr uint32_t Owned = UINT32_MAX;

    TSection* OwnedSection(size_t section) const;
    // The section owned, its lines copied out of the text when it was read.
    TSection& OwnSection(size_t section);
    QStringView SectionName(size_t section) const;
    int LinesOf(size_t section) const;
    QStringView LineOf(size_t section, int line) const;
    // The line of the text that starts at `start`, without its line break.
    QStringView TextLine(uint32_t start) const;
    int FindSection(QStringView name) const;
    int FindKey(size_t section, QStringView name) const;
    size_t AppendSection(const QString& name);
    void RebuildSectionIndex();
    // The decoded text of FileName.
    QString ReadText(const TReadProbe& probe = {}) const;
    // Replaces the contents by those of an ini text.
    void Parse(QString text, const TReadProbe& probe = {});
    void LoadValues(const TReadProbe& probe);

    // The text of the last load, up to its first NUL.
    QString FText;
    std::vector<uint32_t> FLineStarts;
    std::vector<TSectionSlot> FSections;
    std::vector<std::unique_ptr<TSection>> FOwned;
    // The first section of each name.
    TFoldIndex FSectionIndex;
    // The key indexes of large sections read from the file, built on first
    // use, by section position.
    mutable std::unordered_map<size_t, TFoldIndex> FKeyIndexes;
};

// The text of a file's bytes: when they are a compressed stream that
// expands to no more than `maxBytes` and to no more than a few times its
// own size (TLZR::FileExpansion), the text it expands to; when they are no
// compressed stream, the bytes as text. A compressed stream that expands
// beyond either limit raises EReadError naming `fileName`. `probe` hears of
// the expansion.
QString DecodeFileText(const QString& fileName, const QByteArray& raw, int64_t maxBytes, const TReadProbe& probe = {});

// What a small file of the user's (the settings, a language file) may hold:
// its size, also after decompression, the length of a line's name and of
// its value, and its number of lines.
struct TIniFileCaps
{
    int64_t MaxBytes;
    qsizetype MaxKeyLength;
    qsizetype MaxValueLength;
    int64_t MaxLines;
};
// Reads such a file into `ini` (cleared first). A missing file leaves it
// empty; one that cannot be read, is larger than the cap, expands beyond
// it or holds more lines raises with a message naming it; a line whose
// name or value is longer than any such file has is left out.
void ReadCappedIniFile(const QString& fileName, TMemIniFile& ini, const TIniFileCaps& caps);
