// SPDX-License-Identifier: GPL-2.0-or-later
// FrameRows: each row put in BGR order over black, then added to every averager.

#include "imaging/codec/FrameRows.h"

#include "imaging/codec/AreaAverager.h"

namespace FrameRows {

namespace {
// One row of the frame as BGR over black in bgr (width pixels).
void ToBgr(const std::uint8_t* row, Layout layout, int width, std::uint8_t* bgr)
{
    const int step = BytesPerPixel(layout);
    for (int x = 0; x < width; ++x, row += step, bgr += 3) {
        switch (layout) {
        case Layout::Rgb: bgr[0] = row[2], bgr[1] = row[1], bgr[2] = row[0]; break;
        case Layout::Rgba:
            // Scales each colour by alpha, which is compositing over black, and the added 127
            // rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha
            // 255 leaves the colour as it is.
            for (int c = 0; c < 3; ++c)
                bgr[c] = std::uint8_t((row[2 - c] * row[3] + 127) / 255);
            break;
        case Layout::Bgr:
        case Layout::PremultipliedBgra: bgr[0] = row[0], bgr[1] = row[1], bgr[2] = row[2]; break;
        }
    }
}
} // namespace

int BytesPerPixel(Layout layout)
{
    return layout == Layout::Rgb || layout == Layout::Bgr ? 3 : 4;
}

bool Draw(const Frame& frame, const std::vector<PixelTarget>& targets, const std::function<bool()>& stopSet)
{
    std::vector<AreaAverager> averagers;
    averagers.reserve(targets.size());
    for (const PixelTarget& target : targets)
        averagers.emplace_back(frame.Width, frame.Height, target);
    // One scratch row, overwritten for each y; it stays empty for Bgr, whose rows go to the
    // averagers directly.
    std::vector<std::uint8_t> bgr(frame.Order == Layout::Bgr ? 0 : std::size_t(frame.Width) * 3);
    for (int y = 0; y < frame.Height; ++y) {
        // Asked at rows 0, 64, 128 and so on, so a 100-row frame asks twice. Stopping here skips
        // Finish, leaving the targets incomplete.
        if (y % 64 == 0 && stopSet())
            return false;
        // Steps by Stride, not by width times pixel size, because rows may end in padding.
        const std::uint8_t* row = frame.Rows + y * frame.Stride;
        if (frame.Order != Layout::Bgr)
            ToBgr(row, frame.Order, frame.Width, bgr.data());
        for (AreaAverager& averager : averagers)
            averager.AddRow(y, frame.Order == Layout::Bgr ? row : bgr.data());
    }
    for (AreaAverager& averager : averagers)
        averager.Finish();
    return true;
}

} // namespace FrameRows
