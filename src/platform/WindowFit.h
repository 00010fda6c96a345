// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Sizes a top-level window for the screen it opens on: its designed size where that fits the
// screen's available area, else as much of it as fits, never below the window's minimum; and
// keeps its frames whole at any scale.

#include <QSize>

class QAbstractScrollArea;
class QWidget;

namespace WindowFit {

/// The frame a window manager adds around the client area, assumed until the window is shown.
constexpr QSize AssumedFrame(8, 30);

/// The client size to open at: designed, bounded by available less frame, at least minimum.
QSize FittedClientSize(QSize designed, QSize minimum, QSize available, QSize frame);

/// Sets window's minimum size and resizes it to the fitted size on its screen.
void FitToScreen(QWidget* window, QSize designed, QSize minimum);

/// At a fractional scale a scroll area's contents can round over the right or bottom line of
/// its frame; the area paints its base under the frame instead, so the lines beside the
/// contents show (LineClearLength keeps a scroll bar off the line beside it).
void KeepFrameLines(QAbstractScrollArea* area);

/// The longest length, not above length, for a framed control starting at start (in its
/// window) whose far frame line shows at the window's device pixel ratio: a scroll bar
/// ending on a half device pixel rounds over that line.
int LineClearLength(int start, int length, qreal ratio);

} // namespace WindowFit
