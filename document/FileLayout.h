#pragma once
// What the readers of documents share about older files: before version 2.3
// the cells of a row were keyed by name, not by column number.
#include <QStringList>

inline bool IsOldFileLayout(int version, int subVersion)
{
    return version <= 2 && subVersion < 3;
}

// The keys of an Absent Days row in older files, columns 0 to 6.
inline const QStringList& OldAbsenceKeys()
{
    static const QStringList keys{
        QStringLiteral("Position"),    QStringLiteral("Start"),     QStringLiteral("Ende"),     QStringLiteral("Dauer"),
        QStringLiteral("Arbeitstage"), QStringLiteral("Fehlgrund"), QStringLiteral("Bemerkung")};
    return keys;
}
