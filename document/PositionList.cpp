/*
 * Expands resource records into chart rows and answers for a row as if its item stood in a comma
 * text. Expand fixes the rows once; the getters then put the item of the row asked about into a
 * one-item comma text and let TCommaText split it. Caption goes past that splitting.
 * SplitRowCaption reads back the numbered captions Caption makes, which lets TRowCaptionSet match
 * a row by its resource's caption and its number.
 */
#include "document/PositionList.h"

#include <algorithm>

TPositionList TPositionList::Expand(const TStringList& records, int maxRowsPerResource, int maxRows)
{
    const TCommaText items = TCommaText::CreateFromStrings(records);
    const int count = items.Count();
    TPositionList list;
    int total = count;
    for (int i = 0; i < count; ++i) {
        auto resource = std::make_shared<TPositionResource>();
        resource->Item = items.GetItem(i);
        resource->Caption = items.GetSubSubItem(i, 0, 0);
        bool ok = false;
        const int rows = items.GetSubItem(i, 2).toInt(&ok, 10);
        // The clamp needs maxRowsPerResource to be at least 1.
        const int wanted = ok ? std::clamp(rows, 1, maxRowsPerResource) : 1;
        // The total starts with one row per record, so extra rows share only what is left: with 3
        // records, maxRows 5 and 4 rows wanted first, min(3, 2) gives 2 extra and later resources
        // get none.
        const int extra = std::min(wanted - 1, std::max(maxRows - total, 0));
        total += extra;
        resource->Rows = extra + 1;
        for (int k = 0; k <= extra; ++k)
            list.FRows.push_back(TRow{resource, k});
    }
    return list;
}

QString TPositionList::GetItem(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    const TRow& row = FRows[size_t(i)];
    if (row.Row == 0)
        return row.Resource->Item;
    // Only the caption element is replaced; the record's other fields stay as they are.
    TCommaText copy;
    copy.Add(row.Resource->Item);
    copy.SetSubSubItem(0, 0, 0, Caption(i));
    return copy.GetItem(0);
}

QString TPositionList::GetSubItem(int i, int j) const
{
    TCommaText one;
    one.Add(GetItem(i));
    return one.GetSubItem(0, j);
}

QString TPositionList::GetSubSubItem(int i, int j, int k) const
{
    if (j == 0 && k == 0)
        return Caption(i);
    TCommaText one;
    one.Add(GetItem(i));
    return one.GetSubSubItem(0, j, k);
}

int TPositionList::SubSubCount(int i, int j) const
{
    if (i < 0 || i >= Count())
        return 0;
    TCommaText one;
    one.Add(GetItem(i));
    return one.SubSubCount(0, j);
}

QString TPositionList::Caption(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    const TRow& row = FRows[size_t(i)];
    if (row.Row == 0)
        return row.Resource->Caption;
    return row.Resource->Caption + QStringLiteral(" (") + QString::number(row.Row) + QLatin1Char(')');
}

QString TPositionList::GetCommaText() const
{
    return ToCommaText().GetCommaText();
}

TCommaText TPositionList::ToCommaText() const
{
    TCommaText items;
    for (int i = 0; i < Count(); ++i)
        items.Add(GetItem(i));
    return items;
}

void TPositionList::Delete(int i)
{
    // The rows left keep their numbers, and the shared Rows keeps the count from Expand.
    if (i >= 0 && i < Count())
        FRows.erase(FRows.begin() + i);
}

bool TPositionList::operator==(const TPositionList& other) const
{
    if (FRows.size() != other.FRows.size())
        return false;
    for (size_t i = 0; i < FRows.size(); ++i) {
        const TRow& a = FRows[i];
        const TRow& b = other.FRows[i];
        // Rows sharing one record are equal without comparing its text.
        if (a.Row != b.Row || (a.Resource != b.Resource && a.Resource->Item != b.Resource->Item))
            return false;
    }
    return true;
}

std::optional<std::pair<QString, int32_t>> SplitRowCaption(const QString& text)
{
    if (!text.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    // For "Ann (12)", open is 3 and digits is 8 - 1 - 5 = 2. Nine digits at most keep k within
    // int32_t.
    const qsizetype digits = text.size() - 1 - (open + 2);
    if (open < 0 || digits < 1 || digits > 9 || text[open + 2] == QLatin1Char('0'))
        return std::nullopt;
    int32_t k = 0;
    for (qsizetype c = open + 2; c < text.size() - 1; ++c) {
        const QChar ch = text[c];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        k = k * 10 + (ch.unicode() - u'0');
    }
    return std::make_pair(text.left(open), k);
}

TRowCaptionSet::TRowCaptionSet(const QSet<QString>& captions) : FWhole(captions)
{
    for (const QString& caption : captions) {
        // Such a caption stays in FWhole too, since a resource's own caption may end in a number.
        if (const auto split = SplitRowCaption(caption))
            FNumbered[split->first].insert(split->second);
    }
}

bool TRowCaptionSet::Contains(const TPositionList& list, int i)
{
    const TPositionResource& resource = list.Resource(i);
    // Rows of one resource usually follow each other, so the lookups run once per resource. It is
    // known by address: the answers hold while that record lives.
    if (&resource != FLast) {
        FLast = &resource;
        FLastWhole = FWhole.contains(resource.Caption);
        const auto it = FNumbered.constFind(resource.Caption);
        FLastNumbered = it != FNumbered.constEnd() ? &*it : nullptr;
    }
    const int32_t row = list.RowOfResource(i);
    return row == 0 ? FLastWhole : FLastNumbered && FLastNumbered->contains(row);
}
