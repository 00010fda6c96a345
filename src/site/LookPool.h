// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs many cheap looks (a stat, a cache lookup) on worker threads that are started once and
// kept for the rest of the process: a run makes several such batches, and starting fifteen
// threads for each cost more than the looks of a batch. The calling thread is one of the
// workers. A process forked from one that started them starts its own.

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace LookPool {

/// Calls stretch(s) for s = 0 .. stretches - 1 on that many workers, in no order; returns when
/// every call has returned. Batches from several threads take turns.
void RunStretches(qsizetype stretches, int workers, const std::function<void(qsizetype)>& stretch);

/// look(i) for i = 0 .. count - 1 on that many workers, each taking a stretch of them at a time.
template <typename Look> void ForEach(qsizetype count, int workers, Look look)
{
    constexpr qsizetype Stretch = 256;
    RunStretches((count + Stretch - 1) / Stretch, workers, [&](qsizetype stretch) {
        for (qsizetype i = stretch * Stretch; i < std::min(count, (stretch + 1) * Stretch); ++i)
            look(i);
    });
}

} // namespace LookPool
