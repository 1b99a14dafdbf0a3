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

    // A file of the recent files: its whole path and, for a table taken out
    // of an HDF5 file of several, that table's path in the file, so that it
    // reopens without asking. Kept apart, whatever either of them holds.
    struct RecentFile {
        std::string path;
        std::string dataset; // "/group/name"; empty for a file's only table
        bool operator==(const RecentFile&) const = default;
        // "FILE" or "FILE (dataset)", as the menu shows it.
        std::string Caption() const { return dataset.empty() ? path : path + " (" + dataset + ")"; }
    };

    QRect m_windowGeometry; // null when none was saved
    // Last folder by dialog ("load", "saveTable", ...); keys are letters and digits.
    std::map<std::string, std::string> m_lastFolders;
    std::vector<RecentFile> m_recentFiles; // most recent first, no duplicates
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
    // Writes every member as a whole new file through SafeFileWriter (a link
    // is written through); false when it cannot be written, or when something
    // other than a regular file (a FIFO, a device, a folder) is in its place,
    // which is then left alone.
    bool Save() const;
    // The file's text as Save writes it; Load reads it back.
    std::string IniText() const;

    // Where a window saved at saved opens on a screen whose free area is
    // available: where it was when it fits; moved into the area when it fits
    // but lies (partly) outside; at startSize (no larger than the area),
    // centred, when it is wider or taller than the area. saved as it is when
    // the area is empty (no screen known).
    static QRect FitWindowPlace(const QRect& saved, const QRect& available, const QSize& startSize);

    // Puts path (with the table chosen in it, if any) first in the recent
    // files, removing an older entry of the same and keeping at most
    // kMaxRecentFiles.
    void AddRecentFile(const std::string& path, const std::string& dataset = {});
    // Removes every entry of the file path, whatever its table.
    void RemoveRecentFile(const std::string& path);
    bool HasRecentFile(const std::string& path) const;

    // The folder of the file last chosen in the file dialog named key; empty when none.
    std::string LastFolder(const std::string& key) const;
    // Keeps the folder of path (a file chosen, made whole against the current
    // folder) as key's; false, keeping what was there, when path names no folder.
    bool RememberFolder(const std::string& key, const std::string& path);
    // Save, for callers to whom a file that cannot be written costs only what
    // the next start remembers.
    void SaveIfPossible() const { static_cast<void>(Save()); }

    const std::string& Path() const { return m_path; }

    // Settings files are small; a larger one is not read (no allocation driven by it).
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

private:
    std::string m_path;
};
