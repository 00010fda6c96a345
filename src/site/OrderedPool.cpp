// OrderedPool: the worker threads.

#include "site/OrderedPool.h"

#include <algorithm>

OrderedPool::OrderedPool(int workers)
{
    m_pool.setMaxThreadCount(std::max(1, workers));
}
