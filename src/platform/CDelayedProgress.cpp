#include "platform/CDelayedProgress.h"

#include "platform/CPlatform.h"

#include <algorithm>

CDelayedProgress::CDelayedProgress(std::string caption, std::string label, double delaySeconds)
    : m_caption(std::move(caption)), m_label(std::move(label)),
      m_showAt(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(std::max(delaySeconds, 0.0))))
{
}

CDelayedProgress::~CDelayedProgress()
{
    if (m_shown)
        CPlatform::Get().EndProgress();
}

bool CDelayedProgress::Step(std::int64_t done, std::int64_t total)
{
    if (!m_shown) {
        if (std::chrono::steady_clock::now() < m_showAt)
            return true;
        CPlatform::Get().BeginProgress(m_caption, m_label, kSteps);
        m_shown = true;
    }
    const std::int64_t clamped = std::clamp<std::int64_t>(done, 0, std::max<std::int64_t>(total, 0));
    const int value = total > 0 ? int(clamped * kSteps / total) : kSteps;
    CPlatform& platform = CPlatform::Get();
    // Moving the window lets its events (a press of Cancel) through; a value
    // that has not changed is not worth a round of the event loop.
    if (value != m_value) {
        m_value = value;
        platform.SetProgress(value);
    }
    return !platform.ProgressCancelled();
}
