// SPDX-License-Identifier: GPL-2.0-or-later
// Special folders from QStandardPaths.

#include "platform/SpecialFolders.h"

#include "util/fso.h"

#include <QStandardPaths>

namespace SpecialFolders {
namespace {
// A minimal system often has no Desktop or Documents folder: the home folder stands in.
QString ExistingOrHome(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return fso::FolderExists(path) ? path : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}
} // namespace

QString GetSpecialFolderPath(int csidl)
{
    switch (csidl) {
    case Desktop: return ExistingOrHome(QStandardPaths::DesktopLocation);
    case Personal: return ExistingOrHome(QStandardPaths::DocumentsLocation);
    default: return {};
    }
}

} // namespace SpecialFolders
