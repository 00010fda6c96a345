// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's 24-bit in-memory picture: a plain pixel buffer (blue, green, red bytes,
// rows of BytesPerScanLine bytes, bottom row first) with a drawing target scalers draw into.

#include "imaging/PixelTarget.h"
#include "imaging/codec/BlockTransfer.h"

#include <cstdint>
#include <memory>

/// The fields that describe a surface, as a 24-bit bottom-up bitmap header holds them.
struct BitmapInfoHeader {
    std::int32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; ///< positive: rows are stored bottom-up
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::int32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

class DrawablePicture;
class QImage;
class QPixmap;

/// An opaque id of a surface's pixel memory; 0 when there is none.
using DibHandle = std::uintptr_t;

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection();
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    /// Makes the pixel memory for lWidth x lHeight and writes its id to hDib; lhDC is not needed here.
    bool CreateDIB(PixelTarget* lhDC, std::int32_t lWidth, std::int32_t lHeight, DibHandle& hDib);
    /// Replaces any surface held with a new, zeroed lWidth x lHeight one; true when it exists.
    bool Create(std::int32_t lWidth, std::int32_t lHeight);
    /// Bytes per row: the width times 3 rounded up to a multiple of 4; raises on overflow.
    std::int32_t BytesPerScanLine() const;
    /// The drawing target, or null when there is no surface.
    PixelTarget* DibDC() const { return m_hDC.get(); }
    /// The width last asked for.
    std::int32_t Width() const { return m_tBI.biWidth; }
    /// The height last asked for.
    std::int32_t Height() const { return m_tBI.biHeight; }
    /// The same target as DibDC.
    PixelTarget* hdc() const { return DibDC(); }
    /// The id of the pixel memory, or 0.
    DibHandle hDib() const { return m_hDib; }
    /// The first byte of the pixel memory (the bottom row), or null.
    std::uint8_t* DIBSectionBitsPtr() const { return m_bits.get(); }
    /// Releases the surface; the header keeps reporting the last size asked for.
    void ClearUp();

    /// The header as the last Create filled it.
    const BitmapInfoHeader& Header() const { return m_tBI; }

    // Defined in the imaging GUI library (quillfen_imaging_gui), which links Qt Gui.
    /// Puts a bitmap of the surface on the clipboard; with bAsDIB a message box says it cannot. True when taken.
    bool CopyToClipboard(bool bAsDIB);
    /// Replaces the surface with a copy of a Qt image, transparent areas over black.
    void CreateFromPicture(const QImage& picThis);
    /// Replaces the surface with a copy of a Qt pixmap.
    void CreateFromPicture(const QPixmap& picThis);

    /// Replaces the surface with a copy of the picture, at its size; raises when picThis is not set.
    void CreateFromPicture(DrawablePicture* picThis);
    /// Copies a rectangle of lhDC at (lSrcLeft, lSrcTop) to the origin; negative sizes: the whole surface.
    void LoadPictureBlt(PixelTarget* lhDC, std::int32_t lSrcLeft, std::int32_t lSrcTop, std::int32_t lSrcWidth,
                        std::int32_t lSrcHeight, BlockTransfer::RasterOp eRop);
    /// Copies a rectangle at (lSrcLeft, lSrcTop) to lhDC at (lDestLeft, lDestTop); negative sizes: the whole surface.
    void PaintPicture(PixelTarget* lhDC, std::int32_t lDestLeft, std::int32_t lDestTop, std::int32_t lDestWidth,
                      std::int32_t lDestHeight, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                      BlockTransfer::RasterOp eRop);
    /// Fills every pixel with clock-seeded noise: gray, or green and red with no blue; filler bytes stay.
    void RandomiseBits(bool bGray);
    /// A new surface of the given size, copied or bilinearly resampled; null when it cannot be made or this
    /// surface is 1 pixel wide or high (nothing to interpolate between).
    std::unique_ptr<cDIBSection> Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) const;

private:
    DibHandle m_hDib = 0;                   // id of the pixel memory; 0 when there is none
    std::unique_ptr<PixelTarget> m_hDC;     // drawing target while a surface exists
    std::unique_ptr<std::uint8_t[]> m_bits; // BytesPerScanLine x height bytes, bottom row first
    BitmapInfoHeader m_tBI;

    // Fills destination by bilinear interpolation of this surface; false when this one is too small to sample.
    bool ResampleInto(cDIBSection& destination) const;
};
