#pragma once
// A photograph opened for drawing: it knows its full size from its header and decodes itself,
// scaled down by area averaging, into a surface's drawing target once the size is known.

#include "imaging/DrawablePicture.h"

#include <QString>

#include <memory>

class LoadedPicture : public DrawablePicture {
public:
    /// Opens a JPEG or PNG file, told apart by content, and reads its header; null otherwise.
    static std::unique_ptr<LoadedPicture> OpenFile(const QString& path);
};
