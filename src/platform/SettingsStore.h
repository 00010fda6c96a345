// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings store: short texts kept between runs by application, section and key, in an
// INI file per application in the user's configuration folder. Names are lower-cased, so
// they compare without regard to case.

#include <QString>

namespace SettingsStore {

/// The text stored under application, section and key, or defaultValue when there is none.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = {});

/// Stores value under application, section and key; false when it cannot be written.
bool SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value);

/// The file that holds the application's settings.
QString SettingsFilePath(const QString& application);

} // namespace SettingsStore
