#pragma once
// Runs the items of a list on a pool of worker threads and hands their results back on the
// calling thread in list order, with at most two items per worker in flight, so memory is
// bounded by the workers and not by the list.

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <deque>
#include <type_traits>

class OrderedPool {
public:
    /// A pool of workers threads (at least one).
    explicit OrderedPool(int workers);

    int Workers() const { return m_pool.maxThreadCount(); }

    /// Runs work(i) for i = 0 .. count - 1 on the workers and calls commit(i, result) on this
    /// thread in order of i. Once stop is set no further item is handed to the workers; those
    /// already handed over finish and are committed. Returns how many items were committed.
    template <typename Work, typename Commit>
    qsizetype Run(qsizetype count, Work work, Commit commit, const std::atomic<bool>& stop)
    {
        using Result = std::invoke_result_t<Work, qsizetype>;
        std::deque<QFuture<Result>> inFlight;
        const qsizetype limit = 2 * qsizetype(Workers());
        qsizetype handedOver = 0, committed = 0;
        for (;;) {
            while (handedOver < count && !stop && handedOver - committed < limit)
                inFlight.push_back(QtConcurrent::run(
                    &m_pool,
                    [&work](qsizetype i) {
                        GiveWayToCommitter();
                        return work(i);
                    },
                    handedOver++));
            if (inFlight.empty())
                return committed;
            commit(committed++, inFlight.front().result());
            inFlight.pop_front();
        }
    }

private:
    /// Lowers the calling worker thread's priority a little, once, so the thread that
    /// commits and shows the results (a window's event loop) gets the processor first.
    static void GiveWayToCommitter();

    QThreadPool m_pool;
};
