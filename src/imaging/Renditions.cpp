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

// A sink takes the rows straight from the decode when the decoder hands its targets' rows to
// the averager and the turn keeps their order; otherwise the picture is drawn whole first.
bool Streamed(const LoadedPicture& picture, const Wanted& wanted)
{
    return wanted.Sink && picture.StreamsRows() && KeepsRowOrder(wanted.Turn);
}

// The surface's rows, from the top, into the sink; the surface is not needed after.
void FeedSink(std::unique_ptr<cDIBSection>& surface, RowSink& sink)
{
    for (int y = 0; y < surface->Height(); ++y)
        sink.TakeRow(surface->DibDC()->RowFromTop(y));
    surface.reset();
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
        const bool streamed = Streamed(picture, one);
        surfaces.push_back(streamed ? nullptr : NewSurface(width, height));
        if (!streamed && !surfaces.back())
            return {};
        targets.push_back(streamed ? PixelTarget{nullptr, width, height, 0} : *surfaces.back()->DibDC());
        targets.back().Turn = one.Turn;
        targets.back().Sink = streamed ? one.Sink : nullptr;
    }
    if (!picture.DrawScaledAll(targets))
        return {};
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].Sink && surfaces[i])
            FeedSink(surfaces[i], *wanted[i].Sink);
    return surfaces;
}

std::int64_t DrawBytes(const LoadedPicture& picture, const std::vector<Wanted>& wanted)
{
    std::int64_t surfaces = 0;
    int widest = 0, tallest = 0;
    for (const Wanted& one : wanted) {
        const Img::Size size = StoredSize(picture, one);
        surfaces += Streamed(picture, one) ? 0 : (std::int64_t(size.Width) * 3 + 3) / 4 * 4 * size.Height;
        widest = std::max(widest, size.Width);
        tallest = std::max(tallest, size.Height);
    }
    return surfaces + picture.DecodeBytes(widest, tallest);
}

} // namespace Renditions
