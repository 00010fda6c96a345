// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The drop rule of the program's path boxes: a drag that carries files is taken, any other
// (dragged text, say) is refused, so that it is never typed into the box.

#include <functional>

class QEvent;
class QMimeData;

namespace FileDrops {

/// For a box's drag-enter, drag-move and drop events: accepts drags of files, refuses others,
/// and hands a drop's data to onDrop. Returns true for those events (the box must not see them).
bool FilterFileDrop(QEvent* event, const std::function<void(const QMimeData*)>& onDrop);

} // namespace FileDrops
