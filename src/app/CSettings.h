#pragma once

#include <QRect>

#include <map>
#include <string>
#include <vector>

// What the viewer remembers between runs, in an INI file: the main window's
// size and place, the last folder of each file dialog, the recent files and
// the two view toggles. Plot settings are not kept: each start begins at the
// design values. A missing, unreadable or corrupt file gives the defaults
// below, value by value: whatever is out of form is ignored, never trusted.
class CSettings {
public:
    static constexpr std::size_t kMaxRecentFiles = 8;

    QRect m_windowGeometry; // null when none was saved
    // Last folder by dialog ("load", "saveTable", ...); keys are letters and digits.
    std::map<std::string, std::string> m_lastFolders;
    std::vector<std::string> m_recentFiles; // most recent first, no duplicates
    bool m_showColumnNames = false;
    bool m_showColourLegend = false;

    // Kordane/Kordane.conf under $XDG_CONFIG_HOME, or under ~/.config when that
    // is unset or not an absolute path.
    static std::string DefaultPath();

    explicit CSettings(std::string path = DefaultPath()) : m_path(std::move(path)) {}

    // Reads the file into the members, resetting them first. False (with the
    // defaults) when the file is missing, unreadable, larger than kMaxFileBytes
    // or not an INI file; values out of form keep their defaults.
    bool Load();
    // Writes every member; false when the file cannot be written.
    bool Save() const;

    // Puts path first in the recent files, removing an older entry of it and
    // keeping at most kMaxRecentFiles.
    void AddRecentFile(const std::string& path);
    void RemoveRecentFile(const std::string& path);

    const std::string& Path() const { return m_path; }

    // Settings files are small; a larger one is not read (no allocation driven by it).
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

private:
    std::string m_path;
};
