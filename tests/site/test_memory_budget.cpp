// SPDX-License-Identifier: GPL-2.0-or-later
// The memory budget the thumbnail step's workers share: what is held never passes the budget
// unless one job alone needs more, and a stop ends a wait without taking anything.

#include "site/MemoryBudget.h"

#include <QTest>

#include <thread>
#include <vector>

class TestMemoryBudget : public QObject {
    Q_OBJECT

private slots:
    void heldStaysWithinTheBudgetAndAnOversizedJobRunsAlone()
    {
        MemoryBudget budget(100);
        std::atomic<int> running = 0, mostRunning = 0, bigWithOthers = 0;
        auto job = [&](std::int64_t bytes) {
            QVERIFY(budget.Reserve(bytes, nullptr));
            const int now = ++running;
            mostRunning = std::max(mostRunning.load(), now);
            if (bytes > 100 && now > 1)
                ++bigWithOthers;
            std::this_thread::yield();
            --running;
            budget.Release(bytes);
        };
        std::vector<std::thread> threads;
        threads.reserve(16);
        for (int i = 0; i < 16; ++i)
            threads.emplace_back(job, i % 4 == 3 ? 150 : 30);
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(budget.Peak(), 150); // the big jobs, each alone
        QCOMPARE(bigWithOthers.load(), 0);
        QVERIFY(mostRunning <= 3);
    }

    void aStopEndsTheWaitHoldingNothing()
    {
        MemoryBudget budget(100);
        QVERIFY(budget.Reserve(80, nullptr));
        std::atomic<bool> stop = false;
        bool granted = true;
        std::thread waiting([&] { granted = budget.Reserve(50, &stop); });
        stop = true;
        waiting.join();
        QVERIFY(!granted);
        budget.Release(80);
        QVERIFY(budget.Reserve(100, nullptr)); // nothing of the stopped job is held
        QCOMPARE(budget.Peak(), 100);
    }
};

QTEST_MAIN(TestMemoryBudget)
#include "test_memory_budget.moc"
