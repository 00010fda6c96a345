// SPDX-License-Identifier: GPL-2.0-or-later
// LookPool: the kept threads, the batch they share under one mutex, and the stretches they
// claim from one counter.

#include "site/LookPool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace LookPool {

namespace {
class Workers {
public:
    // A batch: the threads that join it (at most wanted) claim stretches until none is left.
    void Run(qsizetype stretches, int helpers, const std::function<void(qsizetype)>& stretch)
    {
        std::lock_guard turn(m_turn);
        {
            std::lock_guard lock(m_mutex);
            while (int(m_threads.size()) < helpers)
                m_threads.emplace_back([this] { Serve(); });
            m_stretch = &stretch;
            m_count = stretches;
            m_next = 0;
            m_wanted = helpers;
            ++m_batch;
        }
        m_wake.notify_all();
        Claim(stretch, stretches);
        std::unique_lock lock(m_mutex);
        m_wanted = 0; // every stretch is claimed: a thread that wakes now has nothing to join
        m_idle.wait(lock, [this] { return m_busy == 0; });
        m_stretch = nullptr;
    }

private:
    void Claim(const std::function<void(qsizetype)>& stretch, qsizetype count)
    {
        for (qsizetype s = m_next++; s < count; s = m_next++)
            stretch(s);
    }

    void Serve()
    {
        quint64 served = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_wanted > 0 && m_batch != served; });
            served = m_batch;
            --m_wanted;
            ++m_busy;
            const std::function<void(qsizetype)>& stretch = *m_stretch;
            const qsizetype count = m_count;
            lock.unlock();
            Claim(stretch, count);
            lock.lock();
            if (--m_busy == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_turn; ///< one batch at a time
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::vector<std::thread> m_threads;
    const std::function<void(qsizetype)>* m_stretch = nullptr;
    qsizetype m_count = 0;
    std::atomic<qsizetype> m_next = 0;
    int m_wanted = 0, m_busy = 0;
    quint64 m_batch = 0;
};

// The process's workers, never destroyed: they wait until the process ends. A forked child has
// none of its parent's threads, so it starts workers of its own and leaves the parent's be.
Workers& ThisProcesssWorkers()
{
    static std::mutex mutex;
    static pid_t owner = 0;
    static Workers* workers = nullptr;
    std::lock_guard lock(mutex);
    if (!workers || owner != ::getpid()) {
        workers = new Workers; // NOLINT(cppcoreguidelines-owning-memory): kept to the process's end
        owner = ::getpid();
    }
    return *workers;
}
} // namespace

void RunStretches(qsizetype stretches, int workers, const std::function<void(qsizetype)>& stretch)
{
    const int helpers = int(std::min<qsizetype>(workers, stretches)) - 1;
    if (helpers <= 0) {
        for (qsizetype s = 0; s < stretches; ++s)
            stretch(s);
        return;
    }
    ThisProcesssWorkers().Run(stretches, helpers, stretch);
}

} // namespace LookPool
