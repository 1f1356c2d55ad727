#pragma once
// Folders of the user that the desktop defines, found where it keeps them.
#include <QString>

enum class TSpecialFolder
{
    // The user's own folder for application data of this computer: the
    // settings file lives in its sub-folder "Orv".
    LocalAppData,
};

// The folder's path, without a trailing separator; empty when the desktop
// cannot tell.
QString GetSpecialFolderPath(TSpecialFolder folder);
