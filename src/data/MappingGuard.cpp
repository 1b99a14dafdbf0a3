#include "data/MappingGuard.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Slot {
    // 0 while free. start is written last on Register and cleared first on
    // Unregister, so the handler never sees a slot half made.
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> changed{false};
};

Slot g_slots[MappingGuard::kSlots];
std::atomic<bool> g_installed{false};
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};

// Hands a SIGBUS that is not ours on as if this handler were not there.
void Forward(int signal, siginfo_t* info, void* context)
{
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // A fault cannot be ignored: back to the default action, which the
    // retried access (or the pending signal of a kill) then meets.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0) // sent by kill, raise or sigqueue: send it again
        ::raise(signal);
}

void OnBus(int signal, siginfo_t* info, void* context)
{
    if (info->si_code > 0) { // raised by a fault, not sent
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Slot& slot : g_slots) {
            const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
            const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
            if (start == 0 || address < start || address >= end)
                continue;
            const std::uintptr_t page = address & ~(g_pageSize - 1);
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                slot.changed.store(true, std::memory_order_release);
                return;
            }
            break;
        }
    }
    Forward(signal, info, context);
}

bool Install()
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (g_installed.load())
        return true;
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pageSize > 0)
        g_pageSize = std::uintptr_t(pageSize);
    struct sigaction action {};
    action.sa_sigaction = OnBus;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &g_previous) != 0)
        return false;
    g_installed.store(true);
    return true;
}

} // namespace

int MappingGuard::Register(const void* start, std::size_t length)
{
    if (start == nullptr || length == 0 || !Install())
        return -1;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = begin + (length + g_pageSize - 1) / g_pageSize * g_pageSize;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        // A free slot is claimed by setting its end first; start then opens it.
        std::uintptr_t freeEnd = 0;
        if (slot.start.load(std::memory_order_acquire) != 0 ||
            !slot.end.compare_exchange_strong(freeEnd, end, std::memory_order_acq_rel))
            continue;
        slot.changed.store(false, std::memory_order_relaxed);
        slot.start.store(begin, std::memory_order_release);
        return i;
    }
    return -1;
}

void MappingGuard::Unregister(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    g_slots[slot].start.store(0, std::memory_order_release);
    g_slots[slot].end.store(0, std::memory_order_release);
}

bool MappingGuard::Changed(int slot)
{
    return slot >= 0 && slot < kSlots && g_slots[slot].changed.load(std::memory_order_acquire);
}
