#pragma once

#include "platform/CPlatform.h"

class QWidget;

// The real platform: Qt's message boxes, file and colour dialogs and clipboard.
class CQtPlatform : public CPlatform {
public:
    MessageAnswer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    bool GetOpenFileName(std::string& path) override;
    bool GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool ChooseColour(COLORREF initial, COLORREF& chosen) override;
    bool ChooseVideoCompressor(VideoCompressor& chosen) override;
    ClipboardText GetClipboardText() override;
    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardDib(const std::vector<std::uint8_t>& dib) override;

private:
    static QWidget* Owner();
};
