// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Answers a modal dialog from inside its own event loop, within a time limit.

#include <QDialog>
#include <functional>

/// Runs act on the next modal dialog once it is up, polling for at most timeoutMs (the test
/// fails when none comes). A dialog that act leaves open is rejected, so a failed check never
/// leaves the test waiting. Call it before the step that opens the dialog.
void WhenModalOpens(const std::function<void(QDialog&)>& act, int timeoutMs = 5000);
