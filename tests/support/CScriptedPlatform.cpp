/*
 * Answers each dialog call from the front of its script and appends what was asked to a matching
 * record. File, colour, compressor and list dialogs share one helper that takes the next scripted
 * entry, and their output argument is written only when the answer is a choice. Clipboard calls
 * read and write plain fields and consume no script. Progress calls act on the last entry of the
 * progress list, which stays current until it is marked ended.
 */
#include "support/CScriptedPlatform.h"

namespace {
// Takes one entry off the script. An exhausted script and a scripted nullopt give the same result,
// so callers treat both as Cancel.
template <typename T> std::optional<T> Next(std::deque<std::optional<T>>& script)
{
    if (script.empty())
        return std::nullopt;
    // Copied before the pop, which destroys the element that front() refers to.
    auto value = script.front();
    script.pop_front();
    return value;
}
} // namespace

MessageAnswer CScriptedPlatform::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    messages.push_back({text, icon, buttons});
    // A scripted answer is returned whatever buttons were asked for; the buttons matter only once
    // the script is empty.
    if (!answers.empty()) {
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

bool CScriptedPlatform::GetOpenFileName(std::string& path)
{
    // Recorded before the answer is known, because a choice overwrites path below.
    openFolders.push_back(path);
    auto chosen = Next(openFiles);
    if (!chosen)
        return false;
    path = *chosen;
    return true;
}

bool CScriptedPlatform::GetSaveFileName(const std::string& filter, const std::string&, std::string& path)
{
    saveFilters.push_back(filter);
    saveFolders.push_back(path);
    auto chosen = Next(saveFiles);
    if (!chosen)
        return false;
    path = *chosen;
    return true;
}

bool CScriptedPlatform::ChooseColour(COLORREF initial, COLORREF& chosen)
{
    colourDialogInitials.push_back(initial);
    auto c = Next(colours);
    if (!c)
        return false;
    chosen = *c;
    return true;
}

bool CScriptedPlatform::ChooseVideoCompressor(VideoCompressor& chosen)
{
    auto c = Next(compressors);
    if (!c)
        return false;
    chosen = *c;
    return true;
}

bool CScriptedPlatform::ChooseFromList(const std::string& caption, const std::string& label,
                                       const std::vector<std::string>& entries, std::size_t& chosen)
{
    lists.push_back({caption, label, entries});
    auto c = Next(listChoices);
    // The entry is consumed even when it is out of range: with three entries, a scripted 3 returns
    // false, leaves chosen alone, and the next call sees the following entry.
    if (!c || *c >= entries.size())
        return false;
    chosen = *c;
    return true;
}

ClipboardText CScriptedPlatform::GetClipboardText()
{
    return clipboardIn;
}

bool CScriptedPlatform::SetClipboardText(const std::string& text)
{
    if (!clipboardWritable)
        return false;
    clipboardTextOut = text;
    return true;
}

bool CScriptedPlatform::SetClipboardDib(const std::vector<std::uint8_t>& dib)
{
    if (!clipboardWritable)
        return false;
    clipboardDibOut = dib;
    return true;
}

void CScriptedPlatform::BeginProgress(const std::string& caption, const std::string& label, int maximum)
{
    Progress shown;
    shown.caption = caption;
    shown.label = label;
    shown.maximum = maximum;
    progress.push_back(shown);
}

void CScriptedPlatform::SetProgressLabel(const std::string& label)
{
    if (!progress.empty() && !progress.back().ended)
        progress.back().label = label;
}

void CScriptedPlatform::SetProgress(int value)
{
    if (progress.empty() || progress.back().ended)
        return;
    Progress& shown = progress.back();
    shown.values.push_back(value);
    // With cancelProgressAt at 50, the values 40 and 60 set the flag at 60, and a later lower
    // value does not clear it.
    if (cancelProgressAt && value >= *cancelProgressAt)
        shown.cancelled = true;
}

bool CScriptedPlatform::ProgressCancelled()
{
    // Once the window has ended this answers false, though its record keeps the cancelled flag for
    // the test to read.
    return !progress.empty() && !progress.back().ended && progress.back().cancelled;
}

void CScriptedPlatform::EndProgress()
{
    if (!progress.empty())
        progress.back().ended = true;
}

std::vector<std::string> CScriptedPlatform::MessageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& m : messages)
        texts.push_back(m.text);
    return texts;
}
