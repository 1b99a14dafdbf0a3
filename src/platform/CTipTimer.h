#pragma once

#include <functional>

// A one-shot timer as the tooltip needs it. The real one runs on a QTimer; a
// test puts in one it fires by hand, so the tooltip's timing is checked
// without waiting.
class CTipTimer {
public:
    virtual ~CTipTimer() = default;
    virtual void Start(int milliseconds) = 0; // restarts if running
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;

    std::function<void()> onTimeout;
};
