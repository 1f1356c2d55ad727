/*
 * Matches column types by exact name, cuts captions from header texts, and creates a column's
 * metadata on first use, where item 0 of the strings doubles as the format text.
 */
#include "document/HeaderData.h"

TColumnType ColumnTypeFromName(const QString& name)
{
    for (size_t i = 0; i < ColumnTypeNames.size(); ++i) {
        if (name == ColumnTypeNames[i])
            return static_cast<TColumnType>(i);
    }
    return TColumnType::Text;
}

QString ColumnCaptionOfText(const QString& text)
{
    // A blank before the bracket stays: "Start [h]" gives "Start ".
    const qsizetype bracket = text.indexOf(u'[');
    return bracket < 0 ? text : text.left(bracket);
}

QString THeaderData::GetFormat() const
{
    return Strings.Count() > 0 ? Strings[0] : QString();
}

void THeaderData::SetFormat(const QString& text)
{
    if (Strings.Count() > 0)
        Strings.SetStrings(0, text);
    else
        Strings.Add(text);
}

THeaderData& TDocumentColumn::EnsureHeaderData()
{
    if (!FHeaderData)
        FHeaderData = std::make_unique<THeaderData>();
    return *FHeaderData;
}
