// SPDX-License-Identifier: GPL-2.0-or-later
// Renditions: one decode drawn into several surfaces, each turned upright as it is written.

#include "imaging/Renditions.h"

#include "imaging/RaisedError.h"

#include <algorithm>

namespace Renditions {

namespace {
std::unique_ptr<cDIBSection> NewSurface(int width, int height)
{
    auto surface = std::make_unique<cDIBSection>();
    try {
        return surface->Create(width, height) ? std::move(surface) : nullptr;
    } catch (const RaisedError&) {
        return nullptr;
    }
}

// The stored picture's size in the box, and the surface's once turned.
Img::Size StoredSize(const LoadedPicture& picture, const Wanted& wanted)
{
    return Img::FitInBox(picture.Width(), picture.Height(), wanted.Box.Width, wanted.Box.Height);
}

} // namespace

std::vector<std::unique_ptr<cDIBSection>> Draw(LoadedPicture& picture, const std::vector<Wanted>& wanted)
{
    std::vector<std::unique_ptr<cDIBSection>> surfaces;
    std::vector<PixelTarget> targets;
    for (const Wanted& one : wanted) {
        const Img::Size size = StoredSize(picture, one);
        const int width = SwapsSides(one.Turn) ? size.Height : size.Width;
        const int height = SwapsSides(one.Turn) ? size.Width : size.Height;
        if (one.Sink && !KeepsRowOrder(one.Turn))
            return {};
        surfaces.push_back(one.Sink ? nullptr : NewSurface(width, height));
        if (!one.Sink && !surfaces.back())
            return {};
        targets.push_back(one.Sink ? PixelTarget{nullptr, width, height, 0} : *surfaces.back()->DibDC());
        targets.back().Turn = one.Turn;
        targets.back().Sink = one.Sink;
    }
    if (!picture.DrawScaledAll(targets))
        return {};
    return surfaces;
}

std::int64_t DrawBytes(const LoadedPicture& picture, const std::vector<Wanted>& wanted)
{
    std::int64_t surfaces = 0;
    int widest = 0, tallest = 0;
    for (const Wanted& one : wanted) {
        const Img::Size size = StoredSize(picture, one);
        surfaces += one.Sink ? 0 : (std::int64_t(size.Width) * 3 + 3) / 4 * 4 * size.Height;
        widest = std::max(widest, size.Width);
        tallest = std::max(tallest, size.Height);
    }
    return surfaces + picture.DecodeBytes(widest, tallest);
}

} // namespace Renditions
