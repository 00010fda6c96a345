// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection: creating, describing and releasing the 24-bit surface.

#include "imaging/cDIBSection.h"

#include "imaging/RaisedError.h"

#include <atomic>
#include <new>

namespace {
constexpr int OverflowErrorNumber = 6;

[[noreturn]] void RaiseOverflow()
{
    throw RaisedError(OverflowErrorNumber, QStringLiteral("cDIBSection"), QStringLiteral("Overflow"));
}

// a x b + c in 32-bit signed arithmetic, raising the overflow error when it does not fit.
std::int32_t CheckedMulAdd(std::int32_t a, std::int32_t b, std::int32_t c)
{
    std::int32_t product = 0;
    std::int32_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        RaiseOverflow();
    return sum;
}

static_assert(sizeof(BitmapInfoHeader) == 40, "the header keeps its 40-byte layout");

DibHandle NextDibHandle()
{
    static std::atomic<DibHandle> last{0};
    return ++last;
}
} // namespace

cDIBSection::~cDIBSection()
{
    ClearUp();
}

bool cDIBSection::CreateDIB([[maybe_unused]] PixelTarget* lhDC, std::int32_t lWidth, std::int32_t lHeight,
                            DibHandle& hDib)
{
    m_tBI = BitmapInfoHeader{};
    m_tBI.biSize = sizeof(BitmapInfoHeader);
    m_tBI.biWidth = lWidth;
    m_tBI.biHeight = lHeight;
    m_tBI.biPlanes = 1;
    m_tBI.biBitCount = 24;
    m_tBI.biCompression = 0;
    m_tBI.biSizeImage = CheckedMulAdd(BytesPerScanLine(), lHeight, 0);
    hDib = 0;
    m_bits.reset();
    // A bottom-up surface needs at least one pixel; larger sizes may still find no memory.
    if (lWidth >= 1 && lHeight >= 1)
        m_bits.reset(new (std::nothrow) std::uint8_t[std::size_t(m_tBI.biSizeImage)]());
    // A target that drew into the old memory draws into the new one now, or into nothing; never into freed memory.
    if (m_hDC)
        *m_hDC = m_bits ? PixelTarget{m_bits.get(), lWidth, lHeight, BytesPerScanLine()} : PixelTarget{};
    if (!m_bits)
        return false;
    hDib = NextDibHandle();
    return true;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight)
{
    ClearUp();
    auto target = std::make_unique<PixelTarget>(); // released again if no DIB can be made
    if (!CreateDIB(target.get(), lWidth, lHeight, m_hDib))
        return false;
    *target = PixelTarget{m_bits.get(), lWidth, lHeight, BytesPerScanLine()};
    m_hDC = std::move(target);
    return true;
}

std::int32_t cDIBSection::BytesPerScanLine() const
{
    return CheckedMulAdd(m_tBI.biWidth, 3, 3) & ~3;
}

void cDIBSection::ClearUp()
{
    m_hDC.reset();
    m_bits.reset();
    m_hDib = 0;
}
