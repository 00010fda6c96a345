#pragma once
// A photograph opened for drawing: it knows its full size from its header and decodes itself,
// scaled down by area averaging, into a surface's drawing target once the size is known.

#include "imaging/PixelTarget.h"

#include <QString>

#include <memory>

class LoadedPicture {
public:
    virtual ~LoadedPicture() = default;

    /// Opens a JPEG or PNG file, told apart by content, and reads its header; null otherwise.
    static std::unique_ptr<LoadedPicture> OpenFile(const QString& path);

    /// The picture's full width in pixels.
    virtual int Width() const = 0;
    /// The picture's full height in pixels.
    virtual int Height() const = 0;
    /// Decodes the picture into the whole target, which must be no larger; false when it cannot.
    virtual bool DrawScaled(const PixelTarget& target) = 0;
};
