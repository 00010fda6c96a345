// Special folders from QStandardPaths.

#include "platform/SpecialFolders.h"

#include <QStandardPaths>

namespace SpecialFolders {

QString GetSpecialFolderPath(int csidl)
{
    switch (csidl) {
    case Desktop: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case Personal: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    default: return {};
    }
}

} // namespace SpecialFolders
