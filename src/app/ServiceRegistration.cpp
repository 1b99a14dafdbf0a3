#include "app/ServiceRegistration.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Desktop entries and service files take a command line in which blanks,
// quotes and backslashes of the program path must be quoted.
std::string QuoteExec(const std::string& path)
{
    bool plain = !path.empty();
    for (char c : path)
        if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '\'' || c == '$' || c == '`' || c == '%')
            plain = false;
    if (plain)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

bool WriteFile(const fs::path& file, const std::string& text, std::string* error)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error)
            *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written beside and renamed, so that a half-written file is never seen by the bus.
    fs::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            if (error)
                *error = "cannot write " + temporary.string();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        if (error)
            *error = "cannot write " + file.string() + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool RemoveFile(const fs::path& file, std::string* error)
{
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) {
        if (error)
            *error = "cannot remove " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

ServiceRegistration::ServiceRegistration(fs::path dataHome, fs::path executable)
    : m_dataHome(std::move(dataHome)), m_executable(std::move(executable))
{
}

fs::path ServiceRegistration::DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fs::path(home) / ".local" / "share";
    return {};
}

fs::path ServiceRegistration::ServiceFile() const
{
    return m_dataHome / "dbus-1" / "services" / (std::string(kServiceName) + ".service");
}

fs::path ServiceRegistration::DesktopFile() const
{
    return m_dataHome / "applications" / "kordane.desktop";
}

std::string ServiceRegistration::ServiceFileText() const
{
    return "[D-BUS Service]\n"
           "Name=" +
           std::string(kServiceName) +
           "\n"
           "Exec=" +
           QuoteExec(m_executable.string()) + " --automation\n";
}

std::string ServiceRegistration::DesktopFileText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kordane\n"
           "Comment=Viewer for multi-dimensional point data\n"
           "Exec=" +
           QuoteExec(m_executable.string()) +
           " -- %f\n"
           "Terminal=false\n"
           "Categories=Science;DataVisualization;\n"
           "MimeType=text/plain;text/csv;\n";
}

bool ServiceRegistration::Register(std::string* error) const
{
    if (m_dataHome.empty() || !m_dataHome.is_absolute()) {
        if (error)
            *error = "no XDG data folder (set XDG_DATA_HOME or HOME)";
        return false;
    }
    return WriteFile(ServiceFile(), ServiceFileText(), error) &&
           WriteFile(DesktopFile(), DesktopFileText(), error);
}

bool ServiceRegistration::Unregister(std::string* error) const
{
    if (m_dataHome.empty() || !m_dataHome.is_absolute()) {
        if (error)
            *error = "no XDG data folder (set XDG_DATA_HOME or HOME)";
        return false;
    }
    const bool service = RemoveFile(ServiceFile(), error);
    const bool desktop = RemoveFile(DesktopFile(), error);
    return service && desktop;
}
