// SPDX-License-Identifier: GPL-2.0-or-later
// BlockTransfer: clipping a rectangle to two targets and combining its bytes by a raster operation.

#include "imaging/codec/BlockTransfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace BlockTransfer {
namespace {
constexpr int BytesPerPixel = 3;

// One axis of a transfer after clipping: where it starts in each target and how long it is.
struct Span {
    int Dest = 0;
    int Source = 0;
    int Length = 0;
};

// Shortens [dest, dest + length) and [source, source + length) together until both lie inside their targets.
Span Clip(int dest, int source, int length, int destSize, int sourceSize)
{
    const std::int64_t skip = std::max<std::int64_t>({0, -std::int64_t(dest), -std::int64_t(source)});
    const std::int64_t end =
        std::min<std::int64_t>({length, std::int64_t(destSize) - dest, std::int64_t(sourceSize) - source});
    if (end <= skip)
        return {};
    return {int(dest + skip), int(source + skip), int(end - skip)};
}

// The raster operation's result for one source and one destination byte. A target has no brush, so the
// pattern is white, as in a fresh device context: only the table's upper four bits (pattern 1) count.
std::uint8_t Combine(std::uint8_t table, std::uint8_t source, std::uint8_t dest)
{
    unsigned result = 0;
    for (unsigned sd = 0; sd < 4; ++sd) {
        if ((table >> (4 + sd)) & 1u)
            result |= ((sd & 2u) ? source : ~source) & ((sd & 1u) ? dest : ~dest);
    }
    return std::uint8_t(result);
}

void CombineRow(std::uint8_t* dest, const std::uint8_t* source, std::size_t bytes, RasterOp rop)
{
    if (rop == SRCCOPY) {
        std::memmove(dest, source, bytes);
        return;
    }
    const auto table = std::uint8_t(rop >> 16);
    for (std::size_t i = 0; i < bytes; ++i)
        dest[i] = Combine(table, source[i], dest[i]);
}

const std::uint8_t* SourceRow(const PixelTarget& source, const Span& rows, const Span& columns, int r)
{
    return source.RowFromTop(rows.Source + r) + std::ptrdiff_t(columns.Source) * BytesPerPixel;
}

// A copy of the source rectangle, so a transfer within one target reads no pixel it has already changed.
std::vector<std::uint8_t> StageRows(const PixelTarget& source, const Span& rows, const Span& columns)
{
    const std::size_t bytes = std::size_t(columns.Length) * BytesPerPixel;
    std::vector<std::uint8_t> staged(bytes * std::size_t(rows.Length));
    for (int r = 0; r < rows.Length; ++r)
        std::memcpy(staged.data() + bytes * std::size_t(r), SourceRow(source, rows, columns, r), bytes);
    return staged;
}
} // namespace

void BitBlt(const PixelTarget* dest, int destLeft, int destTop, int width, int height, const PixelTarget* source,
            int srcLeft, int srcTop, RasterOp rop)
{
    if (!dest || !source || !dest->Bits || !source->Bits)
        return;
    const Span columns = Clip(destLeft, srcLeft, width, dest->Width, source->Width);
    const Span rows = Clip(destTop, srcTop, height, dest->Height, source->Height);
    if (columns.Length == 0 || rows.Length == 0)
        return;
    const std::size_t bytes = std::size_t(columns.Length) * BytesPerPixel;
    const bool sameMemory = dest->Bits == source->Bits;
    const std::vector<std::uint8_t> staged =
        sameMemory ? StageRows(*source, rows, columns) : std::vector<std::uint8_t>{};
    for (int r = 0; r < rows.Length; ++r) {
        const std::uint8_t* from =
            sameMemory ? staged.data() + bytes * std::size_t(r) : SourceRow(*source, rows, columns, r);
        CombineRow(dest->RowFromTop(rows.Dest + r) + std::ptrdiff_t(columns.Dest) * BytesPerPixel, from, bytes, rop);
    }
}

} // namespace BlockTransfer
