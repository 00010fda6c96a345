// SPDX-License-Identifier: GPL-2.0-or-later
// Answers a modal dialog from inside its own event loop.

#include "support/Modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace {
void PollForModal(const std::function<void(QDialog&)>& act, QDeadlineTimer deadline)
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        if (deadline.hasExpired())
            QFAIL("no modal dialog came up in time");
        // Waits through a timer rather than a loop, so the event loop stays free to bring the
        // dialog up. A modal widget that is not a QDialog is waited past too.
        QTimer::singleShot(10, [act, deadline] { PollForModal(act, deadline); });
        return;
    }
    act(*dialog);
    if (dialog->isVisible())
        dialog->reject();
}
} // namespace

void WhenModalOpens(const std::function<void(QDialog&)>& act, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Nothing runs until an event loop does, which can be the dialog's own.
    QTimer::singleShot(0, [act, deadline] { PollForModal(act, deadline); });
}
