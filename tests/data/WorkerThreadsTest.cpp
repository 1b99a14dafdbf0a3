#include "data/WorkerThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

// Runs body with the calling thread held to the first n processors it may
// use now, then gives the old set back.
template <typename Body> void WithProcessors(int n, Body body)
{
    cpu_set_t old;
    CPU_ZERO(&old);
    ASSERT_EQ(::sched_getaffinity(0, sizeof old, &old), 0);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
        if (CPU_ISSET(cpu, &old)) {
            CPU_SET(cpu, &fewer);
            ++taken;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof fewer, &fewer), 0);
    body();
    ASSERT_EQ(::sched_setaffinity(0, sizeof old, &old), 0);
}

} // namespace

// A process held to fewer processors than the machine has (taskset, a
// container's CPU set) starts no more threads than it may run at once.
TEST(WorkerThreads, AvailableFollowsTheProcessorsThisProcessMayUse)
{
    const unsigned all = WorkerThreads::Available();
    ASSERT_GE(all, 1u);
    WithProcessors(1, [] { EXPECT_EQ(WorkerThreads::Available(), 1u); });
    if (all >= 2)
        WithProcessors(2, [] { EXPECT_EQ(WorkerThreads::Available(), 2u); });
    EXPECT_EQ(WorkerThreads::Available(), all);
}
