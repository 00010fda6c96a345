// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A picture that knows its size and draws itself into a surface's drawing target: what a
// surface is made from when it copies a picture (the loaded photograph, a Qt image).

#include "imaging/PixelTarget.h"

class DrawablePicture {
public:
    virtual ~DrawablePicture() = default;

    /// The picture's full width in pixels.
    virtual int Width() const = 0;
    /// The picture's full height in pixels.
    virtual int Height() const = 0;
    /// Draws the picture into the whole target, which must be no larger; false when it cannot.
    virtual bool DrawScaled(const PixelTarget& target) = 0;
};
