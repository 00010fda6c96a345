#pragma once
// Shrinks a picture by area averaging while it is decoded: each target pixel becomes the
// coverage-weighted mean of the source pixels under it. Rows may arrive in any order
// (interlaced pictures); a target row is written as soon as all its source pixels are in.

#include "imaging/PixelTarget.h"

#include <cstdint>
#include <vector>

class AreaAverager {
public:
    /// Averages a srcWidth x srcHeight picture into target, which must be no larger.
    AreaAverager(int srcWidth, int srcHeight, const PixelTarget& target);

    /// Adds count BGR pixels of source row y, at columns xStart, xStart + xStep, ...
    void AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr);
    /// Adds a whole source row of BGR pixels.
    void AddRow(int y, const std::uint8_t* bgr) { AddPixels(y, 0, 1, m_srcWidth, bgr); }
    /// Writes the rows still open; source pixels that never came count as black.
    void Finish();

private:
    // How one source pixel splits over target pixels: Weight units go to First and the rest of
    // the unit count (the target length) to First + 1. Integer units keep the sums exact.
    struct Share {
        int First;
        std::int64_t Weight;
    };
    static std::vector<Share> Shares(int srcLength, int dstLength);
    void AddToRow(int row, std::int64_t weight, int sourcePixels);
    void WriteRow(int row);

    int m_srcWidth;
    PixelTarget m_target;
    std::vector<Share> m_columns;                  // per source column
    std::vector<Share> m_rows;                     // per source row
    std::vector<std::uint32_t> m_line;             // one source row, summed per target column
    std::vector<std::vector<std::int64_t>> m_sums; // per target row while it is open
    std::vector<std::int64_t> m_pending;           // per target row: source pixels still to come; -1 once written
};
