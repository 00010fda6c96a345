#pragma once
// Sizes a top-level window for the screen it opens on: its designed size where that fits the
// screen's available area, else as much of it as fits, never below the window's minimum.

#include <QSize>

class QWidget;

namespace WindowFit {

/// The frame a window manager adds around the client area, assumed until the window is shown.
constexpr QSize AssumedFrame(8, 30);

/// The client size to open at: designed, bounded by available less frame, at least minimum.
QSize FittedClientSize(QSize designed, QSize minimum, QSize available, QSize frame);

/// Sets window's minimum size and resizes it to the fitted size on its screen.
void FitToScreen(QWidget* window, QSize designed, QSize minimum);

} // namespace WindowFit
