// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the items of a list on a pool of worker threads and hands their results back on the
// calling thread in list order, with at most two items per worker in flight, so memory is
// bounded by the workers and not by the list. One worker is the calling thread itself.

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

class OrderedPool {
public:
    /// A pool of workers threads (at least one).
    explicit OrderedPool(int workers) : m_workers(std::max(1, workers)) {}

    int Workers() const { return m_workers; }

    /// Runs work(i) for i = 0 .. count - 1 on the workers and calls commit(i, result) on this
    /// thread in order of i. Once stop is set no worker starts a further item; those already
    /// started finish and are committed. Returns how many items were committed.
    template <typename Work, typename Commit>
    qsizetype Run(qsizetype count, Work work, Commit commit, const std::atomic<bool>& stop)
    {
        if (m_workers == 1) // one worker: no thread to hand each item over to and back
            return RunHere(count, work, commit, stop);
        using Result = std::invoke_result_t<Work, qsizetype>;
        State<Result> state{count, 2 * qsizetype(m_workers), stop};
        std::vector<std::thread> threads;
        for (int n = 0; n < std::min<qsizetype>(m_workers, count); ++n)
            threads.emplace_back([&] { WorkOn(state, work); });
        const qsizetype committed = CommitInOrder(state, commit);
        for (std::thread& thread : threads)
            thread.join();
        return committed;
    }

private:
    template <typename Work, typename Commit>
    static qsizetype RunHere(qsizetype count, Work& work, Commit& commit, const std::atomic<bool>& stop)
    {
        qsizetype item = 0;
        for (; item < count && !stop; ++item)
            commit(item, work(item));
        return item;
    }

    // What the workers and the committing thread share, under Mutex.
    template <typename Result> struct State {
        State(qsizetype count, qsizetype limit, const std::atomic<bool>& stop) : Count(count), Limit(limit), Stop(stop)
        {
        }
        const qsizetype Count, Limit;
        const std::atomic<bool>& Stop;
        std::mutex Mutex;
        std::condition_variable Changed;
        std::deque<std::optional<Result>> InFlight; // items Committed .. Started - 1
        qsizetype Started = 0, Committed = 0;
        bool Closing = false;

        bool MayStart() const { return Started < Count && !Stop && Started - Committed < Limit; }
    };

    template <typename Result, typename Work> static void WorkOn(State<Result>& state, Work& work)
    {
        GiveWayToCommitter();
        std::unique_lock lock(state.Mutex);
        for (;;) {
            state.Changed.wait(lock, [&] { return state.Closing || state.MayStart(); });
            if (state.Closing)
                return;
            const qsizetype item = state.Started++;
            state.InFlight.emplace_back();
            lock.unlock();
            Result result = work(item);
            lock.lock();
            state.InFlight[item - state.Committed] = std::move(result);
            state.Changed.notify_all();
        }
    }

    template <typename Result, typename Commit> static qsizetype CommitInOrder(State<Result>& state, Commit& commit)
    {
        std::unique_lock lock(state.Mutex);
        for (;;) {
            // A stop comes without a notification, so the wait looks again now and then.
            const auto ready = [&] {
                return (!state.InFlight.empty() && state.InFlight.front()) ||
                       (state.InFlight.empty() && !state.MayStart());
            };
            while (!state.Changed.wait_for(lock, std::chrono::milliseconds(20), ready)) {
            }
            if (state.InFlight.empty())
                break;
            Result result = std::move(*state.InFlight.front());
            state.InFlight.pop_front();
            const qsizetype item = state.Committed++;
            state.Changed.notify_all(); // room for a worker to start the next item
            lock.unlock();
            commit(item, std::move(result));
            lock.lock();
        }
        state.Closing = true;
        state.Changed.notify_all();
        return state.Committed;
    }

    /// Lowers the calling worker thread's priority a little, so the thread that commits and
    /// shows the results (a window's event loop) gets the processor first.
    static void GiveWayToCommitter();

    int m_workers;
};
