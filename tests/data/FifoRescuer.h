#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Guards a test against code that waits on a FIFO: after a grace time it keeps
// opening the FIFO from both sides and draining it, which ends any open, read
// or write waiting there, so that the test fails (Rescued() true) instead of
// hanging. Stopped by Stop() or when the object goes.
class FifoRescuer {
public:
    explicit FifoRescuer(std::string fifo, std::chrono::milliseconds grace = std::chrono::seconds(5))
        : m_fifo(std::move(fifo)), m_thread([this, grace] { Run(grace); })
    {
    }
    ~FifoRescuer() { Stop(); }
    FifoRescuer(const FifoRescuer&) = delete;
    FifoRescuer& operator=(const FifoRescuer&) = delete;

    // Ends the watch; true when the code under test had to be rescued.
    bool Stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    void Run(std::chrono::milliseconds grace)
    {
        const auto end = std::chrono::steady_clock::now() + grace;
        while (!m_done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!m_done) {
            m_rescued = true;
            const int r = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int w = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            char sink[4096];
            while (r >= 0 && ::read(r, sink, sizeof sink) > 0) {
            }
            if (w >= 0)
                ::close(w);
            if (r >= 0)
                ::close(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string m_fifo;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_rescued = false;
    std::thread m_thread;
};
