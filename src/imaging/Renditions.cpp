// Renditions: one decode drawn into several surfaces, and the eight EXIF orientations as
// pixel moves.

#include "imaging/Renditions.h"

#include "imaging/RaisedError.h"

#include <cstring>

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

struct Point {
    int X, Y;
};

// Where upright pixel (x, y) lies in the stored picture of width x height.
Point StoredPixel(std::int16_t orientation, int x, int y, int width, int height)
{
    switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, height - 1 - x};
    case 7: return {width - 1 - y, height - 1 - x};
    case 8: return {width - 1 - y, x};
    default: return {x, y};
    }
}
} // namespace

std::vector<std::unique_ptr<cDIBSection>> Draw(LoadedPicture& picture, const std::vector<Img::Size>& boxes)
{
    std::vector<std::unique_ptr<cDIBSection>> surfaces;
    std::vector<PixelTarget> targets;
    for (const Img::Size& box : boxes) {
        const Img::Size size = Img::FitInBox(picture.Width(), picture.Height(), box.Width, box.Height);
        surfaces.push_back(NewSurface(size.Width, size.Height));
        if (!surfaces.back())
            return {};
        targets.push_back(*surfaces.back()->DibDC());
    }
    if (!picture.DrawScaledAll(targets))
        return {};
    return surfaces;
}

bool SwapsSides(std::int16_t orientation)
{
    return orientation >= 5 && orientation <= 8;
}

std::unique_ptr<cDIBSection> TurnedUpright(const cDIBSection& stored, std::int16_t orientation)
{
    const int width = stored.Width(), height = stored.Height();
    auto upright = SwapsSides(orientation) ? NewSurface(height, width) : NewSurface(width, height);
    if (!upright)
        return nullptr;
    const PixelTarget from = *stored.DibDC(), to = *upright->DibDC();
    for (int y = 0; y < to.Height; ++y) {
        std::uint8_t* row = to.RowFromTop(y);
        for (int x = 0; x < to.Width; ++x) {
            const Point p = StoredPixel(orientation, x, y, width, height);
            std::memcpy(row + 3 * x, from.RowFromTop(p.Y) + 3 * p.X, 3);
        }
    }
    return upright;
}

} // namespace Renditions
