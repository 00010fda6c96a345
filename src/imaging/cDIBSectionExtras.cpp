// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection: block transfers into and out of the surface, and making a surface from a picture.

#include "imaging/cDIBSection.h"

#include "imaging/DrawablePicture.h"
#include "imaging/RaisedError.h"

namespace {
constexpr int ObjectNotSetErrorNumber = 91;

// A negative width or height stands for the surface's own.
std::int32_t WholeIfNegative(std::int32_t size, std::int32_t surfaceSize)
{
    // Zero passes through unchanged and only values below 0 are replaced: with a surface 640 wide,
    // -1 gives 640 and 0 stays 0.
    return size < 0 ? surfaceSize : size;
}
} // namespace

void cDIBSection::CreateFromPicture(DrawablePicture* picThis)
{
    if (!picThis)
        throw RaisedError(ObjectNotSetErrorNumber, QStringLiteral("cDIBSection"),
                          QStringLiteral("Object variable or With block variable not set"));
    // Create drops the old surface before it allocates, so a failure here leaves this object with
    // no pixels and no target, and the caller gets no error.
    if (!Create(picThis->Width(), picThis->Height()))
        return;
    // Create has just made the target at the picture's own size, so m_hDC is set.
    picThis->DrawScaled(*m_hDC);
}

void cDIBSection::LoadPictureBlt(PixelTarget* lhDC, std::int32_t lSrcLeft, std::int32_t lSrcTop, std::int32_t lSrcWidth,
                                 std::int32_t lSrcHeight, BlockTransfer::RasterOp eRop)
{
    // The surface must already exist, as nothing is created here; negative sizes come from this
    // destination, not from lhDC.
    BlockTransfer::BitBlt(m_hDC.get(), 0, 0, WholeIfNegative(lSrcWidth, Width()), WholeIfNegative(lSrcHeight, Height()),
                          lhDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::PaintPicture(PixelTarget* lhDC, std::int32_t lDestLeft, std::int32_t lDestTop,
                               std::int32_t lDestWidth, std::int32_t lDestHeight, std::int32_t lSrcLeft,
                               std::int32_t lSrcTop, BlockTransfer::RasterOp eRop)
{
    // Offsets do not shorten a defaulted size: 100 wide with lSrcLeft 10 still requests 100
    // columns.
    BlockTransfer::BitBlt(lhDC, lDestLeft, lDestTop, WholeIfNegative(lDestWidth, Width()),
                          WholeIfNegative(lDestHeight, Height()), m_hDC.get(), lSrcLeft, lSrcTop, eRop);
}
