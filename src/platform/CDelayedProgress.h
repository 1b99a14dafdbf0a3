#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The platform's progress window for a job that is usually quick: nothing is
// shown until the job has run for longer than a delay, so short jobs never
// flash a window; from then on the window follows the job's progress and
// offers Cancel. Closed when this object goes.
class CDelayedProgress {
public:
    // The delay of loads: about the longest wait that still feels immediate.
    static constexpr double kDefaultDelay = 0.5;
    // Steps of the window from 0 to done.
    static constexpr int kSteps = 1000;

    CDelayedProgress(std::string caption, std::string label, double delaySeconds = kDefaultDelay);
    ~CDelayedProgress();
    CDelayedProgress(const CDelayedProgress&) = delete;
    CDelayedProgress& operator=(const CDelayedProgress&) = delete;

    // The job has done done of total (in any unit); shows the window once the
    // delay has passed. False when the user has pressed Cancel.
    bool Step(std::int64_t done, std::int64_t total);
    bool Shown() const { return m_shown; }

private:
    const std::string m_caption;
    const std::string m_label;
    const std::chrono::steady_clock::time_point m_showAt;
    bool m_shown = false;
    int m_value = -1; // the value the window was last moved to
};
