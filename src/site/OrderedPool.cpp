// OrderedPool: the worker threads and their priority.

#include "site/OrderedPool.h"

#include <algorithm>
#include <sys/resource.h>

OrderedPool::OrderedPool(int workers)
{
    m_pool.setMaxThreadCount(std::max(1, workers));
}

void OrderedPool::GiveWayToCommitter()
{
    // On Linux the nice value belongs to the thread: this lowers the worker alone.
    thread_local const bool lowered = ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 3) == 0;
    (void)lowered;
}
