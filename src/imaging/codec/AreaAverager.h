// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Shrinks a picture by area averaging while it is decoded: each target pixel becomes the
// coverage-weighted mean of the source pixels under it. Rows may arrive in any order
// (interlaced pictures); a target row is written as soon as all its source pixels are in, turned
// upright as the target says. A row's columns are summed in exact integer units; the rows are
// summed in float, each weighted by its part of a target pixel, so a mean is exact to well
// within its rounding.

#include "imaging/PixelTarget.h"

#include <cstdint>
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
    void AddRow(int y, const std::uint8_t* bgr) { AddPixels(y, 0, 1, SourceWidth(), bgr); }
    /// Writes the rows still open; source pixels that never came count as black.
    void Finish();

private:
    // How one source pixel splits over target pixels: Weight units go to First and Rest units
    // (often none) to First + 1. Integer units keep the sums exact.
    struct Share {
        int First;
        std::uint32_t Weight;
        std::uint32_t Rest;
    };
    // The source columns that lie wholly inside one target column, [Begin, End).
    struct Run {
        int Begin = 0;
        int End = 0;
    };
    static std::vector<Share> Shares(int fullLength, int dstLength, SourceScale scale);
    void FindRuns(std::uint32_t wholeWeight);
    void SumWholeRow(const std::uint8_t* bgr);
    void SumSplitRow(const std::uint8_t* bgr);
    void AddColumn(const Share& column, const std::uint8_t* bgr);
    void AddToRow(int row, std::uint32_t weight, int sourcePixels);
    void WriteRow(int row);
    void PlaceTurned(int row, const float* means);

    PixelTarget m_target;
    int m_width, m_height;                   // the picture drawn, before its turn
    std::vector<Share> m_columns;            // per source column
    std::vector<Share> m_rows;               // per source row
    std::vector<Run> m_runs;                 // per target column
    std::vector<int> m_edges;                // the source columns in no run: split or cut short
    std::uint32_t m_wholeWeight;             // the weight of a source column in a run
    double m_unitsPerPixel;                  // weight units every target pixel gathers in all
    bool m_mostlySplit;                      // most source columns straddle two target columns
    std::vector<std::uint32_t> m_line;       // one source row, summed per target column (and a spare)
    std::vector<std::vector<float>> m_means; // per target row while it is open: the mean so far
    std::vector<std::int64_t> m_pending;     // per target row: source pixels still to come; -1 once written
};
