// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The names under which the main window, the common dialogs and the folder browser keep
// their settings. The
// last directory is filed under "orvane" and the recent folders under "Orvane": the settings
// store compares names without regard to case, so both spellings reach the same section.

#include <QString>

namespace SettingsNames {

inline const QString LastDirApplication = QStringLiteral("orvane");
inline const QString RecentsApplication = QStringLiteral("Orvane");
inline const QString Section = QStringLiteral("frmDlg");
inline const QString LastDirKey = QStringLiteral("lastDir");
inline const QString RecentsKey = QStringLiteral("Recents");

// The main window's site folder, thumbnail box, and refresh, 2x thumbnail, web copy and
// further format options.
inline const QString MainApplication = QStringLiteral("Quillfen");
inline const QString MainSection = QStringLiteral("frmMain");
inline const QString FolderKey = QStringLiteral("Folder");
inline const QString ThumbWidthKey = QStringLiteral("ThumbW");
inline const QString ThumbHeightKey = QStringLiteral("ThumbH");
inline const QString RefreshKey = QStringLiteral("RefreshThumbs");
inline const QString SharpThumbsKey = QStringLiteral("SharpThumbs");
inline const QString WebSideKey = QStringLiteral("WebSide");
// The further formats as --web-formats words: "webp,avif", "avif", or "" for none.
inline const QString WebFormatsKey = QStringLiteral("WebFormats");
// The further photo formats as --formats words: "heic,webp,avif", any of them, or "" for none.
inline const QString PhotoFormatsKey = QStringLiteral("PhotoFormats");
// What the pages publish: captions ("1" or "0"), the order ("name" or "taken"), web copies only ("1" or "0").
inline const QString CaptionsKey = QStringLiteral("Captions");
inline const QString OrderKey = QStringLiteral("Order");
inline const QString WebOnlyKey = QStringLiteral("WebOnly");
// The list's view: "lines" or "thumbnails".
inline const QString ListViewKey = QStringLiteral("ListView");

} // namespace SettingsNames
