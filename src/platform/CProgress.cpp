/*
 * Brackets one job with the installed platform's progress window; with show false no method here
 * looks the platform up, so this class then needs none installed.
 */
#include "platform/CProgress.h"

#include "platform/CPlatform.h"

CProgress::CProgress(const std::string& caption, const std::string& label, int maximum, bool show)
    : m_bShown(show)
{
    if (m_bShown)
        CPlatform::Get().BeginProgress(caption, label, maximum);
}

CProgress::~CProgress()
{
    if (m_bShown)
        CPlatform::Get().EndProgress();
}

bool CProgress::Step(int value)
{
    if (!m_bShown)
        return false;
    CPlatform& platform = CPlatform::Get();
    // Presses of Cancel are let through here, so asking afterwards catches one made during this
    // step.
    platform.SetProgress(value);
    return platform.ProgressCancelled();
}

bool CProgress::Step(int value, const std::string& label)
{
    if (m_bShown)
        CPlatform::Get().SetProgressLabel(label);
    return Step(value);
}
