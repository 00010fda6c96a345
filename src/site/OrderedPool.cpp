// SPDX-License-Identifier: GPL-2.0-or-later
// OrderedPool: the workers' priority.

#include "site/OrderedPool.h"

#include <sys/resource.h>

void OrderedPool::GiveWayToCommitter()
{
    // On Linux the nice value belongs to the thread: this lowers the worker alone.
    (void)::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 3);
}
