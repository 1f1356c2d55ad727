/*
 * Asks Qt for the path of the folder named, and gives an empty string for any unlisted value.
 */
#include "document/SpecialFolders.h"

#include <QStandardPaths>

QString GetSpecialFolderPath(TSpecialFolder folder)
{
    switch (folder) {
    case TSpecialFolder::LocalAppData:
        // The configuration folder (XDG_CONFIG_HOME, else ~/.config).
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    return QString();
}
