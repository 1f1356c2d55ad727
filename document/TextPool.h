#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>
#include <vector>

// Keeps one copy of each distinct text it is given and names it by a
// number, so that the cells of a large plan that hold the same text (a
// date, a resource, a status) keep one allocation between them, and a
// plan's rows can be held as numbers until their entries are made. A pool
// that finds its texts rarely repeat (a column of order numbers) stops
// looking them up, since there a table beside the texts would only cost;
// each text it is given is then kept as given.
class TTextPool
{
public:
    // The number of no text at all: a null string.
    static constexpr uint32_t NoText = 0;

    TTextPool() { FTexts.emplace_back(); }

    uint32_t Index(QStringView text)
    {
        if (!FGivenUp) {
            ++FTaken;
            if (const auto it = FIndex.find(text); it != FIndex.end())
                return it->second;
        }
        const auto index = static_cast<uint32_t>(FTexts.size());
        FTexts.push_back(text.toString());
        if (!FGivenUp) {
            // The view is of the text's own characters, which stay where
            // they are when the list of texts grows.
            FIndex.emplace(QStringView(FTexts.back()), index);
            if (FTaken >= TrialTexts && FIndex.size() * 2 > FTaken) {
                FGivenUp = true;
                FIndex = {};
            }
        }
        return index;
    }
    const QString& At(uint32_t index) const { return FTexts[index]; }
    // The number of texts, the null one included.
    size_t Size() const { return FTexts.size(); }

    bool Sharing() const { return !FGivenUp; }

    // Texts taken before a pool judges whether its texts repeat.
    static constexpr uint64_t TrialTexts = 4096;

private:
    struct THash
    {
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    std::vector<QString> FTexts;
    std::unordered_map<QStringView, uint32_t, THash> FIndex;
    uint64_t FTaken = 0;
    bool FGivenUp = false;
};
