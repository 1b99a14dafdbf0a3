#pragma once

#include <string>

// The platform's progress window (CPlatform::BeginProgress) for as long as this
// object lives: shown on construction, closed on every way out. With show
// false (a batch run) nothing is shown and the job is never cancelled.
class CProgress {
public:
    CProgress(const std::string& caption, const std::string& label, int maximum, bool show = true);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Moves the window to value (with a new label); true when the user has
    // pressed Cancel.
    bool Step(int value);
    bool Step(int value, const std::string& label);

private:
    bool m_bShown;
};
