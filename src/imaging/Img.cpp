// SPDX-License-Identifier: GPL-2.0-or-later
// Img: the Workbench (the loaded photograph, the fit-in-box arithmetic and the scaled
// surface) and the module functions over the default Workbench.

#include "imaging/Img.h"

#include "imaging/RaisedError.h"
#include "imaging/mIntelJPEGLibrary.h"
#include "imaging/modExif.h"

namespace Img {

namespace {
// One side scaled by ratio, truncated, at least 1.
int ScaledSide(int side, double ratio)
{
    const double scaled = double(side) * ratio;
    return scaled < 1.0 ? 1 : int(scaled);
}

// Decoding happens here, so a picture that turns out broken or too big for memory fails the draw.
bool DrawInto(LoadedPicture& picture, const PixelTarget& target)
{
    try {
        return picture.DrawScaled(target);
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

Size FitInBox(int srcWidth, int srcHeight, int boxWidth, int boxHeight)
{
    double ratio = double(boxWidth) / double(srcWidth);
    const double heightRatio = double(boxHeight) / double(srcHeight);
    if (heightRatio < ratio)
        ratio = heightRatio;
    if (ratio > 1.0)
        ratio = 1.0;
    return {ScaledSide(srcWidth, ratio), ScaledSide(srcHeight, ratio)};
}

void Workbench::ReleaseImage()
{
    LoadedBitmap.reset();
    ScaledDib.reset();
}

bool Workbench::LoadImageFile(const QString& path, const ImageFormats& further)
{
    LoadedBitmap.reset();
    LoadedBitmap = modExif::LoadHBitmapFromFile(path, further);
    return LoadedBitmap != nullptr;
}

bool Workbench::ResizeToFit(int lWidth, int lHeight)
{
    if (!LoadedBitmap || LoadedBitmap->Width() < 1 || LoadedBitmap->Height() < 1)
        return false;
    const Size size = FitInBox(LoadedBitmap->Width(), LoadedBitmap->Height(), lWidth, lHeight);
    ScaledDib = std::make_unique<cDIBSection>();
    try {
        if (!ScaledDib->Create(size.Width, size.Height))
            return false; // the empty surface stays, reporting the size asked for
    } catch (const RaisedError&) {
        return false;
    }
    if (DrawInto(*LoadedBitmap, *ScaledDib->DibDC()))
        return true;
    ScaledDib.reset(); // no half-drawn picture is left to be saved as a thumbnail
    return false;
}

void Workbench::SaveImage(const QString& path)
{
    if (!ScaledDib)
        return;
    mIntelJPEGLibrary::SaveJPG(*ScaledDib, path, JpegQuality); // true, or it raises
}

namespace {
Workbench& DefaultWorkbench()
{
    static Workbench workbench;
    return workbench;
}
} // namespace

std::unique_ptr<LoadedPicture>& LoadedBitmap = DefaultWorkbench().LoadedBitmap;
std::unique_ptr<cDIBSection>& ScaledDib = DefaultWorkbench().ScaledDib;
int& JpegQuality = DefaultWorkbench().JpegQuality;

void ReleaseImage()
{
    DefaultWorkbench().ReleaseImage();
}

bool LoadImageFile(const QString& path)
{
    return DefaultWorkbench().LoadImageFile(path);
}

bool ResizeToFit(const int& lWidth, const int& lHeight)
{
    return DefaultWorkbench().ResizeToFit(lWidth, lHeight);
}

void SaveImage(const QString& path)
{
    DefaultWorkbench().SaveImage(path);
}

} // namespace Img
