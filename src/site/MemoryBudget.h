// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The memory all workers of a photo loop share: a job reserves what its decode and outputs
// will hold before it starts, waits while the budget is spent, and runs alone when it alone
// needs more than the whole budget. Jobs are served in the order they ask, so a large one is
// never passed over for ever. Safe on any thread.

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class MemoryBudget {
public:
    /// The budget a run has unless it is set: what a desktop affords beside its other work.
    static constexpr qint64 DefaultMiB = 128;

    /// A budget of bytes (at least one).
    explicit MemoryBudget(std::int64_t bytes);

    /// Waits until bytes fit beside what is held, or until nothing is held; false, holding
    /// nothing, when stop (may be null) is set before that.
    bool Reserve(std::int64_t bytes, const std::atomic<bool>* stop);
    /// Gives back bytes a Reserve took.
    void Release(std::int64_t bytes);

    std::int64_t Bytes() const { return m_bytes; }

    /// Makes the C library map each large block on its own and unmap it when freed, so what a
    /// job gives back leaves the process instead of staying in its thread's heap; once per process.
    static void ReturnFreedBlocks();
    /// The most that was held at once.
    std::int64_t Peak() const;

    /// What one job holds, given back as it ends.
    class Hold {
    public:
        Hold() = default;
        Hold(MemoryBudget* budget, std::int64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        ~Hold()
        {
            if (m_budget)
                m_budget->Release(m_bytes);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        MemoryBudget* m_budget = nullptr;
        std::int64_t m_bytes = 0;
    };

private:
    const std::int64_t m_bytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_held = 0, m_peak = 0;
    std::uint64_t m_nextTicket = 0, m_serving = 0; // the order jobs asked in
};
