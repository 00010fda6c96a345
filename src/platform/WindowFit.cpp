// Fitting a window's opening size to the available area of its screen, and whole frames.

#include "platform/WindowFit.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QWidget>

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

} // namespace WindowFit
