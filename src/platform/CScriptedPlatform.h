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
    std::deque<std::optional<std::string>> openFiles;  // nullopt = Cancel
    std::deque<std::optional<std::string>> saveFiles;  // nullopt = Cancel
    std::deque<std::optional<COLORREF>> colours;       // nullopt = Cancel
    std::deque<std::optional<VideoCompressor>> compressors;
    ClipboardText clipboardIn;
    bool clipboardWritable = true;

    // Records.
    std::vector<Shown> messages;
    std::vector<COLORREF> colourDialogInitials;
    std::vector<std::string> saveFilters;
    std::optional<std::string> clipboardTextOut;
    std::optional<std::vector<std::uint8_t>> clipboardDibOut;

    MessageAnswer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    bool GetOpenFileName(std::string& path) override;
    bool GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool ChooseColour(COLORREF initial, COLORREF& chosen) override;
    bool ChooseVideoCompressor(VideoCompressor& chosen) override;
    ClipboardText GetClipboardText() override;
    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardDib(const std::vector<std::uint8_t>& dib) override;

    // The texts of the messages shown so far, oldest first.
    std::vector<std::string> MessageTexts() const;
};
