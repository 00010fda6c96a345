// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Shrinks a picture by area averaging while it is decoded: each target pixel becomes the
// coverage-weighted mean of the source pixels under it. Rows may arrive in any order
// (interlaced pictures); a target row is written as soon as all its source pixels are in, turned
// upright as the target says, into the target's surface or, in order from the top, to its row
// sink. The sums are in fixed point: each source pixel's part of a target pixel is a whole
// number of 1/16384ths, the parts of every target pixel adding up to exactly one, so a flat
// colour stays exact and any mean is within one step of its rounding.

#include "imaging/PixelTarget.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/// The scale Num / Denom (at most 1) a picture arrives at, as a JPEG decoder's DCT scaling gives
/// it: each source pixel stands for Denom / Num pixels of the full picture, except the last
/// column and row, which stand only for what is left of the full width and height.
struct SourceScale {
    int Num = 1;
    int Denom = 1;
};

class AreaAverager {
public:
    /// Averages a fullWidth x fullHeight picture, arriving at scale, into target (turned by its
    /// Turn). The target may hold no more pixels than the full picture at that scale:
    /// fullWidth * Num >= StoredWidth * Denom.
    AreaAverager(int fullWidth, int fullHeight, const PixelTarget& target, SourceScale scale = {});

    /// The source (scaled) picture's width: the full width times the scale, rounded up.
    int SourceWidth() const { return int(m_columns.size()); }

    /// Adds count BGR pixels of source row y, at columns xStart, xStart + xStep, ...
    void AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr);
    /// Adds a whole source row of BGR pixels.
    void AddRow(int y, const std::uint8_t* bgr);
    /// Writes the rows still open; source pixels that never came count as black.
    void Finish();

    /// The bytes an averager of a sourceWidth x sourceHeight source into a width x height
    /// target holds at most while openRows of its rows are open at once.
    static std::int64_t HeldBytes(int sourceWidth, int sourceHeight, int width, int height, int openRows);

private:
    // How one source pixel splits over target pixels: Weight 16384ths of a target pixel go to
    // First and Rest (often none) to First + 1.
    struct Share {
        int First;
        std::uint16_t Weight;
        std::uint16_t Rest;
    };
    static std::vector<Share> Shares(int fullLength, int dstLength, SourceScale scale);
    void FindTaps();
    void SumWholeRow(const std::uint8_t* bgr);
    void SumPixels(int xStart, int xStep, int count, const std::uint8_t* bgr);
    void AddToRow(int row, std::uint16_t weight, int sourcePixels);
    void RowComplete(int row);
    void WriteRow(int row);
    std::uint8_t* OutputLine(int row, std::ptrdiff_t* step);

    PixelTarget m_target;
    int m_width, m_height;                   // the picture drawn, before its turn
    std::vector<Share> m_columns;            // per source column
    std::vector<Share> m_rows;               // per source row
    std::vector<int> m_tapBegin;             // per target column: its first source column
    int m_taps = 0;                          // the source columns each target column sums
    std::vector<std::uint16_t> m_tapWeights; // per target column: the weights of its m_taps source columns
    std::vector<std::uint16_t> m_line;       // one source row, averaged per target column (and a spare)
    std::vector<std::uint32_t*> m_open;      // per target row while it is open: its sums so far
    std::vector<std::unique_ptr<std::uint32_t[]>> m_store; // the open rows' memory, reused once written
    std::vector<std::uint32_t*> m_free;                    // rows of m_store not in use
    std::vector<std::int64_t> m_pending; // per target row: source pixels still to come; -1 once written
    std::vector<std::uint8_t> m_outRow;  // a sink's row on its way
    int m_nextToSink = 0;                // the sink takes rows in order from the top
};
