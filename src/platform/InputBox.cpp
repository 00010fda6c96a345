// SPDX-License-Identifier: GPL-2.0-or-later
// The real text prompt (QInputDialog) behind the InputBox seam.

#include "platform/InputBox.h"

#include "platform/DialogSeam.h"

#include <QApplication>
#include <QInputDialog>

namespace InputBox {
namespace {
// Asks for one line of text: Show offers each request to the seam first and builds a QInputDialog
// only when no queued answer comes back.
DialogSeam<Request, QString> seam;
} // namespace

QString Show(QWidget* owner, const QString& prompt, const QString& caption, const QString& defaultText)
{
    if (const auto answer = seam.Intercept(Request{prompt, caption, defaultText}))
        return *answer;
    QInputDialog box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    // Cancelling gives a null QString, which compares equal to an accepted empty text, so a caller
    // comparing with "" sees the two alike.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

void SetNextAnswer(const QString& answer)
{
    seam.SetNext(answer);
}

std::optional<Request> TakeLastRequest()
{
    return seam.TakeLast();
}

} // namespace InputBox
