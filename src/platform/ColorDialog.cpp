// SPDX-License-Identifier: GPL-2.0-or-later
// The real colour dialog (QColorDialog) behind the ColorDialog seam.

#include "platform/ColorDialog.h"

#include "platform/DialogSeam.h"

#include <QApplication>
#include <QColorDialog>

namespace ColorDialog {
namespace {
DialogSeam<Request, Answer> seam;

// Every call starts from the same custom colours; what the user changed there is not kept.
void ResetCustomColors()
{
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
}
} // namespace

Answer Show(QWidget* owner)
{
    if (const auto answer = seam.Intercept(Request{}))
        return *answer;
    ResetCustomColors();
    QColorDialog dialog(owner ? owner : QApplication::activeWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    ResetCustomColors();
    return Answer{accepted, dialog.selectedColor()};
}

void SetNextAnswer(const Answer& answer)
{
    seam.SetNext(answer);
}

std::optional<Request> TakeLastRequest()
{
    return seam.TakeLast();
}

} // namespace ColorDialog
