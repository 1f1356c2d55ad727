/*
 * Supplies the program's version words from build macros and turns version words into text,
 * leaving out the build word: 1.2.3 build 4 reads "1.2.3".
 */
#include "document/Version.h"

TVersionWords ProgramVersion()
{
    return TVersionWords{ORV_VERSION_MAJOR, ORV_VERSION_MINOR, ORV_VERSION_RELEASE, ORV_VERSION_BUILD, 0};
}

QString FormatVersionString(const TVersionWords& version)
{
    QString text = QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Release);
    if (version.Flags & VersionFlagPreRelease)
        text += QStringLiteral(" prerelease");
    return text;
}

QString GetVersionString()
{
    return FormatVersionString(ProgramVersion());
}
