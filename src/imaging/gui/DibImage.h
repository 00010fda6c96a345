// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Conversions between the 24-bit surface and Qt images: a top-down QImage of a surface, and
// a Qt image as a picture a surface can be made from.

#include "imaging/DrawablePicture.h"
#include "imaging/cDIBSection.h"

#include <QImage>

namespace DibImage {

/// A top-down copy of the surface's picture; a null image when the surface holds no pixels.
QImage ToQImage(const cDIBSection& dib);

/// A Qt image as a picture, transparent areas composited over black; it draws only at its own size.
class ImagePicture : public DrawablePicture {
public:
    explicit ImagePicture(const QImage& image);

    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    /// Copies the picture into a target of exactly its size; false for any other size.
    bool DrawScaled(const PixelTarget& target) override;

private:
    QImage m_image; // opaque, blue, green, red bytes per pixel
};

} // namespace DibImage
