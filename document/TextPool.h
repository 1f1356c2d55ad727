#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_set>

// Hands out one shared copy of each distinct text it is given, so that the
// cells of a large plan that hold the same text (a date, a resource, a
// status) keep one allocation between them. A pool that finds its texts
// rarely repeat (a column of order numbers) stops sharing and forgets what
// it kept, since there it would only add a table beside the texts.
class TTextPool
{
public:
    QString Text(QStringView text)
    {
        if (FGivenUp)
            return text.toString();
        ++FTaken;
        if (const auto it = FTexts.find(text); it != FTexts.end())
            return *it;
        QString copy = text.toString();
        FTexts.insert(copy);
        if (FTaken >= TrialTexts && FTexts.size() * 2 > FTaken) {
            FGivenUp = true;
            FTexts = {};
        }
        return copy;
    }

    bool Sharing() const { return !FGivenUp; }

    // Texts taken before a pool judges whether its texts repeat.
    static constexpr uint64_t TrialTexts = 4096;

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct TEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    std::unordered_set<QString, THash, TEqual> FTexts;
    uint64_t FTaken = 0;
    bool FGivenUp = false;
};
