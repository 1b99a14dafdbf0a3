#pragma once

#include "platform/CPlatform.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// The test double of the platform: every question is answered from a script the
// test fills beforehand, and everything shown is recorded for the test to check.
// An unscripted message box answers Ok (or No for Yes/No); an unscripted dialog
// is cancelled.
class CScriptedPlatform : public CPlatform {
public:
    struct Shown {
        std::string text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    // Scripts, consumed front first.
    std::deque<MessageAnswer> answers;
    std::deque<std::optional<std::string>> openFiles; // nullopt = Cancel
    std::deque<std::optional<std::string>> saveFiles; // nullopt = Cancel
    std::deque<std::optional<COLORREF>> colours;      // nullopt = Cancel
    std::deque<std::optional<VideoCompressor>> compressors;
    std::deque<std::optional<std::size_t>> listChoices; // the entry's index; nullopt = Cancel
    ClipboardText clipboardIn;
    bool clipboardWritable = true;
    // The user presses Cancel in the progress window once it has been moved to
    // this value or past it (nullopt: never).
    std::optional<int> cancelProgressAt;

    // Records.
    std::vector<Shown> messages;
    std::vector<COLORREF> colourDialogInitials;
    // Every list dialog shown, oldest first.
    struct ListShown {
        std::string caption;
        std::string label;
        std::vector<std::string> entries;
    };
    std::vector<ListShown> lists;
    std::vector<std::string> saveFilters;
    // The folders the file dialogs were asked to start in, in order.
    std::vector<std::string> openFolders;
    std::vector<std::string> saveFolders;
    std::optional<std::string> clipboardTextOut;
    std::optional<std::vector<std::uint8_t>> clipboardDibOut;
    // One entry per progress window, oldest first.
    struct Progress {
        std::string caption;
        std::string label; // the last one shown
        int maximum = 0;
        std::vector<int> values; // every value it was moved to
        bool cancelled = false;
        bool ended = false;
    };
    std::vector<Progress> progress;

    MessageAnswer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    bool GetOpenFileName(std::string& path) override;
    bool GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool ChooseColour(COLORREF initial, COLORREF& chosen) override;
    bool ChooseVideoCompressor(VideoCompressor& chosen) override;
    // An index past the entries answers as Cancel.
    bool ChooseFromList(const std::string& caption, const std::string& label,
                        const std::vector<std::string>& entries, std::size_t& chosen) override;
    ClipboardText GetClipboardText() override;
    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardDib(const std::vector<std::uint8_t>& dib) override;
    void BeginProgress(const std::string& caption, const std::string& label, int maximum) override;
    void SetProgressLabel(const std::string& label) override;
    void SetProgress(int value) override;
    bool ProgressCancelled() override;
    void EndProgress() override;

    // The texts of the messages shown so far, oldest first.
    std::vector<std::string> MessageTexts() const;
};
