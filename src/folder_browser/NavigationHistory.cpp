// SPDX-License-Identifier: GPL-2.0-or-later
// The navigation history's three operations.

#include "folder_browser/NavigationHistory.h"

namespace NavigationHistory {

void PushHistory(QStringList& list, const QString& value)
{
    list.append(value);
}

QString PopHistory(QStringList& list)
{
    if (HistoryIsEmpty(list))
        return {};
    return list.takeLast();
}

bool HistoryIsEmpty(const QStringList& list)
{
    return list.isEmpty();
}

} // namespace NavigationHistory
