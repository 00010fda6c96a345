// SPDX-License-Identifier: GPL-2.0-or-later
// Fitting a window's opening size to the available area of its screen, and whole frames.

#include "platform/WindowFit.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace WindowFit {

QSize FittedClientSize(QSize designed, QSize minimum, QSize available, QSize frame)
{
    return designed.boundedTo(available - frame).expandedTo(minimum);
}

void FitToScreen(QWidget* window, QSize designed, QSize minimum)
{
    window->setMinimumSize(minimum);
    // Before the window is shown its frame is unknown; the larger of the real and the assumed one is used.
    const QSize frame = (window->frameGeometry().size() - window->size()).expandedTo(AssumedFrame);
    window->resize(FittedClientSize(designed, minimum, window->screen()->availableGeometry().size(), frame));
}

void KeepFrameLines(QAbstractScrollArea* area)
{
    area->setBackgroundRole(QPalette::Base);
    area->setAutoFillBackground(true);
    area->viewport()->setAutoFillBackground(false);
}

int LineClearLength(int start, int length, qreal ratio)
{
    for (int shorter = length; shorter > length - 4; --shorter) {
        const qreal innerEdge = (start + shorter - 1) * ratio;
        if (innerEdge - std::floor(innerEdge) < 0.5)
            return shorter;
    }
    return length;
}

} // namespace WindowFit
