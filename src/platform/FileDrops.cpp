// SPDX-License-Identifier: GPL-2.0-or-later
// The path boxes' drop rule.

#include "platform/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>

namespace FileDrops {

// Answers drag-enter and drag-move by whether the data holds URLs, passes a drop's data to onDrop,
// and returns false for other events.
bool FilterFileDrop(QEvent* event, const std::function<void(const QMimeData*)>& onDrop)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves the
        // two cases.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->acceptProposedAction();
        onDrop(drop->mimeData());
        return true;
    }
    default: return false;
    }
}

} // namespace FileDrops
