#pragma once

#include <string>

class CSettings;

// The platform's file dialogs as the main window asks for them: each one
// starts in the folder its key ("load", "savePicture", ...) used last, and the
// folder of a file chosen is remembered and saved at once.
class FileDialogs {
public:
    explicit FileDialogs(CSettings& settings) : m_settings(settings) {}

    // False when the user cancelled; path is then unspecified.
    bool AskOpenFile(const std::string& key, std::string& path);
    bool AskSaveFile(const std::string& key, const std::string& filter, const std::string& extension,
                     std::string& path);
    // The folder key used last; empty when none.
    std::string LastFolder(const std::string& key) const;
    // Keeps the folder of path (a file chosen elsewhere, e.g. a movie) for key.
    void Remember(const std::string& key, const std::string& path);

private:
    CSettings& m_settings;
};
