// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The folder browser's navigation history: every folder the folder list moved to, most
// recent last. Back pops it.

#include <QString>
#include <QStringList>

namespace NavigationHistory {

/// Appends value at the end of list.
void PushHistory(QStringList& list, const QString& value);

/// Removes and returns the last entry; "" (and no change) when list is empty.
QString PopHistory(QStringList& list);

/// True when list holds no entry.
bool HistoryIsEmpty(const QStringList& list);

} // namespace NavigationHistory
