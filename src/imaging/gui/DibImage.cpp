// SPDX-License-Identifier: GPL-2.0-or-later
// DibImage: copying pixels between the bottom-up surface and top-down Qt images.

#include "imaging/gui/DibImage.h"

#include <QPainter>

#include <cstring>

namespace DibImage {
namespace {
// The image as opaque blue, green, red bytes; transparent pixels come out black, as a loaded photograph's do.
QImage OpaqueBgr(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_BGR888);
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque.convertToFormat(QImage::Format_BGR888);
}
} // namespace

QImage ToQImage(const cDIBSection& dib)
{
    if (!dib.DIBSectionBitsPtr())
        return {};
    const QImage bottomUp(dib.DIBSectionBitsPtr(), dib.Width(), dib.Height(), dib.BytesPerScanLine(),
                          QImage::Format_BGR888);
    return bottomUp.mirrored(); // a deep copy, turned top-down
}

ImagePicture::ImagePicture(const QImage& image) : m_image(OpaqueBgr(image)) {}

bool ImagePicture::DrawScaled(const PixelTarget& target)
{
    if (target.Width != Width() || target.Height != Height() || !target.Bits)
        return false;
    const std::size_t rowBytes = std::size_t(Width()) * 3;
    for (int r = 0; r < Height(); ++r)
        std::memcpy(target.RowFromTop(r), m_image.constScanLine(r), rowBytes);
    return true;
}

} // namespace DibImage
