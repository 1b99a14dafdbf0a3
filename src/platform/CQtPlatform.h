/*
 * Declares the Qt side of the platform interface, whose methods, apart from the progress group,
 * share no state. A progress job runs through one member: BeginProgress fills it, the calls in
 * between use it and EndProgress empties it.
 */
#pragma once

#include "platform/CPlatform.h"

#include <memory>

class QProgressDialog;
class QWidget;

// The real platform: Qt's message boxes, file and colour dialogs, list
// dialog, clipboard and progress dialog.
class CQtPlatform : public CPlatform {
public:
    CQtPlatform();
    // Defined in the source file, where QProgressDialog is a complete type, as the unique_ptr
    // needs to delete it.
    ~CQtPlatform() override;

    MessageAnswer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    bool GetOpenFileName(std::string& path) override;
    bool GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool ChooseColour(COLORREF initial, COLORREF& chosen) override;
    bool ChooseVideoCompressor(VideoCompressor& chosen) override;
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

private:
    static QWidget* Owner();

    // Null while no job is running; the setters then do nothing and ProgressCancelled answers
    // false.
    std::unique_ptr<QProgressDialog> m_progress;
};
