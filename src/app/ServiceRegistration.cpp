/*
 * Registers the program for the current user by writing a D-Bus service file and a desktop entry
 * below an XDG data folder, and takes them away again. Register and Unregister both refuse an
 * empty or relative data folder before they touch the disk. The desktop entry is written only when
 * no system data folder supplies one; otherwise an entry left by a former registration is removed.
 * Which entries count as such is decided from their content, through a marker line or an exact
 * older text.
 */
#include "app/ServiceRegistration.h"

#include "data/SafeFileWriter.h"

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
    // Inside the quotes a backslash goes before the characters still special there, and a percent
    // sign is doubled because a single one starts a field code in a desktop entry. For example,
    // /opt/my $x/5% becomes "/opt/my \$x/5%%".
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
    // An existing folder sets no error here, so registering again passes this step.
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error)
            *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written whole and renamed into place, so that a half-written file is never seen by the bus.
    std::string reason;
    if (!SafeFileWriter::WriteFile(file.string(), text, reason)) {
        if (error)
            *error = "cannot write " + file.string() + ": " + reason;
        return false;
    }
    return true;
}

bool RemoveFile(const fs::path& file, std::string* error)
{
    std::error_code ec;
    // Removing a file that does not exist sets no error, so it counts as success.
    fs::remove(file, ec);
    if (ec) {
        if (error)
            *error = "cannot remove " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

ServiceRegistration::ServiceRegistration(fs::path dataHome, fs::path executable,
                                         std::vector<fs::path> dataDirs)
    : m_dataHome(std::move(dataHome)), m_executable(std::move(executable)), m_dataDirs(std::move(dataDirs))
{
}

// XDG paths must be absolute, so a relative value is passed over as if unset. The empty path says
// that neither variable helped; Register and Unregister turn it into their error.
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

std::vector<fs::path> ServiceRegistration::DataDirs()
{
    std::vector<fs::path> dirs;
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    std::string list = xdg ? xdg : "";
    std::size_t start = 0;
    // With "/usr/share:rel:/opt" start takes the values 0, 11 and 15, "rel" is dropped as
    // relative, and start 20 passes the size 19 and ends the loop. An unset variable gives one
    // pass over an empty piece, and then the defaults below.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
            dirs.emplace_back(dir);
        start = end + 1;
    }
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

fs::path ServiceRegistration::InstalledDesktopFile() const
{
    const fs::path own = DesktopFile().lexically_normal();
    for (const fs::path& dir : m_dataDirs) {
        const fs::path file = (dir / "applications" / "kordane.desktop").lexically_normal();
        std::error_code ec;
        // The plain comparison works even when neither file exists; equivalent also catches one
        // file reached by two paths, such as through a symbolic link.
        if (file == own || fs::equivalent(file, own, ec))
            continue; // the user's data folder listed among the system's
        if (fs::is_regular_file(file, ec) && !IsRegistrationDesktopFile(file))
            return file;
    }
    return {};
}

// True for an entry holding the marker among its first 64 lines, whatever else it says, or for one
// that equals the older text line for line. A file that cannot be opened, a missing one included,
// gives false.
bool ServiceRegistration::IsRegistrationDesktopFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // Earlier registrations wrote this text, with their own Exec line, and no marker.
    static const char* const kEarlierLines[] = {
        "[Desktop Entry]",
        "Type=Application",
        "Name=Kordane",
        "Comment=Viewer for multi-dimensional point data",
        nullptr,
        "Terminal=false",
        "Categories=Science;DataVisualization;",
        "MimeType=text/plain;text/csv;",
    };
    // The null slot counts as a line: it stands for the Exec line, whose program path varies, so
    // only its first five characters are compared.
    constexpr std::size_t kEarlierCount = sizeof kEarlierLines / sizeof kEarlierLines[0];
    std::string line;
    std::size_t index = 0;
    bool earlier = true;
    // A desktop entry is small; a long file is not ours and need not be read to the end.
    for (int lines = 0; lines < 64 && std::getline(in, line); ++lines, ++index) {
        if (line == kMarkerLine)
            return true;
        if (index >= kEarlierCount)
            earlier = false;
        else if (kEarlierLines[index] == nullptr)
            earlier = earlier && line.compare(0, 5, "Exec=") == 0;
        else
            earlier = earlier && line == kEarlierLines[index];
    }
    // Too few lines leave index below the count, and an extra one has already cleared the flag, so
    // an entry the user has added to does not match.
    return earlier && index == kEarlierCount && in.eof();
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
           "MimeType=text/csv;text/tab-separated-values;text/plain;application/x-npy;application/x-hdf;\n" +
           std::string(kMarkerLine) + "\n";
}

bool ServiceRegistration::Register(std::string* error) const
{
    if (m_dataHome.empty() || !m_dataHome.is_absolute()) {
        if (error)
            *error = "no XDG data folder (set XDG_DATA_HOME or HOME)";
        return false;
    }
    if (!WriteFile(ServiceFile(), ServiceFileText(), error))
        return false;
    // An entry in the user's data folder takes precedence over a system one of the same name, so a
    // leftover would hide the installed entry.
    if (!InstalledDesktopFile().empty())
        return RemoveOwnDesktopFile(error);
    return WriteFile(DesktopFile(), DesktopFileText(), error);
}

bool ServiceRegistration::RemoveOwnDesktopFile(std::string* error) const
{
    // An entry not recognised as a registration's stays in place, and that is no failure.
    if (!IsRegistrationDesktopFile(DesktopFile()))
        return true;
    return RemoveFile(DesktopFile(), error);
}

bool ServiceRegistration::Unregister(std::string* error) const
{
    if (m_dataHome.empty() || !m_dataHome.is_absolute()) {
        if (error)
            *error = "no XDG data folder (set XDG_DATA_HOME or HOME)";
        return false;
    }
    // Both removals run before the results are combined, so a failure of the first does not keep
    // the second from being tried. If both fail, error holds the second message.
    const bool service = RemoveFile(ServiceFile(), error);
    const bool desktop = RemoveOwnDesktopFile(error);
    return service && desktop;
}
