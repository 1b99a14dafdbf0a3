#pragma once

#include <filesystem>
#include <string>

// The program's registration with the desktop: a D-Bus service file, so that a
// client asking for "Kordane.Application" on the session bus starts the viewer
// with --automation, and a desktop entry, so that file managers can open feature
// files with it. Both live in the user's XDG data folder.
class ServiceRegistration {
public:
    static constexpr const char* kServiceName = "Kordane.Application";

    // dataHome is the XDG data folder (see DataHome); executable the absolute
    // path of the viewer that the two files start.
    ServiceRegistration(std::filesystem::path dataHome, std::filesystem::path executable);

    // $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share;
    // empty when neither is known.
    static std::filesystem::path DataHome();

    std::filesystem::path ServiceFile() const; // <data>/dbus-1/services/Kordane.Application.service
    std::filesystem::path DesktopFile() const; // <data>/applications/kordane.desktop

    std::string ServiceFileText() const;
    std::string DesktopFileText() const;

    // Writes both files, making their folders; false (and error set) if any
    // part failed. A folder-less data home fails rather than writing to "/".
    bool Register(std::string* error = nullptr) const;
    // Removes both files; missing files are no failure.
    bool Unregister(std::string* error = nullptr) const;

private:
    std::filesystem::path m_dataHome;
    std::filesystem::path m_executable;
};
