#pragma once
// The program's own version words, compiled in from the build's project
// version: documents carry them, and a reader compares a file's words with
// them before it opens the file.
#include <QString>

struct TVersionWords
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    // Flag bit 2: a pre-release build.
    int Flags = 0;
};

inline constexpr int VersionFlagPreRelease = 2;

TVersionWords ProgramVersion();
// "major.minor.release", with " prerelease" for a pre-release build.
QString GetVersionString();
QString FormatVersionString(const TVersionWords& version);
