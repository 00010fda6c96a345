// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The photograph being worked on: loading it, scaling it to fit the thumbnail box without
// enlarging it, and saving the scaled surface as a JPEG file. Each worker of the thumbnail
// step holds its own Workbench; the module functions work on one default Workbench.

#include "imaging/LoadedPicture.h"
#include "imaging/cDIBSection.h"

#include <QString>

#include <memory>

namespace Img {

/// A size in pixels.
struct Size {
    int Width;
    int Height;
};

/// The size ResizeToFit gives a srcWidth x srcHeight picture in the box: the largest of the
/// picture's proportions inside it, never larger than the picture, each side at least 1.
Size FitInBox(int srcWidth, int srcHeight, int boxWidth, int boxHeight);

/// One photograph and its scaled surface, owned by one thread at a time.
class Workbench {
public:
    /// The photograph opened by LoadImageFile; null when none is loaded.
    std::unique_ptr<LoadedPicture> LoadedBitmap;
    /// The scaled picture made by ResizeToFit; null until then and after ReleaseImage.
    std::unique_ptr<cDIBSection> ScaledDib;
    /// The quality SaveImage writes with.
    int JpegQuality = 0;

    /// Drops the loaded photograph and its scaled surface.
    void ReleaseImage();
    /// Opens the photograph at path for scaling (JPEG, PNG, and the further formats given); false
    /// for anything that is not a readable picture.
    bool LoadImageFile(const QString& path, const ImageFormats& further = {});
    /// Scales the loaded photograph into a new surface that fits lWidth x lHeight; true when done.
    bool ResizeToFit(int lWidth, int lHeight);
    /// Writes the scaled surface to path as a JPEG; raises RaisedError when the write fails.
    void SaveImage(const QString& path);
};

/// The default Workbench's photograph, surface and quality.
extern std::unique_ptr<LoadedPicture>& LoadedBitmap;
extern std::unique_ptr<cDIBSection>& ScaledDib;
extern int& JpegQuality;

/// The module functions: the Workbench's operations on the default Workbench.
void ReleaseImage();
bool LoadImageFile(const QString& path);
bool ResizeToFit(const int& lWidth, const int& lHeight);
void SaveImage(const QString& path);

} // namespace Img
