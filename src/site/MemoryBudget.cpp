// SPDX-License-Identifier: GPL-2.0-or-later
// MemoryBudget: reservations served in the order asked, each waiting for room or for the
// budget to be empty.

#include "site/MemoryBudget.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

MemoryBudget::MemoryBudget(std::int64_t bytes) : m_bytes(std::max<std::int64_t>(1, bytes)) {}

bool MemoryBudget::Reserve(std::int64_t bytes, const std::atomic<bool>* stop)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    const auto stopped = [&] { return stop && stop->load(); };
    const auto fits = [&] { return m_held == 0 || m_held + bytes <= m_bytes; };
    // A stop comes without a notification, so the wait looks again now and then.
    while (!(m_serving == ticket && (fits() || stopped())))
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    ++m_serving;
    const bool granted = fits() && !stopped();
    if (granted) {
        m_held += bytes;
        m_peak = std::max(m_peak, m_held);
    }
    m_changed.notify_all();
    return granted;
}

void MemoryBudget::Release(std::int64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_changed.notify_all();
}

std::int64_t MemoryBudget::Peak() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void MemoryBudget::ReturnFreedBlocks()
{
    // A fixed threshold also stops glibc from raising it after each large free, which would
    // keep every worker's largest blocks in its own heap for good.
    static const bool set = ::mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
    (void)set;
}
