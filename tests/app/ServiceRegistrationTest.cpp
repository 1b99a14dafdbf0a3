/*
 * Checks how the viewer registers itself for one user: a D-Bus service file and a desktop entry
 * are written below a data folder and removed again. Most tests call ServiceRegistration directly
 * on a temporary folder, while two run the real program through the shell with the XDG variables
 * pointed there and no display. The rule behind many cases is that an entry in a system data
 * folder replaces the per-user one, but an entry the user wrote stays untouched. The last tests
 * change the environment of the test process itself and put the XDG variables back afterwards.
 */
#include "app/ServiceRegistration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// text comparison.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServiceRegistrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kordane-xdg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
    }
    void TearDown() override { fs::remove_all(m_home); }

    fs::path m_home;
};

TEST_F(ServiceRegistrationTest, RegisterWritesBothFilesAndUnregisterRemovesThem)
{
    ServiceRegistration reg(m_home, "/opt/kordane/bin/kordane");
    std::string error;
    ASSERT_TRUE(reg.Register(&error)) << error;

    // The service text is compared whole, the desktop entry only by single lines, so further keys
    // may be added to the entry without breaking this test.
    const std::string service = ReadAll(m_home / "dbus-1/services/Kordane.Application.service");
    EXPECT_EQ(service,
              "[D-BUS Service]\nName=Kordane.Application\nExec=/opt/kordane/bin/kordane --automation\n");
    const std::string desktop = ReadAll(m_home / "applications/kordane.desktop");
    EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos);
    // The "--" ends the options, so that a file name starting with a dash is still taken as a
    // file.
    EXPECT_NE(desktop.find("\nExec=/opt/kordane/bin/kordane -- %f\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_home / "applications/kordane.desktop.new"));

    ASSERT_TRUE(reg.Unregister(&error)) << error;
    EXPECT_FALSE(fs::exists(reg.ServiceFile()));
    EXPECT_FALSE(fs::exists(reg.DesktopFile()));
    // Unregistering twice is no failure.
    EXPECT_TRUE(reg.Unregister(&error)) << error;
}

// Only the program path goes into the quotes; the arguments stay outside. A path without blanks is
// written bare, as the test before shows.
TEST_F(ServiceRegistrationTest, ProgramPathWithBlanksIsQuoted)
{
    ServiceRegistration reg(m_home, "/opt/my apps/kordane");
    EXPECT_NE(reg.ServiceFileText().find("Exec=\"/opt/my apps/kordane\" --automation\n"), std::string::npos);
    EXPECT_NE(reg.DesktopFileText().find("Exec=\"/opt/my apps/kordane\" -- %f\n"), std::string::npos);
}

TEST_F(ServiceRegistrationTest, FailsWithoutAbsoluteDataHome)
{
    // An empty data folder gives no place to write to, so Register has to report failure with a
    // text instead of using a path relative to the current folder.
    ServiceRegistration reg("", "/usr/bin/kordane");
    std::string error;
    EXPECT_FALSE(reg.Register(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ServiceRegistrationTest, FailsWhenFolderCannotBeMade)
{
    // A plain file where the folder should go.
    std::ofstream(m_home / "dbus-1") << "x";
    ServiceRegistration reg(m_home, "/usr/bin/kordane");
    std::string error;
    EXPECT_FALSE(reg.Register(&error));
    // The message has to name the path in the way, so that the user can find the cause.
    EXPECT_NE(error.find("dbus-1"), std::string::npos);
}

TEST_F(ServiceRegistrationTest, ViewerRegistersAndUnregistersWithoutADisplay)
{
    // The environment variable comes first, then the path set at build time. With neither, the
    // test is skipped and does not fail.
    const char* binary = std::getenv("KORDANE_BINARY");
#ifdef KORDANE_BINARY_PATH
    if (!binary)
        binary = KORDANE_BINARY_PATH;
#endif
    if (!binary)
        GTEST_SKIP() << "KORDANE_BINARY not set";
    // XDG_DATA_DIRS names a folder that does not exist. Otherwise a desktop entry installed on the
    // test machine would stop the program from writing the per-user one expected below.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + m_home.string() +
                            "' XDG_DATA_DIRS='" + (m_home / "none").string() + "' '" + binary + "'";
    ASSERT_EQ(std::system((env + " --register").c_str()), 0);
    const fs::path service = m_home / "dbus-1/services/Kordane.Application.service";
    const fs::path desktop = m_home / "applications/kordane.desktop";
    ASSERT_TRUE(fs::exists(service));
    ASSERT_TRUE(fs::exists(desktop));
    const std::string text = ReadAll(service);
    EXPECT_NE(text.find("Name=Kordane.Application\n"), std::string::npos);
    // The service starts the very program that registered it.
    const std::string exec = "Exec=" + fs::canonical(binary).string() + " --automation\n";
    EXPECT_NE(text.find(exec), std::string::npos) << text;

    ASSERT_EQ(std::system((env + " --unregister").c_str()), 0);
    EXPECT_FALSE(fs::exists(service));
    EXPECT_FALSE(fs::exists(desktop));
}

TEST_F(ServiceRegistrationTest, ViewerRegistersOnlyTheServiceBesideAnInstalledEntry)
{
    const std::string binary = KORDANE_BINARY_PATH;
    const fs::path home = m_home / "home";
    const fs::path system = m_home / "system";
    fs::create_directories(system / "applications");
    // It is the presence of this file that counts as an installation; its text is unlike the one
    // the registration writes.
    std::ofstream(system / "applications/kordane.desktop") << "[Desktop Entry]\nType=Application\nName=K\n";
    // Uses the same data folder and program as the command below, so the entry it writes is one
    // the program must recognise as its own and remove.
    ServiceRegistration earlier(home, binary);
    ASSERT_TRUE(earlier.Register()); // as a start before the installation did
    ASSERT_TRUE(fs::exists(earlier.DesktopFile()));

    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + home.string() +
                                "' XDG_DATA_DIRS='" + system.string() + "' '" + binary + "' --register";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(earlier.ServiceFile()));
    EXPECT_FALSE(fs::exists(earlier.DesktopFile()));
    // The installed entry belongs to the system and must survive the registration.
    EXPECT_TRUE(fs::exists(system / "applications/kordane.desktop"));
}

// What a per-user applications/kordane.desktop holds before the registration runs.
enum class UserEntry { None, Ours, Earlier, Foreign };

// An entry in the wording of an earlier registration. Its Exec names another program path, yet it
// must still be recognised as the registration's own, to be renewed or removed.
constexpr const char* kEarlierText = "[Desktop Entry]\nType=Application\nName=Kordane\n"
                                     "Comment=Viewer for multi-dimensional point data\n"
                                     "Exec=/old/build/kordane -- %f\nTerminal=false\n"
                                     "Categories=Science;DataVisualization;\nMimeType=text/plain;text/csv;\n";
// Has the same file name as the registration's entry but a text of the user's own, so neither
// Register nor Unregister may touch it.
constexpr const char* kForeignText =
    "[Desktop Entry]\nType=Application\nName=My Kordane\nExec=kordane --x %f\n";

TEST_F(ServiceRegistrationTest, AnInstalledDesktopEntryWinsOverThePerUserOne)
{
    struct Row {
        const char* name;
        bool installed;    // a kordane.desktop in a system data folder
        UserEntry before;  // the per-user entry before the call
        bool unregister;   // Unregister instead of Register
        bool serviceAfter; // the service file exists afterwards
        const char* after; // the per-user entry afterwards: nullptr none, "ours", or the text kept
    };
    // Reads as one rule: an entry of the registration's own is replaced or removed as needed, a
    // foreign one is kept in each case. The unregister rows have no service file beforehand, and
    // that is no failure either.
    const Row rows[] = {
        {"not installed: register writes both", false, UserEntry::None, false, true, "ours"},
        {"not installed: register renews an earlier entry", false, UserEntry::Earlier, false, true, "ours"},
        {"installed: register writes only the service", true, UserEntry::None, false, true, nullptr},
        {"installed: register removes our entry", true, UserEntry::Ours, false, true, nullptr},
        {"installed: register removes an earlier version's entry", true, UserEntry::Earlier, false, true,
         nullptr},
        {"installed: register keeps the user's own entry", true, UserEntry::Foreign, false, true,
         kForeignText},
        {"unregister removes our entry", false, UserEntry::Ours, true, false, nullptr},
        {"unregister keeps the user's own entry", false, UserEntry::Foreign, true, false, kForeignText},
        {"installed: unregister keeps the user's own entry", true, UserEntry::Foreign, true, false,
         kForeignText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path home = m_home / "home";
        const fs::path system1 = m_home / "sys1";
        const fs::path system2 = m_home / "sys2";
        // The rows share these folders, so what the row before left is cleared. The first system
        // folder never gets an entry and can stay.
        fs::remove_all(home);
        fs::remove_all(system2);
        fs::create_directories(system1); // a data folder without an entry comes first
        if (row.installed) {
            fs::create_directories(system2 / "applications");
            std::ofstream(system2 / "applications/kordane.desktop") << kForeignText;
        }
        // The user's own folder among the system's must not count as an installation.
        ServiceRegistration reg(home, "/opt/kordane/bin/kordane", {system1, home, system2});
        // An ofstream creates no folders; without this line the entries written below would be
        // lost without an error.
        fs::create_directories(home / "applications");
        if (row.before == UserEntry::Ours)
            std::ofstream(reg.DesktopFile()) << reg.DesktopFileText();
        else if (row.before == UserEntry::Earlier)
            std::ofstream(reg.DesktopFile()) << kEarlierText;
        else if (row.before == UserEntry::Foreign)
            std::ofstream(reg.DesktopFile()) << kForeignText;

        // The search passes over the first folder, which has no entry, and over the user's own. In
        // "unregister removes our entry" a per-user entry exists, yet the result is the empty
        // path.
        EXPECT_EQ(reg.InstalledDesktopFile(),
                  row.installed ? system2 / "applications/kordane.desktop" : fs::path());
        std::string error;
        EXPECT_TRUE(row.unregister ? reg.Unregister(&error) : reg.Register(&error)) << error;
        EXPECT_EQ(fs::exists(reg.ServiceFile()), row.serviceAfter);
        // nullptr has to be ruled out first, since the next branch makes a std::string from the
        // pointer.
        if (row.after == nullptr)
            EXPECT_FALSE(fs::exists(reg.DesktopFile()));
        else if (std::string(row.after) == "ours")
            EXPECT_EQ(ReadAll(reg.DesktopFile()), reg.DesktopFileText());
        else
            EXPECT_EQ(ReadAll(reg.DesktopFile()), row.after);
    }
}

TEST_F(ServiceRegistrationTest, RecognisesOnlyItsOwnDesktopEntries)
{
    ServiceRegistration reg(m_home, "/usr/bin/kordane");
    const std::string earlier = kEarlierText;
    struct Row {
        const char* name;
        std::string text;
        bool ours;
    };
    // The text must match as a whole, apart from the program in Exec and a missing last newline.
    // One line added is enough to make the entry the user's own, which protects it from removal.
    const Row rows[] = {
        {"current text", reg.DesktopFileText(), true},
        {"earlier text with any Exec", earlier, true},
        {"earlier text without its last newline", earlier.substr(0, earlier.size() - 1), true},
        {"earlier text with a line added", earlier + "NoDisplay=true\n", false},
        {"earlier text changed", "[Desktop Entry]\nType=Application\nName=Kordane X\n", false},
        {"someone else's entry", kForeignText, false},
        {"empty file", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The temporary stream is destroyed at the end of this statement, so the text is on file
        // before the check reads it.
        std::ofstream(m_home / "k.desktop", std::ios::trunc) << row.text;
        EXPECT_EQ(ServiceRegistration::IsRegistrationDesktopFile(m_home / "k.desktop"), row.ours);
    }
    EXPECT_FALSE(ServiceRegistration::IsRegistrationDesktopFile(m_home / "missing.desktop"));
}

TEST(ServiceRegistrationDataDirs, FollowsXdgDataDirsWithTheStandardDefault)
{
    const char* saved = std::getenv("XDG_DATA_DIRS");
    // Copied at once, because the setenv calls below may make the pointer from getenv invalid.
    const std::string savedText = saved ? saved : "";
    struct Row {
        const char* value; // nullptr: unset
        std::vector<fs::path> dirs;
    };
    // Empty and relative parts are dropped, so "/a::relative:/b:" leaves /a and /b in their order.
    // If nothing is left, as with "relative" alone, the default applies just as for an unset or
    // empty variable.
    const Row rows[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"", {"/usr/local/share", "/usr/share"}},
        {"/a:/b/c", {"/a", "/b/c"}},
        {"/a::relative:/b:", {"/a", "/b"}},
        {"relative", {"/usr/local/share", "/usr/share"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value)
            setenv("XDG_DATA_DIRS", row.value, 1);
        else
            unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(ServiceRegistration::DataDirs(), row.dirs);
    }
    // An unset variable is put back as unset, not as an empty one, so later tests find the
    // environment as it was.
    if (saved)
        setenv("XDG_DATA_DIRS", savedText.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

TEST(ServiceRegistrationDataHome, FollowsXdgThenHome)
{
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // Kept apart from the text, which is empty both for an unset variable and for one set to
    // nothing.
    const bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(ServiceRegistration::DataHome(), fs::path("/x/data"));
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    // Makes sure HOME has a value, since the next check builds a path from getenv, and that must
    // not be a null pointer.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/u", 1);
    EXPECT_EQ(ServiceRegistration::DataHome(), fs::path(std::getenv("HOME")) / ".local/share");
    if (hadXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
