#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Helper threads that always join: every thread started is joined by Join or,
// on any way out of the owner's scope, by the destructor. A thread that cannot
// be had, because the system refuses one or memory runs out on the way, is
// not an error: Start says so and the caller does that work itself.
class WorkerThreads {
public:
    // Starts a thread running work; throws what starting a thread may throw
    // (std::system_error, std::bad_alloc). Empty: a plain std::jthread. Tests
    // set one that fails, to reach the paths where no thread can be had.
    using StartFunction = std::function<std::jthread(std::function<void()>)>;

    explicit WorkerThreads(StartFunction start = {}) : m_start(std::move(start)) {}
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads() = default; // each std::jthread joins

    // Runs work on a thread of its own. False, with nothing started and work
    // not run, when no thread can be had.
    template <typename Work> bool Start(Work&& work) noexcept
    {
        try {
            // Room first, so that a thread once started is always kept (and joined).
            m_threads.reserve(m_threads.size() + 1);
            std::function<void()> job(std::forward<Work>(work));
            m_threads.push_back(m_start ? m_start(std::move(job)) : std::jthread(std::move(job)));
            return true;
        } catch (const std::system_error&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // The processors this process may run on: fewer than the machine has
    // where its affinity (taskset, a container's CPU set) says so, since
    // threads beyond them only take turns. At least 1.
    static unsigned Available() noexcept
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0) {
            const int count = CPU_COUNT(&set);
            if (count > 0)
                return unsigned(count);
        }
        return std::max(1u, std::thread::hardware_concurrency());
    }

    // Runs work(k) for every k of 0 .. parts - 1 and returns when all are
    // done: each k from 1 on a thread of its own (started by start, as the
    // constructor takes it), or here when none can be had, and 0 here last.
    template <typename Work>
    static void RunParts(std::size_t parts, const Work& work, const StartFunction& start = {})
    {
        WorkerThreads helpers(start);
        for (std::size_t k = 1; k < parts; ++k)
            if (!helpers.Start([&work, k] { work(k); }))
                work(k);
        if (parts > 0)
            work(0);
    } // joins the helpers

    // Waits for every thread started.
    void Join() noexcept
    {
        for (std::jthread& t : m_threads)
            if (t.joinable())
                t.join();
        m_threads.clear();
    }

private:
    StartFunction m_start;
    std::vector<std::jthread> m_threads;
};
