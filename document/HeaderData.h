#pragma once
// What the planning board knows about a table column beyond its header
// caption: its type, its pull-down items or format text, its filter and its
// sort direction; and the roles that tell which column holds the position,
// the dates, the length and the texts drawn on a bar.
#include "components/GridTrees/GridColumns.h"
#include "document/ColumnRole.h"
#include "platform/StringList.h"

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// Stored in documents as its number.
enum class TColumnType : uint8_t
{
    Text = 0,
    Date = 1,
    Pulldown = 2,
    Number = 3,
    CheckBox = 4,
};

inline constexpr std::array<QLatin1String, 5> ColumnTypeNames{QLatin1String("Text"), QLatin1String("Date"),
                                                              QLatin1String("Pulldown"), QLatin1String("Number"),
                                                              QLatin1String("CheckBox")};

// The type whose name is exactly `name`; Text for any other name.
TColumnType ColumnTypeFromName(const QString& name);

// The caption a column's header text stands for: the text up to its first
// "[", which starts what the header adds to it.
QString ColumnCaptionOfText(const QString& text);

// The texts a check-box cell holds: index 0 unticked, 1 ticked.
inline constexpr std::array<QLatin1String, 2> YesNoTexts{QLatin1String("Nein"), QLatin1String("Ja")};

enum TFilterKind : uint8_t
{
    fkNone = 0,
    fkDate = 1,
    fkList = 2,
    fkText = 3,
    fkNumber = 4,
};

enum TFilterMode : uint8_t
{
    fmSmallerThan = 0,
    fmBiggerThan = 1,
    fmEqualTo = 2,
    fmFromTo = 3,
    fmTextMatch = 4,
    fmOnlyEmpty = 5,
};

// One column's filter; the table views evaluate it.
struct TFilterParams
{
    TFilterKind Kind = fkNone;
    TFilterMode Mode = fmSmallerThan;
    // The value, or the lower end of a range.
    QString Value1;
    // The upper end of a from-to range.
    QString Value2;
};

class THeaderData
{
public:
    TFilterParams FilterParams;
    // A pull-down column's items, each a comma-text record whose first field
    // holds the caption first; for any other type item 0 is the format text.
    TStringList Strings;
    TColumnType ColumnType = TColumnType::Text;
    // Toggled (exclusive or with 1) by each sort on the column.
    uint8_t SortDirection = 1;

    // Item 0, or the empty text without items.
    QString GetFormat() const;
    // Replaces item 0, or adds it when there are no items.
    void SetFormat(const QString& text);
    bool IsFiltered() const { return FilterParams.Kind != fkNone; }
};

// The column class of the document's tables: a header column that owns the
// column's metadata, so that the metadata goes wherever the column goes,
// including when the header is cleared or reloaded.
class TDocumentColumn : public TGridTreeColumn
{
public:
    explicit TDocumentColumn(TGridTreeColumns* owner) : TGridTreeColumn(owner) {}

    // The metadata, or nullptr before its first use.
    THeaderData* HeaderData() const { return FHeaderData.get(); }
    // The metadata, created on first use.
    THeaderData& EnsureHeaderData();
    void FreeHeaderData() { FHeaderData.reset(); }

private:
    std::unique_ptr<THeaderData> FHeaderData;
};
