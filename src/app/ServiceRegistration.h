#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The program's registration with the desktop: a D-Bus service file, so that a
// client asking for "Kordane.Application" on the session bus starts the viewer
// with --automation, and a desktop entry, so that file managers can open feature
// files with it. Both live in the user's XDG data folder.
//
// An installed program brings its own desktop entry (in one of the XDG data
// folders). A per-user entry of the same name would hide it, so then only the
// service file is written, and a per-user entry written by an earlier
// registration is removed. A per-user kordane.desktop that the user made is
// never touched.
class ServiceRegistration {
public:
    static constexpr const char* kServiceName = "Kordane.Application";
    // The key that marks a per-user desktop entry as written by the registration.
    static constexpr const char* kMarkerLine = "X-Kordane-Registration=per-user";

    // dataHome is the XDG data folder (see DataHome); executable the absolute
    // path of the viewer that the two files start; dataDirs the system's XDG
    // data folders, searched for an installed desktop entry (see DataDirs).
    ServiceRegistration(std::filesystem::path dataHome, std::filesystem::path executable,
                        std::vector<std::filesystem::path> dataDirs = {});

    // $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share;
    // empty when neither is known.
    static std::filesystem::path DataHome();
    // The absolute folders of $XDG_DATA_DIRS, in order; /usr/local/share and
    // /usr/share when it is unset or names no absolute folder.
    static std::vector<std::filesystem::path> DataDirs();

    // The first applications/kordane.desktop in the data folders that is not the
    // per-user one; empty when the program is not installed.
    std::filesystem::path InstalledDesktopFile() const;
    // True when file reads as a desktop entry that a registration wrote: with the
    // marker line, or exactly the text earlier versions wrote, whatever its Exec.
    static bool IsRegistrationDesktopFile(const std::filesystem::path& file);

    std::filesystem::path ServiceFile() const; // <data>/dbus-1/services/Kordane.Application.service
    std::filesystem::path DesktopFile() const; // <data>/applications/kordane.desktop

    std::string ServiceFileText() const;
    std::string DesktopFileText() const;

    // Writes the service file and, unless an installed desktop entry exists,
    // the desktop entry, making their folders; with an installed entry, removes
    // the per-user entry if a registration wrote it. False (and error set) if
    // any part failed. A folder-less data home fails rather than writing to "/".
    bool Register(std::string* error = nullptr) const;
    // Removes the service file and the per-user desktop entry if a registration
    // wrote it; missing files are no failure.
    bool Unregister(std::string* error = nullptr) const;

private:
    // Removes the per-user desktop entry when a registration wrote it.
    bool RemoveOwnDesktopFile(std::string* error) const;

    std::filesystem::path m_dataHome;
    std::filesystem::path m_executable;
    std::vector<std::filesystem::path> m_dataDirs;
};
