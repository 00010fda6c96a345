// SPDX-License-Identifier: GPL-2.0-or-later
// The settings store on QSettings' INI format.

#include "platform/SettingsStore.h"

#include "util/fso.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace SettingsStore {
namespace {
QString KeyPath(const QString& section, const QString& key)
{
    return section.toLower() + u'/' + key.toLower();
}
} // namespace

QString SettingsFilePath(const QString& application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fso::JoinPath(folder, application.toLower() + QStringLiteral(".ini"));
}

QString GetSetting(const QString& application, const QString& section, const QString& key, const QString& defaultValue)
{
    const QSettings settings(SettingsFilePath(application), QSettings::IniFormat);
    const QVariant value = settings.value(KeyPath(section, key), defaultValue);
    // A hand-edited value with bare commas reads back as a list: it is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

bool SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value)
{
    QSettings settings(SettingsFilePath(application), QSettings::IniFormat);
    settings.setValue(KeyPath(section, key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace SettingsStore
