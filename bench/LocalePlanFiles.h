#pragma once
// Plans whose dates are written in the format of a locale, written once per
// shape and run beside the other benchmark files: the thin generated plan,
// and plans shaped like the document fixture of the tests (its columns,
// colours, holidays and settings) with 100 one-row resources, each taking
// one new start per day over a range of days, every fourth entry without an
// End.
#include "PlanFiles.h"
#include "platform/FormatSettings.h"
#include "tests/document/DocumentFileTestSupport.h"

#include <QLocale>

#include <map>
#include <tuple>

namespace orvbench {

// The date format of a locale by its name; "default" is the program's own
// default (month first, numbers), "C" names the months ("5 Jan 2026").
inline TFormatSettings DateFormatOf(const QString& locale)
{
    if (locale == QLatin1String("default"))
        return TFormatSettings{};
    return TFormatSettings::FromLocale(QLocale(locale));
}

// The thin plan of `entries` (see PlanFile), dates in the format of `locale`.
inline QString ThinPlanFile(int entries, const QString& locale)
{
    static std::map<std::pair<int, QString>, QString> files;
    QString& file = files[{entries, locale}];
    if (file.isEmpty()) {
        file = BenchFolder().filePath(QStringLiteral("thin-%1-%2.orv").arg(entries).arg(locale));
        const TFormatSettingsScope format(DateFormatOf(locale));
        orvtest::TPlanShape shape;
        shape.Entries = entries;
        orvtest::WriteGeneratedPlan(shape, file);
    }
    return file;
}

inline void WriteFixtureShapedPlan(int entries, int days, const TFormatSettings& format, const QString& fileName)
{
    const TFormatSettingsScope scope(format);
    TMainFormDocument document;
    orvdoc::BuildSampleDocument(document, 0);
    // The fixture's first resource stays, since its group names it.
    QStringList captions{QStringLiteral("Halle 1")};
    for (int r = 1; r < 100; ++r)
        captions.append(QStringLiteral("Resource %1").arg(r));
    orvdoc::SetPositions(document, orvdoc::OneRowPositions(captions));
    const QStringList& texts = orvdoc::AwkwardTexts();
    const double firstDay = EncodeDateChecked(2026, 1, 5);
    TUndoSuspendGuard quiet(document.UndoRedo());
    TMainFormDocument::TBusyGuard busy(document, QString());
    for (int i = 0; i < entries; ++i) {
        TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
        const int length = 1 + i % 3;
        const double start = firstDay + (i / 100) % days;
        document.SetCellTextRaw(entry, 0, captions[i % 100]);
        document.SetCellTextRaw(entry, 1, document.DateTimeToCellText(start));
        document.SetCellTextRaw(entry, 2, i % 4 == 3 ? QString() : document.DateTimeToCellText(start + length));
        document.SetCellTextRaw(entry, 3, QString::number(length));
        for (int column = 4; column < entry->Cells().size() - 1; ++column)
            document.SetCellTextRaw(entry, column,
                                    texts[(i + column) % texts.size()] + QString::number(i % (column * 3)));
        if (i % 5 == 0)
            document.SetCellTextRaw(entry, 7, document.DateTimeToCellText(start + length + 7));
        document.SetLastChangedRaw(entry, firstDay - 30 + (i % 1440) / 1440.0);
    }
    document.WriteDocument(fileName);
}

// The fixture-shaped plan of `entries` over `days`, dates in the format of
// `locale` (see DateFormatOf), written on first use.
inline QString FixtureShapedPlanFile(int entries, int days, const QString& locale)
{
    static std::map<std::tuple<int, int, QString>, QString> files;
    QString& file = files[{entries, days, locale}];
    if (file.isEmpty()) {
        file = BenchFolder().filePath(QStringLiteral("fixture-%1-%2-%3.orv").arg(entries).arg(days).arg(locale));
        WriteFixtureShapedPlan(entries, days, DateFormatOf(locale), file);
    }
    return file;
}

} // namespace orvbench
