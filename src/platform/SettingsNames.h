#pragma once
// The names under which the common dialogs and the folder browser keep their settings. The
// last directory is filed under "orvane" and the recent folders under "Orvane": the settings
// store compares names without regard to case, so both spellings reach the same section.

#include <QString>

namespace SettingsNames {

inline const QString LastDirApplication = QStringLiteral("orvane");
inline const QString RecentsApplication = QStringLiteral("Orvane");
inline const QString Section = QStringLiteral("frmDlg");
inline const QString LastDirKey = QStringLiteral("lastDir");
inline const QString RecentsKey = QStringLiteral("Recents");

} // namespace SettingsNames
